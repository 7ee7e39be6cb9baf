; A cartridge that runs a list of objects in RAM: the main loop dispatches
; the game mode through a table of long addresses, the level mode runs each
; object slot by its type byte, and every object runs its routine step
; through a table of word offsets. Nothing bounds an index read from RAM.
;
; At start it checks its header's checksum, then walks every table through
; its own dispatch and shows what came back (screen.i) before its main loop.

	include	macros.i

	xdef	Reset

; RAM, addressed short (sign-extended to $FFxxxx).
GameMode	equ	$FFFFF600	; byte: the mode times 4
VBlankFlag	equ	$FFFFF602	; byte
FrameCount	equ	$FFFFF604	; word
PadHeld		equ	$FFFFF606	; byte
PadPress	equ	$FFFFF607	; byte
EffectId	equ	$FFFFF608	; byte: the screen effect times 4
DemoPtr		equ	$FFFFF60A	; long
DemoTimer	equ	$FFFFF60E	; byte
Rings		equ	$FFFFF610	; word
Lives		equ	$FFFFF612	; byte
ScrollX		equ	$FFFFF614	; word
ObjectRAM	equ	$FFFFB000	; 32 records of $40 bytes
PlayerRAM	equ	$FFFFB000
ObjSlots	equ	32
ObjSize		equ	$40

; An object's record.
ob_type		equ	$00		; byte: 0 empty, 1 and up the kind
ob_render	equ	$01
ob_x		equ	$08
ob_y		equ	$0C
ob_xvel		equ	$10
ob_yvel		equ	$12
ob_frame	equ	$1A
ob_anim		equ	$1C
ob_timer	equ	$1E
ob_routine	equ	$24		; byte: the step times 2
ob_routine2	equ	$25		; byte: the secondary step times 2
ob_subtype	equ	$28		; byte
ob_count	equ	$29		; byte: a counter from 1
ob_touch	equ	$3C		; long: what to call on touch, or 0

VdpData		equ	$C00000
VdpCtrl		equ	$C00004

; The screen and the probe (screen.i): the font from tile 128 in the last
; palette line (the game loads the first), the player's record probed.
ScreenFont	equ	128
ScreenPalette	equ	3
ProbeRecord	equ	PlayerRAM
ProbeRecordSize	equ	ObjSize
ProbeKeep	equ	ObjectRAM
ScreenTexts	equ	1
ProbeKeepSize	equ	ScrollX+2-ObjectRAM

; --- The vector table and the header -------------------------------------

	vectors
	datum	VectorTable
	dc.l	$00FFFE00,Reset,BusError,AddressError
	dc.l	IllegalInstr,ZeroDivide
	dcb.l	18,DefaultIsr		; 6 to 23
	dcb.l	4,DefaultIsr		; 24 to 27
	dc.l	HBlank,DefaultIsr,VBlank,DefaultIsr
	dc.l	SysCall			; 32: trap #0
	dcb.l	31,DefaultIsr		; 33 to 63
	enddata	VectorTable

	header
	datum	Header
	dc.b	'SEGA MEGA DRIVE '
	dc.b	'(C)VARO 2027.JAN'
	dc.b	'OBJECTS TEST CARTRIDGE                          '
	dc.b	'OBJECTS TEST CARTRIDGE                          '
	dc.b	'GM 00000031-00'
	dc.w	0
	dc.b	'J               '
	dc.l	__image_start,__image_end-1,$FF0000,$FFFFFF
	dcb.b	12,' '
	dcb.b	12,' '
	dcb.b	40,' '
	dc.b	'JUE             '
	enddata	Header

	code

; --- Start-up and the main loop -------------------------------------------

	routine	Reset
	move.w	#$2700,sr
	lea	$FFFFFE00,a7
	bsr.w	ScreenCheck
	lea	$FFFF0000,a0
	move.w	#$3F7F,d1
	moveq	#0,d0
Reset_Clear:
	move.l	d0,(a0)+
	dbf	d1,Reset_Clear
	lea	VdpRegisters(pc),a1
	moveq	#VdpRegistersEnd-VdpRegisters-1,d1
	move.w	#$8000,d2
Reset_Regs:
	move.b	(a1)+,d2
	move.w	d2,VdpCtrl
	addi.w	#$100,d2
	dbf	d1,Reset_Regs
	bsr.w	LoadFont
	bsr.w	ScreenInit
	move.b	#0,(GameMode).w
	bsr.w	ProbeRun
	bsr.w	ProbeShow
	move.w	#$2300,sr
	bra.w	MainLoop
	endcode	Reset

	datum	VdpRegisters
	dc.b	$04,$74,$30,$3C,$07,$6C,$00,$00,$00,$00,$FF,$00,$81,$37,$00,$02
	dc.b	$01,$00,$00
VdpRegistersEnd:
	even
	enddata	VdpRegisters

	routine	MainLoop
	bsr.w	WaitVBlank
	bsr.w	RunGameMode
	addq.w	#1,(FrameCount).w
	bra.s	MainLoop
	endcode	MainLoop

; The game mode, from RAM, through a table of long addresses.
	routine	RunGameMode
	moveq	#0,d0
	move.b	(GameMode).w,d0
	lea	(jumptable_long_modes).l,a1
	movea.l	(a1,d0.w),a1
	jmp	(a1)
	endcode	RunGameMode

	datum	jumptable_long_modes
	dc.l	Mode_Sega,Mode_Title,Mode_Demo,Mode_Level,Mode_Continue
	enddata	jumptable_long_modes

	datum	Pal_Sega
	dc.w	$0000,$0EEE,$0246,$0EEE,$0CCC,$0AAA,$0888,$0666
	dc.w	$0444,$0222,$0E00,$00E0,$000E,$0EE0,$0E0E,$00EE
	enddata	Pal_Sega

	routine	Mode_Sega
	lea	Pal_Sega(pc),a1
	bsr.w	LoadPalette
	subq.w	#1,(FrameCount).w
	bpl.s	Mode_Sega_Wait
	move.b	#4,(GameMode).w
