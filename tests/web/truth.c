/* What the page must show, from the library itself (built natively, through
 * the C interface): for the page's test.
 *
 *   truth IMAGE targets BASE            each listing row's offset and the
 *                                       offset its target leads to (-1: none)
 *   truth IMAGE regions BASE [ENTRY]... the code map's regions: start, end, kind
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "varodine/varodine_c.h"

/* Returns the whole file in a malloc'd block that the caller frees, with its length in *size. NULL
   means that the file could not be opened or that memory ran out; an empty file gives a block and
   a size of 0. */
static unsigned char* read_image(const char* name, size_t* size) {
  FILE* file = fopen(name, "rb");
  if (file == NULL) return NULL;
  size_t capacity = 1 << 16;
  unsigned char* bytes = malloc(capacity);
  *size = 0;
  size_t got;
  while (bytes != NULL && (got = fread(bytes + *size, 1, capacity - *size, file)) > 0) {
    *size += got;
    /* Growing as soon as the block is full keeps the next fread request above zero, since a
       request for 0 bytes returns 0 and would end the loop early. A file of 70000 bytes fills
       65536, doubles the room to 131072 and reads the other 4464. */
    if (*size == capacity) {
      capacity *= 2;
      unsigned char* grown = realloc(bytes, capacity);
      /* A failed realloc leaves the old block allocated, so it is freed here; the NULL then stored
         in bytes ends the loop and is returned. */
      if (grown == NULL) free(bytes);
      bytes = grown;
    }
  }
  fclose(file);
  return bytes;
}

static int print_targets(const unsigned char* image, size_t size, uint32_t base) {
  varodine_instruction instruction;
  for (int32_t offset = 0; offset < (int32_t)size; offset += instruction.length) {
    if (varodine_decode(image, size, offset, base, &instruction) < 0) return 1;
    long target = -1;
    /* The unsigned subtraction wraps for a target below the base, so one comparison with size
       rejects targets on either side of the image. With base 0x1000, target 0x1010 gives 16, while
       0x0FFE gives 0xFFFFFFFE. */
    uint32_t target_offset = instruction.target - base;
    if (instruction.has_target && target_offset < size) target = (long)target_offset;
    printf("%ld %ld\n", (long)offset, target);
  }
  return 0;
}

static int print_regions(const unsigned char* image, size_t size, uint32_t base, uint32_t* entries, size_t count) {
  varodine_map_options options;
  /* Must come before the assignments below, which replace three of the values it sets. */
  varodine_map_options_init(&options);
  options.base = base;
  options.entries = entries;
  options.entry_count = count;
  varodine_code_map* map = NULL;
  int code = varodine_map_code(image, size, &options, &map);
  if (code != VARODINE_OK) {
    fprintf(stderr, "truth: %s\n", varodine_error_text(code));
    return 1;
  }
  for (size_t i = 0; i < varodine_code_map_region_count(map); ++i) {
    varodine_region region;
    if (varodine_code_map_region(map, i, &region) != VARODINE_OK) return 1;
    printf("%ld %ld %s\n", (long)region.start, (long)region.end, varodine_region_kind_name(region.kind));
  }
  varodine_code_map_free(map);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fputs("usage: truth IMAGE targets|regions BASE [ENTRY]...\n", stderr);
    return 2;
  }
  size_t size = 0;
  unsigned char* image = read_image(argv[1], &size);
  if (image == NULL) {
    fprintf(stderr, "truth: cannot read %s\n", argv[1]);
    return 1;
  }
  /* Base 0 lets strtoul take the number's form from its prefix: "0x400" and "1024" both give 1024. */
  uint32_t base = (uint32_t)strtoul(argv[3], NULL, 0);
  int status;
  if (strcmp(argv[2], "targets") == 0) {
    status = print_targets(image, size, base);
  } else {
    uint32_t entries[64];
    size_t count = 0;
    for (int i = 4; i < argc && count < 64; ++i) entries[count++] = (uint32_t)strtoul(argv[i], NULL, 0);
    status = print_regions(image, size, base, entries, count);
  }
  free(image);
  return status;
}
