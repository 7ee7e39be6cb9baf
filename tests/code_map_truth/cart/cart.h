/* The test cartridge's shared declarations. Built freestanding for the
   68000: no library but libgcc's arithmetic helpers. */
#ifndef CART_H
#define CART_H

#define VDP_DATA (*(volatile unsigned short *)0xC00000)
#define VDP_CONTROL (*(volatile unsigned short *)0xC00004)
#define PAD_DATA (*(volatile unsigned char *)0xA10003)
#define PSG (*(volatile unsigned char *)0xC00011)

/* The name tables: the one that plane A shows (the self test's results)
   and the game's own, which the display does not show. */
#define SHOWN_TABLE 0xC000
#define GAME_TABLE 0xA000

struct enemy {
  short x, y;
  short dx, dy;
  unsigned char kind;
  unsigned char alive;
};

struct game {
  /* Index into the five state handlers; step_state does nothing for 5 or more. */
  unsigned char state;
  unsigned char level;
  short x, y;
  long score;
  int lives;
  int timer;
};

typedef void (*enemy_fn)(struct enemy *);

/* A named command: its handler's address sits two bytes into its entry,
   at an address that is not a multiple of four. */
struct command {
  short id;
  void (*run)(struct game *);
  const char *name;
};

/* main.c */
extern struct game game;
void on_vblank(void);
void on_fault(long vector);

/* video.c */
void init_video(void);
void draw_on(unsigned short table);
void put_char(int column, int row, char c);
void print_at(int column, int row, const char *text);
void print_number(int column, int row, long value);
void print_hex(int column, int row, unsigned long value);
unsigned long game_table_sum(void);

/* interp.c: the switches */
void run_command(int command, struct game *g);
int char_class(unsigned char c);
int decode_input(unsigned char pad);
long apply_op(int op, long a, long b);
int sound_for(int event);
/* kind must be 0 to 5, as the switch has no bound test; main passes its command modulo 6. */
void play_effect(int kind);

/* handlers.c: reached through pointers only */
void step_state(struct game *g);
void move_enemy(struct enemy *e);
void draw_enemy(struct enemy *e);
void run_named(int id, struct game *g);
extern void (*event_handlers[4])(int);
extern const struct command commands[3];

/* world.c */
void for_each_enemy(struct enemy *list, int count, enemy_fn fn);
long lookup_points(int level);
int checksum(const unsigned char *bytes, int length);
unsigned long mix(unsigned long sum, unsigned long value);

/* tables.c */
extern const short sine_table[64];
extern const unsigned char bit_count[64];
extern const unsigned char blank_tile[32];
extern const char *const messages[6];
extern const char title_text[];
extern long high_score;
extern unsigned short palette[16];
extern struct enemy enemies[8];
extern const long calibration[4];
void debug_dump(void);

/* crt0.S: the font, eight rows of eight pixels a character from space to
   '_', a pixel of the character a 0 bit; glyph_row (tables.c) reads it, so
   that no loop ends at an address past it */
extern const unsigned char font_glyphs[64][8];
unsigned char glyph_row(int character, int row);

#endif
