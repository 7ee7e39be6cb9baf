| The start of the cartridge: the 68000 exception vector table at offset 0,
| a Mega-Drive-like header at $100, the reset code (which checks the
| header's checksum first) and the interrupt and trap handlers, three
| hand-written dispatches (a table of bra.w instructions, a table of long
| code addresses, a table of word offsets whose address is in a register),
| and the screen's font (hand/font.i, shared with the hand-written
| cartridges).
|
| Symbols named jumptable_bra_*, jumptable_long_* and jumptable_word_* mark
| those tables for the truth (make_images.py): their .size is the exact
| table.

	.section .vectors,"a"
	.globl	vector_table
	.type	vector_table, @object
vector_table:
	.long	__stack_top		| 0: initial supervisor stack pointer (RAM, outside the image)
	.long	_start			| 1: reset
	.long	bus_error_isr		| 2: bus error
	.long	default_isr		| 3: address error
	.long	default_isr		| 4: illegal instruction
	.long	zero_divide_isr		| 5: zero divide
	.rept	24 - 6
	.long	default_isr		| 6 to 23: chk, trapv, privilege, trace, line A/F, reserved
	.endr
	.long	default_isr		| 24: spurious interrupt
	.long	default_isr		| 25: level 1 autovector
	.long	default_isr		| 26: level 2 (external)
	.long	default_isr		| 27: level 3
	.long	hblank_isr		| 28: level 4 (horizontal blank)
	.long	default_isr		| 29: level 5
	.long	vblank_isr		| 30: level 6 (vertical blank)
	.long	default_isr		| 31: level 7
	.long	trap0_isr		| 32: trap #0 (system calls)
	.long	trap1_isr		| 33: trap #1
	.long	trap2_isr		| 34: trap #2
	.rept	64 - 35
	.long	default_isr		| 35 to 63: traps 3 to 15, reserved
	.endr
	.size	vector_table, . - vector_table

	.section .header,"a"
	.globl	cart_header
	.type	cart_header, @object
cart_header:
	.ascii	"SEGA MEGA DRIVE "
	.ascii	"(C)VARO 2026.DEC"
	.ascii	"VARODINE CODE MAP TRUTH CARTRIDGE               "
	.ascii	"VARODINE CODE MAP TRUTH CARTRIDGE               "
	.ascii	"GM 00000021-00"
	.word	0x0000			| checksum
	.ascii	"J               "
	.long	__image_start		| ROM start
	.long	__image_end - 1		| ROM end
	.long	0x00FF0000		| RAM start
	.long	0x00FFFFFF		| RAM end
	.ascii	"            "		| no backup RAM
	.ascii	"            "		| no modem
	.ascii	"                                        "
	.ascii	"JUE             "
	.size	cart_header, . - cart_header

	.text
	.globl	_start
	.type	_start, @function
_start:
	move.w	#0x2700,%sr
	lea	__stack_top,%sp
	bsr.w	check_header
	lea	__bss_start,%a0
	lea	__bss_end,%a1
	bra.s	2f
1:	clr.b	(%a0)+
2:	cmp.l	%a1,%a0
	bcs.s	1b
	move.w	#0x2000,%sr
	jsr	main
3:	stop	#0x2700
	bra.s	3b
	.size	_start, . - _start

