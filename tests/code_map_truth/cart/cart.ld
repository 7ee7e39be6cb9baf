/* The cartridge as one flat load image: the vector table at its first byte,
   the header at $100, then code, constant data and initialised data; what is
   left of the last KiB is zero fill. The image's address is IMAGE_BASE
   (given with --defsym, 0 when absent); the zeroed data lives in RAM at
   $FF0000, outside the image. */
ENTRY(_start)
IMAGE_BASE = DEFINED(IMAGE_BASE) ? IMAGE_BASE : 0;

SECTIONS
{
  . = IMAGE_BASE;
  __image_start = .;
  .vectors : { KEEP(*(.vectors)) }
  . = IMAGE_BASE + 0x100;
  .header : { KEEP(*(.header)) }
  .text : { *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .fill : { BYTE(0) . = ALIGN(0x400); }
  __image_end = .;

  .bss 0x00FF0000 (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  __stack_top = 0x01000000;

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame) }
}
