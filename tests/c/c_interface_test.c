/* The C interface as a C11 program sees it: decoded instructions field by
 * field, every error code, the listing into buffers too small and large
 * enough, the whole listing of an image against its expected file, the code
 * map of small traced images item by item with its errors, the typed values
 * of a small image on both platforms, and the source into buffers as the
 * listing.
 *   c_interface_test IMAGE EXPECTED_LISTING
 * (tests/data/all_families.bin and tests/data/all_families.asm). */
#include <varodine/varodine_c.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Both counters are changed by CHECK alone; main prints them and takes its exit status from
   `failed`. A failed check does not leave the test function, so the lines after it still run, and
   code that would use a NULL pointer next has to test for it itself. */
static int passed = 0;
static int failed = 0;

/* The do/while(0) makes the macro one statement, so it can be the body of a `for` without braces,
   as in TestMapTexts. The condition is evaluated exactly once, which matters because many
   conditions contain the call under test and fill a structure or a map that later lines read.
   `#condition` puts the source text of the check in the message. */
#define CHECK(condition)                                                  \
  do {                                                                    \
    if (condition) {                                                      \
      ++passed;                                                           \
    } else {                                                              \
      ++failed;                                                           \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
    }                                                                     \
  } while (0)

/* nop, lea $0012(pc),a0 (its target at offset $12), an invalid word,
 * bsr.w $0014, movem.l d2/d3/a6,-(a7) and move.l #$1234xxxx,d0 cut short
 * after its first immediate word by the end of the image. */
static const uint8_t kCode[] = {0x4E, 0x71, 0x41, 0xFA, 0x00, 0x0E, 0xA0, 0x00, 0x61, 0x00, 0x00, 0x0A,
                                0x48, 0xE7, 0x30, 0x02, 0x20, 0x3C, 0x12, 0x34};

/* Looks at the raw bytes, padding included, not at the members. TestDecodeErrors fills the
   structure with 0x5A beforehand, so a zero found here was written by the call; clearing the named
   members one by one could leave 0x5A in the padding and fail. */
static int IsZeroed(const varodine_instruction* instruction) {
  const unsigned char* bytes = (const unsigned char*)instruction;
  size_t k;
  for (k = 0; k < sizeof *instruction; ++k) {
    if (bytes[k] != 0) return 0;
  }
  return 1;
}

/* The displacement counts from the extension word: the instruction is at 2, its extension word at
   4, and 4 + $0E = $12. With the base of $1000 the target is $1012. The base goes into `address`,
   `target` and the operand's address, while the text keeps the offset in the image, $0012. */
static void TestPcRelativeLeaWithBase(void) {
  varodine_instruction lea;
  CHECK(varodine_decode(kCode, sizeof kCode, 2, 0x1000, &lea) == 4);
  CHECK(strcmp(lea.text, "lea.l $0012(pc),a0") == 0);
  CHECK(strcmp(lea.mnemonic, "lea") == 0);
  CHECK(lea.size == 'l' && lea.valid == 1 && lea.flow == VARODINE_FLOW_NONE);
  CHECK(lea.offset == 2 && lea.address == 0x1002 && lea.length == 4 && lea.bytes_in_image == 4);
  /* memcmp and not strcmp, because the third byte is already zero. The six zeros after the four
     real bytes are part of the check: `bytes` past the instruction's length must be cleared. */
  CHECK(memcmp(lea.bytes, "\x41\xFA\x00\x0E\0\0\0\0\0\0", VARODINE_MAX_INSTRUCTION_BYTES) == 0);
  CHECK(lea.has_target == 1 && lea.target == 0x1012);
  CHECK(lea.operand_count == 2);
  CHECK(lea.operands[0].kind == VARODINE_OPERAND_PC_DISPLACEMENT && lea.operands[0].displacement == 14 &&
        lea.operands[0].address == 0x1012);
  CHECK(lea.operands[1].kind == VARODINE_OPERAND_ADDRESS_REGISTER && lea.operands[1].reg == 0);
}

/* In the predecrement form of movem, bit n of the mask stands for register 15 - n, counting d0 to
   d7 and then a0 to a7. $3002 has bits 13, 12 and 1 set, which are registers 2, 3 and 14. In the
   usual order that is 4 + 8 + $4000 = $400C, the value `registers` must hold whatever the
   addressing mode. */
static void TestMovemListInRegisterOrder(void) {
  varodine_instruction movem;
  CHECK(varodine_decode(kCode, sizeof kCode, 12, 0, &movem) == 4);
  CHECK(strcmp(movem.text, "movem.l d2/d3/a6,-(a7)") == 0);
  CHECK(movem.operand_count == 2);
  /* The predecrement mask $3002 turned round: d2, d3 and a6. */
  CHECK(movem.operands[0].kind == VARODINE_OPERAND_REGISTER_LIST && movem.operands[0].registers == 0x400C);
  CHECK(movem.operands[1].kind == VARODINE_OPERAND_PRE_DECREMENT && movem.operands[1].reg == 7);
  CHECK(movem.has_target == 0 && movem.target == 0);
}

/* A word that is no instruction is not an error: the result is still 2, so a caller that steps
   through an image by the returned length moves on past it. `valid` tells it apart, and the
   mnemonic is "dc" without the ".w" that the text shows. */
static void TestInvalidWord(void) {
  varodine_instruction word;
  CHECK(varodine_decode(kCode, sizeof kCode, 6, 0, &word) == 2);
  CHECK(strcmp(word.text, "dc.w $A000") == 0 && strcmp(word.mnemonic, "dc") == 0);
  CHECK(word.valid == 0 && word.size == 'w' && word.flow == VARODINE_FLOW_NONE);
  CHECK(word.operand_count == 0 && word.has_target == 0);
}

/* The extension word lies at 10 and holds 10, so the target is offset 20, or $14. The large base
   shows the split between text and fields: the text says $0014, the target and the operand's
   address say $20014. */
static void TestBsrIsACallWithTarget(void) {
  varodine_instruction bsr;
  CHECK(varodine_decode(kCode, sizeof kCode, 8, 0x20000, &bsr) == 4);
  CHECK(strcmp(bsr.text, "bsr.w $0014") == 0 && strcmp(bsr.mnemonic, "bsr") == 0);
  CHECK(bsr.flow == VARODINE_FLOW_CALL && bsr.has_target == 1 && bsr.target == 0x20014);
  CHECK(bsr.operand_count == 1 && bsr.operands[0].kind == VARODINE_OPERAND_BRANCH_TARGET &&
        bsr.operands[0].displacement == 10 && bsr.operands[0].address == 0x20014);
}

/* The image has 20 bytes and the instruction at 16 needs 6, so 4 come from the image and 2 are
   taken as zero. The result is the full length of 6 and `bytes_in_image` is 4. A caller that adds
   the result to the offset gets 22, past the end, so its loop must test for less than the size and
   not for equality. */
static void TestBytesPastTheEndReadAsZero(void) {
  varodine_instruction move;
  CHECK(varodine_decode(kCode, sizeof kCode, 16, 0, &move) == 6);
  CHECK(strcmp(move.text, "move.l #$12340000,d0") == 0);
  CHECK(move.bytes_in_image == 4 && memcmp(move.bytes, "\x20\x3C\x12\x34\0\0\0\0\0\0", 10) == 0);
  CHECK(move.operands[0].kind == VARODINE_OPERAND_IMMEDIATE && move.operands[0].value == 0x12340000u);
}

/* The errors of varodine_decode and of varodine_decode_fields, the same. */
typedef int (*DecodeCall)(const uint8_t*, size_t, int32_t, uint32_t, varodine_instruction*);

/* main runs this once for each of the two decoders, which share the signature DecodeCall. The 0x5A
   fill before a failing call proves that the call clears the output itself. The last check decodes
   offset 19: the byte $34 and a zero read past the end form $3400, a move of one word, hence 2. */
