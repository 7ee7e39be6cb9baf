/* The cartridge's main loop and the handlers that the vectors reach. */
#include "cart.h"

/* Runs the game as an endless loop that turns the pad byte into a command, feeds it to the state,
   score, text and sound code, then waits for on_vblank to set a shared flag. */
struct game game;
static volatile int vblank_pending;
static int frames;

void on_vblank(void)
{
  vblank_pending = 1;
  frames++;
  if (frames & 1)
    event_handlers[frames & 3](frames);
}

void on_fault(long vector)
{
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

int main(void)
{
  int i;

  init_video();
  print_at(2, 1, title_text);
  for (i = 0; i < 16; i++)
    VDP_DATA = palette[i];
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
    /* The modulo keeps kind within 0 to 5, which play_effect needs: command 13 gives 1. */
    play_effect((unsigned)command % 6u);
    run_named(command, &game);
    if (checksum(blank_tile, 32) != 0)
      on_fault(0);
    wait_vblank();
  }
}

/* Never called and never pointed at: code that no flow reaches. */
void debug_dump(void)
{
  int i;
  for (i = 0; i < 8; i++)
    print_number(0, i, enemies[i].x);
}