Mode_Sega_Wait:
	rts
	endcode	Mode_Sega

	routine	Mode_Title
	lea	Pal_Title(pc),a1
	bsr.w	LoadPalette
	move.b	(PadPress).w,d0
	andi.b	#$80,d0
	beq.s	Mode_Title_Idle
	move.b	#12,(GameMode).w
	move.b	#3,(Lives).w
	bsr.w	SpawnLevelObjects
	rts
Mode_Title_Idle:
	cmpi.w	#$400,(FrameCount).w
	bcs.s	Mode_Title_Done
	move.b	#8,(GameMode).w
	move.l	#DemoInput,(DemoPtr).w
Mode_Title_Done:
	rts
	endcode	Mode_Title

	datum	Pal_Title
	dc.w	$0000,$0246,$0468,$068A,$08AC,$0ACE,$0CEE,$0EEE
	dc.w	$0000,$0020,$0040,$0060,$0080,$00A0,$00C0,$00E0
	enddata	Pal_Title

	routine	Mode_Demo
	movea.l	(DemoPtr).w,a1
	move.b	(a1),(PadHeld).w
	subq.b	#1,(DemoTimer).w
	bcc.s	Mode_Demo_Run
	addq.l	#2,(DemoPtr).w
	move.b	1(a1),(DemoTimer).w
Mode_Demo_Run:
	bsr.w	RunObjects
	bsr.w	TouchObjects
	bsr.w	RunEffect
	rts
	endcode	Mode_Demo

	datum	DemoInput
	dc.b	$00,$20,$08,$40,$08,$10,$48,$08,$08,$30,$00,$10,$40,$04,$48,$20
	dc.b	$08,$60,$04,$08,$00,$40,$80,$01,$00,$FF
	enddata	DemoInput

	routine	Mode_Level
	bsr.w	ReadPad
	bsr.w	RunObjects
	bsr.w	TouchObjects
	bsr.w	RunEffect
	tst.b	(Lives).w
	bne.s	Mode_Level_Done
	move.b	#16,(GameMode).w
Mode_Level_Done:
	rts
	endcode	Mode_Level

	routine	Mode_Continue
	moveq	#2,d0
	trap	#0			; system call 2: silence
	move.b	(PadPress).w,d0
	beq.s	Mode_Continue_Done
	move.b	#4,(GameMode).w
Mode_Continue_Done:
	rts
	endcode	Mode_Continue

; --- Common routines, called directly -------------------------------------

	routine	WaitVBlank
	move.b	#1,(VBlankFlag).w
WaitVBlank_Loop:
	stop	#$2300
	tst.b	(VBlankFlag).w
	bne.s	WaitVBlank_Loop
	rts
	endcode	WaitVBlank

	routine	ReadPad
	moveq	#1,d0
	trap	#0			; system call 1: the pad, in d0
	move.b	(PadHeld).w,d1
	move.b	d0,(PadHeld).w
	eor.b	d0,d1
	and.b	d0,d1
	move.b	d1,(PadPress).w
	rts
	endcode	ReadPad

	routine	LoadPalette
	move.l	#$C0000000,VdpCtrl
	moveq	#15,d1
LoadPalette_Loop:
	move.w	(a1)+,VdpData
	dbf	d1,LoadPalette_Loop
	rts
	endcode	LoadPalette

	routine	LoadFont
	lea	Font(pc),a1
	move.l	#$40000000,VdpCtrl
	move.w	#FontEnd-Font-1,d1
LoadFont_Byte:
	move.b	(a1)+,d0
	moveq	#7,d2
	moveq	#0,d3
LoadFont_Bit:
	lsl.l	#4,d3
	add.b	d0,d0
	bcc.s	LoadFont_Zero
	addq.b	#1,d3
LoadFont_Zero:
	dbf	d2,LoadFont_Bit
	move.l	d3,VdpData
	dbf	d1,LoadFont_Byte
	rts
	endcode	LoadFont

	datum	Font
	dc.b	%00000000,%00000000,%00000000,%00000000,%00000000,%00000000,%00000000,%00000000
	dc.b	%00111100,%01100110,%01101110,%01110110,%01100110,%01100110,%00111100,%00000000
	dc.b	%00011000,%00111000,%00011000,%00011000,%00011000,%00011000,%01111110,%00000000
	dc.b	%00111100,%01100110,%00000110,%00001100,%00110000,%01100000,%01111110,%00000000
	dc.b	%00111100,%01100110,%00000110,%00011100,%00000110,%01100110,%00111100,%00000000
	dc.b	%00011000,%00111100,%01100110,%01111110,%01100110,%01100110,%01100110,%00000000
	dc.b	%01111100,%01100110,%01100110,%01111100,%01100110,%01100110,%01111100,%00000000
	dc.b	%00111100,%01100110,%01100000,%01100000,%01100000,%01100110,%00111100,%00000000
	dc.b	%01111000,%01101100,%01100110,%01100110,%01100110,%01101100,%01111000,%00000000
	dc.b	%01111110,%01100000,%01100000,%01111000,%01100000,%01100000,%01111110,%00000000
FontEnd:
	enddata	Font

; Makes an object of type d0 at d1,d2; a0 the record, or 0 when full.
	routine	SpawnObject
	lea	(ObjectRAM+ObjSize).w,a0
	moveq	#ObjSlots-2,d3
SpawnObject_Find:
	tst.b	ob_type(a0)
	beq.s	SpawnObject_Found
	lea	ObjSize(a0),a0
	dbf	d3,SpawnObject_Find
	suba.l	a0,a0
	rts
