/* Helpers that main calls directly; for_each_enemy calls its callback
   through a pointer. */
#include "cart.h"

void for_each_enemy(struct enemy *list, int count, enemy_fn fn)
{
  int i;
  for (i = 0; i < count; i++)
    fn(&list[i]);
}

long lookup_points(int level)
{
  long base = sine_table[level & 63];
  return base * (long)level * 25 + bit_count[level & 63];
}

int checksum(const unsigned char *bytes, int length)
{
  int sum = 0;
  while (length-- > 0)
    sum += bit_count[*bytes++ & 63];
  return sum;
}

/* The self test's sum: the sum so far turned, and the value added. */
unsigned long mix(unsigned long sum, unsigned long value)
{
  return (sum << 5 | sum >> 27) + value;
}