static void TestDecodeErrors(DecodeCall decode) {
  varodine_instruction out;
  memset(&out, 0x5A, sizeof out);
  CHECK(decode(NULL, 4, 0, 0, &out) == VARODINE_ERROR_NULL && IsZeroed(&out));
  CHECK(decode(kCode, sizeof kCode, 0, 0, NULL) == VARODINE_ERROR_NULL);
  memset(&out, 0x5A, sizeof out);
  CHECK(decode(kCode, sizeof kCode, -1, 0, &out) == VARODINE_ERROR_OFFSET && IsZeroed(&out));
  memset(&out, 0x5A, sizeof out);
  /* The size, 20, is the first offset that is refused; 19 is the last one accepted. */
  CHECK(decode(kCode, sizeof kCode, (int32_t)sizeof kCode, 0, &out) == VARODINE_ERROR_OFFSET && IsZeroed(&out));
  /* NULL with a size of 0 counts as an empty image, so the pointer passes and the offset is what
     fails: an empty image has no offset 0. With a size of 4, as in the first check, the same NULL
     is the pointer error. */
  CHECK(decode(NULL, 0, 0, 0, &out) == VARODINE_ERROR_OFFSET && IsZeroed(&out));
  /* The last byte of the image is still an offset in it. */
  CHECK(decode(kCode, sizeof kCode, (int32_t)sizeof kCode - 1, 0, &out) == 2);
}

/* Decodes at each byte offset, odd ones included, so that data and the middles of instructions are
   covered as well as real code. Both decoders get the same base, and the results must agree byte
   for byte once the texts are blanked. It runs on kCode and, from TestWholeListing, on the image
   file. */
static void TestDecodeFieldsIsDecodeWithoutText(const uint8_t* image, size_t size) {
  varodine_instruction full;
  varodine_instruction fields;
  int32_t offset;
  int all_same = 1;
  for (offset = 0; (size_t)offset < size; ++offset) {
    const int full_result = varodine_decode(image, size, offset, 0x4000, &full);
    const int fields_result = varodine_decode_fields(image, size, offset, 0x4000, &fields);
    /* 2 is the shortest length a decode can return, so `< 2` catches the negative error codes
       together with lengths that make no sense. */
    if (full_result < 2 || fields_result != full_result || fields.text[0] != '\0' || fields.mnemonic[0] != '\0') {
      all_same = 0;
      break;
    }
    /* The whole arrays are cleared, not just their first characters, because the memcmp below also
       sees what lies behind the NUL. The comparison covers padding too, so both decoders must
       leave the same bytes there. */
    memset(full.text, 0, sizeof full.text);
    memset(full.mnemonic, 0, sizeof full.mnemonic);
    if (memcmp(&full, &fields, sizeof full) != 0) {
      all_same = 0;
      break;
    }
  }
  /* One check for the whole walk keeps the number of passes independent of the image's size. The
     breaks leave the loop before `++offset`, so `offset` is still the first differing place when
     it is printed. */
  CHECK(all_same);
  if (!all_same) fprintf(stderr, "varodine_decode_fields differs at offset %d\n", (int)offset);
}

static void TestDecodeFieldsOfLea(void) {
  varodine_instruction out;
  /* lea $0012(pc),a0 at $1002: its target from its bytes, without its text. */
  CHECK(varodine_decode_fields(kCode, sizeof kCode, 2, 0x1000, &out) == 4);
  CHECK(out.text[0] == '\0' && out.mnemonic[0] == '\0' && out.size == 'l' && out.has_target == 1 &&
        out.target == 0x1012 && out.operands[0].displacement == 14);
}

/* The texts are compared whole, so a changed wording has to be changed here too. The 4 stands for
   a successful decode: a positive result is a length, and it can be handed to varodine_error_text
   without testing its sign first. A negative code that is not known gets a text of its own, not
   NULL. */
static void TestErrorTexts(void) {
  CHECK(strcmp(varodine_error_text(VARODINE_OK), "no error") == 0);
  CHECK(strcmp(varodine_error_text(4), "no error") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_NULL), "a pointer that must not be NULL is NULL") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_OFFSET), "offset outside the image") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_BUFFER), "buffer too small for the listing") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_MEMORY), "out of memory") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_ENTRY), "entry point outside the image or odd") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_RANGE), "linear range outside the image") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_INDEX), "index past the count") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_SIZE), "image of 2,147,483,648 bytes or more") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_OPTION), "code map option outside its values") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_HINTS), "hints that cannot be read or do not fit the image") == 0);
  CHECK(strcmp(varodine_error_text(-100), "unknown error code") == 0);
}

/* The listing of kCode from 6 to 9. The end of 9 falls inside the bsr.w at 8 to 11, and its line
   is still complete: an instruction that starts before the end is listed whole. */
static const char kTwoLines[] =
    "\tdc.w $A000\t; Invalid Opcode\t; offset $00000006\n\tbsr.w $0014\t; offset $00000008\n";

static void TestListingBuffers(void) {
  /* `needed` leaves out the NUL, as the length the call reports does. The buffer has needed + 2
     bytes: the text, its NUL and one guard byte, which the '#' fill makes visible if it is
     overwritten. */
  const size_t needed = sizeof kTwoLines - 1;
  char buffer[sizeof kTwoLines + 1];
  size_t length = 12345;

  /* A NULL buffer with no room is the way to ask for the size: the call returns the buffer error
     and still sets the length. The 12345 set before shows that the value comes from the call. */
  CHECK(varodine_listing(kCode, sizeof kCode, 6, 9, NULL, 0, &length) == VARODINE_ERROR_BUFFER);
  CHECK(length == needed);

  /* One byte short of the NUL: the first needed - 1 bytes and a NUL, and the
   * byte behind the buffer as it was. */
  memset(buffer, '#', sizeof buffer);
  length = 0;
  CHECK(varodine_listing(kCode, sizeof kCode, 6, 9, buffer, needed, &length) == VARODINE_ERROR_BUFFER);
  CHECK(length == needed);
  CHECK(memcmp(buffer, kTwoLines, needed - 1) == 0 && buffer[needed - 1] == '\0' && buffer[needed] == '#');

  memset(buffer, '#', sizeof buffer);
  /* The smallest room that can hold anything takes the NUL alone. The reported length is that of
     the full text, not of the part written. */
  CHECK(varodine_listing(kCode, sizeof kCode, 6, 9, buffer, 1, &length) == VARODINE_ERROR_BUFFER);
  CHECK(length == needed && buffer[0] == '\0' && buffer[1] == '#');

  memset(buffer, '#', sizeof buffer);
  length = 0;
  /* Room for the text and its NUL is enough, with nothing to spare. The byte at needed + 1 must
     stay '#'. */
  CHECK(varodine_listing(kCode, sizeof kCode, 6, 9, buffer, needed + 1, &length) == VARODINE_OK);
  CHECK(length == needed && strcmp(buffer, kTwoLines) == 0 && buffer[needed + 1] == '#');
  /* The length is optional; a caller that knows its buffer is large enough may pass NULL. */
  CHECK(varodine_listing(kCode, sizeof kCode, 6, 9, buffer, needed + 1, NULL) == VARODINE_OK);

  /* A start at or past the end lists nothing; an empty listing needs the NUL. */
  CHECK(varodine_listing(kCode, sizeof kCode, (int32_t)sizeof kCode, 0, buffer, 1, &length) == VARODINE_OK);
  CHECK(length == 0 && buffer[0] == '\0');
  /* A length of 0 does not mean success: with no room there is no place for the NUL, so the result
     is the buffer error even for an empty image. A caller must allocate length + 1 bytes. */
  CHECK(varodine_listing(NULL, 0, 0, 0, NULL, 0, &length) == VARODINE_ERROR_BUFFER && length == 0);
}

/* Bad arguments behave differently from a buffer that is too small: the length is set to 0 and the
   buffer is left as it was, without even a NUL. NULL with a room of 8 is an error here, whereas
   NULL with a room of 0 asks for the size. */
static void TestListingErrors(void) {
  char buffer[4] = "###";
  size_t length = 99;
  CHECK(varodine_listing(NULL, 2, 0, 0, buffer, sizeof buffer, &length) == VARODINE_ERROR_NULL && length == 0);
  length = 99;
  CHECK(varodine_listing(kCode, sizeof kCode, 0, 0, NULL, 8, &length) == VARODINE_ERROR_NULL && length == 0);
  length = 99;
  CHECK(varodine_listing(kCode, sizeof kCode, -1, 0, buffer, sizeof buffer, &length) == VARODINE_ERROR_OFFSET &&
        length == 0);
  CHECK(strcmp(buffer, "###") == 0);
}

