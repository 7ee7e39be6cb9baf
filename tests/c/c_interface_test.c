/* The C interface as a C11 program sees it: decoded instructions field by
 * field, every error code, the listing into buffers too small and large
 * enough, and the whole listing of an image against its expected file.
 *   c_interface_test IMAGE EXPECTED_LISTING
 * (tests/data/all_families.bin and tests/data/all_families.asm). */
#include <varodine/varodine_c.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int passed = 0;
static int failed = 0;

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

static int IsZeroed(const varodine_instruction* instruction) {
  const unsigned char* bytes = (const unsigned char*)instruction;
  size_t k;
  for (k = 0; k < sizeof *instruction; ++k) {
    if (bytes[k] != 0) return 0;
  }
  return 1;
}

static void TestPcRelativeLeaWithBase(void) {
  varodine_instruction lea;
  CHECK(varodine_decode(kCode, sizeof kCode, 2, 0x1000, &lea) == 4);
  CHECK(strcmp(lea.text, "lea.l $0012(pc),a0") == 0);
  CHECK(strcmp(lea.mnemonic, "lea") == 0);
  CHECK(lea.size == 'l' && lea.valid == 1 && lea.flow == VARODINE_FLOW_NONE);
  CHECK(lea.offset == 2 && lea.address == 0x1002 && lea.length == 4 && lea.bytes_in_image == 4);
  CHECK(memcmp(lea.bytes, "\x41\xFA\x00\x0E\0\0\0\0\0\0", VARODINE_MAX_INSTRUCTION_BYTES) == 0);
  CHECK(lea.has_target == 1 && lea.target == 0x1012);
  CHECK(lea.operand_count == 2);
  CHECK(lea.operands[0].kind == VARODINE_OPERAND_PC_DISPLACEMENT && lea.operands[0].displacement == 14 &&
        lea.operands[0].address == 0x1012);
  CHECK(lea.operands[1].kind == VARODINE_OPERAND_ADDRESS_REGISTER && lea.operands[1].reg == 0);
}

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

static void TestInvalidWord(void) {
  varodine_instruction word;
  CHECK(varodine_decode(kCode, sizeof kCode, 6, 0, &word) == 2);
  CHECK(strcmp(word.text, "dc.w $A000") == 0 && strcmp(word.mnemonic, "dc") == 0);
  CHECK(word.valid == 0 && word.size == 'w' && word.flow == VARODINE_FLOW_NONE);
  CHECK(word.operand_count == 0 && word.has_target == 0);
}

static void TestBsrIsACallWithTarget(void) {
  varodine_instruction bsr;
  CHECK(varodine_decode(kCode, sizeof kCode, 8, 0x20000, &bsr) == 4);
  CHECK(strcmp(bsr.text, "bsr.w $0014") == 0 && strcmp(bsr.mnemonic, "bsr") == 0);
  CHECK(bsr.flow == VARODINE_FLOW_CALL && bsr.has_target == 1 && bsr.target == 0x20014);
  CHECK(bsr.operand_count == 1 && bsr.operands[0].kind == VARODINE_OPERAND_BRANCH_TARGET &&
        bsr.operands[0].displacement == 10 && bsr.operands[0].address == 0x20014);
}

static void TestBytesPastTheEndReadAsZero(void) {
  varodine_instruction move;
  CHECK(varodine_decode(kCode, sizeof kCode, 16, 0, &move) == 6);
  CHECK(strcmp(move.text, "move.l #$12340000,d0") == 0);
  CHECK(move.bytes_in_image == 4 && memcmp(move.bytes, "\x20\x3C\x12\x34\0\0\0\0\0\0", 10) == 0);
  CHECK(move.operands[0].kind == VARODINE_OPERAND_IMMEDIATE && move.operands[0].value == 0x12340000u);
}

static void TestDecodeErrors(void) {
  varodine_instruction out;
  memset(&out, 0x5A, sizeof out);
  CHECK(varodine_decode(NULL, 4, 0, 0, &out) == VARODINE_ERROR_NULL && IsZeroed(&out));
  CHECK(varodine_decode(kCode, sizeof kCode, 0, 0, NULL) == VARODINE_ERROR_NULL);
  memset(&out, 0x5A, sizeof out);
  CHECK(varodine_decode(kCode, sizeof kCode, -1, 0, &out) == VARODINE_ERROR_OFFSET && IsZeroed(&out));
  memset(&out, 0x5A, sizeof out);
  CHECK(varodine_decode(kCode, sizeof kCode, (int32_t)sizeof kCode, 0, &out) == VARODINE_ERROR_OFFSET &&
        IsZeroed(&out));
  CHECK(varodine_decode(NULL, 0, 0, 0, &out) == VARODINE_ERROR_OFFSET && IsZeroed(&out));
  /* The last byte of the image is still an offset in it. */
  CHECK(varodine_decode(kCode, sizeof kCode, (int32_t)sizeof kCode - 1, 0, &out) == 2);
}