SpawnObject_Found:
	move.b	d0,ob_type(a0)
	move.w	d1,ob_x(a0)
	move.w	d2,ob_y(a0)
	clr.b	ob_routine(a0)
	clr.l	ob_touch(a0)
	rts
	endcode	SpawnObject

	routine	SpawnLevelObjects
	lea	LevelObjects(pc),a2
	move.b	#1,(PlayerRAM).w
SpawnLevelObjects_Loop:
	move.w	(a2)+,d1
	bmi.s	SpawnLevelObjects_Done
	move.w	(a2)+,d2
	move.b	(a2)+,d0
	move.b	(a2)+,d4
	bsr.s	SpawnObject
	move.l	a0,d3
	beq.s	SpawnLevelObjects_Done
	move.b	d4,ob_subtype(a0)
	bra.s	SpawnLevelObjects_Loop
SpawnLevelObjects_Done:
	rts
	endcode	SpawnLevelObjects

; Object placement: x, y, type, subtype; ends with a negative x.
	datum	LevelObjects
	dc.w	$0080,$00A0
	dc.b	2,0
	dc.w	$00A0,$00A0
	dc.b	2,0
	dc.w	$0100,$00C0
	dc.b	3,1
	dc.w	$0140,$00E0
	dc.b	4,0
	dc.w	$0180,$00C0
	dc.b	5,2
	dc.w	$01C0,$0090
	dc.b	6,1
	dc.w	$0200,$00B0
	dc.b	7,3
	dc.w	$0240,$00B0
	dc.b	8,0
	dc.w	$0280,$00A0
	dc.b	9,0
	dc.w	$02C0,$00A0
	dc.b	10,1
	dc.w	$FFFF
	enddata	LevelObjects

	routine	DeleteObject
	movea.l	a0,a1
	moveq	#ObjSize/4-1,d1
	moveq	#0,d0
DeleteObject_Loop:
	move.l	d0,(a1)+
	dbf	d1,DeleteObject_Loop
	rts
	endcode	DeleteObject

	routine	DisplaySprite
	move.w	ob_x(a0),d0
	sub.w	(ScrollX).w,d0
	cmpi.w	#$150,d0
	bhi.s	DisplaySprite_Off
	bset	#7,ob_render(a0)
	rts
DisplaySprite_Off:
	bclr	#7,ob_render(a0)
	rts
	endcode	DisplaySprite

	routine	MoveObject
	move.w	ob_xvel(a0),d0
	ext.l	d0
	asl.l	#8,d0
	add.l	d0,ob_x(a0)
	move.w	ob_yvel(a0),d0
	ext.l	d0
	asl.l	#8,d0
	add.l	d0,ob_y(a0)
	rts
	endcode	MoveObject

	routine	AnimateSprite
	addq.b	#1,ob_timer(a0)
	move.b	ob_timer(a0),d0
	andi.b	#7,d0
	bne.s	AnimateSprite_Done
	addq.b	#1,ob_frame(a0)
	andi.b	#3,ob_frame(a0)
AnimateSprite_Done:
	rts
	endcode	AnimateSprite

; --- Running the objects ---------------------------------------------------

; Each slot by its type byte (1 and up) through a table of long addresses;
; 0 is an empty slot.
	routine	RunObjects
	lea	(ObjectRAM).w,a0
	moveq	#ObjSlots-1,d7
RunObjects_Loop:
	moveq	#0,d0
	move.b	ob_type(a0),d0
	beq.s	RunObjects_Next
	add.w	d0,d0
	add.w	d0,d0
	movea.l	jumptable_long_objects-4(pc,d0.w),a1
	move.w	d7,-(a7)
	jsr	(a1)
	move.w	(a7)+,d7
RunObjects_Next:
	lea	ObjSize(a0),a0
	dbf	d7,RunObjects_Loop
	rts
	endcode	RunObjects

	datum	jumptable_long_objects
	dc.l	Obj_Player,Obj_Ring,Obj_Monitor,Obj_Spring,Obj_Badnik
	dc.l	Obj_Platform,Obj_Fan,Obj_Sign,Obj_Bumper,Obj_Spikes
	enddata	jumptable_long_objects

	datum	SineTable
	dc.w	$0000,$0019,$0032,$004A,$0062,$0079,$008E,$00A2
	dc.w	$00B5,$00C6,$00D5,$00E2,$00ED,$00F5,$00FB,$00FF
	dc.w	$0100,$00FF,$00FB,$00F5,$00ED,$00E2,$00D5,$00C6
	dc.w	$00B5,$00A2,$008E,$0079,$0062,$004A,$0032,$0019
	dc.w	$0000,$FFE7,$FFCE,$FFB6,$FF9E,$FF87,$FF72,$FF5E
	dc.w	$FF4B,$FF3A,$FF2B,$FF1E,$FF13,$FF0B,$FF05,$FF01
	dc.w	$FF00,$FF01,$FF05,$FF0B,$FF13,$FF1E,$FF2B,$FF3A
	dc.w	$FF4B,$FF5E,$FF72,$FF87,$FF9E,$FFB6,$FFCE,$FFE7
	enddata	SineTable

; The touch routine kept in each record: stored by one routine, called here.
	routine	TouchObjects
	lea	(ObjectRAM+ObjSize).w,a0
	moveq	#ObjSlots-2,d7
TouchObjects_Loop:
	tst.b	ob_type(a0)
	beq.s	TouchObjects_Next
	tst.l	ob_touch(a0)
	beq.s	TouchObjects_Next
	bsr.w	Overlaps
	beq.s	TouchObjects_Next
	movea.l	ob_touch(a0),a1
	move.w	d7,-(a7)
	jsr	(a1)
	move.w	(a7)+,d7
TouchObjects_Next:
	lea	ObjSize(a0),a0
	dbf	d7,TouchObjects_Loop
	rts
	endcode	TouchObjects

	routine	Overlaps
	move.w	(PlayerRAM+ob_x).w,d0
	sub.w	ob_x(a0),d0
	bpl.s	Overlaps_X
	neg.w	d0
