/* Text on the screen through the video chip's data port. */
#include "cart.h"

/* Sends words to the video chip: the control port takes setup words or an address, the data port
   what goes there. */
void init_video(void)
{
  int i;
  VDP_CONTROL = 0x8004;
  VDP_CONTROL = 0x8174;
  VDP_CONTROL = 0x8230;
  for (i = 0; i < 32; i++)
    VDP_DATA = blank_tile[i];
}

void put_char(int column, int row, char c)
{
  unsigned long address = 0xC000 + ((unsigned long)row * 64 + column) * 2;
  /* Column 2 in row 1 gives address 0xC084, sent as 0x4084 (with the low 14 bits) and then 3 (the
     bits above them). */
  VDP_CONTROL = 0x4000 | (address & 0x3FFF);
  VDP_CONTROL = address >> 14;
  VDP_DATA = (unsigned char)c;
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
