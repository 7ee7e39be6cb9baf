| The symbols of each kind that nm prints, for the reader of symbol lists:
| text symbols global and local, one of them at an odd address; data, bss and
| an absolute symbol; an undefined and a weak undefined reference; and names
| the reader leaves out: a local label kept by `as -L`, one too long for a
| label, and two that the assembler takes only quoted or with a `$`.
	.text
	.globl	start
start:
	nop
	bsr.w	helper
local_loop:
	bra.s	local_loop
	.globl	helper
helper:
	jsr	external
	jsr	maybe
	rts
message:
	.byte	1
odd_label:
	.byte	2
	.even
.L_hidden:
	rts
a_name_that_is_much_longer_than_thirty_one:
	rts
name$1:
	rts
"at@sign":
	rts
	.data
	.globl	table
table:	.long	start
counter:	.word	0
	.bss
buffer:	.space	4
	.set	SCREEN, 0xC00000
	.globl	SCREEN
	.weak	maybe