/* bsr.w to the moveq at $C; lea of the text at $10; rts; a nop that no path
 * reaches; moveq #5,d0; rts; the text and eight zeros. */
static const uint8_t kMapCode[] = {0x61, 0x00, 0x00, 0x0A, 0x41, 0xFA, 0x00, 0x0A, 0x4E, 0x75, 0x4E, 0x71,
                                   0x70, 0x05, 0x4E, 0x75, 'H',  'E',  'L',  'L',  'O',  ' ',  'W',  'O',
                                   'R',  'L',  'D',  '!',  0,    0,    0,    0,    0,    0,    0,    0};
/* The stack pointer, the reset vector ($1008 at a base of $1000) and an rts. */
static const uint8_t kVectorCode[] = {0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x10, 0x08, 0x4E, 0x75};

/* The same test as IsZeroed for a structure of another type, its size given by the caller. The
   map's getters are checked with it after the output was filled with 0x5A. */
static int IsZeroBytes(const void* data, size_t size) {
  const unsigned char* bytes = (const unsigned char*)data;
  size_t k;
  for (k = 0; k < size; ++k) {
    if (bytes[k] != 0) return 0;
  }
  return 1;
}

/* The defaults but the vector table: code traced from `entries` alone. */
static void TraceFrom(varodine_map_options* options, const uint32_t* entries, size_t entry_count) {
  /* This must come first, since it sets all the options to their defaults and would undo what is
     set before it. For the same reason callers set `pointer_scan`, `platform` and the hints after
     TraceFrom. The options keep the pointer to `entries`, so the caller's array has to live as
     long as the options are used. */
  varodine_map_options_init(options);
  /* The table is on by default. Left on, the first bytes of these small images, which are
     instructions, would be read as vectors and could add places to trace. */
  options->vectors = 0;
  options->entries = entries;
  options->entry_count = entry_count;
}

/* The regions lie in order, without gaps or overlaps, over the whole image. */
static int RegionsCover(const varodine_code_map* map, int32_t size) {
  /* `next` is where the region before ended. A start above it is a gap, a start below it an
     overlap, and `end <= next` also refuses an empty region. The comparison after the loop finds a
     missing tail, and with no regions it holds for a size of 0 alone. */
  int32_t next = 0;
  size_t k;
  for (k = 0; k < varodine_code_map_region_count(map); ++k) {
    varodine_region region;
    if (varodine_code_map_region(map, k, &region) != VARODINE_OK || region.start != next || region.end <= next) {
      return 0;
    }
    next = region.end;
  }
  return next == size;
}

/* Traces kMapCode from offset 0. The bsr.w goes to 2 + 10 = 12 and the lea takes 6 + 10 = 16, so
   the instructions are at 0, 4, 8, 12 and 14. The nop at 10 follows an rts and nothing branches to
   it, so it must stay out of the code. */
static void TestMapFromAnEntry(void) {
  static const int32_t kInstructions[] = {0, 4, 8, 12, 14};
  varodine_map_options options;
  varodine_code_map* map = NULL;
  varodine_label label;
  varodine_reference reference;
  varodine_region region;
  const uint32_t entry = 0;
  size_t k;
  TraceFrom(&options, &entry, 1);
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_OK && map != NULL);
  CHECK(varodine_code_map_vector_table(map) == VARODINE_VECTORS_TURNED_OFF);
  CHECK(RegionsCover(map, (int32_t)sizeof kMapCode));

  CHECK(varodine_code_map_instruction_count(map) == sizeof kInstructions / sizeof kInstructions[0]);
  for (k = 0; k < sizeof kInstructions / sizeof kInstructions[0]; ++k) {
    /* Set to a value no instruction can have, so that a call which leaves it unwritten does not
       pass with the offset of the round before. */
    int32_t offset = -1;
    CHECK(varodine_code_map_instruction(map, k, &offset) == VARODINE_OK && offset == kInstructions[k]);
  }
  CHECK(varodine_code_map_kind_at(map, 0) == VARODINE_REGION_CODE);
  /* 15 is the second byte of the rts at 14: the kind holds for each byte of an instruction, not
     just for its start. 10 is the unreached nop and 16 the first letter of the text. */
  CHECK(varodine_code_map_kind_at(map, 15) == VARODINE_REGION_CODE);
  CHECK(varodine_code_map_kind_at(map, 10) != VARODINE_REGION_CODE);
  CHECK(varodine_code_map_kind_at(map, 16) != VARODINE_REGION_CODE);
  CHECK(varodine_code_map_kind_at(map, (int32_t)sizeof kMapCode - 1) != VARODINE_REGION_CODE);

  /* The first region ends at 10, right after the rts at 8, although the next code starts at 12;
     the two bytes of the nop between them split the code in two. */
  CHECK(varodine_code_map_region(map, 0, &region) == VARODINE_OK);
  CHECK(region.start == 0 && region.end == 10 && region.kind == VARODINE_REGION_CODE);
  CHECK(region.evidence.kind == VARODINE_EVIDENCE_ENTRY && region.evidence.detail == 0);

  /* The entry, the call target and the text that lea takes, by address. */
  CHECK(varodine_code_map_label_count(map) == 3);
  CHECK(varodine_code_map_label(map, 0, &label) == VARODINE_OK && label.address == 0 &&
        label.kind == VARODINE_LABEL_ENTRY && strcmp(label.name, "entry_000000") == 0);
  CHECK(varodine_code_map_label(map, 1, &label) == VARODINE_OK && label.address == 12 && label.offset == 12 &&
        label.kind == VARODINE_LABEL_CALL && strcmp(label.name, "sub_00000C") == 0);
  /* Either kind is accepted, so the test fixes that the address taken by the lea gets a label but
     not how the bytes behind it are classified. */
  CHECK(varodine_code_map_label(map, 2, &label) == VARODINE_OK && label.address == 16 &&
        (label.kind == VARODINE_LABEL_STRING || label.kind == VARODINE_LABEL_DATA));
  /* The references come in the order of the places they start from: the bsr.w at 0, then the lea
     at 4. A branch or an address inside the image gives one; the rts gives none. */
  CHECK(varodine_code_map_reference_count(map) == 2);
  CHECK(varodine_code_map_reference(map, 0, &reference) == VARODINE_OK && reference.from == 0 &&
        reference.to == 12 && reference.kind == VARODINE_REFERENCE_CALL);
  CHECK(varodine_code_map_reference(map, 1, &reference) == VARODINE_OK && reference.from == 4 &&
        reference.to == 16 && reference.kind == VARODINE_REFERENCE_ADDRESS_TAKEN);
  CHECK(varodine_code_map_conflict_count(map) == 0);
  varodine_code_map_free(map);
}

/* With the base at $1000, the reset vector's $1008 is offset 8, the rts. The first eight bytes are
   then the table and the last two code. The evidence's detail is the vector's number, 1, from
   which the text "vector 1 (reset)" is made. */
