/* Constant tables, strings and initialised data. */
#include "cart.h"

/* Sampled half a step off the axis: no entry is 0, so that no two
   neighbours read as one long holding a small number, which no map can
   tell from an address inside the image. */
const short sine_table[64] = {
  804, 2404, 3981, 5520, 7005, 8423, 9760, 11003,
  12140, 13160, 14053, 14811, 15426, 15893, 16207, 16364,
  16364, 16207, 15893, 15426, 14811, 14053, 13160, 12140,
  11003, 9760, 8423, 7005, 5520, 3981, 2404, 804,
  -804, -2404, -3981, -5520, -7005, -8423, -9760, -11003,
  -12140, -13160, -14053, -14811, -15426, -15893, -16207, -16364,
  -16364, -16207, -15893, -15426, -14811, -14053, -13160, -12140,
  -11003, -9760, -8423, -7005, -5520, -3981, -2404, -804,
};

const unsigned char bit_count[64] = {
  0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,
  1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5,
  1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5,
  2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
};

/* checksum adds bit_count[0], which is 0, for each of the 32 bytes, so main carries on. A byte
   with one of its low six bits set would send main into on_fault. */
const unsigned char blank_tile[32] = { 0 };

const char title_text[] = "VARODINE CODE MAP TRUTH";

const char *const messages[6] = {
  "READY", "GAME OVER", "PAUSE", "LEVEL CLEAR", "CONTINUE?", "FAULT VECTOR",
};

long high_score = 1000;

unsigned short palette[16] = {
  0x0000, 0x0EEE, 0x0E00, 0x00E0, 0x000E, 0x0EE0, 0x0E0E, 0x00EE,
  0x0888, 0x0444, 0x0800, 0x0080, 0x0008, 0x0880, 0x0808, 0x0088,
};

struct enemy enemies[8] = {
  { 16, 40, 1, -1, 0, 1 },
  { 48, 48, 2, 0, 1, 1 },
  { 80, 56, 1, 1, 2, 1 },
  { 112, 64, 2, -1, 3, 1 },
  { 144, 72, 1, 0, 0, 1 },
  { 176, 80, 2, 1, 1, 1 },
  { 208, 88, 1, -1, 2, 1 },
  { 240, 96, 2, 0, 3, 1 },
};

/* A row of the font's glyph of a character (0 is the space), a bit a
   pixel of the character (the font keeps them as 0 bits). */
unsigned char glyph_row(int character, int row)
{
  return (unsigned char)~font_glyphs[character][row];
}

/* Numbers that look like addresses: one into the middle of the first
   instruction of a routine that nothing reaches, one odd, one in RAM. */
const long calibration[4] = {
  (long)((const char *)debug_dump + 2), 0x00000201, 0x00FF0000, -1,
};