Overlaps_X:
	cmpi.w	#16,d0
	bcc.s	Overlaps_No
	move.w	(PlayerRAM+ob_y).w,d0
	sub.w	ob_y(a0),d0
	bpl.s	Overlaps_Y
	neg.w	d0
Overlaps_Y:
	cmpi.w	#16,d0
	bcc.s	Overlaps_No
	moveq	#1,d0
	rts
Overlaps_No:
	moveq	#0,d0
	rts
	endcode	Overlaps

; The screen effect, pushed and returned to.
	routine	RunEffect
	moveq	#0,d0
	move.b	(EffectId).w,d0
	move.l	jumptable_long_effects(pc,d0.w),-(a7)
	rts
	endcode	RunEffect

	datum	jumptable_long_effects
	dc.l	Effect_None,Effect_Flash,Effect_Shake,Effect_Fade
	enddata	jumptable_long_effects

	routine	Effect_None
	rts
	endcode	Effect_None

	routine	Effect_Flash
	move.w	#$8C81,VdpCtrl
	clr.b	(EffectId).w
	rts
	endcode	Effect_Flash

	routine	Effect_Shake
	move.w	(FrameCount).w,d0
	andi.w	#$3E,d0
	lea	SineTable(pc),a1
	move.w	(a1,d0.w),d0
	asr.w	#6,d0
	add.w	d0,(ScrollX).w
	rts
	endcode	Effect_Shake

	routine	Effect_Fade
	subq.w	#1,(FrameCount).w
	bne.s	Effect_Fade_Done
	clr.b	(EffectId).w
Effect_Fade_Done:
	rts
	endcode	Effect_Fade

	datum	Pal_Level
	dc.w	$0000,$0EEE,$0246,$0024,$0A86,$0E00,$0EA8,$0000
	dc.w	$0EEE,$0000,$0246,$0EEE,$0000,$0246,$0EEE,$0000
	enddata	Pal_Level

; --- The player: word offsets from the table's start, jmp ----------------

	routine	Obj_Player
	moveq	#0,d0
	move.b	ob_routine(a0),d0
	move.w	jumptable_word_player(pc,d0.w),d1
	jmp	jumptable_word_player(pc,d1.w)
	endcode	Obj_Player

	datum	jumptable_word_player
	dc.w	Player_Init-jumptable_word_player
	dc.w	Player_Control-jumptable_word_player
	dc.w	Player_Hurt-jumptable_word_player
	dc.w	Player_Death-jumptable_word_player
	enddata	jumptable_word_player

	routine	Player_Init
	addq.b	#2,ob_routine(a0)
	move.w	#$60,ob_x(a0)
	move.w	#$A0,ob_y(a0)
	move.l	#Player_Land,ob_touch(a0)
	lea	Pal_Level(pc),a1
	bra.w	LoadPalette
	endcode	Player_Init

	routine	Player_Control
	moveq	#0,d0
	move.b	ob_routine2(a0),d0
	move.w	jumptable_word_playermove(pc,d0.w),d0
	jsr	jumptable_word_playermove(pc,d0.w)
	bsr.w	MoveObject
	bsr.w	AnimateSprite
	bra.w	DisplaySprite
	endcode	Player_Control

	datum	jumptable_word_playermove
	dc.w	Player_Ground-jumptable_word_playermove
	dc.w	Player_Air-jumptable_word_playermove
	dc.w	Player_Roll-jumptable_word_playermove
	enddata	jumptable_word_playermove

	routine	Player_Ground
	move.b	(PadHeld).w,d0
	moveq	#0,d1
	btst	#2,d0
	beq.s	Player_Ground_NotLeft
	moveq	#-4,d1
Player_Ground_NotLeft:
	btst	#3,d0
	beq.s	Player_Ground_NotRight
	moveq	#4,d1
Player_Ground_NotRight:
	move.w	d1,ob_xvel(a0)
	btst	#6,(PadPress).w
	beq.s	Player_Ground_Done
	move.w	#-$680,ob_yvel(a0)
	move.b	#2,ob_routine2(a0)
Player_Ground_Done:
	rts
	endcode	Player_Ground

	routine	Player_Air
	addi.w	#$38,ob_yvel(a0)
	cmpi.w	#$A0,ob_y(a0)
	blt.s	Player_Air_Done
	clr.w	ob_yvel(a0)
	clr.b	ob_routine2(a0)
Player_Air_Done:
	rts
	endcode	Player_Air

	routine	Player_Roll
	move.w	ob_xvel(a0),d0
	beq.s	Player_Roll_Stop
	asr.w	#1,d0
	move.w	d0,ob_xvel(a0)
	rts
Player_Roll_Stop:
	clr.b	ob_routine2(a0)
	rts
	endcode	Player_Roll

	routine	Player_Hurt
	addi.w	#$30,ob_yvel(a0)
	bsr.w	MoveObject
	cmpi.w	#$A0,ob_y(a0)
	blt.s	Player_Hurt_Air
	move.b	#2,ob_routine(a0)
Player_Hurt_Air:
	bra.w	DisplaySprite
	endcode	Player_Hurt

	routine	Player_Death
	addi.w	#$38,ob_yvel(a0)
	bsr.w	MoveObject
	cmpi.w	#$200,ob_y(a0)
	blt.s	Player_Death_Fall
	subq.b	#1,(Lives).w
	clr.b	ob_routine(a0)
Player_Death_Fall:
	bra.w	DisplaySprite
	endcode	Player_Death

; Stored by Player_Init, called by TouchObjects.
	routine	Player_Land
	clr.w	ob_yvel(a0)
	rts
	endcode	Player_Land