static void TestMapFromTheVectorTable(void) {
  varodine_map_options options;
  varodine_code_map* map = NULL;
  varodine_region region;
  varodine_label label;
  char text[64];
  varodine_map_options_init(&options);
  options.base = 0x1000;
  CHECK(varodine_map_code(kVectorCode, sizeof kVectorCode, &options, &map) == VARODINE_OK);
  CHECK(varodine_code_map_vector_table(map) == VARODINE_VECTORS_USED);
  CHECK(RegionsCover(map, (int32_t)sizeof kVectorCode));
  CHECK(varodine_code_map_region(map, 0, &region) == VARODINE_OK && region.kind != VARODINE_REGION_CODE &&
        region.evidence.kind == VARODINE_EVIDENCE_VECTOR_TABLE);
  CHECK(varodine_code_map_region(map, varodine_code_map_region_count(map) - 1, &region) == VARODINE_OK);
  CHECK(region.start == 8 && region.end == 10 && region.kind == VARODINE_REGION_CODE);
  CHECK(region.evidence.kind == VARODINE_EVIDENCE_VECTOR && region.evidence.detail == 1);
  /* The result is the length of the text without its NUL, as with snprintf. */
  CHECK(varodine_evidence_text(&region.evidence, 0x1000, text, sizeof text) == (int)strlen("vector 1 (reset)"));
  CHECK(strcmp(text, "vector 1 (reset)") == 0);
  CHECK(varodine_code_map_label_count(map) == 1 && varodine_code_map_label(map, 0, &label) == VARODINE_OK);
  /* A label carries both numbers: `address` includes the base, `offset` is the place in the image,
     and $1008 - $1000 = 8. */
  CHECK(label.address == 0x1008 && label.offset == 8 && label.kind == VARODINE_LABEL_VECTOR &&
        strcmp(label.name, "vec_reset") == 0);
  /* Freed before the variable is used again, because the next varodine_map_code overwrites the
     pointer and the first map could no longer be released. */
  varodine_code_map_free(map);

  /* At base 0 the reset address lies outside the image: nothing is code. */
  CHECK(varodine_map_code(kVectorCode, sizeof kVectorCode, NULL, &map) == VARODINE_OK);
  /* NULL options stand for the defaults, a base of 0 with the vector table on. $1008 is then far
     beyond the ten bytes. That is reported through the table's state, not as an error, and the map
     still covers the whole image. */
  CHECK(varodine_code_map_vector_table(map) == VARODINE_VECTORS_RESET_OUTSIDE);
  CHECK(varodine_code_map_instruction_count(map) == 0 && RegionsCover(map, (int32_t)sizeof kVectorCode));
  varodine_code_map_free(map);
}

/* An address stored into memory and called through it: move.l #$14,$1000.w;
 * movea.l $1000.w,a1; jsr (a1); rts; a word no path reaches; moveq #1,d0; rts. */
static const uint8_t kStoredCode[] = {0x21, 0xFC, 0x00, 0x00, 0x00, 0x14, 0x10, 0x00, 0x22, 0x78, 0x10, 0x00,
                                      0x4E, 0x91, 0x4E, 0x75, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x01, 0x4E, 0x75};
/* lea $0008(pc),a0; rts; a word no path reaches; moveq #1,d0; rts. */
static const uint8_t kTakenCode[] = {0x41, 0xFA, 0x00, 0x06, 0x4E, 0x75, 0xFF, 0xFF, 0x70, 0x01, 0x4E, 0x75};
/* rts, then longs to $10 (not code), $14 and $18, and routines at $14 and $18. */
static const uint8_t kInDataCode[] = {0x4E, 0x75, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,
                                      0x14, 0x00, 0x00, 0x00, 0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x01,
                                      0x4E, 0x75, 0x70, 0x02, 0x4E, 0x75, 0x70, 0x03, 0x4E, 0x75};
/* A switch bound-tested for four entries (cmpi.w #3,d0; bhi.b $16), its
 * word offsets at $10 read pc-relative; the fourth entry's place, $16, is
 * the default case, mapped from an entry of its own before the switch. */
static const uint8_t kCutCode[] = {0x0C, 0x40, 0x00, 0x03, 0x62, 0x10, 0xD0, 0x40, 0x30, 0x3B,
                                   0x00, 0x06, 0x4E, 0xFB, 0x00, 0x02, 0x00, 0x06, 0x00, 0x08,
                                   0x00, 0x0A, 0x4E, 0x75, 0x4E, 0x75, 0x4E, 0x75, 0x4E, 0x75};

/* The evidence of the code region at `start`, field by field and as text. */
static void TestMapEvidenceOfRoutines(void) {
  static const uint32_t kStart[] = {0};
  /* The default case at $16 is traced before the switch at 0, so it is already known as code when
     the size of the table is decided. */
  static const uint32_t kCutEntries[] = {0x16, 0};
  /* One row for each way a routine was found without a direct call. An evidence is a kind, `from`
     and `detail`, and the meaning of the last two depends on the kind. For a stored address they
     are the storing instruction at 0 and the jsr at 12; for a table, the table's offset of 16 and
     the entry's number. Entry 2 holds $000A, and 16 + 10 = 26 is the routine's start. */
  static const struct {
    const uint8_t* image;
    size_t size;
    const uint32_t* entries;
    size_t entry_count;
    int pointer_scan;
    int32_t start;
    varodine_evidence evidence;
    const char* text;
  } kCases[] = {
      {kStoredCode, sizeof kStoredCode, kStart, 1, 0, 20, {VARODINE_EVIDENCE_STORED, 0, 12},
       "the address stored at $00000000 and called at $0000000C"},
      {kTakenCode, sizeof kTakenCode, kStart, 1, 1, 8, {VARODINE_EVIDENCE_POINTER, 0, VARODINE_POINTER_TAKEN},
       "the address taken at $00000000 (pointer pass)"},
      {kInDataCode, sizeof kInDataCode, kStart, 1, 1, 24,
       {VARODINE_EVIDENCE_POINTER, 12, VARODINE_POINTER_IN_DATA}, "the long in data at $0000000C (pointer pass)"},
      {kCutCode, sizeof kCutCode, kCutEntries, 2, 0, 26, {VARODINE_EVIDENCE_TABLE, 16, 2},
       "entry 2 of the jump table at $00000010"},
  };
  size_t c;
  for (c = 0; c < sizeof kCases / sizeof kCases[0]; ++c) {
    varodine_map_options options;
    varodine_code_map* map = NULL;
    varodine_region region;
    /* Empty at first, so that the message below shows "" when no region starts at the expected
       place, and not leftovers of another case. */
    char text[80] = "";
    size_t k;
    int found = 0;
    TraceFrom(&options, kCases[c].entries, kCases[c].entry_count);
    options.pointer_scan = kCases[c].pointer_scan;
    CHECK(varodine_map_code(kCases[c].image, kCases[c].size, &options, &map) == VARODINE_OK);
    /* The region is found by its start and not by a fixed index, since the number of regions
       before it differs from image to image. */
    for (k = 0; k < varodine_code_map_region_count(map); ++k) {
      if (varodine_code_map_region(map, k, &region) == VARODINE_OK && region.start == kCases[c].start) {
        /* Member by member and not with memcmp, which would also compare padding bytes that have
           no defined value in the expected row. */
        found = region.kind == VARODINE_REGION_CODE && region.evidence.kind == kCases[c].evidence.kind &&
                region.evidence.from == kCases[c].evidence.from &&
                region.evidence.detail == kCases[c].evidence.detail;
        varodine_evidence_text(&region.evidence, 0, text, sizeof text);
      }
    }
    /* The check below has the same text for all rows, so the row's number and the text actually
       produced are printed before it. */
    if (!found || strcmp(text, kCases[c].text) != 0) fprintf(stderr, "evidence case %d: \"%s\"\n", (int)c, text);
    CHECK(found && strcmp(text, kCases[c].text) == 0);
    varodine_code_map_free(map);
  }
}

/* The bound test counts four entries, the default case holds the fourth's
 * place: the table keeps three, and the cut is a conflict from the dispatch. */
static void TestMapTableCutShort(void) {
  static const uint32_t kEntries[] = {0x16, 0}; /* the default case first */
  varodine_map_options options;
  varodine_code_map* map = NULL;
  varodine_region region;
  varodine_conflict conflict;
  TraceFrom(&options, kEntries, 2);
  CHECK(varodine_map_code(kCutCode, sizeof kCutCode, &options, &map) == VARODINE_OK);
  /* Three word entries fill $10 to $16. Four, as the bound test allows, would reach $18 and cover
     the rts of the default case at $16. The jump that reads the table is at 12, which is why both
     the region's evidence and the conflict name 12. */
  CHECK(varodine_code_map_region(map, 1, &region) == VARODINE_OK && region.start == 0x10 && region.end == 0x16 &&
        region.kind == VARODINE_REGION_JUMP_TABLE && region.evidence.kind == VARODINE_EVIDENCE_TABLE_READ &&
        region.evidence.from == 12 && region.evidence.detail == 3);
  /* Cutting the table is no failure: the map is built, and the conflict is the sign that the bound
     and the code disagree. Its offset is the place where the table was stopped. */
  CHECK(varodine_code_map_conflict_count(map) == 1 && varodine_code_map_conflict(map, 0, &conflict) == VARODINE_OK);
  CHECK(conflict.offset == 0x16 && conflict.from == 12 && conflict.kind == VARODINE_CONFLICT_TABLE_CUT);
  varodine_code_map_free(map);
}