static void TestErrorTexts(void) {
  CHECK(strcmp(varodine_error_text(VARODINE_OK), "no error") == 0);
  CHECK(strcmp(varodine_error_text(4), "no error") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_NULL), "a pointer that must not be NULL is NULL") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_OFFSET), "offset outside the image") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_BUFFER), "buffer too small for the listing") == 0);
  CHECK(strcmp(varodine_error_text(VARODINE_ERROR_MEMORY), "out of memory") == 0);
  CHECK(strcmp(varodine_error_text(-100), "unknown error code") == 0);
}

static const char kTwoLines[] =
    "\tdc.w $A000\t; Invalid Opcode\t; offset $00000006\n\tbsr.w $0014\t; offset $00000008\n";

static void TestListingBuffers(void) {
  const size_t needed = sizeof kTwoLines - 1;
  char buffer[sizeof kTwoLines + 1];
  size_t length = 12345;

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
  CHECK(varodine_listing(kCode, sizeof kCode, 6, 9, buffer, 1, &length) == VARODINE_ERROR_BUFFER);
  CHECK(length == needed && buffer[0] == '\0' && buffer[1] == '#');

  memset(buffer, '#', sizeof buffer);
  length = 0;
  CHECK(varodine_listing(kCode, sizeof kCode, 6, 9, buffer, needed + 1, &length) == VARODINE_OK);
  CHECK(length == needed && strcmp(buffer, kTwoLines) == 0 && buffer[needed + 1] == '#');
  CHECK(varodine_listing(kCode, sizeof kCode, 6, 9, buffer, needed + 1, NULL) == VARODINE_OK);

  /* A start at or past the end lists nothing; an empty listing needs the NUL. */
  CHECK(varodine_listing(kCode, sizeof kCode, (int32_t)sizeof kCode, 0, buffer, 1, &length) == VARODINE_OK);
  CHECK(length == 0 && buffer[0] == '\0');
  CHECK(varodine_listing(NULL, 0, 0, 0, NULL, 0, &length) == VARODINE_ERROR_BUFFER && length == 0);
}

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

/* The whole file, or NULL; `size` gets its length. */
static char* ReadFile(const char* path, size_t* size) {
  FILE* file = fopen(path, "rb");
  char* bytes = NULL;
  long end;
  if (file == NULL) return NULL;
  if (fseek(file, 0, SEEK_END) == 0 && (end = ftell(file)) >= 0 && fseek(file, 0, SEEK_SET) == 0) {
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

static void TestWholeListing(const char* imagePath, const char* listingPath) {
  size_t imageSize = 0;
  size_t expectedSize = 0;
  size_t length = 0;
  char* image = ReadFile(imagePath, &imageSize);
  char* expected = ReadFile(listingPath, &expectedSize);
  char* listing = NULL;
  CHECK(image != NULL && expected != NULL);
  if (image == NULL || expected == NULL) goto done;

  CHECK(varodine_listing((const uint8_t*)image, imageSize, 0, 0, NULL, 0, &length) == VARODINE_ERROR_BUFFER);
  CHECK(length == expectedSize);
  listing = malloc(length + 1);
  CHECK(listing != NULL);
  if (listing == NULL) goto done;
  CHECK(varodine_listing((const uint8_t*)image, imageSize, 0, 0, listing, length + 1, &length) == VARODINE_OK);
  CHECK(length == expectedSize && memcmp(listing, expected, expectedSize) == 0 && listing[length] == '\0');

done:
  free(listing);
  free(expected);
  free(image);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: c_interface_test IMAGE EXPECTED_LISTING\n");
    return 2;
  }
  TestPcRelativeLeaWithBase();
  TestMovemListInRegisterOrder();
  TestInvalidWord();
  TestBsrIsACallWithTarget();
  TestBytesPastTheEndReadAsZero();
  TestDecodeErrors();
  TestErrorTexts();
  TestListingBuffers();
  TestListingErrors();
  TestWholeListing(argv[1], argv[2]);
  printf("c_interface: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
