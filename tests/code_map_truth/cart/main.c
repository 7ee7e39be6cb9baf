/* The cartridge's main loop and the handlers that the vectors reach, and
   the self test that walks every table once at start: each switch through
   all its cases and one past, the tables of handlers, the traps, the data
   and its pointers. What comes back is summed and shown, numbers and text
   only, never an address: the same program laid out otherwise shows the
   same sums. */
#include "cart.h"

struct game game;
static volatile int vblank_pending;
static int frames;
static unsigned long sum;

static const char *const test_names[5] = {
  "SWITCHES", "HANDLERS", "TRAPS", "DATA", "DRAWN",
};

void on_vblank(void)
{
  vblank_pending = 1;
  frames++;
}

void on_fault(long vector)
{
  draw_on(SHOWN_TABLE);
  print_at(0, 27, messages[5]);
  print_number(20, 27, vector);
  for (;;)
    PSG = 0x9F;
}

static void wait_vblank(void)
{
  /* Cleared first, so a blank that came during the pass does not count and the loop waits for the
     next one. */
  vblank_pending = 0;
  while (!vblank_pending)
    ;
}

/* crt0's traps: #0 takes a call in d0 and answers in d0, #1 a service in
   d1, #2 an effect in d0. */
static long system_call(long number)
{
  register long d0 __asm__("d0") = number;
  __asm__ volatile("trap #0" : "+d"(d0) : : "memory");
  return d0;
}

static void service(long number)
{
  register long d1 __asm__("d1") = number;
  __asm__ volatile("trap #1" : "+d"(d1) : : "a0", "memory");
}

static void effect(long number)
{
  register long d0 __asm__("d0") = number;
  __asm__ volatile("trap #2" : "+d"(d0) : : "a0", "memory");
}

static void add(unsigned long value)
{
  sum = mix(sum, value);
}

static void add_game(const struct game *g)
{
  add(g->state);
  add(g->level);
  add((unsigned long)g->x);
  add((unsigned long)g->y);
  add((unsigned long)g->score);
  add((unsigned long)g->lives);
  add((unsigned long)g->timer);
}

static void add_text(const char *text)
{
  while (*text)
    add((unsigned char)*text++);
}

static void add_bytes(const void *data, int length)
{
  const unsigned char *bytes = data;
  while (length-- > 0)
    add(*bytes++);
}

static unsigned long take_sum(void)
{
  unsigned long taken = sum;
  sum = 0;
  return taken;
}

/* Every case of every switch, and one past the last. */
static void test_switches(struct game *g)
{
  int i;
  for (i = 0; i < 15; i++) {
    run_command(i, g);
    add_game(g);
  }
  for (i = '@'; i <= 'N'; i++)
    add((unsigned long)char_class((unsigned char)i));
  for (i = 0; i < 32; i++)
    add((unsigned long)decode_input((unsigned char)i));
  for (i = 0; i < 9; i++)
    add((unsigned long)apply_op(i, 100000L + i, 9 - i));
  for (i = 0; i < 25; i++)
    add((unsigned long)sound_for(i));
  for (i = 0; i < 6; i++)
    play_effect(i);
}

/* The tables of handlers, in constant and in initialised data, the named
   commands and the callbacks. */
static void test_handlers(struct game *g)
{
  int i;
  for (i = 0; i < 6; i++) {
    g->state = (unsigned char)i;
    step_state(g);
    add_game(g);
  }
  for (i = 0; i < 4; i++) {
    event_handlers[i](i * 5);
    add_game(&game);
  }
  for (i = 0; i < 48; i++) {
    run_named(i, g);
    add_game(g);
  }
  for (i = 0; i < 3; i++) {
    add((unsigned long)commands[i].id);
    add_text(commands[i].name);
  }
  for_each_enemy(enemies, 8, move_enemy);
  for_each_enemy(enemies, 8, draw_enemy);
  add_bytes(enemies, sizeof enemies);
}

/* Every call of the traps, and one past; an effect's mark on the ticks. */
static void test_traps(void)
{
  int i;
  for (i = 0; i < 5; i++)
    add((unsigned long)system_call(i));
  for (i = 0; i < 3; i++)
    service(i);
  for (i = 0; i < 6; i++) {
    effect(i);
    add((unsigned long)system_call(3));
  }
}

/* The constant and initialised data, the strings through their pointers,
   the word where the first calibration points (inside debug_dump's first
   instruction). */
static void test_data(void)
{
  int i;
  add_bytes(sine_table, sizeof sine_table);
  add_bytes(bit_count, sizeof bit_count);
  add_bytes(blank_tile, sizeof blank_tile);
  add_bytes(palette, sizeof palette);
  for (i = 0; i < 64 * 8; i++)
    add(glyph_row(i / 8, i % 8));
  add_text(title_text);
  for (i = 0; i < 6; i++)
    add_text(messages[i]);
  for (i = 0; i < 5; i++)
    add_text(test_names[i]);
  add(*(const unsigned short *)calibration[0]);
  for (i = 1; i < 4; i++)
    add((unsigned long)calibration[i]);
  add((unsigned long)high_score);
  for (i = 0; i < 64; i++)
    add((unsigned long)lookup_points(i));
  add((unsigned long)checksum(bit_count, 64));
}

int main(void)
{
  static struct game tested;
  unsigned long sums[5];
  int i;

  init_video();
  /* The tests draw on the game's table, which the display does not show:
     its sum is the last. */
  test_switches(&tested);
  sums[0] = take_sum();
  test_handlers(&tested);
  sums[1] = take_sum();
  test_traps();
  sums[2] = take_sum();
  test_data();
  sums[3] = take_sum();
  sums[4] = game_table_sum();

  draw_on(SHOWN_TABLE);
  print_at(2, 1, title_text);
  print_at(2, 3, "CHECKSUM OK");
  for (i = 0; i < 5; i++) {
    print_at(2, 5 + i, test_names[i]);
    print_hex(12, 5 + i, sums[i]);
  }
  for (i = 0; i < 6; i++)
    print_at(2, 12 + i, messages[i]);
  for (i = 0; i < 3; i++)
    print_at(2 + 8 * i, 19, commands[i].name);
  draw_on(GAME_TABLE);

  game.lives = 3;
  game.level = 1;
  for (;;) {
    int command = decode_input(PAD_DATA);
    run_command(command, &game);
    step_state(&game);
    for_each_enemy(enemies, 8, move_enemy);
    for_each_enemy(enemies, 8, draw_enemy);
    game.score = apply_op(command & 7, game.score, lookup_points(game.level));
    if (game.score > high_score)
      high_score = game.score;
    print_number(30, 1, game.score);
    print_at(2, 2, messages[char_class((unsigned char)command) % 6]);
    PSG = (unsigned char)sound_for(command);
    play_effect((unsigned)command % 6u);
    run_named(command, &game);
    if (checksum(blank_tile, 32) != 0)
      on_fault(0);
    wait_vblank();
    /* The events of the odd frames. */
    if (frames & 1)
      event_handlers[frames & 3](frames);
  }
}

/* Never called and never pointed at: code that no flow reaches. */
void debug_dump(void)
{
  int i;
  for (i = 0; i < 8; i++)
    print_number(0, i, enemies[i].x);
}