/* Runs through the refused arguments first and the getters afterwards. After a refused call the
   output must be NULL, so there is no map to free. `options` is changed step by step, so the order
   of the checks matters: a setting stays in force until it is replaced or the options are
   initialised again. */
static void TestMapErrors(void) {
  static const uint32_t kOutside[] = {0, 0x100};
  static const uint32_t kOdd[] = {3};
  varodine_map_options options;
  varodine_code_map* map = NULL;
  varodine_code_map* empty = NULL;
  varodine_region region;
  varodine_label label;
  varodine_reference reference;
  varodine_conflict conflict;
  int32_t offset = 0;

  varodine_map_options_init(&options);
  CHECK(options.base == 0 && options.entries == NULL && options.entry_count == 0 && options.vectors == 1 &&
        options.pointer_scan == 0 && options.linear == 0 && options.linear_start == 0 && options.linear_end == 0 &&
        options.platform == VARODINE_PLATFORM_DETECT);
  varodine_map_options_init(NULL);

  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, NULL, NULL) == VARODINE_ERROR_NULL);
  /* A pointer that is certainly not NULL, put there so that the NULL found afterwards was written
     by the call. It is compared and overwritten, not used as a map. */
  map = (varodine_code_map*)&options;
  CHECK(varodine_map_code(NULL, 4, NULL, &map) == VARODINE_ERROR_NULL && map == NULL);
  /* `entries` is still NULL from the initialisation, so a count of 1 promises an array that is not
     there. */
  options.entry_count = 1;
  map = (varodine_code_map*)&options;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_ERROR_NULL && map == NULL);
  /* The first entry, 0, is good and the second, $100, lies beyond the 36 bytes: one bad entry
     refuses the whole call. The 3 tested next is inside the image and fails for being odd. */
  options.entries = kOutside;
  options.entry_count = 2;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_ERROR_ENTRY && map == NULL);
  options.entries = kOdd;
  options.entry_count = 1;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_ERROR_ENTRY && map == NULL);
  /* Starts again from the defaults, or the odd entry would still be there and could be reported
     instead of the range. */
  varodine_map_options_init(&options);
  options.linear = 1;
  options.linear_start = 8;
  /* 38, two bytes past the end of the image, while the start of 8 is good. The next check turns it
     round with a start below 0. */
  options.linear_end = (int32_t)sizeof kMapCode + 2;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_ERROR_RANGE && map == NULL);
  options.linear_start = -2;
  options.linear_end = 0;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_ERROR_RANGE && map == NULL);
  /* Refused by its size alone: not one byte of it is read. */
  CHECK(varodine_map_code(kMapCode, (size_t)1 << 31, NULL, &map) == VARODINE_ERROR_SIZE && map == NULL);

  /* An empty image has an empty map. */
  CHECK(varodine_map_code(NULL, 0, NULL, &empty) == VARODINE_OK && empty != NULL);
  CHECK(varodine_code_map_region_count(empty) == 0 && varodine_code_map_instruction_count(empty) == 0);
  CHECK(varodine_code_map_vector_table(empty) == VARODINE_VECTORS_TOO_SMALL);
  CHECK(varodine_code_map_kind_at(empty, 0) == VARODINE_ERROR_OFFSET);

  /* Items past the count, and a NULL map: zeroed, and an error. */
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, NULL, &map) == VARODINE_OK);
  memset(&region, 0x5A, sizeof region);
  /* An index equal to the count is the first one past the items, the usual mistake at the end of a
     loop. */
  CHECK(varodine_code_map_region(map, varodine_code_map_region_count(map), &region) == VARODINE_ERROR_INDEX &&
        IsZeroBytes(&region, sizeof region));
  memset(&region, 0x5A, sizeof region);
  CHECK(varodine_code_map_region(NULL, 0, &region) == VARODINE_ERROR_NULL && IsZeroBytes(&region, sizeof region));
  CHECK(varodine_code_map_region(map, 0, NULL) == VARODINE_ERROR_NULL);
  offset = 77;
  CHECK(varodine_code_map_instruction(empty, 0, &offset) == VARODINE_ERROR_INDEX && offset == 0);
  memset(&label, 0x5A, sizeof label);
  CHECK(varodine_code_map_label(empty, 0, &label) == VARODINE_ERROR_INDEX && IsZeroBytes(&label, sizeof label));
  memset(&reference, 0x5A, sizeof reference);
  CHECK(varodine_code_map_reference(NULL, 0, &reference) == VARODINE_ERROR_NULL &&
        IsZeroBytes(&reference, sizeof reference));
  memset(&conflict, 0x5A, sizeof conflict);
  CHECK(varodine_code_map_conflict(empty, 5, &conflict) == VARODINE_ERROR_INDEX &&
        IsZeroBytes(&conflict, sizeof conflict));
  /* For a NULL map the counts are 0 and not an error code, so a loop over its items does nothing.
     The functions that return a kind or a state give the NULL error instead. */
  CHECK(varodine_code_map_region_count(NULL) == 0 && varodine_code_map_instruction_count(NULL) == 0 &&
        varodine_code_map_label_count(NULL) == 0 && varodine_code_map_reference_count(NULL) == 0 &&
        varodine_code_map_conflict_count(NULL) == 0);
  CHECK(varodine_code_map_vector_table(NULL) == VARODINE_ERROR_NULL);
  CHECK(varodine_code_map_kind_at(NULL, 0) == VARODINE_ERROR_NULL);
  CHECK(varodine_code_map_kind_at(map, -1) == VARODINE_ERROR_OFFSET);
  CHECK(varodine_code_map_kind_at(map, (int32_t)sizeof kMapCode) == VARODINE_ERROR_OFFSET);
  varodine_code_map_free(map);
  varodine_code_map_free(empty);
  varodine_code_map_free(NULL);
}

static void TestMapTexts(void) {
  /* In the order of the kinds' numbers, since the loop below passes 0 to 5 itself rather than the
     named constants. A new kind in between would shift the names after it. */
  static const char* const kKinds[] = {"code", "string", "fill", "pointers", "jump table", "data"};
  /* The dispatch is at offset $10 and the table has 12 entries. The base of $00FC0000 is added
     when the text is made, which gives $00FC0010. */
  varodine_evidence evidence = {VARODINE_EVIDENCE_TABLE_READ, 0x10, 12};
  char text[80];
  char small[8];
  const char* expected = "read by the dispatch at $00FC0010, 12 entries";
  const int length = (int)strlen(expected);
  int kind;
  for (kind = 0; kind < 6; ++kind) CHECK(strcmp(varodine_region_kind_name(kind), kKinds[kind]) == 0);
  CHECK(strcmp(varodine_region_kind_name(6), "") == 0 && strcmp(varodine_region_kind_name(-1), "") == 0);
  /* The sixteen trap vectors start at 32, so 47 is trap 15. Numbers outside the 256 vectors get an
     empty name, not NULL, and can be printed as they are. */
  CHECK(strcmp(varodine_vector_name(1), "reset") == 0 && strcmp(varodine_vector_name(47), "trap 15") == 0);
  CHECK(strcmp(varodine_vector_name(256), "") == 0 && strcmp(varodine_vector_name(-1), "") == 0);

  CHECK(varodine_evidence_text(&evidence, 0x00FC0000, text, sizeof text) == length && strcmp(text, expected) == 0);
  /* As snprintf: the length whatever the room, the first bytes and a NUL. */
  memset(small, '#', sizeof small);
  /* A room of 5 takes the four letters of "read" and the NUL. Unlike varodine_listing, which
     returns the buffer error here, this function returns the full length, so a caller sees that
     the text was cut by comparing the result with its room. */
  CHECK(varodine_evidence_text(&evidence, 0x00FC0000, small, 5) == length);
  CHECK(memcmp(small, "read", 4) == 0 && small[4] == '\0' && small[5] == '#');
  CHECK(varodine_evidence_text(&evidence, 0x00FC0000, NULL, 0) == length);
  CHECK(varodine_evidence_text(&evidence, 0, NULL, 4) == VARODINE_ERROR_NULL);
  CHECK(varodine_evidence_text(NULL, 0, text, sizeof text) == VARODINE_ERROR_NULL);
  /* Past the last kind: an empty text. */
  evidence.kind = VARODINE_EVIDENCE_HINT + 1;
  CHECK(varodine_evidence_text(&evidence, 0, text, sizeof text) == 0 && text[0] == '\0');
}