| The header's checksum: the words from $200 to the ROM's end (the
| header's) must sum to the word at $18E. When they do not, a plain red
| screen, and the CPU stops.
	.type	check_header, @function
check_header:
	lea	cart_header(%pc),%a0
	movea.l	0xA0(%a0),%a1
	move.l	0xA4(%a0),%d1
	lea	0x200(%a1),%a1
	moveq	#0,%d0
1:	add.w	(%a1)+,%d0
	cmp.l	%d1,%a1
	bls.s	1b
	cmp.w	0x8E(%a0),%d0
	bne.s	2f
	rts
2:	lea	0xC00004,%a0
	move.w	#0x8004,(%a0)
	move.w	#0x8144,(%a0)
	move.w	#0x8700,(%a0)
	move.l	#0xC0000000,(%a0)
	move.w	#0x000E,-4(%a0)
3:	stop	#0x2700
	bra.s	3b
	.size	check_header, . - check_header

	.globl	default_isr
	.type	default_isr, @function
default_isr:
	rte
	.size	default_isr, . - default_isr

	.type	bus_error_isr, @function
bus_error_isr:
	addq.l	#8,%sp			| the 68000's group 0 frame: 8 more bytes
	move.l	#2,-(%sp)
	bsr.w	on_fault
	addq.l	#4,%sp
	rte
	.size	bus_error_isr, . - bus_error_isr

	.type	zero_divide_isr, @function
zero_divide_isr:
	movem.l	%d0-%d1/%a0-%a1,-(%sp)
	pea	5.w
	jsr	on_fault
	addq.l	#4,%sp
	movem.l	(%sp)+,%d0-%d1/%a0-%a1
	rte
	.size	zero_divide_isr, . - zero_divide_isr

	.type	hblank_isr, @function
hblank_isr:
	addq.w	#1,hblank_count
	rte
	.size	hblank_isr, . - hblank_isr

	.type	vblank_isr, @function
vblank_isr:
	movem.l	%d0-%d1/%a0-%a1,-(%sp)
	jsr	on_vblank
	movem.l	(%sp)+,%d0-%d1/%a0-%a1
	rte
	.size	vblank_isr, . - vblank_isr

| trap #0: system call d0 (0 to 3) through a table of bra.w instructions
| entered with jmp (pc,d0.w); a number past 3 returns -1.
	.type	trap0_isr, @function
trap0_isr:
	cmp.w	#3,%d0
	bhi.s	trap0_unknown
	add.w	%d0,%d0
	add.w	%d0,%d0
	jmp	2(%pc,%d0.w)
	.type	jumptable_bra_trap0, @object
jumptable_bra_trap0:
	bra.w	sys_reset_pad
	bra.w	sys_read_pad
	bra.w	sys_beep
	bra.w	sys_ticks
	.size	jumptable_bra_trap0, . - jumptable_bra_trap0
trap0_unknown:
	moveq	#-1,%d0
	rte
sys_reset_pad:
	move.b	#0x40,0xA10009
	moveq	#0,%d0
	rte
sys_read_pad:
	moveq	#0,%d0
	move.b	0xA10003,%d0
	rte
sys_beep:
	move.b	#0x9F,0xC00011
	moveq	#0,%d0
	rte
sys_ticks:
	move.w	hblank_count,%d0
	rte
	.size	trap0_isr, . - trap0_isr

| trap #1: service d1 (0 to 2) through a table of long code addresses,
| read pc-relative and entered with jmp (a0); a number past 2 returns.
	.type	trap1_isr, @function
trap1_isr:
	cmp.w	#2,%d1
	bcc.s	trap1_unknown
	add.w	%d1,%d1
	add.w	%d1,%d1
	move.l	jumptable_long_trap1(%pc,%d1.w),%a0
	jmp	(%a0)
trap1_unknown:
	rte
	.type	jumptable_long_trap1, @object
jumptable_long_trap1:
	.long	svc_mute
	.long	svc_unmute
	.size	jumptable_long_trap1, . - jumptable_long_trap1
svc_mute:
	move.b	#0xFF,0xC00011
	rte
svc_unmute:
	move.b	#0x90,0xC00011
	rte
	.size	trap1_isr, . - trap1_isr

| trap #2: effect d0 (0 to 4) through a table of word offsets from the
| table's start, its address in a0 (lea and an indexed jmp); a number past
| 4 returns.
	.type	trap2_isr, @function
trap2_isr:
	cmpi.w	#5,%d0
	bcc.s	trap2_unknown
	lea	jumptable_word_trap2(%pc),%a0
	add.w	%d0,%d0
	move.w	(%a0,%d0.w),%d0
	jmp	(%a0,%d0.w)
	.type	jumptable_word_trap2, @object
jumptable_word_trap2:
	.word	fx_none - jumptable_word_trap2
	.word	fx_flash - jumptable_word_trap2
	.word	fx_shake - jumptable_word_trap2
	.word	fx_none - jumptable_word_trap2
	.word	fx_fade - jumptable_word_trap2
	.size	jumptable_word_trap2, . - jumptable_word_trap2
fx_flash:
	move.w	#0x8C81,0xC00004
	rte
fx_shake:
	move.w	#0x8B00,0xC00004
	rte
fx_fade:
	subq.w	#1,hblank_count
	bpl.s	fx_fade
fx_none:
trap2_unknown:
	rte
	.size	trap2_isr, . - trap2_isr

| The font, in MRI syntax.
	.section .rodata
	.globl	font_glyphs
	.type	font_glyphs, @object
font_glyphs:
	.mri	1
	include	font.i
	.mri	0
	.size	font_glyphs, . - font_glyphs

	.bss
	.globl	hblank_count
	.type	hblank_count, @object
hblank_count:
	.skip	2
	.size	hblank_count, 2

	.section .note.GNU-stack,"",@progbits
