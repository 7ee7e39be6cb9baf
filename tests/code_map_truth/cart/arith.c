/* The long multiplication and division that the 68000 has no instruction
   for, which gcc calls by name. Debian's libgcc for m68k is built for the
   68020 (its helpers call each other with bsr.l, which a 68000 takes for
   bsr.s to an odd address), so the cartridge brings its own, for the
   68000. */

long __mulsi3(long a, long b);
long __divsi3(long a, long b);
long __modsi3(long a, long b);
unsigned long __udivsi3(unsigned long a, unsigned long b);
unsigned long __umodsi3(unsigned long a, unsigned long b);

long __mulsi3(long a, long b)
{
  unsigned long x = (unsigned long)a, y = (unsigned long)b, product = 0;
  while (y != 0) {
    if (y & 1)
      product += x;
    x <<= 1;
    y >>= 1;
  }
  return (long)product;
}

/* Shift and subtract, one bit of the quotient a step. */
static unsigned long divide(unsigned long n, unsigned long d, unsigned long *remainder)
{
  unsigned long q = 0, r = 0;
  int i;
  for (i = 31; i >= 0; i--) {
    r = (r << 1) | ((n >> i) & 1);
    if (r >= d) {
      r -= d;
      q |= 1UL << i;
    }
  }
  *remainder = r;
  return q;
}

unsigned long __udivsi3(unsigned long a, unsigned long b)
{
  unsigned long r;
  return divide(a, b, &r);
}

unsigned long __umodsi3(unsigned long a, unsigned long b)
{
  unsigned long r;
  divide(a, b, &r);
  return r;
}

long __divsi3(long a, long b)
{
  unsigned long q = __udivsi3(a < 0 ? -(unsigned long)a : (unsigned long)a,
                              b < 0 ? -(unsigned long)b : (unsigned long)b);
  return (a < 0) != (b < 0) ? -(long)q : (long)q;
}

long __modsi3(long a, long b)
{
  unsigned long r = __umodsi3(a < 0 ? -(unsigned long)a : (unsigned long)a,
                              b < 0 ? -(unsigned long)b : (unsigned long)b);
  return a < 0 ? -(long)r : (long)r;
}
