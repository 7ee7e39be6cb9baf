/* Prints the code map of an image through the C interface, one record a
 * line, in the format of tests/code_map_truth/dump_map (the C++ interface's
 * printer), so that the two, and the Python module's rendering, can be
 * compared line for line:
 *
 *   map_lines IMAGE [--base ADDRESS] [--entry ADDRESS]... [--no-vectors]
 *             [--pointer-scan] [--linear START END]
 *             [--platform detect|flat|mega_drive] [--values]
 *
 * The lines are those of dump_map for a map that was made (status "ok");
 * a refused map prints "error CODE TEXT" and exits with 1. Exit code 2 for a
 * wrong argument or an image that cannot be read. With --values, the
 * platform taken and the typed values follow, for the comparison with the
 * Python module alone:
 *
 *   platform NAME
 *   value AT INSTRUCTION OPERAND SIZE TYPE EVIDENCE 0xVALUE 0xLABEL FROM DETAIL TEXT */
#include <varodine/varodine_c.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The words of the C constants, in their order. */
static const char* const kRegionKinds[] = {"code", "string", "fill", "pointers", "jump_table", "data"};
/* Position is the meaning here: WORD uses the library's constant as the index, so a constant added
   or moved in varodine_c.h needs the same change at the same place in its table. A word out of
   order would still print without any error. */
static const char* const kEvidenceKinds[] = {"entry",        "vector",     "table",     "linear",    "pointer",
                                             "vector_table", "table_read", "reference", "unreached", "stored", "hint"};
static const char* const kTableForms[] = {"none", "word_offsets", "branch_instructions", "long_addresses"};
static const char* const kLabelKinds[] = {"vector", "entry", "call", "jump", "table", "string", "data"};
static const char* const kReferenceKinds[] = {"call", "branch", "jump", "table", "read", "address_taken", "vector"};
static const char* const kConflictKinds[] = {"into_instruction", "invalid_word", "into_data", "odd_target",
                                             "table_cut"};
static const char* const kVectorTableUses[] = {"used", "turned_off", "too_small", "reset_odd", "reset_outside"};
/* Read in both directions: WORD turns a constant into its name, and PlatformOf returns the index
   of a name as the constant. "mega_drive" on the command line therefore becomes 2 in
   options.platform. */
static const char* const kPlatforms[] = {"detect", "flat", "mega_drive"};
static const char* const kValueTypes[] = {"address", "number", "ambiguous"};
static const char* const kValueEvidences[] = {
    "flow_target", "memory_operand", "address_loaded", "dereferenced", "pointer_compared", "points_at_start",
    "table_entry", "in_record",      "in_object",      "platform_memory", "arithmetic",   "port_data",
    "fixed_place", "no_memory",      "no_start",       "round_number",    "alone",        "hinted"};

/* A constant outside the table prints as "?" instead of reading past the array. The table must be
   a real array, since sizeof on a pointer would give a wrong count. The value is evaluated up to
   three times, so a call passed here must be free of side effects. */
#define WORD(table, value) \
  ((value) >= 0 && (size_t)(value) < sizeof(table) / sizeof(table)[0] ? (table)[(value)] : "?")

/* Writes to stderr, so stdout holds nothing but records to compare, and returns the exit code, so
   that main can leave with "return Usage(...)". */
static int Usage(const char* problem) {
  fprintf(stderr,
          "map_lines: %s\nusage: map_lines IMAGE [--base ADDRESS] [--entry ADDRESS]... [--no-vectors] "
          "[--pointer-scan] [--linear START END] [--platform detect|flat|mega_drive] [--values]\n",
          problem);
  return 2;
}

/* A 32-bit number, decimal or 0x hexadecimal, the whole text. */
static int ParseNumber(const char* text, uint32_t* value) {
  char* end = NULL;
  /* At least 64 bits wide, so that 0x100000000 arrives as a number that is too large and not as a
     wrapped 0. */
  unsigned long long parsed;
  /* Both cases would get through strtoull: empty text gives 0 with end at the terminator, which
     looks like a complete parse, and a leading minus is accepted and negated in the unsigned type. */
  if (*text == '\0' || *text == '-') return 0;
  parsed = strtoull(text, &end, 0);
  /* Text left over means that it was not all a number: "12x" stops at the x, and so does a bare
     "0x". A number too large even for strtoull comes back as the maximum and fails the range test. */
  if (*end != '\0' || parsed > 0xFFFFFFFFull) return 0;
  *value = (uint32_t)parsed;
  return 1;
}