; --- Rings: word offsets, jsr and back -------------------------------------

	routine	Obj_Ring
	moveq	#0,d0
	move.b	ob_routine(a0),d0
	move.w	jumptable_word_ring(pc,d0.w),d1
	jsr	jumptable_word_ring(pc,d1.w)
	bra.w	DisplaySprite
	endcode	Obj_Ring

	datum	jumptable_word_ring
	dc.w	Ring_Init-jumptable_word_ring
	dc.w	Ring_Spin-jumptable_word_ring
	dc.w	Ring_Sparkle-jumptable_word_ring
	dc.w	Ring_Gone-jumptable_word_ring
	enddata	jumptable_word_ring

	routine	Ring_Init
	addq.b	#2,ob_routine(a0)
	move.l	#Ring_Collect,ob_touch(a0)
	rts
	endcode	Ring_Init

	routine	Ring_Spin
	bra.w	AnimateSprite
	endcode	Ring_Spin

	routine	Ring_Sparkle
	subq.b	#1,ob_timer(a0)
	bpl.s	Ring_Sparkle_Done
	addq.b	#2,ob_routine(a0)
Ring_Sparkle_Done:
	rts
	endcode	Ring_Sparkle

	routine	Ring_Gone
	addq.l	#4,a7			; not back to Obj_Ring's DisplaySprite
	bra.w	DeleteObject
	endcode	Ring_Gone

	routine	Ring_Collect
	addq.w	#1,(Rings).w
	move.b	#4,ob_routine(a0)
	move.b	#24,ob_timer(a0)
	clr.l	ob_touch(a0)
	moveq	#3,d0
	trap	#0			; system call 3: a sound
	rts
	endcode	Ring_Collect

	datum	ArtRing
	dc.b	$98,$EE,$4E,$AF,$0F,$53,$FE,$4B,$77,$51,$65,$40,$AC,$F6,$80,$38
	dc.b	$CA,$8D,$89,$21,$2E,$A3,$FE,$26,$73,$02,$9A,$B3,$75,$B8,$5A,$75
	dc.b	$51,$10,$78,$57,$62,$97,$72,$85,$44,$18,$03,$6B,$D3,$9F,$28,$B6
	dc.b	$2B,$78,$1B,$50,$A9,$2F,$5A,$67,$E8,$91,$A0,$67,$C4,$A9,$EA,$FA
	dc.b	$5A,$C3,$72,$0E,$04,$6B,$B6,$CE,$60,$6E,$71,$A6,$4A,$D7,$9F,$43
	dc.b	$DC,$F2,$7D,$90,$74,$4B,$86,$B9,$AD,$AF,$76,$2A,$63,$29,$49,$90
	enddata	ArtRing

; --- Monitors: a byte step, doubled before the read --------------------------

	routine	Obj_Monitor
	moveq	#0,d0
	move.b	ob_count(a0),d0		; 0, 1, 2
	add.w	d0,d0
	move.w	jumptable_word_monitor(pc,d0.w),d1
	jmp	jumptable_word_monitor(pc,d1.w)
	endcode	Obj_Monitor

	datum	jumptable_word_monitor
	dc.w	Monitor_Init-jumptable_word_monitor
	dc.w	Monitor_Idle-jumptable_word_monitor
	dc.w	Monitor_Broken-jumptable_word_monitor
	enddata	jumptable_word_monitor

	routine	Monitor_Init
	addq.b	#1,ob_count(a0)
	move.l	#Monitor_Break,ob_touch(a0)
	bra.w	DisplaySprite
	endcode	Monitor_Init

	routine	Monitor_Idle
	bsr.w	AnimateSprite
	bra.w	DisplaySprite
	endcode	Monitor_Idle

	routine	Monitor_Broken
	bra.w	DisplaySprite
	endcode	Monitor_Broken

	routine	Monitor_Break
	move.b	#2,ob_count(a0)
	clr.l	ob_touch(a0)
	move.b	#4,(EffectId).w
	moveq	#0,d0
	move.b	ob_subtype(a0),d0
	add.w	d0,d0
	move.w	jumptable_word_prize(pc,d0.w),d0
	jmp	jumptable_word_prize(pc,d0.w)
	endcode	Monitor_Break

; The prize table and the flash table, back to back.
	datum	jumptable_word_prize
	dc.w	Prize_Rings-jumptable_word_prize
	dc.w	Prize_Life-jumptable_word_prize
	dc.w	Prize_Shield-jumptable_word_prize
	enddata	jumptable_word_prize
	datum	jumptable_word_flash
	dc.w	Flash_Off-jumptable_word_flash
	dc.w	Flash_On-jumptable_word_flash
	enddata	jumptable_word_flash

	routine	Prize_Rings
	addi.w	#10,(Rings).w
	rts
	endcode	Prize_Rings

	routine	Prize_Life
	addq.b	#1,(Lives).w
	rts
	endcode	Prize_Life

	routine	Prize_Shield
	moveq	#0,d0
	move.b	(FrameCount+1).w,d0
	andi.w	#2,d0
	move.w	jumptable_word_flash(pc,d0.w),d1
	jmp	jumptable_word_flash(pc,d1.w)
	endcode	Prize_Shield

	routine	Flash_Off
	bclr	#0,(PlayerRAM+ob_render).w
	rts
	endcode	Flash_Off

	routine	Flash_On
	bset	#0,(PlayerRAM+ob_render).w
	rts
	endcode	Flash_On

	datum	ZeroRun
	dcb.b	48,0
	enddata	ZeroRun

; --- Springs: a counter from 1, the offset read into the index -----------

	routine	Obj_Spring
	moveq	#0,d0
	move.b	ob_count(a0),d0
	bne.s	Obj_Spring_Run
	move.b	#1,ob_count(a0)
	move.l	#Spring_Bounce,ob_touch(a0)
	moveq	#1,d0
