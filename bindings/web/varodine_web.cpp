// The page's few calls that the C interface has no single call for: the
// rows of a listing (each line's start in the text and the offset its
// trailer names) and where each row's instruction leads. Everything else the
// page calls straight from <varodine/varodine_c.h>.

#include <cstddef>
#include <cstdint>

#include "varodine/varodine_c.h"

namespace varodine {
namespace {

// The hexadecimal digit's value, or -1.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The page reads the code map's structures from the module's memory at these
// places (bindings/web/varodine.js, `Layout`): a change here must change there.
static_assert(sizeof(void*) == 4 && sizeof(std::size_t) == 4, "the page reads 32-bit pointers and sizes");
static_assert(offsetof(varodine_map_options, base) == 0 && offsetof(varodine_map_options, entries) == 4 &&
              offsetof(varodine_map_options, entry_count) == 8 && offsetof(varodine_map_options, vectors) == 12 &&
              offsetof(varodine_map_options, pointer_scan) == 16 && offsetof(varodine_map_options, linear) == 20 &&
              offsetof(varodine_map_options, linear_start) == 24 && offsetof(varodine_map_options, linear_end) == 28 &&
              offsetof(varodine_map_options, platform) == 32 && offsetof(varodine_map_options, hints) == 36 &&
              offsetof(varodine_map_options, hints_size) == 40 && offsetof(varodine_map_options, hints_error) == 60 &&
              offsetof(varodine_map_options, hints_error_size) == 64 &&
              offsetof(varodine_map_options, hints_name) == 68 && offsetof(varodine_map_options, symbols_name) == 72 &&
              offsetof(varodine_map_options, executed_name) == 76 && sizeof(varodine_map_options) == 80);
static_assert(offsetof(varodine_region, start) == 0 && offsetof(varodine_region, end) == 4 &&
              offsetof(varodine_region, kind) == 8 && offsetof(varodine_region, evidence) == 12 &&
              offsetof(varodine_region, entry_size) == 24 && offsetof(varodine_region, table_base) == 28 &&
              offsetof(varodine_region, table_form) == 32 && sizeof(varodine_region) == 36);
static_assert(offsetof(varodine_label, address) == 0 && offsetof(varodine_label, offset) == 4 &&
              offsetof(varodine_label, kind) == 8 && offsetof(varodine_label, name) == 12 &&
              sizeof(varodine_label) == 12 + VARODINE_LABEL_SIZE);

// Every listing line ends in "; offset $" and eight digits before its "\n".
constexpr std::size_t kOffsetDigits = 8;

}  // namespace
}  // namespace varodine

extern "C" {

// Splits a listing of `length` bytes into rows: lineStarts[i] is where row
// i's text begins, offsets[i] the offset its trailer names. Returns the count
// of rows, or VARODINE_ERROR_BUFFER when more than `capacity` rows are there
// (nothing is written past lineStarts[capacity - 1] or offsets[capacity - 1]),
// VARODINE_ERROR_NULL for a NULL pointer, VARODINE_ERROR_OFFSET for a line
// without its trailer.
int varodine_web_listing_rows(const char* text, std::size_t length, std::int32_t* lineStarts,
                              std::int32_t* offsets, std::size_t capacity) {
  if ((text == nullptr && length > 0) || lineStarts == nullptr || offsets == nullptr) return VARODINE_ERROR_NULL;
  std::size_t rows = 0;
  std::size_t lineStart = 0;
  for (std::size_t at = 0; at < length; ++at) {
    if (text[at] != '\n') continue;
    if (rows == capacity) return VARODINE_ERROR_BUFFER;
    if (at < lineStart + varodine::kOffsetDigits) return VARODINE_ERROR_OFFSET;
    std::uint32_t offset = 0;
    for (std::size_t digit = at - varodine::kOffsetDigits; digit < at; ++digit) {
      const int value = varodine::HexDigitValue(text[digit]);
      if (value < 0) return VARODINE_ERROR_OFFSET;
      offset = offset << 4 | static_cast<std::uint32_t>(value);
    }
    lineStarts[rows] = static_cast<std::int32_t>(lineStart);
    offsets[rows] = static_cast<std::int32_t>(offset);
    ++rows;
    lineStart = at + 1;
  }
  return static_cast<int>(rows);
}

// For each of `count` instruction offsets: its length (lengths[i], as the
// listing advances), its flow (flows[i], VARODINE_FLOW_...) and the image
// offset that its jump, branch, call or pc-relative operand leads to when the
// image is loaded at `base` (targets[i], -1 where there is none or where it
// lies outside the image). Returns VARODINE_OK, VARODINE_ERROR_NULL, or the
// error of varodine_decode for an offset outside the image.
int varodine_web_row_details(const std::uint8_t* image, std::size_t imageSize, std::uint32_t base,
                             const std::int32_t* offsets, std::size_t count, std::uint8_t* lengths,
                             std::uint8_t* flows, std::int32_t* targets) {
  if ((offsets == nullptr || lengths == nullptr || flows == nullptr || targets == nullptr) && count > 0)
    return VARODINE_ERROR_NULL;
  varodine_instruction instruction;
  for (std::size_t row = 0; row < count; ++row) {
    const int length = varodine_decode(image, imageSize, offsets[row], base, &instruction);
    if (length < 0) return length;
    lengths[row] = static_cast<std::uint8_t>(length);
    flows[row] = static_cast<std::uint8_t>(instruction.flow);
    targets[row] = -1;
    if (!instruction.has_target) continue;
    const std::uint32_t targetOffset = instruction.target - base;  // modulo 2^32
    if (targetOffset < imageSize) targets[row] = static_cast<std::int32_t>(targetOffset);
  }
  return VARODINE_OK;
}

}  // extern "C"
