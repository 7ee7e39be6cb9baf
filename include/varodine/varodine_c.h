#ifndef VARODINE_VARODINE_C_H
#define VARODINE_VARODINE_C_H

/*
 * varodine from C: raw Motorola 68000 machine code to an assembly listing.
 *
 * The same decoder as the C++ header <varodine/varodine.h>, for C11 (and C++)
 * programs. Link the library as usual: pkg-config varodine, or CMake's
 * find_package(varodine) and the target varodine::varodine. The library is
 * written in C++, and both bring in the C++ runtime that it needs.
 *
 * Every call reads only the image it is given, writes only where its
 * arguments point, and keeps its working state per thread, so threads may
 * call at once. No call keeps a pointer it was given.
 *
 * An image is raw big-endian 68000 code in file order, offsets counted from
 * its first byte. Bytes past its end read as zero: an instruction whose
 * extension words run past the end is decoded as if zeros followed, and
 * nothing is ever read outside image[0] ... image[image_size - 1].
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes. Every call returns a negative code when it refuses its
 * arguments; varodine_error_text names each one. */
#define VARODINE_OK 0
/* A pointer that must not be NULL is NULL. */
#define VARODINE_ERROR_NULL (-1)
/* An offset outside what the call accepts (see each call). */
#define VARODINE_ERROR_OFFSET (-2)
/* The caller's buffer cannot hold the listing and its terminating NUL. */
#define VARODINE_ERROR_BUFFER (-3)
/* The library could not get memory for its working buffers. */
#define VARODINE_ERROR_MEMORY (-4)
/* An entry point of the code map lies outside the image, or is odd. */
#define VARODINE_ERROR_ENTRY (-5)
/* The linear range of the code map does not lie inside the image. */
#define VARODINE_ERROR_RANGE (-6)
/* An index past the count of what it indexes. */
#define VARODINE_ERROR_INDEX (-7)
/* An image of 2,147,483,648 bytes or more (offsets are signed 32-bit). */
#define VARODINE_ERROR_SIZE (-8)
/* An option of the code map that is none of its values (the platform). */
#define VARODINE_ERROR_OPTION (-9)
/* Hints that cannot be read or that do not fit the image (see
 * varodine_map_options.hints). */
#define VARODINE_ERROR_HINTS (-10)

/* A text for any return code: "no error" for VARODINE_OK and 0 or more,
 * "unknown error code" for a code that is none of the above. Never NULL; the
 * texts are static and must not be freed. */
const char* varodine_error_text(int code);

/* varodine_operand.kind: what an operand is, in the order of the addressing
 * modes, then the operands that instructions name without an effective
 * address. The fields that each kind sets follow its name. */
#define VARODINE_OPERAND_DATA_REGISTER 0    /* dN: reg */
#define VARODINE_OPERAND_ADDRESS_REGISTER 1 /* aN: reg */
#define VARODINE_OPERAND_INDIRECT 2         /* (aN): reg */
#define VARODINE_OPERAND_POST_INCREMENT 3   /* (aN)+: reg */
#define VARODINE_OPERAND_PRE_DECREMENT 4    /* -(aN): reg */
#define VARODINE_OPERAND_DISPLACEMENT 5     /* $dddd(aN): reg, displacement (16 bits, signed) */
#define VARODINE_OPERAND_INDEXED 6          /* $dd(aN,xN.s): reg, displacement (8 bits, signed), index_* */
#define VARODINE_OPERAND_ABSOLUTE_SHORT 7   /* $dddd.w: value (the word), address (sign-extended) */
#define VARODINE_OPERAND_ABSOLUTE_LONG 8    /* $dddddddd.l: value, address */
#define VARODINE_OPERAND_PC_DISPLACEMENT 9  /* $tttt(pc): displacement, address */
#define VARODINE_OPERAND_PC_INDEXED 10      /* $tttt(pc,xN.s): displacement, index_*, address (without the index) */
#define VARODINE_OPERAND_IMMEDIATE 11       /* #$dd, #$dddd, #$dddddddd of extension words: value as stored */
#define VARODINE_OPERAND_QUICK 12           /* a number inside the instruction word (addq, moveq, trap...): value */
#define VARODINE_OPERAND_REGISTER_LIST 13   /* movem's list: registers */
#define VARODINE_OPERAND_CCR 14
#define VARODINE_OPERAND_SR 15
#define VARODINE_OPERAND_USP 16
#define VARODINE_OPERAND_BRANCH_TARGET 17   /* $tttt of a branch or dbcc: displacement, address */