/* The whole file into *bytes (malloc'ed), or 0. */
static int ReadImage(const char* path, uint8_t** bytes, size_t* size) {
  /* The outputs are written only on success, and the caller then owns the buffer. Each failure
     path closes the file and frees the data itself. */
  FILE* file = fopen(path, "rb");
  size_t capacity = 4096;
  size_t length = 0;
  uint8_t* data = malloc(capacity);
  if (file == NULL || data == NULL) {
    if (file != NULL) fclose(file);
    free(data);
    return 0;
  }
  for (;;) {
    const size_t got = fread(data + length, 1, capacity - length, file);
    length += got;
    /* A short read means end of file or an error, told apart after the loop. A full buffer says
       nothing about the end, so it is doubled and read again: a file of 4096 bytes fills the first
       buffer, grows it to 8192, then reads 0 bytes and stops. An empty file succeeds with length
       0. */
    if (length < capacity) break;
    {
      /* Kept apart from data, because a failed realloc leaves the old block allocated and it must
         still be freed. */
      uint8_t* grown = realloc(data, capacity * 2);
      if (grown == NULL) {
        free(data);
        fclose(file);
        return 0;
      }
      data = grown;
      capacity *= 2;
    }
  }
  /* Without this test a read error midway would pass for a shorter image. */
  if (ferror(file)) {
    free(data);
    fclose(file);
    return 0;
  }
  fclose(file);
  *bytes = data;
  *size = length;
  return 1;
}

/* The order of the loops and each format string are the compared format, so a change here must be
   matched by the other printers. The casts make the arguments fit %d and %08X whatever integer
   types the structures use. */
static void PrintMap(const varodine_code_map* map, uint32_t base, size_t size) {
  size_t k;
  printf("map ok -1 0x%08X %d %s\n", (unsigned)base, (int)size,
         WORD(kVectorTableUses, varodine_code_map_vector_table(map)));
  for (k = 0; k < varodine_code_map_region_count(map); ++k) {
    varodine_region region;
    varodine_code_map_region(map, k, &region);
    printf("region %d %d %s %s %d %d %d %s 0x%08X\n", (int)region.start, (int)region.end,
           WORD(kRegionKinds, region.kind), WORD(kEvidenceKinds, region.evidence.kind), (int)region.evidence.from,
           (int)region.evidence.detail, (int)region.entry_size, WORD(kTableForms, region.table_form),
           (unsigned)region.table_base);
  }
  for (k = 0; k < varodine_code_map_instruction_count(map); ++k) {
    int32_t offset = 0;
    varodine_code_map_instruction(map, k, &offset);
    printf("instruction %d\n", (int)offset);
  }
  for (k = 0; k < varodine_code_map_label_count(map); ++k) {
    varodine_label label;
    varodine_code_map_label(map, k, &label);
    /* An unnamed label prints "-", so the line keeps its number of fields. */
    printf("label 0x%08X %d %s %s\n", (unsigned)label.address, (int)label.offset, WORD(kLabelKinds, label.kind),
           label.name[0] == '\0' ? "-" : label.name);
  }
  for (k = 0; k < varodine_code_map_reference_count(map); ++k) {
    varodine_reference reference;
    varodine_code_map_reference(map, k, &reference);
    printf("xref %d 0x%08X %s\n", (int)reference.from, (unsigned)reference.to,
           WORD(kReferenceKinds, reference.kind));
  }
  for (k = 0; k < varodine_code_map_conflict_count(map); ++k) {
    varodine_conflict conflict;
    varodine_code_map_conflict(map, k, &conflict);
    printf("conflict %d %d %s\n", (int)conflict.offset, (int)conflict.from, WORD(kConflictKinds, conflict.kind));
  }
}

