; The screen that every hand-written cartridge draws on, and the probe that
; walks its tables and pointers at start-up and shows what came back, so
; that an address that points at the wrong place shows on the screen.
; Included in the code of a cartridge that defines first
;
;	ScreenFont	the tile of the font's space: the 64 characters from
;			space to '_' (font.i) take the tiles from there
;	ScreenPalette	the palette line of the text (colour 1, white)
;	ProbeRecord	a record of RAM (short address), cleared before each
;			call of the probe, in a0 to a5 when the routine starts
;	ProbeRecordSize	its bytes, a multiple of 4
;	ProbeKeep	the RAM of the game (a long address) and its bytes,
;	ProbeKeepSize	a multiple of 4: saved before the probe, put back after
;
; and, in its data, the lists that the probe reads (each a datum). The
; addresses are in tables of longs of their own, the numbers beside them:
;
;	ProbeRoutines	the routine of each probe, a dispatch through a table;
;			ended by a long 0
;	ProbeValues	for each probe, a long to set before each call
;	ProbeTables	for each probe (the macro probe, below): where the
;			index goes (a byte), its first value, the step and the
;			count (plus ProbeRte when the routine ends in rte), and,
;			when given, where the long of ProbeValues goes and a
;			byte and its value set before each call too (ProbeNone:
;			nowhere). A
;			place below $8000 is an offset into ProbeRecord; one
;			from $8000 up a short address of RAM. d0 holds the index
;			too, d1 to d7 are 0. After the call, what the pointers
;			of ProbePointers point at and the words of ProbeWindows
;			are added to the probe's sum.
;	ProbeWindows	the RAM that holds numbers only (probewords): Count
;			records, Stride bytes apart, of Words words from
;			Address; ended by a word 0
;	ProbePointers	the longs of RAM that hold addresses (probeptr): in
;			Count records, Stride bytes apart from Record, the long
;			at Offset, of code (called with a0 the record, Kind 1)
;			or of data (two bytes read there, Kind 0); ended by a
;			word 0
;	ProbeDataAt	the data to read: an address each, ended by a long 0;
;			the last ScreenTexts of them (an equate) are texts,
;			shown from row 20 (each up to its zero or 38
;			characters)
;	ProbeDataBytes	the bytes to read at each (a word each)
;	ProbeTablesAt	the tables of pointers to data: an address each,
;			ended by a long 0
;	ProbeTablesSize	for each (probetable): Count longs, Stride bytes
;			apart, each the address of Bytes to read
;
; The sums take numbers only, never an address: the same code laid out
; otherwise shows the same screen.

; The probe's own RAM, free in every cartridge: the copy of the game's RAM
; and of the first palette line, and above the stack the probe's variables
; and sums.
ProbeSave	equ	$FFFF0000
ProbeEntry	equ	$FFFFFE00	; long: the probe's numbers in ProbeTables,
ProbeRoutine	equ	$FFFFFE04	; long: its routine's long in ProbeRoutines
ProbeValueAt	equ	$FFFFFE08	; long: and its long in ProbeValues
ProbeValue	equ	$FFFFFE0C	; word: the index
ProbeLeft	equ	$FFFFFE0E	; word: the values still to call
ProbeHash	equ	$FFFFFE10	; long: the sum of the probe
ProbeCount	equ	$FFFFFE14	; word: the sums
ProbeNone	equ	$FFFFFE18	; a long that nothing reads
ProbeSums	equ	$FFFFFE40	; longs: a sum a table, then the data's
ProbeRte	equ	$80		; in a probe's count: the routine ends in rte

; The entries of the lists.
probe	macro
	dc.w	(\1)&$FFFF
	dc.b	\2,\3,\4,0
	ifeq	NARG-4
	dc.w	ProbeNone&$FFFF,ProbeNone&$FFFF
	dc.b	0,0
	endc
	ifne	NARG-4
	dc.w	(\5)&$FFFF,(\6)&$FFFF
	dc.b	\7,0
	endc
	endm

probewords	macro
	dc.w	(\1)&$FFFF,\2,\3
	dc.b	\4,0
	endm