Obj_Spring_Run:
	add.w	d0,d0
	move.w	jumptable_word_spring-2(pc,d0.w),d0
	jsr	jumptable_word_spring(pc,d0.w)
	bra.w	DisplaySprite
	endcode	Obj_Spring

	datum	jumptable_word_spring
	dc.w	Spring_Rest-jumptable_word_spring
	dc.w	Spring_Up-jumptable_word_spring
	dc.w	Spring_Down-jumptable_word_spring
	enddata	jumptable_word_spring

	routine	Spring_Rest
	rts
	endcode	Spring_Rest

	routine	Spring_Up
	addq.b	#1,ob_frame(a0)
	cmpi.b	#3,ob_frame(a0)
	bcs.s	Spring_Up_Done
	move.b	#3,ob_count(a0)
Spring_Up_Done:
	rts
	endcode	Spring_Up

	routine	Spring_Down
	subq.b	#1,ob_frame(a0)
	bne.s	Spring_Down_Done
	move.b	#1,ob_count(a0)
Spring_Down_Done:
	rts
	endcode	Spring_Down

	routine	Spring_Bounce
	move.w	#-$A00,(PlayerRAM+ob_yvel).w
	move.b	#2,(PlayerRAM+ob_routine2).w
	move.b	#2,ob_count(a0)
	rts
	endcode	Spring_Bounce

	datum	FFRun
	dcb.b	32,$FF
	enddata	FFRun

; --- Badniks: two dispatches share one table --------------------------------

	routine	Obj_Badnik
	moveq	#0,d0
	move.b	ob_routine(a0),d0
	move.w	jumptable_word_badnik(pc,d0.w),d1
	jsr	jumptable_word_badnik(pc,d1.w)
	bra.w	DisplaySprite
	endcode	Obj_Badnik

	datum	jumptable_word_badnik
	dc.w	Badnik_Init-jumptable_word_badnik
	dc.w	Badnik_Walk-jumptable_word_badnik
	dc.w	Badnik_Turn-jumptable_word_badnik
	dc.w	Badnik_Fall-jumptable_word_badnik
	enddata	jumptable_word_badnik

; Runs the badnik's next step at once (touched from the side).
	routine	Badnik_Hit
	moveq	#0,d0
	move.b	ob_routine(a0),d0
	addq.b	#2,d0
	move.w	jumptable_word_badnik(pc,d0.w),d1
	jmp	jumptable_word_badnik(pc,d1.w)
	endcode	Badnik_Hit

	routine	Badnik_Init
	addq.b	#2,ob_routine(a0)
	move.w	#-1,ob_xvel(a0)
	move.l	#Badnik_Hit,ob_touch(a0)
	rts
	endcode	Badnik_Init

	routine	Badnik_Walk
	bsr.w	MoveObject
	subq.b	#1,ob_timer(a0)
	bne.s	Badnik_Walk_Done
	addq.b	#2,ob_routine(a0)
Badnik_Walk_Done:
	rts
	endcode	Badnik_Walk

	routine	Badnik_Turn
	neg.w	ob_xvel(a0)
	move.b	#2,ob_routine(a0)
	move.b	#$60,ob_timer(a0)
	rts
	endcode	Badnik_Turn

	routine	Badnik_Fall
	addi.w	#$38,ob_yvel(a0)
	bsr.w	MoveObject
	cmpi.w	#$200,ob_y(a0)
	blt.s	Badnik_Fall_Done
	bra.w	DeleteObject
Badnik_Fall_Done:
	rts
	endcode	Badnik_Fall

; --- Platforms: word offsets from the first movement ----------------------

	routine	Obj_Platform
	moveq	#0,d0
	move.b	ob_subtype(a0),d0
	add.w	d0,d0
	lea	jumptable_word_platmove_base(pc),a1
	adda.w	jumptable_word_platmove(pc,d0.w),a1
	jsr	(a1)
	bra.w	DisplaySprite
	endcode	Obj_Platform

	datum	jumptable_word_platmove
	dc.w	Plat_Still-jumptable_word_platmove_base
	dc.w	Plat_Sideways-jumptable_word_platmove_base
	dc.w	Plat_UpDown-jumptable_word_platmove_base
	dc.w	Plat_Falling-jumptable_word_platmove_base
	enddata	jumptable_word_platmove

jumptable_word_platmove_base:
	routine	Plat_Still
	rts
	endcode	Plat_Still

	routine	Plat_Sideways
	move.w	(FrameCount).w,d0
	andi.w	#$7E,d0
	lea	SineTable(pc),a1
	move.w	(a1,d0.w),d0
	asr.w	#3,d0
	move.w	d0,ob_xvel(a0)
	bra.w	MoveObject
	endcode	Plat_Sideways

	routine	Plat_UpDown
	move.w	(FrameCount).w,d0
	andi.w	#$7E,d0
	lea	SineTable(pc),a1
	move.w	(a1,d0.w),d0
	asr.w	#3,d0
	move.w	d0,ob_yvel(a0)
	bra.w	MoveObject
	endcode	Plat_UpDown

	routine	Plat_Falling
	addq.w	#8,ob_yvel(a0)
	bra.w	MoveObject
	endcode	Plat_Falling

; --- Fans: the table's address in a register --------------------------------

	routine	Obj_Fan
	moveq	#0,d0
	move.b	ob_routine(a0),d0
	lea	jumptable_word_fan(pc),a1
	move.w	(a1,d0.w),d0
	jmp	(a1,d0.w)
	endcode	Obj_Fan

	datum	jumptable_word_fan
	dc.w	Fan_Init-jumptable_word_fan
	dc.w	Fan_Blow-jumptable_word_fan
	dc.w	Fan_Off-jumptable_word_fan
	enddata	jumptable_word_fan

	routine	Fan_Init
	addq.b	#2,ob_routine(a0)
	move.b	#$78,ob_timer(a0)
	bra.w	DisplaySprite
	endcode	Fan_Init

	routine	Fan_Blow
	subq.w	#1,(PlayerRAM+ob_xvel).w
	subq.b	#1,ob_timer(a0)
	bne.s	Fan_Blow_Done
	addq.b	#2,ob_routine(a0)
