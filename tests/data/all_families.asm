	ori.b #$12,d0	; offset $00000000
	andi.l #$12345678,$1000.w	; offset $00000004
	subi.b #$05,$0010(a0)	; offset $0000000C
	addi.l #$00010000,$00004000.l	; offset $00000012
	eori.w #$00FF,(a0)	; offset $0000001C
	cmpi.w #$0010,d0	; offset $00000020
	cmpi.b #$01,$002C(pc)	; offset $00000024
	ori.b #$12,ccr	; offset $0000002A
	andi.w #$F8FF,sr	; offset $0000002E
	eori.b #$04,ccr	; offset $00000032
	bset #$07,(a1)	; offset $00000036
	btst #$01,d4	; offset $0000003A
	btst d1,(a0)	; offset $0000003E
	bchg d7,d0	; offset $00000040
	movep.w $0010(a0),d0	; offset $00000042
	movep.l d2,$FFFE(a7)	; offset $00000046
		; offset $0000004A
	dc.w $00C0	; Invalid Opcode	; offset $0000004C
	move.l d0,d1	; offset $0000004E
	movea.w d0,a0	; offset $00000050
	move.w #$1234,d0	; offset $00000052
	move.b #$12,$0010(a0)	; offset $00000056
	move.l $12345678.l,$9ABCDEF0.l	; offset $0000005C
	move sr,d0	; offset $00000066
	move (a0),ccr	; offset $00000068
	move #$2700,sr	; offset $0000006A
	move	; offset $0000006E
	negx.l d0	; offset $00000070
	clr.w (a0)	; offset $00000072
	neg.b d3	; offset $00000074
	not.l -(a1)	; offset $00000076
	ext.w d0	; offset $00000078
	nbcd.b d0	; offset $0000007A
	swap.w d7	; offset $0000007C
	pea.l (a0)	; offset $0000007E
	illegal	; offset $00000080
	tas.b d0	; offset $00000082
	tst.l $00001000.l	; offset $00000084
	trap #10	; offset $0000008A
	link a6,#$FFF8	; offset $0000008C
	unlk a6	; offset $00000090
	move.l a0,usp	; offset $00000092
	move.l usp,a7	; offset $00000094
	reset	; offset $00000096
	nop	; offset $00000098
	stop #$2700	; offset $0000009A
	rte	; offset $0000009E
	rts	; offset $000000A0
	trapv	; offset $000000A2
	rtr	; offset $000000A4
	jsr $0010(a0)	; offset $000000A6
	jmp $1000.w	; offset $000000AA
	lea.l $0010(a0),a1	; offset $000000AE
	chk.w (a0),d1	; offset $000000B2
	movem.l d0/d1/a0/a1,-(a7)	; offset $000000B4
	movem.l (a7)+,a1/a0/d1/d0	; offset $000000B8
	addq.w #$1,d0	; offset $000000BC
	subq.l #$7,d1	; offset $000000BE
	sne.b d1	; offset $000000C0
	dbf d0,$00C0	; offset $000000C2
	bra.w $00D8	; offset $000000C6
	bsr.w $80CC	; offset $000000CA
	bne.b $00D4	; offset $000000CE
	bra.b $00D0	; offset $000000D0
	moveq.l #$FF,d0	; offset $000000D2
	divu.w d1,d0	; offset $000000D4
	divs.w #$000A,d0	; offset $000000D6
	or.w d1,d0	; offset $000000DA
	or.w d0,(a0)	; offset $000000DC
	sbcd.b -(a2),-(a1)	; offset $000000DE
	sub.l d1,d0	; offset $000000E0
	suba.l #$00010000,a1	; offset $000000E2
	subx.w d2,d0	; offset $000000E8
	dc.w $A55A	; Invalid Opcode	; offset $000000EA
	cmp.w d1,d0	; offset $000000EC
	cmpa.l a1,a2	; offset $000000EE
	cmpm.b (a7)+,(a1)+	; offset $000000F0
	eor.w d1,(a0)	; offset $000000F2
	mulu.w d1,d0	; offset $000000F4
	muls.w $1234.w,d0	; offset $000000F6
	and.w d1,d0	; offset $000000FA
	and.w d0,(a0)	; offset $000000FC
	abcd.b -(a2),-(a1)	; offset $000000FE
	exg.l d0,d1	; offset $00000100
	exg.l a5,a4	; offset $00000102
	exg.l d5,a4	; offset $00000104
	exg.l 	; offset $00000106
	add.w d1,d0	; offset $00000108
	add.w d0,(a0)	; offset $0000010A
	adda.l a0,a1	; offset $0000010C
	addx.b -(a0),-(a0)	; offset $0000010E
	lsl.w #$1,d0	; offset $00000110
	asr.l d1,d0	; offset $00000112
	roxl.w $0010(a0)	; offset $00000114
	asr.w (a0)	; offset $00000118
	dc.w $FFFF	; Invalid Opcode	; offset $0000011A