/* varodine_instruction.flow: how an instruction changes the flow of control. */
#define VARODINE_FLOW_NONE 0
#define VARODINE_FLOW_JUMP 1   /* bra, jmp */
#define VARODINE_FLOW_BRANCH 2 /* the conditional branches and every dbcc */
#define VARODINE_FLOW_CALL 3   /* bsr, jsr */
#define VARODINE_FLOW_RETURN 4 /* rts, rte, rtr */
#define VARODINE_FLOW_TRAP 5   /* trap, trapv, chk, illegal */

#define VARODINE_MAX_OPERANDS 2
#define VARODINE_MAX_INSTRUCTION_BYTES 10
/* Room for the longest instruction text and its NUL. */
#define VARODINE_TEXT_SIZE 80
/* Room for the longest mnemonic ("illegal") and its NUL, with some to spare. */
#define VARODINE_MNEMONIC_SIZE 16

typedef struct varodine_operand {
  int kind;                  /* VARODINE_OPERAND_... */
  int reg;                   /* 0 to 7: the register of a register or address-register mode */
  /* The index register of INDEXED and PC_INDEXED; for other kinds
   * index_is_address and index_reg are 0 and index_size is 'w'. */
  int index_is_address;      /* 1 for aN, 0 for dN */
  int index_reg;             /* 0 to 7 */
  char index_size;           /* 'w' (sign-extended word) or 'l' */
  int32_t displacement;      /* signed, as the processor adds it */
  uint32_t value;            /* IMMEDIATE, QUICK, absolute: the number as the text shows it */
  uint32_t address;          /* absolute, pc-relative and branch operands: the full 32-bit address */
  uint16_t registers;        /* REGISTER_LIST: bit 0 = d0 ... bit 7 = d7, bit 8 = a0 ... bit 15 = a7 */
} varodine_operand;

/* One instruction, as its listing line shows it and as data. */
typedef struct varodine_instruction {
  int32_t offset;            /* in the image */
  uint32_t address;          /* base + offset, modulo 2^32 */
  int32_t length;            /* bytes the listing advances by: 2 to 10 */
  int valid;                 /* 0 for a word that is no instruction ("dc.w $XXXX"), else 1 */
  /* 1 when the 68000 executes the word (with its extension words) as this
   * instruction; 0 for a word it traps on (illegal, lines A and F, invalid
   * words) and for a word listed by its bit fields although no 68000
   * instruction has that form ("jsr d0" of 4E00, an addressing mode or size
   * that the instruction does not allow) or that runs past the end of the
   * image. */
  int legal;
  /* The instruction's bytes: `length` of them, zeros after. Those past the
   * end of the image read as zero, as the listing reads them; bytes_in_image
   * says how many were in the image. */
  uint8_t bytes[VARODINE_MAX_INSTRUCTION_BYTES];
  int32_t bytes_in_image;
  /* The text of the listing line without its tab and offset comment:
   * "move.l d0,d1", "dc.w $A000" for an invalid word. NUL-terminated. */
  char text[VARODINE_TEXT_SIZE];
  /* The mnemonic without its size suffix: "move", "dbf", "dc". NUL-terminated. */
  char mnemonic[VARODINE_MNEMONIC_SIZE];
  char size;                 /* 'b', 'w' or 'l' as the text shows it, or 0 */
  int flow;                  /* VARODINE_FLOW_... */
  /* Where a jump, branch or call goes when the instruction alone tells
   * (pc-relative, absolute or a branch target); for any other instruction
   * the address of its pc-relative operand. has_target is 0 (and target 0)
   * when there is none. */
  int has_target;
  uint32_t target;
  /* The operands in the text's order; a register list is one operand. The
   * slots past operand_count are zeroed. */
  int32_t operand_count;
  varodine_operand operands[VARODINE_MAX_OPERANDS];
} varodine_instruction;