Fan_Blow_Done:
	bsr.w	AnimateSprite
	bra.w	DisplaySprite
	endcode	Fan_Blow

	routine	Fan_Off
	subq.b	#1,ob_timer(a0)
	bne.s	Fan_Off_Done
	move.b	#2,ob_routine(a0)
	move.b	#$78,ob_timer(a0)
Fan_Off_Done:
	bra.w	DisplaySprite
	endcode	Fan_Off

	datum	Pal_Fan
	dc.w	$0000,$0EEE,$0246,$0888,$0666,$0444,$0222,$0000
	enddata	Pal_Fan

; --- The sign post: two tables back to back, then the first step -----------

	routine	Obj_Sign
	moveq	#0,d0
	move.b	ob_routine(a0),d0
	move.w	jumptable_word_sign(pc,d0.w),d1
	jsr	jumptable_word_sign(pc,d1.w)
	moveq	#0,d0
	move.b	ob_anim(a0),d0
	move.w	jumptable_word_signanim(pc,d0.w),d1
	jmp	jumptable_word_signanim(pc,d1.w)
	endcode	Obj_Sign

	datum	jumptable_word_sign
	dc.w	Sign_Init-jumptable_word_sign
	dc.w	Sign_Wait-jumptable_word_sign
	dc.w	Sign_Spin-jumptable_word_sign
	enddata	jumptable_word_sign
	datum	jumptable_word_signanim
	dc.w	SignAnim_Face-jumptable_word_signanim
	dc.w	SignAnim_Edge-jumptable_word_signanim
	enddata	jumptable_word_signanim

	routine	Sign_Init
	addq.b	#2,ob_routine(a0)
	rts
	endcode	Sign_Init

	routine	Sign_Wait
	move.w	(PlayerRAM+ob_x).w,d0
	cmp.w	ob_x(a0),d0
	bcs.s	Sign_Wait_Done
	addq.b	#2,ob_routine(a0)
	move.b	#$3C,ob_timer(a0)
Sign_Wait_Done:
	rts
	endcode	Sign_Wait

	routine	Sign_Spin
	subq.b	#1,ob_timer(a0)
	bne.s	Sign_Spin_Turn
	move.b	#16,(GameMode).w
Sign_Spin_Turn:
	eori.b	#2,ob_anim(a0)
	rts
	endcode	Sign_Spin

	routine	SignAnim_Face
	clr.b	ob_frame(a0)
	bra.w	DisplaySprite
	endcode	SignAnim_Face

	routine	SignAnim_Edge
	move.b	#1,ob_frame(a0)
	bra.w	DisplaySprite
	endcode	SignAnim_Edge

; --- Bumpers: a long table from 1, the type scaled by a shift ---------------

	routine	Obj_Bumper
	moveq	#0,d0
	move.b	ob_count(a0),d0
	bne.s	Obj_Bumper_Run
	move.b	#1,ob_count(a0)
	move.l	#Bumper_Touch,ob_touch(a0)
	moveq	#1,d0
Obj_Bumper_Run:
	lsl.w	#2,d0
	movea.l	jumptable_long_bumper-4(pc,d0.w),a1
	jsr	(a1)
	bra.w	DisplaySprite
	endcode	Obj_Bumper

	datum	jumptable_long_bumper
	dc.l	Bumper_Idle,Bumper_Shake
	enddata	jumptable_long_bumper

	routine	Bumper_Idle
	rts
	endcode	Bumper_Idle

	routine	Bumper_Shake
	subq.b	#1,ob_timer(a0)
	bne.s	Bumper_Shake_Done
	move.b	#1,ob_count(a0)
Bumper_Shake_Done:
	rts
	endcode	Bumper_Shake

	routine	Bumper_Touch
	neg.w	(PlayerRAM+ob_xvel).w
	neg.w	(PlayerRAM+ob_yvel).w
	move.b	#2,ob_count(a0)
	move.b	#8,ob_timer(a0)
	rts
	endcode	Bumper_Touch

; --- Spikes -----------------------------------------------------------------

	routine	Obj_Spikes
	tst.b	ob_routine(a0)
	bne.s	Obj_Spikes_Show
	addq.b	#2,ob_routine(a0)
	move.l	#Spikes_Hurt,ob_touch(a0)
Obj_Spikes_Show:
	bra.w	DisplaySprite
	endcode	Obj_Spikes

	routine	Spikes_Hurt
	move.b	#4,(PlayerRAM+ob_routine).w
	move.w	#-$400,(PlayerRAM+ob_yvel).w
	tst.w	(Rings).w
	bne.s	Spikes_Hurt_Rings
	move.b	#6,(PlayerRAM+ob_routine).w
Spikes_Hurt_Rings:
	clr.w	(Rings).w
	rts
	endcode	Spikes_Hurt

	datum	ArtSpikes
	dc.b	$29,$8B,$64,$C9,$18,$82,$DD,$07,$6F,$97,$8D,$C8,$DB,$E4,$BF,$49
	dc.b	$47,$C7,$00,$05,$DF,$DB,$1A,$B8,$0F,$FC,$1B,$5E,$83,$47,$4F,$34
	dc.b	$28,$16,$40,$B4,$29,$07,$BC,$9D,$F3,$F6,$CE,$E8,$30,$FD,$C2,$D3
	dc.b	$CE,$7A,$24,$D8,$F8,$08,$C1,$B5,$1A,$83,$A4,$66,$E1,$07,$19,$25
	enddata	ArtSpikes

