/* Code reached only through pointers: a table of state handlers in
   constant data, a table of event handlers in initialised data, and the
   callbacks that main passes to for_each_enemy. */
#include "cart.h"

static void state_idle(struct game *g) { g->timer++; }
static void state_walk(struct game *g) { g->x += 2; put_char(g->x & 31, 20, '>'); }
static void state_jump(struct game *g) { g->y -= 4; if (g->y < 0) g->state = 3; }
static void state_fall(struct game *g) { g->y += 4; if (g->y > 200) { g->y = 200; g->state = 0; } }
static void state_hurt(struct game *g) { if (--g->timer <= 0) g->state = 0; PSG = 0x9F; }

static void (*const state_handlers[5])(struct game *) = {
  state_idle, state_walk, state_jump, state_fall, state_hurt,
};

void step_state(struct game *g)
{
  if (g->state < 5)
    state_handlers[g->state](g);
}

static void event_none(int frame) { (void)frame; }
static void event_blink(int frame) { put_char(39, 0, (frame & 4) ? '*' : ' '); }
static void event_music(int frame) { PSG = (unsigned char)(0x90 | (frame & 15)); }
static void event_timer(int frame) { game.timer -= frame & 1; }

void (*event_handlers[4])(int) = { event_none, event_blink, event_music, event_timer };

void move_enemy(struct enemy *e)
{
  if (!e->alive)
    return;
  e->x += e->dx;
  e->y += e->dy;
  if (e->x < 0 || e->x > 320)
    e->dx = -e->dx;
  if (e->y < 0 || e->y > 224)
    e->dy = -e->dy;
}

void draw_enemy(struct enemy *e)
{
  if (e->alive)
    put_char(e->x >> 3, e->y >> 3, (char)('a' + e->kind));
}

/* A table of named commands (struct command, cart.h). */
static void command_pause(struct game *g) { g->state = 0; print_at(12, 12, "PAUSED"); }
static void command_reset(struct game *g) { g->x = g->y = 0; g->lives = 3; }
static void command_cheat(struct game *g) { g->lives += 9; PSG = 0x9A; }

const struct command commands[3] = {
  { 1, command_pause, "PAUSE" },
  { 7, command_reset, "RESET" },
  { 42, command_cheat, "CHEAT" },
};

void run_named(int id, struct game *g)
{
  int i;
  for (i = 0; i < 3; i++)
    if (commands[i].id == id)
      commands[i].run(g);
}