/*
 * Decodes the instruction at `offset` of the image into *out, as the listing
 * line at that offset shows it, with pc-relative and branch addresses counted
 * from `base` (the address at which the image's first byte is loaded).
 *
 * Returns the instruction's length, 2 to 10 (the offset of the next
 * instruction is offset + length), or:
 *   VARODINE_ERROR_NULL    out is NULL, or image is NULL and image_size > 0;
 *   VARODINE_ERROR_OFFSET  offset < 0 or offset >= image_size.
 * On an error *out is zeroed (and left alone when out is NULL). Nothing but
 * *out is written, and nothing is allocated.
 */
int varodine_decode(const uint8_t* image, size_t image_size, int32_t offset, uint32_t base,
                    varodine_instruction* out);

/*
 * The same instruction without its text, for a caller that reads the fields
 * alone: the same arguments, results and errors as varodine_decode, every
 * field as it gives it, but text and mnemonic are empty strings. No text is
 * made, which makes it the faster of the two.
 */
int varodine_decode_fields(const uint8_t* image, size_t image_size, int32_t offset, uint32_t base,
                           varodine_instruction* out);

/*
 * The listing of the image from `start` on, byte for byte what the varodine
 * program writes to its listing file: one line per instruction, each a tab,
 * the instruction's text, a tab, "; offset $" and eight hexadecimal digits,
 * and "\n" (also on Windows). Lines follow one another until the end of the
 * image, or until a line has reached `end` or passed it; an `end` of 0 or
 * less means no end. A start at or past the end of the image gives an empty
 * listing.
 *
 * Writes the listing and a terminating NUL to buffer[0 ... capacity - 1] and
 * stores its length, without the NUL, in *length (when length is not NULL).
 * Returns VARODINE_OK, or:
 *   VARODINE_ERROR_BUFFER  the listing and its NUL need more than `capacity`
 *                          bytes. *length still gets the listing's length,
 *                          so that a buffer of *length + 1 bytes holds it.
 *                          As with snprintf, a buffer of capacity > 0 gets
 *                          the first capacity - 1 bytes and a NUL. buffer may
 *                          be NULL with capacity 0 to ask for the length
 *                          (even an empty listing needs its NUL).
 *   VARODINE_ERROR_NULL    image is NULL and image_size > 0, or buffer is
 *                          NULL and capacity > 0;
 *   VARODINE_ERROR_OFFSET  start < 0 (the program refuses it too);
 *   VARODINE_ERROR_MEMORY  out of memory for the working buffers.
 * On the other errors *length is set to 0; the buffer is not written on
 * VARODINE_ERROR_NULL and VARODINE_ERROR_OFFSET, and holds nothing of use on
 * VARODINE_ERROR_MEMORY. Nothing is ever written past buffer[capacity - 1].
 * The listing is written straight into the buffer as it is made, a block of
 * about a mebibyte at a time: asking for the length first and then listing
 * into a buffer of that size lists the image twice.
 */
int varodine_listing(const uint8_t* image, size_t image_size, int32_t start, int32_t end, char* buffer,
                     size_t capacity, size_t* length);

/*
 * The code map: which bytes of an image are code, traced from its entry
 * points (see <varodine/code_map.h> for what each field means).
 */

/* varodine_region.kind */
#define VARODINE_REGION_CODE 0
#define VARODINE_REGION_STRING 1
#define VARODINE_REGION_FILL 2
#define VARODINE_REGION_POINTERS 3
#define VARODINE_REGION_JUMP_TABLE 4
#define VARODINE_REGION_DATA 5

/* varodine_evidence.kind */
#define VARODINE_EVIDENCE_ENTRY 0
#define VARODINE_EVIDENCE_VECTOR 1
#define VARODINE_EVIDENCE_TABLE 2
#define VARODINE_EVIDENCE_LINEAR 3
#define VARODINE_EVIDENCE_POINTER 4
#define VARODINE_EVIDENCE_VECTOR_TABLE 5
#define VARODINE_EVIDENCE_TABLE_READ 6
#define VARODINE_EVIDENCE_REFERENCE 7
#define VARODINE_EVIDENCE_UNREACHED 8
#define VARODINE_EVIDENCE_STORED 9
#define VARODINE_EVIDENCE_HINT 10