probeptr	macro
	dc.w	(\1)&$FFFF,\2,\3
	dc.b	\4,\5
	endm

probetable	macro
	dc.w	\1,\2,\3
	endm

; The header's checksum: the words from $200 to the ROM's end (the
; header's) must sum to the word at $18E. When they do not, a plain red
; screen, and the CPU stops.
	routine	ScreenCheck
	lea	Header(pc),a0
	movea.l	$A0(a0),a1
	move.l	$A4(a0),d1
	lea	$200(a1),a1
	moveq	#0,d0
ScreenCheck_Sum:
	add.w	(a1)+,d0
	cmpa.l	d1,a1
	bls.s	ScreenCheck_Sum
	cmp.w	$8E(a0),d0
	bne.s	ScreenCheck_Red
	rts
ScreenCheck_Red:
	lea	(VdpCtrl).l,a0
	move.w	#$8004,(a0)
	move.w	#$8144,(a0)
	move.w	#$8700,(a0)
	move.l	#$C0000000,(a0)
	move.w	#$000E,-4(a0)
ScreenCheck_Stop:
	stop	#$2700
	bra.s	ScreenCheck_Stop
	endcode	ScreenCheck

; The video chip's registers (the display on), planes A and B, the sprites
; and the scroll cleared, the text's colours, the font.
	routine	ScreenInit
	lea	(VdpCtrl).l,a4
	lea	-4(a4),a5
	lea	ScreenRegisters(pc),a1
	moveq	#(ScreenRegistersEnd-ScreenRegisters)/2-1,d1
ScreenInit_Register:
	move.w	(a1)+,(a4)
	dbf	d1,ScreenInit_Register
	moveq	#0,d0
	move.l	#$40000003,(a4)
	move.w	#$4000/4-1,d1
ScreenInit_Clear:
	move.l	d0,(a5)
	dbf	d1,ScreenInit_Clear
	move.l	#$40000010,(a4)
	moveq	#40-1,d1
ScreenInit_Scroll:
	move.w	d0,(a5)
	dbf	d1,ScreenInit_Scroll
	move.l	#$C0000000+(ScreenPalette*32<<16),(a4)
	move.l	#$00000EEE,(a5)
	move.l	#$40000000+(ScreenFont*32<<16),(a4)
	lea	ScreenFontRows(pc),a1
	move.w	#ScreenFontEnd-ScreenFontRows-1,d1
ScreenInit_Row:
	move.b	(a1)+,d0
	not.b	d0			; the character's pixels: 1 bits
	moveq	#8-1,d2
ScreenInit_Pixel:
	lsl.l	#3,d3
	add.b	d0,d0
	addx.l	d3,d3
	dbf	d2,ScreenInit_Pixel
	move.l	d3,(a5)
	dbf	d1,ScreenInit_Row
	rts
	endcode	ScreenInit

	datum	ScreenRegisters
	dc.w	$8004,$8174,$8230,$8338,$8407,$857C,$8600,$8700
	dc.w	$8800,$8900,$8AFF,$8B00,$8C81,$8D3F,$8E00,$8F02
	dc.w	$9001,$9100,$9200
ScreenRegistersEnd:
	enddata	ScreenRegisters

	datum	ScreenFontRows
	include	font.i
ScreenFontEnd:
	enddata	ScreenFontRows

; The VDP's address to the cell d1 of plane A: (row * 64 + column) * 2.
	routine	ScreenAt
	moveq	#0,d0
	move.w	d1,d0
	addi.w	#$4000,d0
	swap	d0
	addq.w	#3,d0
	move.l	d0,(VdpCtrl).l
	rts
	endcode	ScreenAt

; The text at a1 at the cell d1, up to its zero or d2 + 1 characters.
	routine	ScreenPrint
	bsr.s	ScreenAt
ScreenPrint_Char:
	moveq	#0,d0
	move.b	(a1)+,d0
	beq.s	ScreenPrint_Done
	bsr.s	ScreenPut
	dbf	d2,ScreenPrint_Char
ScreenPrint_Done:
	rts
	endcode	ScreenPrint

; The character d0 (a byte) to the next cell: small letters as capitals,
; what the font lacks as a space. Only d0 changes.
	routine	ScreenPut
	cmpi.b	#$60,d0
	bcs.s	ScreenPut_Capital
	subi.b	#$20,d0
ScreenPut_Capital:
	subi.b	#$20,d0
	cmpi.b	#$40,d0
	bcs.s	ScreenPut_Tile
	moveq	#0,d0
ScreenPut_Tile:
	addi.w	#ScreenFont+(ScreenPalette<<13),d0
	move.w	d0,(VdpData).l
	rts
	endcode	ScreenPut

; d0 in eight hexadecimal digits to the next cells.
	routine	ScreenHex
	move.l	d0,d3
	moveq	#8-1,d4
ScreenHex_Digit:
	rol.l	#4,d3
	moveq	#$0F,d0
	and.b	d3,d0
	addi.b	#'0',d0
	cmpi.b	#'9',d0
	bls.s	ScreenHex_Put
	addq.b	#'A'-'9'-1,d0
ScreenHex_Put:
	bsr.s	ScreenPut
	dbf	d4,ScreenHex_Digit
	rts
	endcode	ScreenHex

; The probe: every table through its own dispatch, then the
; data; the game's RAM and first palette line put back. ProbeShow shows the
; sums (after the cartridge has loaded again the tiles that the probe may
; have written over).
	routine	ProbeRun
	lea	(ProbeKeep).l,a0
	lea	(ProbeSave).l,a1
	move.w	#ProbeKeepSize/4-1,d1
ProbeRun_Save:
	move.l	(a0)+,(a1)+
	dbf	d1,ProbeRun_Save
	move.l	#$00000020,(VdpCtrl).l
	moveq	#16-1,d1
ProbeRun_SaveColour:
	move.w	(VdpData).l,(a1)+
	dbf	d1,ProbeRun_SaveColour
	clr.w	(ProbeCount).w
	lea	ProbeTables(pc),a0
	lea	ProbeRoutines(pc),a1
	lea	ProbeValues(pc),a2
ProbeRun_Table:
	tst.l	(a1)
	beq.s	ProbeRun_Data
	movem.l	a0-a2,(ProbeEntry).w
	clr.l	(ProbeHash).w
	moveq	#0,d0
	move.b	2(a0),d0
	move.w	d0,(ProbeValue).w
	moveq	#$7F,d0
	and.b	4(a0),d0
	move.w	d0,(ProbeLeft).w
ProbeRun_Value:
	bsr.w	ProbeCall
	movea.l	(ProbeEntry).w,a0
	move.b	3(a0),d0
	add.b	d0,(ProbeValue+1).w
	subq.w	#1,(ProbeLeft).w
	bne.s	ProbeRun_Value
	bsr.w	ProbeStore
	movem.l	(ProbeEntry).w,a0-a2
	lea	12(a0),a0
	addq.l	#4,a1
	addq.l	#4,a2
	bra.s	ProbeRun_Table
ProbeRun_Data:
	bsr.w	ProbeRead
	bsr.w	ProbeStore
	lea	(ProbeSave).l,a0
	lea	(ProbeKeep).l,a1
	move.w	#ProbeKeepSize/4-1,d1
ProbeRun_Restore:
	move.l	(a0)+,(a1)+
	dbf	d1,ProbeRun_Restore
	move.l	#$C0000000,(VdpCtrl).l
	moveq	#16-1,d1
ProbeRun_RestoreColour:
	move.w	(a0)+,(VdpData).l
	dbf	d1,ProbeRun_RestoreColour
	rts
	endcode	ProbeRun

; The sum of the table (or of the data) to the next of ProbeSums.
	routine	ProbeStore
	move.w	(ProbeCount).w,d0
	addq.w	#1,(ProbeCount).w
	lsl.w	#2,d0
	lea	(ProbeSums).w,a1
	move.l	(ProbeHash).w,(a1,d0.w)
	rts
	endcode	ProbeStore

; One call of the probe at ProbeEntry with the index ProbeValue, from a
; cleared record, and what it left added to ProbeHash.
	routine	ProbeCall
	lea	(ProbeRecord).w,a0
	moveq	#ProbeRecordSize/4-1,d1
ProbeCall_Clear:
	clr.l	(a0)+
	dbf	d1,ProbeCall_Clear
	movea.l	(ProbeEntry).w,a6
	move.w	6(a6),d1
	bsr.s	ProbeAddress
	movea.l	(ProbeValueAt).w,a2
	move.l	(a2),(a1)
	move.w	8(a6),d1
	bsr.s	ProbeAddress
	move.b	10(a6),(a1)
	move.w	(a6),d1
	bsr.s	ProbeAddress
	move.b	(ProbeValue+1).w,(a1)
	bsr.s	ProbeEnter
	bsr.s	ProbeFollow
	bra.w	ProbeSum
	endcode	ProbeCall

; The call of ProbeCall: its routine entered with the registers that
; ProbeTables says, as a subroutine or, behind its return address, with the
; status register as an exception's.
	routine	ProbeEnter
	movea.l	(ProbeEntry).w,a6
	tst.b	4(a6)
	bpl.s	ProbeEnter_Call
	move.w	sr,-(a7)
ProbeEnter_Call:
	movea.l	(ProbeRoutine).w,a6
	movea.l	(a6),a6
	moveq	#0,d0
	move.w	(ProbeValue).w,d0
	moveq	#0,d1
	moveq	#0,d2
	moveq	#0,d3
	moveq	#0,d4
	moveq	#0,d5
	moveq	#0,d6
	moveq	#0,d7
	lea	(ProbeRecord).w,a0
	movea.l	a0,a1
	movea.l	a0,a2
	movea.l	a0,a3
	movea.l	a0,a4
	movea.l	a0,a5
	jmp	(a6)
	endcode	ProbeEnter

; a1 the place d1 (see ProbeTables).
	routine	ProbeAddress
	lea	(ProbeRecord).w,a1
	tst.w	d1
	bmi.s	ProbeAddress_Ram
	adda.w	d1,a1
	rts
ProbeAddress_Ram:
	movea.w	d1,a1
	rts
	endcode	ProbeAddress

; Every pointer of ProbePointers that is not 0: the code called, two bytes
; of the data added to ProbeHash.
	routine	ProbeFollow
	lea	ProbePointers(pc),a2
ProbeFollow_Entry:
	move.w	(a2)+,d1
	beq.s	ProbeFollow_Done
	movea.w	d1,a0
	move.w	(a2)+,d2
	move.w	(a2)+,d3
	moveq	#0,d4
	move.b	(a2)+,d4
	move.b	(a2)+,d5
	subq.w	#1,d4
ProbeFollow_Record:
	move.l	(a0,d2.w),d0
	beq.s	ProbeFollow_Next
	movea.l	d0,a1
	tst.b	d5
	bne.s	ProbeFollow_Call
	move.b	(a1)+,d0
	lsl.w	#8,d0
	move.b	(a1),d0
	move.l	(ProbeHash).w,d6
	rol.l	#5,d6
	add.w	d0,d6
	move.l	d6,(ProbeHash).w
	bra.s	ProbeFollow_Next
ProbeFollow_Call:
	movem.l	d2-d5/a0/a2,-(a7)
	jsr	(a1)
	movem.l	(a7)+,d2-d5/a0/a2
ProbeFollow_Next:
	adda.w	d3,a0
	dbf	d4,ProbeFollow_Record
	bra.s	ProbeFollow_Entry
ProbeFollow_Done:
	rts
	endcode	ProbeFollow

; The words of ProbeWindows added to ProbeHash.
	routine	ProbeSum
	move.l	(ProbeHash).w,d6
	lea	ProbeWindows(pc),a2
ProbeSum_Entry:
	move.w	(a2)+,d1
	beq.s	ProbeSum_Done
	movea.w	d1,a0
	move.w	(a2)+,d2
	move.w	(a2)+,d3
	moveq	#0,d4
	move.b	(a2)+,d4
	addq.l	#1,a2
	subq.w	#1,d2
	subq.w	#1,d4
ProbeSum_Record:
	movea.l	a0,a1
	move.w	d2,d1
ProbeSum_Word:
	rol.l	#5,d6
	add.w	(a1)+,d6
	dbf	d1,ProbeSum_Word
	adda.w	d3,a0
	dbf	d4,ProbeSum_Record
	bra.s	ProbeSum_Entry
ProbeSum_Done:
	move.l	d6,(ProbeHash).w
	rts
	endcode	ProbeSum

; The bytes of ProbeDataAt, and those that ProbeTablesAt point at, to
; ProbeHash.
	routine	ProbeRead
	moveq	#0,d6
	lea	ProbeDataAt(pc),a2
	lea	ProbeDataBytes(pc),a3
ProbeRead_Data:
	move.l	(a2)+,d0
	beq.s	ProbeRead_Tables
	movea.l	d0,a1
	move.w	(a3)+,d2
	subq.w	#1,d2
	bsr.s	ProbeBytes
	bra.s	ProbeRead_Data
ProbeRead_Tables:
	lea	ProbeTablesAt(pc),a2
	lea	ProbeTablesSize(pc),a3
ProbeRead_Table:
	move.l	(a2)+,d0
	beq.s	ProbeRead_Done
	movea.l	d0,a0
	move.w	(a3)+,d4
	move.w	(a3)+,d3
	move.w	(a3)+,d2
	subq.w	#1,d2
	subq.w	#1,d4
ProbeRead_Pointer:
	movea.l	(a0),a1
	bsr.s	ProbeBytes
	adda.w	d3,a0
	dbf	d4,ProbeRead_Pointer
	bra.s	ProbeRead_Table
ProbeRead_Done:
	move.l	d6,(ProbeHash).w
	rts
	endcode	ProbeRead

; d2 + 1 bytes from a1 to the sum d6.
	routine	ProbeBytes
	move.w	d2,d1
ProbeBytes_Loop:
	rol.l	#5,d6
	add.b	(a1)+,d6
	dbf	d1,ProbeBytes_Loop
	rts
	endcode	ProbeBytes

; The screen after the probe, set up again: the cartridge's name from its
; header, the sums of the tables four a row from row 5, the data's last,
; and the texts.
	routine	ProbeShow
	bsr.w	ScreenInit
	lea	Header(pc),a1
	lea	$20(a1),a1
	move.w	#(1*64+1)*2,d1
	moveq	#38-1,d2
	bsr.w	ScreenPrint
	lea	ScreenLabels(pc),a1
	move.w	#(3*64+1)*2,d1
	moveq	#38-1,d2
	bsr.w	ScreenPrint
	lea	(ProbeSums).w,a2
	moveq	#0,d5
ProbeShow_Sum:
	move.w	d5,d1
	lsr.w	#2,d1
	lsl.w	#6,d1
	moveq	#3,d0
	and.w	d5,d0
	mulu	#10,d0
	add.w	d0,d1
	addi.w	#5*64+1,d1
	add.w	d1,d1
	bsr.w	ScreenAt
	move.l	(a2)+,d0
	bsr.w	ScreenHex
	addq.w	#1,d5
	cmp.w	(ProbeCount).w,d5
	bcs.s	ProbeShow_Sum
	lea	ProbeDataAt(pc),a2
ProbeShow_End:
	tst.l	(a2)+
	bne.s	ProbeShow_End
	lea	-4-ScreenTexts*4(a2),a2
	move.w	#(20*64+1)*2,d5
	moveq	#ScreenTexts-1,d4
ProbeShow_Text:
	movea.l	(a2)+,a1
	moveq	#38-1,d2
	move.w	d5,d1
	bsr.w	ScreenPrint
	addi.w	#64*2,d5
	dbf	d4,ProbeShow_Text
ProbeShow_Done:
	rts
	endcode	ProbeShow

	datum	ScreenLabels
	dc.b	'CHECKSUM OK  SUMS: TABLES, THEN DATA',0
	even
	enddata	ScreenLabels