static void PrintValues(const varodine_code_map* map) {
  size_t k;
  printf("platform %s\n", WORD(kPlatforms, varodine_code_map_platform(map)));
  for (k = 0; k < varodine_code_map_value_count(map); ++k) {
    varodine_typed_value value;
    varodine_code_map_value(map, k, &value);
    /* The evidence text comes last, so spaces in it cannot shift the other fields. */
    printf("value %d %d %d %d %s %s 0x%08X 0x%08X %d %d %s\n", (int)value.at, (int)value.instruction, value.operand,
           value.size, WORD(kValueTypes, value.type), WORD(kValueEvidences, value.evidence), (unsigned)value.value,
           (unsigned)value.label, (int)value.from, (int)value.detail, varodine_value_evidence_text(value.evidence));
  }
}

/* The platform of its name, or -1. */
static int PlatformOf(const char* name) {
  int platform;
  for (platform = 0; platform < (int)(sizeof kPlatforms / sizeof kPlatforms[0]); ++platform) {
    if (strcmp(name, kPlatforms[platform]) == 0) return platform;
  }
  return -1;
}

int main(int argc, char** argv) {
  varodine_map_options options;
  /* Lives in main's frame because options only points to it; it has to outlast the
     varodine_map_code call. */
  uint32_t entries[64];
  size_t entryCount = 0;
  uint8_t* image = NULL;
  size_t size = 0;
  varodine_code_map* map = NULL;
  int code;
  int values = 0;
  int i;
  if (argc < 2) return Usage("no image given");
  /* Sets the defaults first; the loop then overrides only what the command line names. A repeated
     --base keeps the last value, while each --entry adds one. */
  varodine_map_options_init(&options);
  for (i = 2; i < argc; ++i) {
    const char* option = argv[i];
    uint32_t value = 0;
    /* The test for a following argument is part of the match, so a trailing "--base" falls through
       to the last branch and is reported as a missing value. */
    if ((strcmp(option, "--base") == 0 || strcmp(option, "--entry") == 0) && i + 1 < argc) {
      if (!ParseNumber(argv[++i], &value)) return Usage("not a number");
      if (strcmp(option, "--base") == 0) {
        options.base = value;
      } else {
        if (entryCount == sizeof entries / sizeof entries[0]) return Usage("too many entries");
        entries[entryCount++] = value;
      }
    } else if (strcmp(option, "--no-vectors") == 0) {
      options.vectors = 0;
    } else if (strcmp(option, "--pointer-scan") == 0) {
      options.pointer_scan = 1;
    } else if (strcmp(option, "--values") == 0) {
      values = 1;
    } else if (strcmp(option, "--platform") == 0 && i + 1 < argc) {
      options.platform = PlatformOf(argv[++i]);
      if (options.platform < 0) return Usage("not a platform");
    } else if (strcmp(option, "--linear") == 0 && i + 2 < argc) {
      uint32_t start = 0;
      uint32_t end = 0;
      /* Offsets are signed 32-bit in the options, so anything above 0x7FFFFFFF is refused before
         the casts below could change its value. The order of start and end is not checked here. */
      if (!ParseNumber(argv[i + 1], &start) || !ParseNumber(argv[i + 2], &end) || start > 0x7FFFFFFF ||
          end > 0x7FFFFFFF) {
        return Usage("not an offset");
      }
      options.linear = 1;
      options.linear_start = (int32_t)start;
      options.linear_end = (int32_t)end;
      i += 2;
    } else {
      return Usage("unknown option or missing value");
    }
  }
  options.entries = entries;
  options.entry_count = entryCount;
  /* Read only after all options are accepted, so the earlier returns have no buffer to release. */
  if (!ReadImage(argv[1], &image, &size)) return Usage("cannot read the image");

  code = varodine_map_code(image, size, &options, &map);
  if (code == VARODINE_OK) {
    PrintMap(map, options.base, size);
    if (values) PrintValues(map);
  } else {
    printf("error %d %s\n", code, varodine_error_text(code));
  }
  varodine_code_map_free(map);
  free(image);
  /* Output is buffered, so a failed write, as on a full disk, may show only at the flush. It exits
     with 2 even when the map was made, so truncated output is not taken for a complete one. */
  if (fflush(stdout) != 0 || ferror(stdout)) return 2;
  return code == VARODINE_OK ? 0 : 1;
}
