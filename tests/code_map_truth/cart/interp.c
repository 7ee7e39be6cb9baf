/* The switches: dense enough for jump tables, of several sizes, with and
   without a default, with case counts that are not powers of two. */
#include "cart.h"

static int last_sound;
static int tempo;

/* 13 cases and a default. */
void run_command(int command, struct game *g)
{
  switch (command) {
  case 0: g->x--; break;
  case 1: g->x++; break;
  case 2: g->y--; break;
  case 3: g->y++; break;
  case 4: g->state = 2; break;
  case 5: g->state = 3; g->timer = 20; break;
  case 6: g->lives--; break;
  case 7: g->level++; break;
  case 8: print_at(10, 12, messages[2]); break;
  case 9: g->score += 100; break;
  case 10: g->timer = 0; /* falls through */
  case 11: g->state = 0; break;
  case 12: print_at(10, 12, messages[0]); g->state = 1; break;
  default: g->timer++; break;
  }
}

/* 7 cases over a range of 13, no default: the holes go past the switch. */
int char_class(unsigned char c)
{
  switch (c) {
  case 'A': tempo = 1; return 1;
  case 'B': tempo += 2; return 2;
  case 'E': put_char(0, 0, 'E'); return 3;
  case 'F': tempo = -tempo; return 4;
  case 'G': put_char(1, 0, 'G'); return 5;
  case 'K': tempo <<= 1; return 6;
  case 'M': last_sound = tempo; return 7;
  }
  return 0;
}

/* 10 cases over a range of 20, and a default. */
int decode_input(unsigned char pad)
{
  switch (pad & 0x1F) {
  case 1: return game.x > 0 ? 0 : 11;
  case 2: return game.x < 320 ? 1 : 11;
  case 4: tempo++; return 2;
  case 5: tempo--; return 3;
  case 8: print_at(0, 3, messages[1]); return 4;
  case 9: return game.lives > 0 ? 5 : 6;
  case 10: last_sound = 0; return 7;
  case 16: return 8 + (game.level & 3);
  case 17: put_char(5, 5, '*'); return 9;
  case 20: return 12;
  default: return 13;
  }
}

/* 8 cases, no default: the long arithmetic calls libgcc's helpers. */
long apply_op(int op, long a, long b)
{
  switch (op) {
  case 0: return a + b;
  case 1: return a - b;
  case 2: return a * b;
  case 3: return b ? a / b : 0;
  case 4: return b ? a % b : a;
  case 5: return (a ^ b) * 3;
  case 6: tempo = (int)(a >> 3); return a;
  case 7: put_char(9, 9, '!'); return b * b;
  }
  return a;
}

#define NOTE(n, v) case n: PSG = (unsigned char)(0x80 | (v)); last_sound = n; break;

/* 23 cases and a default. */
int sound_for(int event)
{
  switch (event) {
  NOTE(0, 1) NOTE(1, 3) NOTE(2, 5) NOTE(3, 7) NOTE(4, 9) NOTE(5, 11)
  NOTE(6, 13) NOTE(7, 15) NOTE(8, 17) NOTE(9, 19) NOTE(10, 21) NOTE(11, 23)
  NOTE(12, 25) NOTE(13, 27) NOTE(14, 29) NOTE(15, 31) NOTE(16, 33) NOTE(17, 35)
  NOTE(18, 37) NOTE(19, 39) NOTE(20, 41) NOTE(21, 43) NOTE(22, 45)
  default: tempo = event; return 0x9F;
  }
  return 0x90 | (last_sound & 15);
}

/* 6 cases and no bound test at all: the caller promises a kind below 6, so
   the table's length shows only in the table itself and the code after
   it. */
void play_effect(int kind)
{
  switch (kind) {
  case 0: PSG = 0x9F; break;
  case 1: PSG = 0x90; tempo = 1; break;
  case 2: put_char(2, 26, '~'); break;
  case 3: last_sound = 3; PSG = 0x93; break;
  case 4: tempo += 4; break;
  case 5: print_at(4, 26, messages[3]); break;
  default: __builtin_unreachable();
  }
}