/* varodine_evidence.detail of VARODINE_EVIDENCE_POINTER: how the pointer
 * pass found the address */
#define VARODINE_POINTER_TAKEN 0   /* taken by lea, pea or move.l # at `from` */
#define VARODINE_POINTER_IN_DATA 1 /* the long at `from`, in data among other longs into the image */

/* varodine_region.table_form */
#define VARODINE_TABLE_NONE 0
#define VARODINE_TABLE_WORD_OFFSETS 1
#define VARODINE_TABLE_BRANCH_INSTRUCTIONS 2
#define VARODINE_TABLE_LONG_ADDRESSES 3

/* varodine_label.kind */
#define VARODINE_LABEL_VECTOR 0
#define VARODINE_LABEL_ENTRY 1
#define VARODINE_LABEL_CALL 2
#define VARODINE_LABEL_JUMP 3
#define VARODINE_LABEL_TABLE 4
#define VARODINE_LABEL_STRING 5
#define VARODINE_LABEL_DATA 6

/* varodine_reference.kind */
#define VARODINE_REFERENCE_CALL 0
#define VARODINE_REFERENCE_BRANCH 1
#define VARODINE_REFERENCE_JUMP 2
#define VARODINE_REFERENCE_TABLE 3
#define VARODINE_REFERENCE_READ 4
#define VARODINE_REFERENCE_ADDRESS_TAKEN 5
#define VARODINE_REFERENCE_VECTOR 6

/* varodine_conflict.kind */
#define VARODINE_CONFLICT_INTO_INSTRUCTION 0
#define VARODINE_CONFLICT_INVALID_WORD 1
#define VARODINE_CONFLICT_INTO_DATA 2
#define VARODINE_CONFLICT_ODD_TARGET 3
/* A jump table's bound test counts more entries than lie before bytes that
 * stronger evidence holds: offset is the first entry left out, from the dispatch. */
#define VARODINE_CONFLICT_TABLE_CUT 4

/* varodine_map_options.platform, and varodine_code_map_platform's result
 * (never DETECT): the machine that the image is for, which says what memory
 * lies outside it. */
#define VARODINE_PLATFORM_DETECT 0     /* MEGA_DRIVE when "SEGA" stands at $100, else FLAT */
#define VARODINE_PLATFORM_FLAT 1       /* nothing known outside the image */
#define VARODINE_PLATFORM_MEGA_DRIVE 2 /* the cartridge's header, work RAM, the video chip's and the I/O
                                          ports, the Z80's memory */

/* varodine_typed_value.type: an address (a label, a label plus an offset or a
 * name of the platform's memory in the source), a number, or a value that
 * the map cannot decide (written as a number, and listed). */
#define VARODINE_VALUE_ADDRESS 0
#define VARODINE_VALUE_NUMBER 1
#define VARODINE_VALUE_AMBIGUOUS 2

/* varodine_typed_value.evidence: why the value has its type. */
/* Addresses: */
#define VARODINE_VALUE_EVIDENCE_FLOW_TARGET 0      /* the target of an absolute jump or call */
#define VARODINE_VALUE_EVIDENCE_MEMORY_OPERAND 1   /* an absolute operand: memory is read or written there */
#define VARODINE_VALUE_EVIDENCE_ADDRESS_LOADED 2   /* loaded into an address register (lea, pea, movea, adda, cmpa) */
#define VARODINE_VALUE_EVIDENCE_DEREFERENCED 3     /* moved into a register that the instruction at `from` reads
                                                      memory through or calls */
#define VARODINE_VALUE_EVIDENCE_POINTER_COMPARED 4 /* compared by the instruction at `from` with an address register */
#define VARODINE_VALUE_EVIDENCE_POINTS_AT_START 5  /* points at the start of an instruction, a string or labelled
                                                      data, and no use says otherwise */
