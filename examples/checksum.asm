	link a6,#$0000	; offset $00000000
	movem.l d2,-(a7)	; offset $00000004
	movea.l $0008(a6),a0	; offset $00000008
	move.w $000C(a6),d0	; offset $0000000C
	moveq.l #$00,d2	; offset $00000010
	subq.w #$1,d0	; offset $00000012
	bmi.b $001C	; offset $00000014
	add.w (a0)+,d2	; offset $00000016
	dbf d0,$0016	; offset $00000018
	move.l d2,d0	; offset $0000001C
	movem.l (a7)+,d2	; offset $0000001E
	unlk a6	; offset $00000022
	rts	; offset $00000024
