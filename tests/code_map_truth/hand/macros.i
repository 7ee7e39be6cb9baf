; Markers that give every routine and every piece of data an ELF symbol of
; its type and size, so that the linked program says what each byte is:
;
;	routine	NAME		(a FUNC symbol NAME starts here)
;	endcode	NAME		(it ends here)
;	datum	NAME		(an OBJECT symbol NAME starts here)
;	enddata	NAME		(it ends here)
;
; Tables read by a dispatch are data named jumptable_word_* (word offsets,
; from the table's start or, when a label NAME_base exists, from there),
; jumptable_long_* (long code addresses), jumptable_bra_* (bra.w),
; jumptable_bras_* (bra.s) and jumptable_jmp_* (jmp addr.l).
;
; .type and .size are not MRI directives: they are given with MRI mode off.

routine	macro
	.mri	0
	.type	\1,@function
	.mri	1
\1:
	endm

endcode	macro
	.mri	0
	.size	\1,.-\1
	.mri	1
	endm

datum	macro
	.mri	0
	.type	\1,@object
	.mri	1
\1:
	endm

enddata	macro
	.mri	0
	.size	\1,.-\1
	.mri	1
	endm

; Sections of the flat image (hand.ld puts them in this order).
vectors	macro
	.mri	0
	.section .vectors,"a"
	.mri	1
	endm

header	macro
	.mri	0
	.section .header,"a"
	.mri	1
	endm

code	macro
	.mri	0
	.text
	.mri	1
	endm
