/* A hand-written cartridge as one flat image: the vector table at its first
   byte, the header at $100, then the code with its tables and data, and
   zero fill to the next KiB. IMAGE_BASE (--defsym) is its address. */
ENTRY(Reset)
IMAGE_BASE = DEFINED(IMAGE_BASE) ? IMAGE_BASE : 0;

SECTIONS
{
  . = IMAGE_BASE;
  __image_start = .;
  .vectors : { KEEP(*(.vectors)) }
  . = IMAGE_BASE + 0x100;
  .header : { KEEP(*(.header)) }
  .text : { *(.text .text.*) }
  .fill : { BYTE(0) . = ALIGN(0x400); }
  __image_end = .;

  /DISCARD/ : { *(.comment) *(.note*) *(.data) *(.bss) }
}