; --- Interrupts, traps and the system calls ---------------------------------

	routine	VBlank
	movem.l	d0-d1/a0-a1,-(a7)
	clr.b	(VBlankFlag).w
	move.w	(ScrollX).w,d0
	neg.w	d0
	move.l	#$7C000003,VdpCtrl
	move.w	d0,VdpData
	movem.l	(a7)+,d0-d1/a0-a1
	rte
	endcode	VBlank

	routine	HBlank
	rte
	endcode	HBlank

	routine	DefaultIsr
	rte
	endcode	DefaultIsr

; A fault: the CPU stops for good.
	routine	BusError
	move.w	#$0E00,d7
	bra.s	Fault
	endcode	BusError

	routine	AddressError
	move.w	#$00E0,d7
	bra.s	Fault
	endcode	AddressError

	routine	ZeroDivide
	move.w	#$000E,d7
	bra.w	Fault
	endcode	ZeroDivide

	routine	Fault
	move.l	#$C0000000,VdpCtrl
	move.w	d7,VdpData
	stop	#$2700
	endcode	Fault

	datum	Pal_Fault
	dc.w	$0E00,$0EEE,$0000,$0246,$0E00,$0EEE,$0000,$0246
	enddata	Pal_Fault

	routine	IllegalInstr
	lea	Pal_Fault(pc),a1
	bsr.w	LoadPalette
IllegalInstr_Halt:
	stop	#$2700
	bra.s	IllegalInstr_Halt
	endcode	IllegalInstr

; trap #0: system call d0 through a table of bra.w.
	routine	SysCall
	add.w	d0,d0
	add.w	d0,d0
	jmp	jumptable_bra_syscall(pc,d0.w)
	endcode	SysCall

	datum	jumptable_bra_syscall
	bra.w	Sys_Reset
	bra.w	Sys_ReadPad
	bra.w	Sys_Silence
	bra.w	Sys_Sound
	enddata	jumptable_bra_syscall

	routine	Sys_Reset
	move.b	#$40,$A10009
	rte
	endcode	Sys_Reset

	routine	Sys_ReadPad
	move.b	#$40,$A10003
	nop
	move.b	$A10003,d0
	not.b	d0
	rte
	endcode	Sys_ReadPad

	routine	Sys_Silence
	move.b	#$9F,$C00011
	move.b	#$BF,$C00011
	rte
	endcode	Sys_Silence

	routine	Sys_Sound
	move.b	#$90,$C00011
	rte
	endcode	Sys_Sound

; A routine that nothing calls any more.
	routine	DebugDump
	illegal
	endcode	DebugDump

	datum	DebugText
	dc.b	'OBJ RAM ',0
	even
	enddata	DebugText

; --- The screen, and the probe of every table --------------------------------

	include	screen.i

; Each table through its own dispatch, from the player's record.
	datum	ProbeRoutines
	dc.l	RunGameMode,RunObjects,RunEffect,Obj_Player,Player_Control
	dc.l	Obj_Ring,Obj_Monitor,Monitor_Break,Prize_Shield,Obj_Spring
	dc.l	Obj_Badnik,Badnik_Hit,Obj_Platform,Obj_Fan,Obj_Sign,Obj_Sign
	dc.l	Obj_Bumper,SysCall
	dc.l	0
	enddata	ProbeRoutines

; The long that each sets before each call, and the numbers of each: where
; the index goes, its first value, step and count, where the long goes, a
; byte and its value.
	datum	ProbeValues
	dc.l	0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
	enddata	ProbeValues
	datum	ProbeTables
	probe	GameMode,0,4,5	; RunGameMode
	probe	ob_type,1,1,10	; RunObjects
	probe	EffectId,0,4,4	; RunEffect
	probe	ob_routine,0,2,4	; Obj_Player
	probe	ob_routine2,0,2,3	; Player_Control
	probe	ob_routine,0,2,4	; Obj_Ring
	probe	ob_count,0,1,3	; Obj_Monitor
	probe	ob_subtype,0,1,3	; Monitor_Break
	probe	FrameCount+1,0,2,2	; Prize_Shield
	probe	ob_count,1,1,3	; Obj_Spring
	probe	ob_routine,0,2,4	; Obj_Badnik
	probe	ob_routine,0,2,3	; Badnik_Hit
	probe	ob_subtype,0,1,4	; Obj_Platform
	probe	ob_routine,0,2,3	; Obj_Fan
	probe	ob_routine,0,2,3	; Obj_Sign
	probe	ob_anim,0,2,2	; Obj_Sign
	probe	ob_count,1,1,2	; Obj_Bumper
	probe	ProbeNone,0,1,4+ProbeRte	; SysCall
	enddata	ProbeTables

; The objects less their touch routine, the variables less DemoPtr.
	datum	ProbeWindows
	probewords	ObjectRAM,ob_touch/2,ObjSize,ObjSlots
	probewords	GameMode,(DemoPtr-GameMode)/2,0,1
	probewords	DemoTimer,(ScrollX+2-DemoTimer)/2,0,1
	dc.w	0
	enddata	ProbeWindows

	datum	ProbePointers
	probeptr	ObjectRAM,ob_touch,ObjSize,ObjSlots,1
	probeptr	DemoPtr,0,0,1,0
	dc.w	0
	enddata	ProbePointers

; Every piece of data, whole where it holds no address (the texts last,
; shown), and, line for line, the bytes of each.
	datum	ProbeDataAt
	dc.l	VdpRegisters,Pal_Sega,Pal_Title,DemoInput,Font,LevelObjects
	dc.l	SineTable,Pal_Level,ArtRing,ZeroRun,FFRun,Pal_Fan,ArtSpikes
	dc.l	Pal_Fault,DebugText
	dc.l	0
	enddata	ProbeDataAt
	datum	ProbeDataBytes
	dc.w	19,32,32,26,80,62
	dc.w	128,32,96,48,32,16,64
	dc.w	16,9
	enddata	ProbeDataBytes

; No tables of pointers to data.
	datum	ProbeTablesAt
	dc.l	0
	enddata	ProbeTablesAt
ProbeTablesSize:
