/* Text on the screen through the video chip's ports: the font's 64
   characters from tile 0 (space first, so that a cleared cell is blank), in
   the name table that put_char draws on (draw_on: the shown one or the
   game's own). */
#include "cart.h"

/* Mode 5, the display and the vertical blank's interrupt on, plane A at
   $C000, plane B at $E000, the sprites at $F800, the horizontal scroll at
   $FC00, 40 cells across, planes of 64 by 32 cells. */
static const unsigned short vdp_registers[19] = {
  0x8004, 0x8174, 0x8230, 0x8338, 0x8407, 0x857C, 0x8600, 0x8700, 0x8800, 0x8900,
  0x8AFF, 0x8B00, 0x8C81, 0x8D3F, 0x8E00, 0x8F02, 0x9001, 0x9100, 0x9200,
};

/* Zero-filled (the image's initialised data is in ROM): init_video sets it. */
static unsigned short name_table;

/* The VDP's address to `address` of the video RAM, to write (0x4000) or to
   read (0). */
static void vram_at(unsigned long address, unsigned short write)
{
  VDP_CONTROL = write | (address & 0x3FFF);
  VDP_CONTROL = address >> 14;
}

void init_video(void)
{
  int i, row, bit;
  name_table = GAME_TABLE;
  for (i = 0; i < 19; i++)
    VDP_CONTROL = vdp_registers[i];
  /* The font: each row of a glyph, a bit a pixel, to four-bit pixels of
     colour 1. */
  vram_at(0, 0x4000);
  for (i = 0; i < 64; i++)
    for (row = 0; row < 8; row++) {
      unsigned long pixels = 0;
      for (bit = 7; bit >= 0; bit--)
        pixels = pixels << 4 | ((glyph_row(i, row) >> bit) & 1);
      VDP_DATA = (unsigned short)(pixels >> 16);
      VDP_DATA = (unsigned short)pixels;
    }
  /* Both name tables, plane B, the sprites and the scroll: $A000 on. */
  vram_at(GAME_TABLE, 0x4000);
  for (i = 0; i < 0x3000; i++)
    VDP_DATA = 0;
  VDP_CONTROL = 0x4000;
  VDP_CONTROL = 0x0010;
  for (i = 0; i < 40; i++)
    VDP_DATA = 0;
  VDP_CONTROL = 0xC000;
  VDP_CONTROL = 0x0000;
  for (i = 0; i < 16; i++)
    VDP_DATA = palette[i];
}

void draw_on(unsigned short table)
{
  name_table = table;
}

/* The font's tile of a character: small letters as capitals, what it lacks
   as a space. */
static unsigned short font_tile(unsigned char c)
{
  if (c >= 0x60)
    c -= 0x20;
  c -= 0x20;
  return c < 64 ? c : 0;
}

void put_char(int column, int row, char c)
{
  vram_at(name_table + ((unsigned long)row * 64 + column) * 2, 0x4000);
  VDP_DATA = font_tile((unsigned char)c);
}

void print_at(int column, int row, const char *text)
{
  while (*text)
    put_char(column++, row, *text++);
}

void print_number(int column, int row, long value)
{
  char digits[12];
  int n = 0;
  if (value < 0) {
    put_char(column++, row, '-');
    value = -value;
  }
  do {
    digits[n++] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0 && n < 11);
  while (n > 0)
    put_char(column++, row, digits[--n]);
}

void print_hex(int column, int row, unsigned long value)
{
  int shift;
  for (shift = 28; shift >= 0; shift -= 4) {
    int digit = (int)(value >> shift) & 15;
    put_char(column++, row, (char)(digit < 10 ? '0' + digit : 'A' + digit - 10));
  }
}

/* What the game has drawn: the sum of its name table, read back. */
unsigned long game_table_sum(void)
{
  unsigned long sum = 0;
  int i;
  vram_at(GAME_TABLE, 0);
  for (i = 0; i < 64 * 32; i++)
    sum = mix(sum, VDP_DATA);
  return sum;
}
