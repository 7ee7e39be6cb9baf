* The page's test image: a vector table, a header, code with calls,
* branches, a loop and a jump table of word offsets, then strings, fill and
* a table of pointers, the last to a routine that only it reaches. The long
* immediate at `none` is the header's address, which the map takes for a
* number (a round one where no label is).
* Assembled at address 0 by run_web_test.sh:
*   m68k-linux-gnu-as -m68000 --mri, ld -Ttext=0, objcopy -O binary.
	section	.text
vectors:
	dc.l	$00FFFE00
	dc.l	start
	dcb.l	62,handler
header:
	dc.b	'VARODINE WEB TEST IMAGE         '
start:
	lea	message(pc),a0
	bsr.w	print
	moveq	#3,d1
again:
	move.w	d1,d0
	bsr.b	dispatch
	dbf	d1,again
	jsr	(finish).l
	bra.b	start
print:
	move.b	(a0)+,d0
	beq.b	printed
	move.b	d0,$00C00000
	bra.b	print
printed:
	rts
dispatch:
	cmp.w	#3,d0
	bhi.b	none
	add.w	d0,d0
	move.w	cases(pc,d0.w),d0
	jmp	cases(pc,d0.w)
cases:
	dc.w	case0-cases
	dc.w	case1-cases
	dc.w	case2-cases
	dc.w	case3-cases
case0:
	moveq	#0,d2
	rts
case1:
	moveq	#1,d2
	rts
case2:
	addq.w	#2,d2
	rts
case3:
	lea	pointers(pc),a1
	move.l	(a1),d2
none:
	move.l	#header,d3
	rts
handler:
	rte
finish:
	move.w	#$2700,sr
	rts
message:
	dc.b	'Hello from the 68000, listed in a browser.',0
	even
fill:
	dcb.b	64,$FF
pointers:
	dc.l	case0,case1,case2,case3,orphan
* Reached only through the last pointer above: code for the pointer pass.
orphan:
	moveq	#7,d0
	rts