/* move.l #$1C,d0; movea.l d0,a0; move.w (a0),d1: an address, read through
 * a0. move.l #$12,d2; lsl.l #2,d2: a number, though $12 is where an
 * instruction starts. move.w $00FF0000.l,d3: no memory of a flat image, the
 * work RAM of a Mega Drive. rts; a word of zeros; at $1C the data that a0
 * reads, a long outside the image; at $20 the long $0000001C, alone in data
 * and pointing at that data: undecided. */
static const uint8_t kValueCode[] = {0x20, 0x3C, 0x00, 0x00, 0x00, 0x1C, 0x20, 0x40, 0x32, 0x10, 0x24, 0x3C,
                                     0x00, 0x00, 0x00, 0x12, 0xE5, 0x8A, 0x36, 0x39, 0x00, 0xFF, 0x00, 0x00,
                                     0x4E, 0x75, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x00, 0x1C};

/* Compares the members one by one, so that padding bytes play no part. A member added to
   varodine_typed_value has to be added here as well, or a wrong value in it would go unnoticed. */
static int SameValue(const varodine_typed_value* value, const varodine_typed_value* expected) {
  return value->at == expected->at && value->instruction == expected->instruction &&
         value->operand == expected->operand && value->size == expected->size && value->type == expected->type &&
         value->evidence == expected->evidence && value->value == expected->value &&
         value->label == expected->label && value->from == expected->from && value->detail == expected->detail;
}

static void TestMapValues(void) {
  /* A row starts with the offset of the value and of its instruction. The first is the immediate
     at 2 of the move.l at 0, proved an address by the read at 8. The second is at 12, proved a
     number by the shift at 16. A -1 says there is none: no instruction for the long in data at 32,
     and no other place as proof in the last two rows. */
  static const varodine_typed_value kFlat[] = {
      {2, 0, 0, 4, VARODINE_VALUE_ADDRESS, VARODINE_VALUE_EVIDENCE_DEREFERENCED, 0x1C, 0x1C, 8, 0},
      {12, 10, 0, 4, VARODINE_VALUE_NUMBER, VARODINE_VALUE_EVIDENCE_ARITHMETIC, 0x12, 0, 16, 0},
      {20, 18, 0, 4, VARODINE_VALUE_NUMBER, VARODINE_VALUE_EVIDENCE_NO_MEMORY, 0xFF0000, 0, -1, 0},
      {32, -1, 0, 4, VARODINE_VALUE_ADDRESS, VARODINE_VALUE_EVIDENCE_IN_OBJECT, 0x1C, 0x1C, -1, 0},
  };
  /* Differs from the third row of kFlat in type and evidence alone. Its label stays 0 because work
     RAM is not part of the image. */
  static const varodine_typed_value kWorkRam = {20, 18, 0, 4, VARODINE_VALUE_ADDRESS,
                                                VARODINE_VALUE_EVIDENCE_PLATFORM_MEMORY, 0xFF0000, 0, -1, 0};
  static const size_t kCount = sizeof kFlat / sizeof kFlat[0];
  const uint32_t entry = 0;
  varodine_map_options options;
  varodine_code_map* map = NULL;
  varodine_typed_value value;
  size_t k;
  TraceFrom(&options, &entry, 1);
  CHECK(varodine_map_code(kValueCode, sizeof kValueCode, &options, &map) == VARODINE_OK);
  CHECK(varodine_code_map_platform(map) == VARODINE_PLATFORM_FLAT);
  CHECK(varodine_code_map_value_count(map) == kCount);
  for (k = 0; k < kCount; ++k) {
    memset(&value, 0x5A, sizeof value);
    CHECK(varodine_code_map_value(map, k, &value) == VARODINE_OK && SameValue(&value, &kFlat[k]));
  }
  /* The first value at an offset or after it. */
  CHECK(varodine_code_map_values_from(map, -4) == 0 && varodine_code_map_values_from(map, 2) == 0);
  /* The values lie at 2, 12, 20 and 32. From 3 the next is the one at 12, index 1; 20 is itself a
     value's place and gives index 2. Past the last one the result is the count, which ends a loop
     over the indices without a special case. */
  CHECK(varodine_code_map_values_from(map, 3) == 1 && varodine_code_map_values_from(map, 20) == 2);
  CHECK(varodine_code_map_values_from(map, 32) == 3 && varodine_code_map_values_from(map, 33) == kCount);
  memset(&value, 0x5A, sizeof value);
  CHECK(varodine_code_map_value(map, kCount, &value) == VARODINE_ERROR_INDEX && IsZeroBytes(&value, sizeof value));
  memset(&value, 0x5A, sizeof value);
  CHECK(varodine_code_map_value(NULL, 0, &value) == VARODINE_ERROR_NULL && IsZeroBytes(&value, sizeof value));
  CHECK(varodine_code_map_value(map, 0, NULL) == VARODINE_ERROR_NULL);
  varodine_code_map_free(map);

  /* On a Mega Drive the absolute operand reads work RAM; the rest stays. */
  options.platform = VARODINE_PLATFORM_MEGA_DRIVE;
  /* The entry and the other options are still those of the flat run, so a difference between the
     two maps comes from the platform. */
  CHECK(varodine_map_code(kValueCode, sizeof kValueCode, &options, &map) == VARODINE_OK);
  CHECK(varodine_code_map_platform(map) == VARODINE_PLATFORM_MEGA_DRIVE);
  CHECK(varodine_code_map_value_count(map) == kCount);
  for (k = 0; k < kCount; ++k) {
    CHECK(varodine_code_map_value(map, k, &value) == VARODINE_OK && SameValue(&value, k == 2 ? &kWorkRam : &kFlat[k]));
  }
  varodine_code_map_free(map);

  /* A platform that is none, refused by the map and the source alike. */
  for (k = 0; k < 2; ++k) {
    size_t length = 7;
    /* One below the first platform and one past the last, the two nearest values that must be
       refused. */
    options.platform = k == 0 ? -1 : VARODINE_PLATFORM_MEGA_DRIVE + 1;
    map = (varodine_code_map*)&options;
    CHECK(varodine_map_code(kValueCode, sizeof kValueCode, &options, &map) == VARODINE_ERROR_OPTION && map == NULL);
    CHECK(varodine_source(kValueCode, sizeof kValueCode, &options, NULL, NULL, 0, &length) ==
              VARODINE_ERROR_OPTION && length == 0);
  }
  CHECK(varodine_code_map_value_count(NULL) == 0 && varodine_code_map_values_from(NULL, 0) == 0);
  CHECK(varodine_code_map_platform(NULL) == VARODINE_ERROR_NULL);
}

/* "SEGA" at $100 with the header whole: detected as a Mega Drive cartridge. */
static void TestMapDetectsTheMegaDrive(void) {
  /* Static storage starts out as zeros, so apart from the four letters the image is blank and the
     letters are what detection has to go by. */
  static uint8_t cartridge[0x200];
  varodine_map_options options;
  varodine_code_map* map = NULL;
  memcpy(cartridge + 0x100, "SEGA", 4);
  /* No entries and no vector table: nothing is traced, and the platform must still be recognised,
     from the header alone. */
  TraceFrom(&options, NULL, 0);
  CHECK(varodine_map_code(cartridge, sizeof cartridge, &options, &map) == VARODINE_OK);
  CHECK(varodine_code_map_platform(map) == VARODINE_PLATFORM_MEGA_DRIVE);
  varodine_code_map_free(map);
  /* The same bytes, two fewer of them: the header no longer reaches to $1FF, so the letters are
     not enough and the image counts as flat. */
  CHECK(varodine_map_code(cartridge, sizeof cartridge - 2, &options, &map) == VARODINE_OK);
  CHECK(varodine_code_map_platform(map) == VARODINE_PLATFORM_FLAT);
  varodine_code_map_free(map);
  /* A platform that is named wins over what detection would find in the full image. */
  options.platform = VARODINE_PLATFORM_FLAT;
  CHECK(varodine_map_code(cartridge, sizeof cartridge, &options, &map) == VARODINE_OK);
  CHECK(varodine_code_map_platform(map) == VARODINE_PLATFORM_FLAT);
  varodine_code_map_free(map);
}

/* The name of the label at `address`, or "" when there is none. */
static const char* LabelNameAt(const varodine_code_map* map, uint32_t address, varodine_label* label) {
  /* A plain search through the labels. The name is reached through `label`, so the callers compare
     it before they look up another label or free the map. */
  size_t k;
  for (k = 0; k < varodine_code_map_label_count(map); ++k) {
    if (varodine_code_map_label(map, k, label) == VARODINE_OK && label->address == address) return label->name;
  }
  return "";
}

/* Follows one `options` through several states: no hints, good ones, symbols on top, then bad
   ones. Each part sets or clears just the fields it needs and relies on the rest, so moving a part
   means checking which texts, names and message buffer it inherits. */
static void TestMapHints(void) {
  static const char kHints[] = "# the user's word\nlabel $C helper\n";
  static const char kSymbols[] = "0000000c T from_symbols\n";
  static const char kBad[] = "label $C helper\ntabel $0\n";
  static const char kOutside[] = "label $100 far\n";
  varodine_map_options options;
  varodine_code_map* map = NULL;
  varodine_label label;
  char message[128];
  char shortMessage[8];
  char source[4096];
  size_t length = 0;
  const uint32_t entry = 0;
  TraceFrom(&options, &entry, 1);
  CHECK(options.hints == NULL && options.hints_size == 0 && options.symbols == NULL && options.executed == NULL &&
        options.hints_error == NULL && options.hints_error_size == 0);
  /* The name without hints, to show that the later names come from the texts and not from the
     trace. */
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_OK);
  CHECK(strcmp(LabelNameAt(map, 12, &label), "sub_00000C") == 0);
  varodine_code_map_free(map);

  /* A good hints text renames the label; the symbols, read after it, win. */
  options.hints = kHints;
  /* The size leaves out the literal's NUL, which is not part of the text. */
  options.hints_size = sizeof kHints - 1;
  options.hints_error = message;
  options.hints_error_size = sizeof message;
  /* Success must empty the message, so that an old one is not taken for an error of this call. */
  strcpy(message, "untouched");
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_OK && message[0] == '\0');
  CHECK(strcmp(LabelNameAt(map, 12, &label), "helper") == 0);
  varodine_code_map_free(map);
  CHECK(varodine_source(kMapCode, sizeof kMapCode, &options, NULL, source, sizeof source, &length) == VARODINE_OK);
  /* The hints work in the source as in the map: the operand of the bsr.w at 0 uses the new name. */
  CHECK(strstr(source, "bsr.w helper") != NULL);
  options.symbols = kSymbols;
  options.symbols_size = sizeof kSymbols - 1;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_OK);
  CHECK(strcmp(LabelNameAt(map, 12, &label), "from_symbols") == 0);
  varodine_code_map_free(map);
  /* Taken out again, so that the errors below can come from the hints alone. */
  options.symbols = NULL;
  options.symbols_size = 0;

  /* A bad one: the error, and its message in the caller's buffer. */
  options.hints = kBad;
  options.hints_size = sizeof kBad - 1;
  map = (varodine_code_map*)&options;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_ERROR_HINTS && map == NULL);
  /* The first 34 characters, up to the opening bracket; what the message says inside it is left
     free. The place is written as name, line number and message. */
  CHECK(strncmp(message, "hints:2: 'tabel' is no directive (", 34) == 0);
  /* Emptied so that the text found after the next call was written by varodine_source and is not
     left over from the map. */
  message[0] = '\0';
  CHECK(varodine_source(kMapCode, sizeof kMapCode, &options, NULL, source, sizeof source, &length) ==
            VARODINE_ERROR_HINTS && length == 0);
  CHECK(strncmp(message, "hints:2: 'tabel'", 16) == 0);
  /* Cut short as snprintf does; without a buffer only the code. */
  options.hints_error = shortMessage;
  options.hints_error_size = sizeof shortMessage;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_ERROR_HINTS);
  /* Seven characters and the NUL fill the eight bytes exactly. */
  CHECK(strcmp(shortMessage, "hints:2") == 0);
  options.hints_error = NULL;
  options.hints_error_size = 0;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_ERROR_HINTS && map == NULL);

  /* Read, but refused by the map: a place outside the image. */
  options.hints = kOutside;
  options.hints_size = sizeof kOutside - 1;
  options.hints_error = message;
  options.hints_error_size = sizeof message;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_ERROR_HINTS && map == NULL);
  /* strstr returning the start of the buffer means that the message begins with this text. The
     hint reads well and $100 is beyond the 36 bytes, so the error comes from fitting it to the
     image, yet it still names the line. */
  CHECK(strstr(message, "hints:1: $00000100 lies outside the image") == message);
  message[0] = '\0';
  CHECK(varodine_source(kMapCode, sizeof kMapCode, &options, NULL, NULL, 0, &length) == VARODINE_ERROR_HINTS);
  CHECK(strstr(message, "lies outside the image") != NULL);

  /* The caller's names of the texts, in messages and in the source's header,
   * as the program names the files it is given; without them the kinds'. */
  CHECK(options.hints_name == NULL && options.symbols_name == NULL && options.executed_name == NULL);
  options.hints = kHints;
  options.hints_size = sizeof kHints - 1;
  CHECK(varodine_source(kMapCode, sizeof kMapCode, &options, NULL, source, sizeof source, &length) == VARODINE_OK);
  /* Without a name, the kind of text stands in for it, hence "hints" twice: first as the name,
     then in brackets as the kind. */
  CHECK(strstr(source, "\n; Hints:        hints (hints)\n") != NULL);
  options.hints_name = "game.hints";
  options.symbols = kSymbols;
  options.symbols_size = sizeof kSymbols - 1;
  options.symbols_name = "game.sym";
  CHECK(varodine_source(kMapCode, sizeof kMapCode, &options, NULL, source, sizeof source, &length) == VARODINE_OK);
  CHECK(strstr(source, "\n; Hints:        game.hints (hints), game.sym (symbols)\n") != NULL);
  options.hints = kBad;
  options.hints_size = sizeof kBad - 1;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_ERROR_HINTS && map == NULL);
  CHECK(strncmp(message, "game.hints:2: 'tabel' is no directive (", 39) == 0);
  options.hints = NULL;
  options.hints_size = 0;
  options.executed = kBad;
  options.executed_size = sizeof kBad - 1;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_ERROR_HINTS);
  CHECK(strncmp(message, "executed:1: ", 12) == 0);
  options.executed_name = "run.log";
  CHECK(varodine_source(kMapCode, sizeof kMapCode, &options, NULL, source, sizeof source, &length) ==
        VARODINE_ERROR_HINTS);
  CHECK(strncmp(message, "run.log:1: ", 11) == 0);
  options.executed = NULL;
  options.executed_size = 0;
  options.symbols = NULL;
  options.symbols_size = 0;
  /* The other texts were cleared above, so the size without a text is the one thing left to
     refuse. */
  options.hints_size = 1;

  /* A NULL text with a size. */
  options.hints = NULL;
  CHECK(varodine_map_code(kMapCode, sizeof kMapCode, &options, &map) == VARODINE_ERROR_NULL);
}

/* Codes outside the known ones give an empty string, not NULL, so a caller can print the result
   without testing it. The evidence texts are probed one past the last kind, so a kind added at the
   end has to be reflected here. */
static void TestValueTexts(void) {
  CHECK(strcmp(varodine_value_type_name(VARODINE_VALUE_ADDRESS), "address") == 0);
  CHECK(strcmp(varodine_value_type_name(VARODINE_VALUE_NUMBER), "number") == 0);
  CHECK(strcmp(varodine_value_type_name(VARODINE_VALUE_AMBIGUOUS), "ambiguous") == 0);
  CHECK(strcmp(varodine_value_type_name(3), "") == 0 && strcmp(varodine_value_type_name(-1), "") == 0);
  CHECK(strcmp(varodine_value_evidence_text(VARODINE_VALUE_EVIDENCE_FLOW_TARGET),
               "the target of an absolute jump or call") == 0);
  CHECK(strcmp(varodine_value_evidence_text(VARODINE_VALUE_EVIDENCE_ALONE),
               "a long in data at a start, with no other pointer beside it") == 0);
  CHECK(strcmp(varodine_value_evidence_text(VARODINE_VALUE_EVIDENCE_HINTED + 1), "") == 0 &&
        strcmp(varodine_value_evidence_text(-1), "") == 0);
  CHECK(strcmp(varodine_platform_name(VARODINE_PLATFORM_DETECT), "detect") == 0);
  CHECK(strcmp(varodine_platform_name(VARODINE_PLATFORM_FLAT), "flat") == 0);
  CHECK(strcmp(varodine_platform_name(VARODINE_PLATFORM_MEGA_DRIVE), "mega drive") == 0);
  CHECK(strcmp(varodine_platform_name(3), "") == 0);
}

/* Follows the way a caller gets the source: ask for the length with no buffer, allocate, then call
   again with the same arguments. The name "map.bin" has to be the same in both calls, because it
   appears in the text and so counts in the length. */
static void TestSourceBuffers(void) {
  const uint32_t entry = 0;
  varodine_map_options options;
  size_t length = 0;
  size_t again = 0;
  char* source;
  char before[4] = "###";
  TraceFrom(&options, &entry, 1);

  CHECK(varodine_source(kMapCode, sizeof kMapCode, &options, "map.bin", NULL, 0, &length) == VARODINE_ERROR_BUFFER);
  CHECK(length > 0);
  /* One byte for the NUL and one more as a guard that the '#' fill makes visible. */
  source = malloc(length + 2);
  CHECK(source != NULL);
  /* CHECK records the failure but goes on, so the function has to leave before the memset uses the
     pointer. */
  if (source == NULL) return;
  memset(source, '#', length + 2);
  CHECK(varodine_source(kMapCode, sizeof kMapCode, &options, "map.bin", source, length + 1, &again) == VARODINE_OK);
  /* strlen agreeing with the reported length also shows that there is no NUL inside the text. */
  CHECK(again == length && source[length] == '\0' && source[length + 1] == '#' && strlen(source) == length);
  CHECK(strstr(source, "map.bin") != NULL && strstr(source, "sub_00000C") != NULL);
  CHECK(strstr(source, "bsr.w") != NULL && strstr(source, "moveq.l") != NULL);
  /* One byte short: the first length - 1 bytes and a NUL, nothing behind. */
  memset(source, '#', length + 2);
  CHECK(varodine_source(kMapCode, sizeof kMapCode, &options, "map.bin", source, length, &again) ==
        VARODINE_ERROR_BUFFER);
  CHECK(again == length && source[length - 1] == '\0' && source[length] == '#');
  free(source);

  /* The count is still 1 from TraceFrom, so this is the missing array again, now through
     varodine_source. */
  options.entries = NULL;
  length = 7;
  CHECK(varodine_source(kMapCode, sizeof kMapCode, &options, NULL, before, sizeof before, &length) ==
        VARODINE_ERROR_NULL && length == 0);
  options.entries = &entry;
  options.linear = 1;
  /* 38, past the 36 bytes. The end is still 0 from the defaults. */
  options.linear_start = (int32_t)sizeof kMapCode + 2;
  CHECK(varodine_source(kMapCode, sizeof kMapCode, &options, NULL, before, sizeof before, &length) ==
        VARODINE_ERROR_RANGE && length == 0);
  CHECK(varodine_source(NULL, 2, NULL, NULL, before, sizeof before, &length) == VARODINE_ERROR_NULL);
  CHECK(varodine_source(kMapCode, sizeof kMapCode, NULL, NULL, NULL, 2, &length) == VARODINE_ERROR_NULL);
  CHECK(varodine_source(kMapCode, (size_t)1 << 31, NULL, NULL, before, sizeof before, &length) ==
        VARODINE_ERROR_SIZE && length == 0);
  /* Checked once after all the refused calls: not one of them wrote to the buffer they were given. */
  CHECK(strcmp(before, "###") == 0);
}

/* The whole file, or NULL; `size` gets its length. */
static char* ReadFile(const char* path, size_t* size) {
  /* Binary mode keeps line ends as they are in the file, so the length from ftell and the count
     from fread agree and the listing can be compared byte for byte. */
  FILE* file = fopen(path, "rb");
  char* bytes = NULL;
  long end;
  if (file == NULL) return NULL;
  /* The length is found by seeking to the end, and the file must be rewound before it is read. If
     a step fails, `bytes` stays NULL and `*size` is not written, so callers set it beforehand. */
  if (fseek(file, 0, SEEK_END) == 0 && (end = ftell(file)) >= 0 && fseek(file, 0, SEEK_SET) == 0) {
    /* The extra byte keeps an empty file from asking for 0 bytes, for which malloc may return
       NULL; that would look like a failure. The caller frees the result. */
    bytes = malloc((size_t)end + 1);
    if (bytes != NULL && fread(bytes, 1, (size_t)end, file) != (size_t)end) {
      free(bytes);
      bytes = NULL;
    }
    *size = (size_t)end;
  }
  fclose(file);
  return bytes;
}

/* Runs the listing over a real image in the two steps of asking for the length and filling the
   buffer. A start and an end of 0 mean the whole image. The lengths are compared first, so a wrong
   size is reported apart from wrong text. */
static void TestWholeListing(const char* imagePath, const char* listingPath) {
  size_t imageSize = 0;
  size_t expectedSize = 0;
  size_t length = 0;
  char* image = ReadFile(imagePath, &imageSize);
  char* expected = ReadFile(listingPath, &expectedSize);
  char* listing = NULL;
  CHECK(image != NULL && expected != NULL);
  /* `listing` is already NULL at this point, so the jump to the end can free all three pointers,
     whichever of them were filled; free does nothing with NULL. */
  if (image == NULL || expected == NULL) goto done;

  CHECK(varodine_listing((const uint8_t*)image, imageSize, 0, 0, NULL, 0, &length) == VARODINE_ERROR_BUFFER);
  CHECK(length == expectedSize);
  listing = malloc(length + 1);
  CHECK(listing != NULL);
  if (listing == NULL) goto done;
  CHECK(varodine_listing((const uint8_t*)image, imageSize, 0, 0, listing, length + 1, &length) == VARODINE_OK);
  /* The length is tested first, and && stops there if it differs, so memcmp does not read past the
     shorter of the two texts. */
  CHECK(length == expectedSize && memcmp(listing, expected, expectedSize) == 0 && listing[length] == '\0');
  TestDecodeFieldsIsDecodeWithoutText((const uint8_t*)image, imageSize);

done:
  free(listing);
  free(expected);
  free(image);
}

int main(int argc, char** argv) {
  /* Exit status 2 marks a wrong call, apart from the 1 of failed checks. */
  if (argc != 3) {
    fprintf(stderr, "usage: c_interface_test IMAGE EXPECTED_LISTING\n");
    return 2;
  }
  TestPcRelativeLeaWithBase();
  TestMovemListInRegisterOrder();
  TestInvalidWord();
  TestBsrIsACallWithTarget();
  TestBytesPastTheEndReadAsZero();
  /* The same checks for both decoders, so that they keep refusing the same arguments in the same
     way. */
  TestDecodeErrors(varodine_decode);
  TestDecodeErrors(varodine_decode_fields);
  TestDecodeFieldsIsDecodeWithoutText(kCode, sizeof kCode);
  TestDecodeFieldsOfLea();
  TestErrorTexts();
  TestListingBuffers();
  TestListingErrors();
  TestMapFromAnEntry();
  TestMapFromTheVectorTable();
  TestMapEvidenceOfRoutines();
  TestMapTableCutShort();
  TestMapErrors();
  TestMapTexts();
  TestMapValues();
  TestMapDetectsTheMegaDrive();
  TestMapHints();
  TestValueTexts();
  TestSourceBuffers();
  TestWholeListing(argv[1], argv[2]);
  printf("c_interface: %d passed, %d failed\n", passed, failed);
  /* The exit status is what a test runner sees. It is 1 however many checks failed, because a
     count used as the status could wrap round to 0 where just its low eight bits are kept. */
  return failed == 0 ? 0 : 1;
}