#define VARODINE_VALUE_EVIDENCE_TABLE_ENTRY 6      /* an entry of a table of addresses (pointers, a jump table, the
                                                      vector table) */
#define VARODINE_VALUE_EVIDENCE_IN_RECORD 7        /* a long in data among others, `detail` bytes apart, that point
                                                      at starts in the image */
#define VARODINE_VALUE_EVIDENCE_IN_OBJECT 8        /* a long in data that points at the data just around itself (a
                                                      script's loop, a list's link) */
#define VARODINE_VALUE_EVIDENCE_PLATFORM_MEMORY 9  /* the platform's memory outside the image */
/* Numbers: */
#define VARODINE_VALUE_EVIDENCE_ARITHMETIC 10      /* combined in arithmetic, compared, shifted or masked by the
                                                      instruction at `from` */
#define VARODINE_VALUE_EVIDENCE_PORT_DATA 11       /* written to a port of the platform */
#define VARODINE_VALUE_EVIDENCE_FIXED_PLACE 12     /* inside the vector table or the cartridge header */
#define VARODINE_VALUE_EVIDENCE_NO_MEMORY 13       /* outside the image, at no memory of the platform */
/* Ambiguous: */
#define VARODINE_VALUE_EVIDENCE_NO_START 14        /* inside the image, but at no place where code or data starts */
#define VARODINE_VALUE_EVIDENCE_ROUND_NUMBER 15    /* a multiple of $100 at a start, with no use that decides */
#define VARODINE_VALUE_EVIDENCE_ALONE 16           /* a long in data at a start, with no record of pointers beside it */
/* Either: */
#define VARODINE_VALUE_EVIDENCE_HINTED 17          /* as the user's hint number `detail` says */

/* varodine_code_map_vector_table's result */
#define VARODINE_VECTORS_USED 0
#define VARODINE_VECTORS_TURNED_OFF 1
#define VARODINE_VECTORS_TOO_SMALL 2
#define VARODINE_VECTORS_RESET_ODD 3
#define VARODINE_VECTORS_RESET_OUTSIDE 4

/* Room for the longest label name and its NUL. */
#define VARODINE_LABEL_SIZE 32

typedef struct varodine_map_options {
  uint32_t base;             /* the address of the image's first byte */
  const uint32_t* entries;   /* entry_count addresses at which code starts (may be NULL when 0) */
  size_t entry_count;
  int vectors;               /* 1: trace from the exception vector table at the image's start */
  int pointer_scan;          /* 1: also take code reached only through pointers (weaker evidence) */
  int linear;                /* 1: every instruction from linear_start to linear_end is code */
  int32_t linear_start;
  int32_t linear_end;        /* 0 or less: the image's end */
  int platform;              /* VARODINE_PLATFORM_..., DETECT (0) by default; added after the fields
                                above, which keep their places */
  /* The user's word over the map's (see <varodine/hints.h>), added after the
   * fields above: each the whole text of a file of its kind, of *_size
   * bytes, or NULL (none). They are read in this order and named by
   * hints_name, symbols_name and executed_name (below) in messages; a later
   * one wins. */
  const char* hints;         /* a hints file: one directive a line */
  size_t hints_size;
  const char* symbols;       /* a symbol list as nm prints it */
  size_t symbols_size;
  const char* executed;      /* the code addresses an emulator ran, one a line */
  size_t executed_size;
  /* When not NULL: on VARODINE_ERROR_HINTS the message ("hints:2: ...")
   * and a NUL, cut short to hints_error_size bytes as snprintf does; an
   * empty text on any other result. */
  char* hints_error;
  size_t hints_error_size;
  /* The names of the three texts in messages ("game.hints:2: ...") and in
   * the source's header comment, as varodine-source names each file it
   * reads by its file name; NULL for "hints", "symbols" and "executed".
   * Added after the fields above. */
  const char* hints_name;
  const char* symbols_name;
  const char* executed_name;
} varodine_map_options;

typedef struct varodine_evidence {
  int kind;                  /* VARODINE_EVIDENCE_... */
  int32_t from;              /* the offset that the kind names, or -1: the table (TABLE), the pointer
                                (POINTER), the dispatch (TABLE_READ), the instruction that refers
                                (REFERENCE) or that stores the address (STORED) */
  int32_t detail;            /* ENTRY: the entry's number; VECTOR: the vector's; TABLE: the entry's
                                number in the table, from 0; POINTER: VARODINE_POINTER_...;
                                TABLE_READ: the count of entries; STORED: the offset of the
                                instruction that loads the address back and calls it */
} varodine_evidence;

typedef struct varodine_region {
  int32_t start;             /* offset of the first byte */
  int32_t end;               /* offset past the last byte */
  int kind;                  /* VARODINE_REGION_... */
  varodine_evidence evidence;
  int32_t entry_size;        /* tables: bytes an entry (2, 4, or 6 for jmp $dddddddd.l); else 1 */
  uint32_t table_base;       /* a jump table of word offsets: the address they are added to */
  int table_form;            /* VARODINE_TABLE_... */
} varodine_region;

typedef struct varodine_label {
  uint32_t address;
  int32_t offset;
  int kind;                  /* VARODINE_LABEL_... */
  char name[VARODINE_LABEL_SIZE]; /* NUL-terminated */
} varodine_label;

typedef struct varodine_reference {
  int32_t from;              /* offset of the instruction, table entry or vector */
  uint32_t to;               /* the address it refers to (perhaps outside the image) */
  int kind;                  /* VARODINE_REFERENCE_... */
} varodine_reference;

typedef struct varodine_conflict {
  int32_t offset;            /* where the path went */
  int32_t from;              /* the offset whose flow led there, or -1 */
  int kind;                  /* VARODINE_CONFLICT_... */
} varodine_conflict;

/* A typed value: a long immediate, an absolute operand (.w or .l) of an
 * instruction of the code, or a long in data that may be an address. */
typedef struct varodine_typed_value {
  int32_t at;                /* offset of the value's first byte */
  int32_t instruction;       /* the instruction that holds it, or -1 for a long in data */
  int operand;               /* the operand that holds it (0: the first), 0 in data */
  int size;                  /* its bytes: 4, or 2 for an absolute short */
  int type;                  /* VARODINE_VALUE_ADDRESS, _NUMBER or _AMBIGUOUS */
  int evidence;              /* VARODINE_VALUE_EVIDENCE_... */
  uint32_t value;            /* as the processor uses it (an absolute short sign-extended) */
  uint32_t label;            /* an address inside the image: the address of the label that names it
                                (value - label is the offset from it); else 0 */
  int32_t from;              /* the instruction that the evidence names, or -1 */
  int32_t detail;            /* IN_RECORD: the distance between the longs; else 0 */
} varodine_typed_value;

/* A code map made by varodine_map_code; opaque. */
typedef struct varodine_code_map varodine_code_map;

/* Sets *options to the defaults: base 0, no entries, vectors on, the pointer
 * pass and the linear range off, the platform detected, no hints (and NULL
 * for their names). */
void varodine_map_options_init(varodine_map_options* options);

/*
 * Makes the code map of the image into *out (a new map, to be freed with
 * varodine_code_map_free). options may be NULL for the defaults. The image
 * and the entries are read during the call only. Returns VARODINE_OK, or:
 *   VARODINE_ERROR_NULL    out is NULL, image is NULL and image_size > 0,
 *                          entries is NULL and entry_count > 0, or a hints
 *                          text is NULL with its size > 0;
 *   VARODINE_ERROR_ENTRY   an entry lies outside the image, or is odd;
 *   VARODINE_ERROR_RANGE   the linear range does not lie inside the image;
 *   VARODINE_ERROR_OPTION  the platform is none of VARODINE_PLATFORM_...;
 *   VARODINE_ERROR_HINTS   the hints, symbols or executed text cannot be
 *                          read, or names a place outside the image or two
 *                          places that contradict each other: the message
 *                          is in options->hints_error;
 *   VARODINE_ERROR_SIZE    image_size is 2,147,483,648 or more;
 *   VARODINE_ERROR_MEMORY  out of memory.
 * On an error *out is set to NULL (when out is not NULL).
 */
int varodine_map_code(const uint8_t* image, size_t image_size, const varodine_map_options* options,
                      varodine_code_map** out);
/* Frees a map; NULL is allowed. */
void varodine_code_map_free(varodine_code_map* map);

/* Counts; 0 for a NULL map. */
size_t varodine_code_map_region_count(const varodine_code_map* map);
size_t varodine_code_map_instruction_count(const varodine_code_map* map);
size_t varodine_code_map_label_count(const varodine_code_map* map);
size_t varodine_code_map_reference_count(const varodine_code_map* map);
size_t varodine_code_map_conflict_count(const varodine_code_map* map);
size_t varodine_code_map_value_count(const varodine_code_map* map);
/* VARODINE_VECTORS_...; VARODINE_ERROR_NULL for a NULL map. */
int varodine_code_map_vector_table(const varodine_code_map* map);
/* The platform taken, VARODINE_PLATFORM_FLAT or _MEGA_DRIVE;
 * VARODINE_ERROR_NULL for a NULL map. */
int varodine_code_map_platform(const varodine_code_map* map);

/* The item at `index` into *out. Return VARODINE_OK, VARODINE_ERROR_NULL
 * (map or out is NULL) or VARODINE_ERROR_INDEX (index >= the count); on an
 * error *out is zeroed (when out is not NULL). */
int varodine_code_map_region(const varodine_code_map* map, size_t index, varodine_region* out);
int varodine_code_map_instruction(const varodine_code_map* map, size_t index, int32_t* out);
int varodine_code_map_label(const varodine_code_map* map, size_t index, varodine_label* out);
int varodine_code_map_reference(const varodine_code_map* map, size_t index, varodine_reference* out);
int varodine_code_map_conflict(const varodine_code_map* map, size_t index, varodine_conflict* out);
/* The values ascend by `at`. */
int varodine_code_map_value(const varodine_code_map* map, size_t index, varodine_typed_value* out);
/* The index of the first value whose bytes start at `offset` or after: the
 * count of values when there is none, 0 for a NULL map. */
size_t varodine_code_map_values_from(const varodine_code_map* map, int32_t offset);

/* The kind (VARODINE_REGION_...) of the byte at `offset`; VARODINE_ERROR_NULL
 * for a NULL map, VARODINE_ERROR_OFFSET outside the image. */
int varodine_code_map_kind_at(const varodine_code_map* map, int32_t offset);

/* Static texts, never NULL: "code", "string", "fill", "pointers",
 * "jump table", "data" ("" for any other value); the vector's name ("reset",
 * ..., "" past the named ones). */
const char* varodine_region_kind_name(int kind);
const char* varodine_vector_name(int vector);
/* Static texts, never NULL, "" for any other value: "address", "number",
 * "ambiguous"; "the target of an absolute jump or call", ... for each
 * VARODINE_VALUE_EVIDENCE_...; "detect", "flat", "mega drive". */
const char* varodine_value_type_name(int type);
const char* varodine_value_evidence_text(int evidence);
const char* varodine_platform_name(int platform);

/* The evidence of a region as a line of text ("vector 1 (reset)", ...) into
 * buffer, as snprintf does; returns its length without the NUL, or
 * VARODINE_ERROR_NULL (evidence NULL, or buffer NULL with capacity > 0). */
int varodine_evidence_text(const varodine_evidence* evidence, uint32_t base, char* buffer, size_t capacity);

/*
 * The assembler source of the image, from its code map (options as for
 * varodine_map_code, NULL for the defaults), written like varodine_listing:
 * the text and a NUL into buffer[0 ... capacity - 1], its length into
 * *length, VARODINE_ERROR_BUFFER with the length when it does not fit.
 * input_name, when not NULL, is named in the source's header comment.
 * Returns VARODINE_OK or the errors of varodine_map_code and
 * varodine_listing.
 */
int varodine_source(const uint8_t* image, size_t image_size, const varodine_map_options* options,
                    const char* input_name, char* buffer, size_t capacity, size_t* length);

#ifdef __cplusplus
}
#endif

#endif
