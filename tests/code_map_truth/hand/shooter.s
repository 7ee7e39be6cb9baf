; A vertical shooter: the player's ship and its shots, enemies sent in
; waves from a list per stage, each flying a pattern of command bytes or a
; routine of its own, bullets, items, a boss, a PSG sound driver. Every
; object keeps the routine that runs it in its record; a free record holds
; 0 there. Indices read from RAM or from the data are never bounded.
;
; At start it checks its header's checksum, then walks every table through
; its own dispatch and shows what came back (screen.i) before its main loop.

	include	macros.i

	xdef	Reset

; --- RAM -----------------------------------------------------------------

RamStart	equ	$FFFF0000
ObjRam		equ	$FFFF8000	; 48 records of $40 bytes
ObjCount	equ	48
ObjSize		equ	$40
PlayerObj	equ	$FFFF8000	; record 0
ShotObjs	equ	$FFFF8040	; records 1 to 8
ShotCount	equ	8
EnemyObjs	equ	$FFFF8240	; records 9 to 47: enemies, bullets, items
EnemyCount	equ	39
SpriteTable	equ	$FFFF9000	; 80 sprites of 8 bytes

GameState	equ	$FFFFC000	; byte: the state times 4
VIntMode	equ	$FFFFC001	; byte: the VBlank job times 2
VIntFlag	equ	$FFFFC002	; byte: set by the main loop, cleared by VBlank
Paused		equ	$FFFFC003	; byte
PadHeld		equ	$FFFFC004	; byte: SACBRLDU
PadPress	equ	$FFFFC005	; byte
Frame		equ	$FFFFC006	; word
StateTimer	equ	$FFFFC008	; word
Stage		equ	$FFFFC00A	; byte: from 1
ShotLevel	equ	$FFFFC00B	; byte: 0 to 3
Lives		equ	$FFFFC00C	; byte
Bombs		equ	$FFFFC00D	; byte
Score		equ	$FFFFC00E	; long, BCD
WavePtr		equ	$FFFFC012	; long: the next wave
WaveClock	equ	$FFFFC016	; word
ScrollSpeed	equ	$FFFFC018	; word, 8.8
ScrollY		equ	$FFFFC01A	; long, 16.16
StageEvent	equ	$FFFFC01E	; word: the event times 2
EventTimer	equ	$FFFFC020	; word
TitleItem	equ	$FFFFC022	; byte: the item times 2
ErrorCode	equ	$FFFFC023	; byte
PalettePtr	equ	$FFFFC024	; long
SoundPtr	equ	$FFFFC028	; long: 0 when silent
SoundWait	equ	$FFFFC02C	; byte
SoundVol	equ	$FFFFC02D	; byte
SoundLoopCnt	equ	$FFFFC02E	; byte
PlayerSpeed	equ	$FFFFC02F	; byte
SpriteCount	equ	$FFFFC030	; byte
HBlankLine	equ	$FFFFC031	; byte
ScoreAdd	equ	$FFFFC032	; long, BCD: the points being added
ErrorRegs	equ	$FFFFC100	; d0-a6 at a fault

; An object's record.
ob_flags	equ	$00		; byte: bit 6 harms the player
ob_type		equ	$01		; byte: the enemy's type, from 1
ob_x		equ	$02		; long, 16.16
ob_y		equ	$06		; long, 16.16
ob_xvel		equ	$0A		; word, 8.8
ob_yvel		equ	$0C		; word, 8.8 (just after ob_xvel)
ob_step		equ	$0E		; byte: the step times 2
ob_hp		equ	$0F		; byte
ob_code		equ	$10		; long: the routine run each frame, 0 free
ob_script	equ	$14		; long: the pattern
ob_wait		equ	$18		; word: frames before the next command
ob_loops	equ	$1A		; byte
ob_frame	equ	$1B		; byte
ob_loopptr	equ	$1C		; long
ob_maps		equ	$20		; long: its sprite mappings
ob_hit		equ	$24		; long: the routine a shot's hit calls, or 0
ob_timer	equ	$28		; word
ob_angle	equ	$2A		; byte
ob_kind		equ	$2B		; byte: a bullet's kind from 1, an item's times 2
ob_points	equ	$2C		; word, BCD

; A wave of the stage's list.
wv_time		equ	0		; word: the frame it starts, $FFFF ends the list
wv_x		equ	2		; word
wv_y		equ	4		; word
wv_type		equ	6		; byte: the enemies' type, from 1
wv_count	equ	7		; byte
wv_gap		equ	8		; word: frames between two of them
wv_pattern	equ	10		; long
WaveSize	equ	14

VdpData		equ	$C00000
VdpCtrl		equ	$C00004
Psg		equ	$C00011

; The screen and the probe (screen.i): the font from tile 128 in the last
; palette line (the game loads the first), the player's record probed.
ScreenFont	equ	128
ScreenPalette	equ	3
ProbeRecord	equ	PlayerObj
ProbeRecordSize	equ	ObjSize
ProbeKeep	equ	ObjRam
ScreenTexts	equ	4
ProbeKeepSize	equ	ErrorRegs+64-ObjRam

; --- Vectors and header --------------------------------------------------

	vectors
	datum	VectorTable
	dc.l	$00FFFE00,Reset,BusError,AddressError		; 0 to 3
	dc.l	DebugMonitor,ZeroDivide,ChkTrap,TrapvTrap	; 4 to 7
	dc.l	PrivilegeTrap,TraceTrap,LineATrap,LineFTrap	; 8 to 11
	dcb.l	12,NullInt					; 12 to 23
	dc.l	NullInt,NullInt,ExtInt,NullInt			; 24 to 27
	dc.l	HBlank,NullInt,VBlank,NullInt			; 28 to 31
	dc.l	NullInt,NullInt,NullInt,SoundTrap		; 32 to 35: trap #3
	dcb.l	28,NullInt					; 36 to 63
	enddata	VectorTable

	header
	datum	Header
	dc.b	'SEGA GENESIS    '
	dc.b	'(C)VARO 1990.JUL'
	dc.b	'SHOOTER TEST CARTRIDGE                          '
	dc.b	'SHOOTER TEST CARTRIDGE                          '
	dc.b	'GM 00000033-00'
	dc.w	0
	dc.b	'J               '
	dc.l	__image_start,__image_end-1,$FF0000,$FFFFFF
	dcb.b	12,' '
	dcb.b	12,' '
	dcb.b	40,' '
	dc.b	'JUE             '
	enddata	Header

	code

; --- Start-up --------------------------------------------------------------

	routine	Reset
	move.w	#$2700,sr
	tst.l	($A10008).l
	bne.s	Reset_Warm
	tst.w	($A1000C).l
	bne.s	Reset_Warm
	move.b	($A10001).l,d0
	andi.b	#$0F,d0
	beq.s	Reset_Warm
	move.l	#'SEGA',($A14000).l
Reset_Warm:
	lea	$FFFFFE00,a7
	bsr.w	ScreenCheck
	lea	(RamStart).l,a0
	move.w	#$3FFF,d1
	moveq	#0,d0
Reset_Clear:
	move.l	d0,(a0)+
	dbf	d1,Reset_Clear
	bsr.w	InitVdp
	bsr.w	InitZ80
	bsr.w	LoadFont
	bsr.w	ScreenInit
	moveq	#$40,d0
	move.b	d0,($A10009).l
	move.b	d0,($A1000B).l
	moveq	#0,d0
	bsr.w	SetState
	bsr.w	ProbeRun
	bsr.w	InitVdp			; the tiles that the probe's art wrote over
	bsr.w	LoadFont
	bsr.w	ProbeShow
	move.w	#$2300,sr
	bra.w	MainLoop
	endcode	Reset

	routine	InitVdp
	lea	(VdpCtrl).l,a4
	lea	VdpInitRegs(pc),a1
	moveq	#(VdpInitRegsEnd-VdpInitRegs)/2-1,d1
InitVdp_Regs:
	move.w	(a1)+,(a4)
	dbf	d1,InitVdp_Regs
	move.l	#$40000000,(a4)
	lea	-4(a4),a5
	move.w	#$3FFF,d1
	moveq	#0,d0
InitVdp_Clear:
	move.l	d0,(a5)
	dbf	d1,InitVdp_Clear
	rts
	endcode	InitVdp

	datum	VdpInitRegs
	dc.w	$8004,$8134,$8230,$8338,$8407,$857C,$8600,$8700
	dc.w	$8800,$8900,$8AFF,$8B00,$8C81,$8D3F,$8E00,$8F02
	dc.w	$9001,$9100,$9200
VdpInitRegsEnd:
	enddata	VdpInitRegs

; The Z80 gets a program that only idles: the 68000 drives the PSG itself.
	routine	InitZ80
	move.w	#$100,($A11100).l
	move.w	#$100,($A11200).l
InitZ80_Wait:
	btst	#0,($A11100).l
	bne.s	InitZ80_Wait
	lea	Z80Program(pc),a1
	lea	($A00000).l,a2
	move.w	#Z80ProgramEnd-Z80Program-1,d1
InitZ80_Copy:
	move.b	(a1)+,(a2)+
	dbf	d1,InitZ80_Copy
	move.w	#0,($A11200).l
	move.w	#0,($A11100).l
	move.w	#$100,($A11200).l
	rts
	endcode	InitZ80

	datum	Z80Program
	dc.b	$F3,$31,$00,$20,$ED,$56,$AF,$32,$00,$1F,$21,$00,$1F,$3A,$01,$1F
	dc.b	$B7,$28,$FA,$32,$11,$7F,$AF,$32,$01,$1F,$18,$F1,$76,$18,$FD,$00
Z80ProgramEnd:
	enddata	Z80Program

; The one-bit font to tiles at VRAM $0400 (tile 32 on), colour 1: each
; nibble through FontNibbles.
	routine	LoadFont
	move.l	#$44000000,(VdpCtrl).l
	lea	(VdpData).l,a5
	lea	Font(pc),a1
	lea	FontNibbles(pc),a2
	move.w	#FontEnd-Font-1,d1
LoadFont_Row:
	moveq	#0,d0
	move.b	(a1)+,d0
	move.w	d0,d2
	lsr.w	#4,d2
	add.w	d2,d2
	move.w	(a2,d2.w),(a5)
	andi.w	#$0F,d0
	add.w	d0,d0
	move.w	(a2,d0.w),(a5)
	dbf	d1,LoadFont_Row
	rts
	endcode	LoadFont

	datum	FontNibbles
	dc.w	$0000,$0001,$0010,$0011,$0100,$0101,$0110,$0111
	dc.w	$1000,$1001,$1010,$1011,$1100,$1101,$1110,$1111
	enddata	FontNibbles

; --- The main loop and the game states ------------------------------------

	routine	MainLoop
	bsr.w	WaitVBlank
	bsr.s	RunState
	bsr.w	RunSound
	addq.w	#1,(Frame).w
	bra.s	MainLoop
	endcode	MainLoop

	routine	RunState
	moveq	#0,d0
	move.b	(GameState).w,d0
	move.l	jumptable_long_states(pc,d0.w),-(a7)
	rts
	endcode	RunState

	datum	jumptable_long_states
	dc.l	State_Logo,State_Title,State_StageInit,State_Stage,State_GameOver,State_Ending
	enddata	jumptable_long_states
	datum	StatePalettes
	dc.l	Pal_Logo,Pal_Title,Pal_Stage1,Pal_Stage1,Pal_GameOver,Pal_Title
	enddata	StatePalettes

	routine	WaitVBlank
	st	(VIntFlag).w
WaitVBlank_Loop:
	tst.b	(VIntFlag).w
	bne.s	WaitVBlank_Loop
	rts
	endcode	WaitVBlank

; d0 the new state times 4: its palette and its VBlank job.
	routine	SetState
	move.b	d0,(GameState).w
	clr.w	(StateTimer).w
	move.w	d0,d1
	lsr.w	#2,d1
	move.b	StateVIntModes(pc,d1.w),(VIntMode).w
	lea	StatePalettes(pc),a1
	movea.l	(a1,d0.w),a1
	bra.w	LoadPalette
	endcode	SetState

	datum	StateVIntModes
	dc.b	2,2,0,4,2,2
	enddata	StateVIntModes

; a1 16 colours to CRAM 0.
	routine	LoadPalette
	move.l	a1,(PalettePtr).w
	move.l	#$C0000000,(VdpCtrl).l
	moveq	#7,d1
LoadPalette_Loop:
	move.l	(a1)+,(VdpData).l
	dbf	d1,LoadPalette_Loop
	rts
	endcode	LoadPalette

	datum	Pal_Logo
	dc.w	$0000,$0EEE,$0CCC,$0AAA,$0888,$0666,$0444,$0222
	dc.w	$0E00,$0C00,$0A00,$0800,$0600,$0400,$0200,$0000
	enddata	Pal_Logo

	routine	State_Logo
	addq.w	#1,(StateTimer).w
	cmpi.w	#120,(StateTimer).w
	bcs.s	State_Logo_Wait
	moveq	#4,d0
	bra.w	SetState
State_Logo_Wait:
	lea	Text_Logo(pc),a1
	move.w	#(12*64+12)*2,d1
	bra.w	PrintText
	endcode	State_Logo

; The title: PUSH START goes out while B is held, down moves the cursor,
; start takes the item through a run of bra.s.
	routine	State_Title
	lea	Text_PushStart(pc),a1
	btst	#4,(PadHeld).w
	beq.s	State_Title_Show
	lea	Text_Blank(pc),a1
State_Title_Show:
	move.w	#(18*64+11)*2,d1
	bsr.w	PrintText
	move.b	(PadPress).w,d0
	btst	#1,d0
	beq.s	State_Title_Start
	addq.b	#2,(TitleItem).w
	cmpi.b	#6,(TitleItem).w
	bcs.s	State_Title_Start
	clr.b	(TitleItem).w
State_Title_Start:
	tst.b	d0
	bpl.s	State_Title_Done
	moveq	#0,d0
	move.b	(TitleItem).w,d0
	jmp	jumptable_bras_title(pc,d0.w)
State_Title_Done:
	rts
	endcode	State_Title

	datum	jumptable_bras_title
	bra.s	Title_Start
	bra.s	Title_Options
	bra.s	Title_SoundTest
	enddata	jumptable_bras_title

	routine	Title_Start
	move.b	#1,(Stage).w
	move.b	#3,(Lives).w
	move.b	#2,(Bombs).w
	clr.b	(ShotLevel).w
	clr.b	(PlayerSpeed).w
	clr.l	(Score).w
	moveq	#8,d0
	bra.w	SetState
	endcode	Title_Start

	routine	Title_Options
	addq.b	#1,(Lives).w
	andi.b	#7,(Lives).w
	rts
	endcode	Title_Options

	routine	Title_SoundTest
	moveq	#3,d0
	trap	#3
	rts
	endcode	Title_SoundTest

	datum	Pal_Title
	dc.w	$0000,$0EEE,$0EC8,$0CA6,$0A84,$0862,$0640,$0420
	dc.w	$0000,$00EE,$00CC,$00AA,$0088,$0066,$0044,$0022
	enddata	Pal_Title

; --- A stage -------------------------------------------------------------

; The stage's waves, art and set-up, all from the stage number (from 1).
	routine	State_StageInit
	bsr.w	ClearObjects
	moveq	#12,d0
	bsr.w	SetState
	moveq	#0,d0
	move.b	(Stage).w,d0
	lsl.w	#2,d0
	lea	StageWaves-4(pc),a1
	move.l	(a1,d0.w),(WavePtr).w
	lea	StageArt-4(pc),a1
	movea.l	(a1,d0.w),a1
	bsr.w	LoadArt
	moveq	#0,d0
	move.b	(Stage).w,d0
	lsl.w	#2,d0
	lea	jumptable_long_stagesetup-4(pc),a0
	movea.l	(a0,d0.w),a0
	jsr	(a0)
	clr.w	(WaveClock).w
	clr.w	(StageEvent).w
	move.w	#300,(EventTimer).w
	clr.l	(ScrollY).w
	lea	(PlayerObj).w,a0
	move.l	#Player_Main,ob_code(a0)
	rts
	endcode	State_StageInit

	datum	jumptable_long_stagesetup
	dc.l	Stage1_Setup,Stage2_Setup,Stage3_Setup
	enddata	jumptable_long_stagesetup
	datum	StageWaves
	dc.l	Waves_Stage1,Waves_Stage2,Waves_Stage3
	enddata	StageWaves
	datum	StageArt
	dc.l	Art_Stage1,Art_Stage2,Art_Stage1
	enddata	StageArt

	routine	Stage1_Setup
	move.w	#$0100,(ScrollSpeed).w
	moveq	#3,d0
	trap	#3
	lea	Pal_Stage1(pc),a1
	bra.w	LoadPalette
	endcode	Stage1_Setup

	routine	Stage2_Setup
	move.w	#$0180,(ScrollSpeed).w
	moveq	#3,d0
	trap	#3
	lea	Pal_Stage2(pc),a1
	bra.w	LoadPalette
	endcode	Stage2_Setup

	routine	Stage3_Setup
	move.w	#$0200,(ScrollSpeed).w
	moveq	#4,d0
	trap	#3
	lea	Pal_Stage3(pc),a1
	bra.w	LoadPalette
	endcode	Stage3_Setup

; Unpacks the art at a1 to VRAM $2000: a word, the packed length in bytes,
; then runs of words: a control word n below $8000 and n+1 words as they
; are, or $8000+n and one word n+1 times.
	routine	LoadArt
	move.l	#$60000000,(VdpCtrl).l
	lea	(VdpData).l,a5
	move.w	(a1)+,d2
	lea	(a1,d2.w),a2
LoadArt_Run:
	cmpa.l	a2,a1
	bcc.s	LoadArt_Done
	move.w	(a1)+,d1
	bmi.s	LoadArt_Repeat
LoadArt_Copy:
	move.w	(a1)+,(a5)
	dbf	d1,LoadArt_Copy
	bra.s	LoadArt_Run
LoadArt_Repeat:
	andi.w	#$7FFF,d1
	move.w	(a1)+,d0
LoadArt_Fill:
	move.w	d0,(a5)
	dbf	d1,LoadArt_Fill
	bra.s	LoadArt_Run
LoadArt_Done:
	rts
	endcode	LoadArt

	routine	ClearObjects
	lea	(ObjRam).w,a0
	move.w	#(ObjCount*ObjSize)/16-1,d1
	moveq	#0,d0
ClearObjects_Loop:
	move.l	d0,(a0)+
	move.l	d0,(a0)+
	move.l	d0,(a0)+
	move.l	d0,(a0)+
	dbf	d1,ClearObjects_Loop
	rts
	endcode	ClearObjects

	routine	State_Stage
	btst	#7,(PadPress).w
	beq.s	State_Stage_Run
	bchg	#0,(Paused).w
State_Stage_Run:
	btst	#0,(Paused).w
	bne.s	State_Stage_Done
	clr.b	(SpriteCount).w
	bsr.w	RunWaves
	bsr.w	RunObjects
	bsr.w	CheckShots
	bsr.w	CheckPlayer
	bsr.w	RunEvents
	bsr.w	EndSprites
	bsr.w	DrawScore
State_Stage_Done:
	rts
	endcode	State_Stage

; Every record's routine, from the record's own long.
	routine	RunObjects
	lea	(ObjRam).w,a0
	moveq	#ObjCount-1,d7
RunObjects_Loop:
	tst.l	ob_code(a0)
	beq.s	RunObjects_Next
	movea.l	ob_code(a0),a1
	movem.l	d7/a0,-(a7)
	jsr	(a1)
	movem.l	(a7)+,d7/a0
RunObjects_Next:
	lea	ObjSize(a0),a0
	dbf	d7,RunObjects_Loop
	rts
	endcode	RunObjects

; Starts the waves whose time has come: their enemies, one every gap frames.
	routine	RunWaves
	addq.w	#1,(WaveClock).w
	movea.l	(WavePtr).w,a3
	move.w	wv_time(a3),d0
	bmi.s	RunWaves_Done
	cmp.w	(WaveClock).w,d0
	bhi.s	RunWaves_Done
	moveq	#0,d3
	move.b	wv_count(a3),d3
	subq.w	#1,d3
	moveq	#0,d4
RunWaves_Enemy:
	bsr.w	FindEnemySlot
	beq.s	RunWaves_Next
	movea.l	a1,a0
	move.w	wv_x(a3),ob_x(a0)
	move.w	wv_y(a3),ob_y(a0)
	move.l	wv_pattern(a3),ob_script(a0)
	move.w	d4,ob_wait(a0)
	add.w	wv_gap(a3),d4
	moveq	#0,d0
	move.b	wv_type(a3),d0
	move.b	d0,ob_type(a0)
	bsr.w	InitEnemy
	dbf	d3,RunWaves_Enemy
RunWaves_Next:
	lea	WaveSize(a3),a3
	move.l	a3,(WavePtr).w
RunWaves_Done:
	rts
	endcode	RunWaves

; a1 a cleared free record, Z clear; Z set when there is none. Only d1 and
; a1 change.
	routine	FindShotSlot
	lea	(ShotObjs).w,a1
	moveq	#ShotCount-1,d1
	bra.s	FindSlot
	endcode	FindShotSlot

	routine	FindEnemySlot
	lea	(EnemyObjs).w,a1
	moveq	#EnemyCount-1,d1
	endcode	FindEnemySlot		; on into FindSlot

	routine	FindSlot
	tst.l	ob_code(a1)
	beq.s	FindSlot_Found
	lea	ObjSize(a1),a1
	dbf	d1,FindSlot
	moveq	#0,d1
	rts
FindSlot_Found:
	moveq	#ObjSize/4-1,d1
FindSlot_Clear:
	clr.l	(a1)+
	dbf	d1,FindSlot_Clear
	lea	-ObjSize(a1),a1
	moveq	#-1,d1
	rts
	endcode	FindSlot

; a0 a new enemy, d0 its type (from 1): its mappings, then its own set-up.
	routine	InitEnemy
	add.w	d0,d0
	add.w	d0,d0
	movea.l	jumptable_long_enemyinit-4(pc,d0.w),a2
	lea	EnemyMappings-4(pc),a1
	move.l	(a1,d0.w),ob_maps(a0)
	jmp	(a2)
	endcode	InitEnemy

	datum	jumptable_long_enemyinit
	dc.l	Init_Drone,Init_Saucer,Init_Turret,Init_Boss,Init_Carrier
	enddata	jumptable_long_enemyinit
	datum	EnemyMappings
	dc.l	Map_Drone,Map_Saucer,Map_Turret,Map_Boss,Map_Carrier
	enddata	EnemyMappings

	routine	Init_Drone
	move.b	#1,ob_hp(a0)
	move.w	#$0100,ob_points(a0)
	move.l	#Enemy_Run,ob_code(a0)
	move.l	#Enemy_Hit,ob_hit(a0)
	rts
	endcode	Init_Drone

	routine	Init_Saucer
	move.b	#3,ob_hp(a0)
	move.w	#$0300,ob_points(a0)
	move.l	#Obj_Saucer,ob_code(a0)
	move.l	#Enemy_Hit,ob_hit(a0)
	rts
	endcode	Init_Saucer

	routine	Init_Turret
	move.b	#6,ob_hp(a0)
	move.w	#$0500,ob_points(a0)
	move.w	#60,ob_timer(a0)
	lea	Turret_Main(pc),a1
	move.l	a1,ob_code(a0)
	lea	Enemy_Hit(pc),a1
	move.l	a1,ob_hit(a0)
	rts
	endcode	Init_Turret

	routine	Init_Boss
	move.b	#80,ob_hp(a0)
	move.w	#$5000,ob_points(a0)
	clr.b	ob_step(a0)
	move.l	#Boss_Main,ob_code(a0)
	move.l	#Boss_Hit,ob_hit(a0)
	moveq	#4,d0
	trap	#3
	rts
	endcode	Init_Boss

	routine	Init_Carrier
	move.b	#2,ob_hp(a0)
	move.w	#$0200,ob_points(a0)
	move.l	#Enemy_Run,ob_code(a0)
	move.l	#Carrier_Hit,ob_hit(a0)
	rts
	endcode	Init_Carrier

	datum	Pal_Stage1
	dc.w	$0000,$0EEE,$0A86,$0864,$0642,$0420,$00E0,$0080
	dc.w	$0E80,$0E40,$0E00,$0800,$08EE,$04AA,$0266,$0EE0
	enddata	Pal_Stage1

; --- The player --------------------------------------------------------------

	routine	Player_Init
	move.w	#160,ob_x(a0)
	move.w	#192,ob_y(a0)
	move.l	#Map_Player,ob_maps(a0)
	move.w	#120,ob_timer(a0)
	addq.b	#2,ob_step(a0)
	rts
	endcode	Player_Init

	routine	Player_Control
	move.b	(PadHeld).w,d0
	moveq	#0,d1
	move.b	(PlayerSpeed).w,d1
	addq.w	#2,d1
	moveq	#0,d2
	moveq	#0,d3
	btst	#0,d0
	beq.s	Player_Control_NotUp
	sub.w	d1,d3
Player_Control_NotUp:
	btst	#1,d0
	beq.s	Player_Control_NotDown
	add.w	d1,d3
Player_Control_NotDown:
	btst	#2,d0
	beq.s	Player_Control_NotLeft
	sub.w	d1,d2
Player_Control_NotLeft:
	btst	#3,d0
	beq.s	Player_Control_NotRight
	add.w	d1,d2
Player_Control_NotRight:
	add.w	d2,ob_x(a0)
	add.w	d3,ob_y(a0)
	bsr.w	ClampPlayer
	btst	#6,(PadPress).w
	beq.s	Player_Control_NoFire
	bsr.w	Player_Fire
Player_Control_NoFire:
	btst	#4,(PadPress).w
	beq.s	Player_Control_NoBomb
	bsr.w	Player_Bomb
Player_Control_NoBomb:
	tst.w	ob_timer(a0)
	beq.s	Player_Control_Draw
	subq.w	#1,ob_timer(a0)
	btst	#2,(Frame+1).w
	bne.s	Player_Control_Hide
Player_Control_Draw:
	bra.w	DrawObject
Player_Control_Hide:
	rts
	endcode	Player_Control

	routine	Player_Dying
	bsr.w	DrawObject
	subq.w	#1,ob_timer(a0)
	bne.s	Player_Dying_Done
	subq.b	#1,(Lives).w
	beq.s	Player_Dying_Over
	move.b	#6,ob_step(a0)
	move.w	#160,ob_x(a0)
	move.w	#240,ob_y(a0)
	move.l	#Map_Player,ob_maps(a0)
	clr.b	ob_frame(a0)
	clr.b	(ShotLevel).w
Player_Dying_Done:
	rts
Player_Dying_Over:
	clr.l	ob_code(a0)
	moveq	#16,d0
	bra.w	SetState
	endcode	Player_Dying

	routine	Player_Respawn
	subq.w	#1,ob_y(a0)
	cmpi.w	#192,ob_y(a0)
	bgt.s	Player_Respawn_Draw
	move.b	#2,ob_step(a0)
	move.w	#120,ob_timer(a0)
Player_Respawn_Draw:
	bra.w	DrawObject
	endcode	Player_Respawn

; The player's steps: the table after its cases, the dispatch after it.
	datum	jumptable_word_player
	dc.w	Player_Init-jumptable_word_player
	dc.w	Player_Control-jumptable_word_player
	dc.w	Player_Dying-jumptable_word_player
	dc.w	Player_Respawn-jumptable_word_player
	enddata	jumptable_word_player

	routine	Player_Main
	moveq	#0,d0
	move.b	ob_step(a0),d0
	move.w	jumptable_word_player(pc,d0.w),d1
	jmp	jumptable_word_player(pc,d1.w)
	endcode	Player_Main

	routine	ClampPlayer
	move.w	ob_x(a0),d0
	cmpi.w	#16,d0
	bge.s	ClampPlayer_Left
	moveq	#16,d0
ClampPlayer_Left:
	cmpi.w	#304,d0
	ble.s	ClampPlayer_Right
	move.w	#304,d0
ClampPlayer_Right:
	move.w	d0,ob_x(a0)
	move.w	ob_y(a0),d0
	cmpi.w	#16,d0
	bge.s	ClampPlayer_Top
	moveq	#16,d0
ClampPlayer_Top:
	cmpi.w	#208,d0
	ble.s	ClampPlayer_Bottom
	move.w	#208,d0
ClampPlayer_Bottom:
	move.w	d0,ob_y(a0)
	rts
	endcode	ClampPlayer

; The shot of the power level: a run of bra.w.
	routine	Player_Fire
	moveq	#0,d0
	move.b	(ShotLevel).w,d0
	lsl.w	#2,d0
	jmp	jumptable_bra_shot(pc,d0.w)
	endcode	Player_Fire

	datum	jumptable_bra_shot
	bra.w	Shot_Single
	bra.w	Shot_Double
	bra.w	Shot_Spread
	bra.w	Shot_Laser
	enddata	jumptable_bra_shot

	routine	Shot_Single
	moveq	#0,d2
	moveq	#0,d4
	move.w	#-$0800,d3
	bra.s	NewShot
	endcode	Shot_Single

	routine	Shot_Double
	moveq	#-6,d2
	moveq	#0,d4
	move.w	#-$0800,d3
	bsr.s	NewShot
	moveq	#6,d2
	bra.s	NewShot
	endcode	Shot_Double

	routine	Shot_Spread
	moveq	#0,d2
	moveq	#0,d4
	move.w	#-$0800,d3
	bsr.s	NewShot
	move.w	#-$0200,d4
	bsr.s	NewShot
	move.w	#$0200,d4
	bra.s	NewShot
	endcode	Shot_Spread

	routine	Shot_Laser
	moveq	#0,d2
	moveq	#0,d4
	move.w	#-$0C00,d3
	bsr.s	NewShot
	beq.s	Shot_Laser_Done
	move.l	#Laser_Move,ob_code(a1)
	move.b	#1,ob_frame(a1)
Shot_Laser_Done:
	rts
	endcode	Shot_Laser

; A shot from the player (a0), d2 pixels to the side, with the velocity
; d4,d3; a1 the shot, Z set when no record was free.
	routine	NewShot
	bsr.w	FindShotSlot
	beq.s	NewShot_Done
	move.l	ob_x(a0),ob_x(a1)
	add.w	d2,ob_x(a1)
	move.l	ob_y(a0),ob_y(a1)
	move.w	d4,ob_xvel(a1)
	move.w	d3,ob_yvel(a1)
	move.l	#Map_Shot,ob_maps(a1)
	move.l	#Shot_Move,ob_code(a1)
	moveq	#0,d0
	trap	#3
	moveq	#-1,d1
NewShot_Done:
	rts
	endcode	NewShot

	routine	Shot_Move
	bsr.w	MoveObject
	cmpi.w	#-16,ob_y(a0)
	blt.s	Shot_Move_Gone
	bra.w	DrawObject
Shot_Move_Gone:
	clr.l	ob_code(a0)
	rts
	endcode	Shot_Move

	routine	Laser_Move
	bsr.w	MoveObject
	eori.b	#1,ob_frame(a0)
	tst.w	ob_y(a0)
	bmi.s	Laser_Move_Gone
	bra.w	DrawObject
Laser_Move_Gone:
	clr.l	ob_code(a0)
	rts
	endcode	Laser_Move

; A bomb: every enemy's hit routine with its last point left.
	routine	Player_Bomb
	tst.b	(Bombs).w
	beq.s	Player_Bomb_Done
	subq.b	#1,(Bombs).w
	move.l	a0,-(a7)
	lea	(EnemyObjs).w,a0
	moveq	#EnemyCount-1,d7
Player_Bomb_Loop:
	move.l	ob_hit(a0),d0
	beq.s	Player_Bomb_Next
	movea.l	d0,a1
	move.b	#1,ob_hp(a0)
	move.w	d7,-(a7)
	jsr	(a1)
	move.w	(a7)+,d7
Player_Bomb_Next:
	lea	ObjSize(a0),a0
	dbf	d7,Player_Bomb_Loop
	movea.l	(a7)+,a0
	moveq	#1,d0
	trap	#3
Player_Bomb_Done:
	rts
	endcode	Player_Bomb

	datum	Map_Player
	dc.w	Map_Player_Ship-Map_Player
	dc.w	Map_Player_Bank-Map_Player
Map_Player_Ship:
	dc.w	1
	dc.b	-12,$05
	dc.w	$2100,-8
	dc.b	4,$04
	dc.w	$2104,-8
Map_Player_Bank:
	dc.w	0
	dc.b	-8,$05
	dc.w	$2106,-8
	enddata	Map_Player

	datum	Map_Shot
	dc.w	Map_Shot_0-Map_Shot
	dc.w	Map_Shot_1-Map_Shot
Map_Shot_0:
	dc.w	0
	dc.b	-8,$01
	dc.w	$210A,-4
Map_Shot_1:
	dc.w	0
	dc.b	-16,$03
	dc.w	$210C,-4
	enddata	Map_Shot

; --- Moving and drawing ------------------------------------------------------

	routine	MoveObject
	movem.w	ob_xvel(a0),d0-d1
	asl.l	#8,d0
	asl.l	#8,d1
	add.l	d0,ob_x(a0)
	add.l	d1,ob_y(a0)
	rts
	endcode	MoveObject

; Z clear when the object is off the screen.
	routine	OffScreen
	move.w	ob_x(a0),d0
	addi.w	#32,d0
	cmpi.w	#320+64,d0
	bcc.s	OffScreen_Yes
	move.w	ob_y(a0),d0
	addi.w	#32,d0
	cmpi.w	#224+64,d0
	bcc.s	OffScreen_Yes
	moveq	#0,d0
	rts
OffScreen_Yes:
	moveq	#1,d0
	rts
	endcode	OffScreen

; The pieces of the object's frame to the sprite table. The mappings open
; with a word offset a frame, from their start; a frame is its count of
; pieces less one, then pieces of six bytes: y, size, tile, x.
	routine	DrawObject
	moveq	#0,d0
	move.b	(SpriteCount).w,d0
	cmpi.b	#79,d0
	bcc.s	DrawObject_Full
	movea.l	ob_maps(a0),a1
	moveq	#0,d1
	move.b	ob_frame(a0),d1
	add.w	d1,d1
	adda.w	(a1,d1.w),a1
	move.w	(a1)+,d4
	lea	(SpriteTable).w,a2
	move.w	d0,d1
	lsl.w	#3,d1
	adda.w	d1,a2
	move.w	ob_x(a0),d2
	move.w	ob_y(a0),d3
	addi.w	#128,d2
	addi.w	#128,d3
DrawObject_Piece:
	move.b	(a1)+,d1
	ext.w	d1
	add.w	d3,d1
	move.w	d1,(a2)+
	move.b	(a1)+,(a2)+
	addq.b	#1,d0
	move.b	d0,(a2)+
	move.w	(a1)+,(a2)+
	move.w	(a1)+,d1
	add.w	d2,d1
	move.w	d1,(a2)+
	cmpi.b	#79,d0
	dbcc	d4,DrawObject_Piece
	move.b	d0,(SpriteCount).w
DrawObject_Full:
	rts
	endcode	DrawObject

	routine	EndSprites
	moveq	#0,d0
	move.b	(SpriteCount).w,d0
	bne.s	EndSprites_Link
	lea	(SpriteTable).w,a1
	clr.l	(a1)+
	clr.l	(a1)
	rts
EndSprites_Link:
	lsl.w	#3,d0
	lea	(SpriteTable-8+3).w,a1
	clr.b	(a1,d0.w)
	rts
	endcode	EndSprites

; Z clear when the object a0 touches the player.
	routine	TouchesPlayer
	move.w	(PlayerObj+ob_x).w,d0
	sub.w	ob_x(a0),d0
	addi.w	#10,d0
	cmpi.w	#20,d0
	bcc.s	TouchesPlayer_No
	move.w	(PlayerObj+ob_y).w,d0
	sub.w	ob_y(a0),d0
	addi.w	#10,d0
	cmpi.w	#20,d0
	bcc.s	TouchesPlayer_No
	moveq	#1,d0
	rts
TouchesPlayer_No:
	moveq	#0,d0
	rts
	endcode	TouchesPlayer

; d0 the direction of the player from a0, times 4 (0 down, 2 right, 4 up,
; 6 left, the odd ones between).
	routine	AimAtPlayer
	move.w	(PlayerObj+ob_x).w,d1
	sub.w	ob_x(a0),d1
	move.w	(PlayerObj+ob_y).w,d2
	sub.w	ob_y(a0),d2
	move.w	d1,d4
	bpl.s	AimAtPlayer_Ax
	neg.w	d4
AimAtPlayer_Ax:
	move.w	d2,d5
	bpl.s	AimAtPlayer_Ay
	neg.w	d5
AimAtPlayer_Ay:
	move.w	d5,d6
	add.w	d6,d6
	cmp.w	d6,d4
	bls.s	AimAtPlayer_NotFlat
	moveq	#2,d0
	tst.w	d1
	bpl.s	AimAtPlayer_Done
	moveq	#6,d0
	bra.s	AimAtPlayer_Done
AimAtPlayer_NotFlat:
	move.w	d4,d6
	add.w	d6,d6
	cmp.w	d6,d5
	bls.s	AimAtPlayer_Slant
	moveq	#0,d0
	tst.w	d2
	bpl.s	AimAtPlayer_Done
	moveq	#4,d0
	bra.s	AimAtPlayer_Done
AimAtPlayer_Slant:
	moveq	#1,d0
	tst.w	d2
	bpl.s	AimAtPlayer_Side
	moveq	#3,d0
AimAtPlayer_Side:
	tst.w	d1
	bpl.s	AimAtPlayer_Done
	neg.w	d0
	addq.w	#8,d0
AimAtPlayer_Done:
	add.w	d0,d0
	add.w	d0,d0
	rts
	endcode	AimAtPlayer

; --- Enemy patterns ------------------------------------------------------------

; Runs the enemy's pattern when its wait is over, then moves it.
	routine	Enemy_Run
	tst.w	ob_wait(a0)
	beq.s	Enemy_Run_Script
	subq.w	#1,ob_wait(a0)
	bra.s	Enemy_Run_Move
Enemy_Run_Script:
	movea.l	ob_script(a0),a2
	bsr.w	Pattern_Next
	move.l	a2,ob_script(a0)
	tst.l	ob_code(a0)
	beq.s	Enemy_Run_Gone
Enemy_Run_Move:
	bsr.w	MoveObject
	bsr.w	OffScreen
	bne.s	Enemy_Run_Off
	bra.w	DrawObject
Enemy_Run_Off:
	clr.l	ob_code(a0)
Enemy_Run_Gone:
	rts
	endcode	Enemy_Run

; A pattern is command bytes at a2: below $80, wait that many frames with
; the velocity as it is; $80 and up, a command through
; jumptable_word_pattern, some before it and some after. A command reads
; its operands and goes on with the next, or returns.
	routine	PCmd_End
	clr.l	ob_code(a0)
	clr.l	ob_hit(a0)
	rts
	endcode	PCmd_End

; Two bytes: x and y velocity, in sixteenths of a pixel.
	routine	PCmd_Velocity
	move.b	(a2)+,d0
	ext.w	d0
	asl.w	#4,d0
	move.w	d0,ob_xvel(a0)
	move.b	(a2)+,d0
	ext.w	d0
	asl.w	#4,d0
	move.w	d0,ob_yvel(a0)
	bra.s	Pattern_Next
	endcode	PCmd_Velocity

; A byte: the bullet's kind.
	routine	PCmd_Fire
	move.b	(a2)+,d0
	bsr.w	FireBullet
	bra.s	Pattern_Next
	endcode	PCmd_Fire

	routine	PCmd_Stop
	clr.l	ob_xvel(a0)
	endcode	PCmd_Stop		; on into Pattern_Next

	routine	Pattern_Next
	moveq	#0,d0
	move.b	(a2)+,d0
	bmi.s	Pattern_Next_Command
	move.w	d0,ob_wait(a0)
	rts
Pattern_Next_Command:
	add.b	d0,d0
	move.w	jumptable_word_pattern(pc,d0.w),d0
	jmp	jumptable_word_pattern(pc,d0.w)
	endcode	Pattern_Next

	datum	jumptable_word_pattern
	dc.w	PCmd_End-jumptable_word_pattern		; $80
	dc.w	PCmd_Velocity-jumptable_word_pattern	; $81
	dc.w	PCmd_Fire-jumptable_word_pattern	; $82
	dc.w	PCmd_Stop-jumptable_word_pattern	; $83
	dc.w	PCmd_Loop-jumptable_word_pattern	; $84
	dc.w	PCmd_EndLoop-jumptable_word_pattern	; $85
	dc.w	PCmd_Aim-jumptable_word_pattern		; $86
	dc.w	PCmd_Goto-jumptable_word_pattern	; $87
	dc.w	PCmd_Become-jumptable_word_pattern	; $88
	dc.w	PCmd_Sound-jumptable_word_pattern	; $89
	enddata	jumptable_word_pattern

; Eight directions (AimAtPlayer's), x and y velocity in 8.8: two pixels.
	datum	AimVelocities
	dc.w	$0000,$0200,$016A,$016A,$0200,$0000,$016A,$FE96
	dc.w	$0000,$FE00,$FE96,$FE96,$FE00,$0000,$FE96,$016A
	enddata	AimVelocities

; A byte: how many times up to the next $85.
	routine	PCmd_Loop
	move.b	(a2)+,ob_loops(a0)
	move.l	a2,ob_loopptr(a0)
	bra.w	Pattern_Next
	endcode	PCmd_Loop

	routine	PCmd_EndLoop
	subq.b	#1,ob_loops(a0)
	beq.w	Pattern_Next
	movea.l	ob_loopptr(a0),a2
	bra.w	Pattern_Next
	endcode	PCmd_EndLoop

; A byte: the shift of the speed. Flies at the player.
	routine	PCmd_Aim
	move.b	(a2)+,d3
	bsr.w	AimAtPlayer
	lea	AimVelocities(pc),a1
	movem.w	(a1,d0.w),d1-d2
	asr.w	d3,d1
	asr.w	d3,d2
	move.w	d1,ob_xvel(a0)
	move.w	d2,ob_yvel(a0)
	bra.w	Pattern_Next
	endcode	PCmd_Aim

; Two bytes: the offset to the next command, from past them.
	routine	PCmd_Goto
	move.b	(a2)+,d0
	lsl.w	#8,d0
	move.b	(a2)+,d0
	adda.w	d0,a2
	bra.w	Pattern_Next
	endcode	PCmd_Goto

; A byte: the enemy's new routine, from jumptable_long_behaviour. The
; pattern ends there.
	routine	PCmd_Become
	moveq	#0,d0
	move.b	(a2)+,d0
	lsl.w	#2,d0
	lea	jumptable_long_behaviour(pc),a1
	move.l	(a1,d0.w),ob_code(a0)
	rts
	endcode	PCmd_Become

	routine	PCmd_Sound
	move.b	(a2)+,d0
	trap	#3
	bra.w	Pattern_Next
	endcode	PCmd_Sound

	datum	jumptable_long_behaviour
	dc.l	Enemy_Run,Homing_Main,Turret_Main,Obj_Saucer
	enddata	jumptable_long_behaviour

	routine	Homing_Main
	move.b	(Frame+1).w,d0
	andi.b	#15,d0
	bne.s	Homing_Main_Move
	bsr.w	AimAtPlayer
	lea	AimVelocities(pc),a1
	move.l	(a1,d0.w),ob_xvel(a0)
Homing_Main_Move:
	bsr.w	MoveObject
	bsr.w	OffScreen
	bne.s	Homing_Main_Gone
	bra.w	DrawObject
Homing_Main_Gone:
	clr.l	ob_code(a0)
	rts
	endcode	Homing_Main

; Patterns.
	datum	Pat_Dive
	dc.b	$81,$00,$20,$30
	dc.b	$82,$02
	dc.b	$81,$10,$10,$7F
	dc.b	$80
	enddata	Pat_Dive
	datum	Pat_Zigzag
	dc.b	$81,$00,$18,$20
	dc.b	$84,4
	dc.b	$81,$18,$08,$18
	dc.b	$81,$E8,$08,$18
	dc.b	$85
	dc.b	$82,$01
	dc.b	$81,$00,$20,$60
	dc.b	$80
	enddata	Pat_Zigzag
	datum	Pat_Sniper
	dc.b	$81,$00,$10,$28,$83
Pat_Sniper_Loop:
	dc.b	$82,$02,$28,$82,$03,$28
	dc.b	$87,$FF,$F7
	enddata	Pat_Sniper
	datum	Pat_Homer
	dc.b	$81,$00,$20,$20,$89,$02,$88,$01
	enddata	Pat_Homer
	datum	Pat_Carrier
	dc.b	$81,$10,$08,$7F,$86,$01,$40,$81,$F0,$F8,$7F,$80
	enddata	Pat_Carrier

; --- Enemies with routines of their own ---------------------------------------

	routine	Turret_Main
	move.w	(ScrollSpeed).w,d0
	ext.l	d0
	asl.l	#8,d0
	add.l	d0,ob_y(a0)
	subq.w	#1,ob_timer(a0)
	bpl.s	Turret_Main_Draw
	move.w	#90,ob_timer(a0)
	moveq	#2,d0
	bsr.w	FireBullet
Turret_Main_Draw:
	bsr.w	OffScreen
	bne.s	Turret_Main_Gone
	bra.w	DrawObject
Turret_Main_Gone:
	clr.l	ob_code(a0)
	rts
	endcode	Turret_Main

	routine	Obj_Saucer
	moveq	#0,d0
	move.b	ob_step(a0),d0
	move.w	jumptable_word_saucer(pc,d0.w),d1
	jsr	jumptable_word_saucer(pc,d1.w)
	bsr.w	MoveObject
	bra.w	DrawObject
	endcode	Obj_Saucer

	datum	jumptable_word_saucer
	dc.w	Saucer_Enter-jumptable_word_saucer
	dc.w	Saucer_Weave-jumptable_word_saucer
	dc.w	Saucer_Leave-jumptable_word_saucer
	enddata	jumptable_word_saucer
	datum	SineTable
	dc.w	$0000,$0032,$0064,$0095,$00C4,$00F1,$011C,$0145
	dc.w	$016A,$018C,$01AA,$01C4,$01D9,$01EA,$01F6,$01FE
	dc.w	$0200,$01FE,$01F6,$01EA,$01D9,$01C4,$01AA,$018C
	dc.w	$016A,$0145,$011C,$00F1,$00C4,$0095,$0064,$0032
	dc.w	$0000,$FFCE,$FF9C,$FF6B,$FF3C,$FF0F,$FEE4,$FEBB
	dc.w	$FE96,$FE74,$FE56,$FE3C,$FE27,$FE16,$FE0A,$FE02
	dc.w	$FE00,$FE02,$FE0A,$FE16,$FE27,$FE3C,$FE56,$FE74
	dc.w	$FE96,$FEBB,$FEE4,$FF0F,$FF3C,$FF6B,$FF9C,$FFCE
	enddata	SineTable

	routine	Saucer_Enter
	move.w	#$0180,ob_yvel(a0)
	cmpi.w	#80,ob_y(a0)
	blt.s	Saucer_Enter_Done
	addq.b	#2,ob_step(a0)
	move.w	#180,ob_timer(a0)
	clr.w	ob_yvel(a0)
Saucer_Enter_Done:
	rts
	endcode	Saucer_Enter

	routine	Saucer_Weave
	addq.b	#1,ob_angle(a0)
	moveq	#0,d0
	move.b	ob_angle(a0),d0
	andi.w	#$3F,d0
	add.w	d0,d0
	lea	SineTable(pc),a1
	move.w	(a1,d0.w),ob_xvel(a0)
	subq.w	#1,ob_timer(a0)
	bne.s	Saucer_Weave_Done
	addq.b	#2,ob_step(a0)
	moveq	#3,d0
	bsr.w	FireBullet
Saucer_Weave_Done:
	rts
	endcode	Saucer_Weave

	routine	Saucer_Leave
	move.w	#-$0200,ob_yvel(a0)
	bsr.w	OffScreen
	beq.s	Saucer_Leave_Done
	clr.l	ob_code(a0)
	clr.l	ob_hit(a0)
Saucer_Leave_Done:
	rts
	endcode	Saucer_Leave

; The boss's steps (times 2, times 4 for the longs).
	routine	Boss_Main
	moveq	#0,d0
	move.b	ob_step(a0),d0
	add.w	d0,d0
	lea	jumptable_long_boss(pc),a1
	movea.l	(a1,d0.w),a1
	jsr	(a1)
	bra.w	DrawObject
	endcode	Boss_Main

	datum	jumptable_long_boss
	dc.l	Boss_Enter,Boss_Attack,Boss_Sweep,Boss_Dying
	enddata	jumptable_long_boss
	datum	Pal_Boss
	dc.w	$0000,$0EEE,$0ACE,$08AC,$068A,$0468,$0246,$0024
	dc.w	$000E,$000A,$0006,$0EE0,$0AA0,$0660,$0E0E,$0000
	enddata	Pal_Boss

	routine	Boss_Enter
	move.w	#$0080,ob_yvel(a0)
	bsr.w	MoveObject
	cmpi.w	#48,ob_y(a0)
	blt.s	Boss_Enter_Done
	clr.w	ob_yvel(a0)
	move.b	#2,ob_step(a0)
	move.w	#240,ob_timer(a0)
	lea	Pal_Boss(pc),a1
	bsr.w	LoadPalette
Boss_Enter_Done:
	rts
	endcode	Boss_Enter

	routine	Boss_Attack
	move.w	(Frame).w,d0
	andi.w	#31,d0
	bne.s	Boss_Attack_Wait
	moveq	#2,d0
	bsr.w	FireBullet
	moveq	#3,d0
	bsr.w	FireBullet
Boss_Attack_Wait:
	subq.w	#1,ob_timer(a0)
	bne.s	Boss_Attack_Done
	move.b	#4,ob_step(a0)
	move.w	#$0100,ob_xvel(a0)
	move.w	#300,ob_timer(a0)
Boss_Attack_Done:
	rts
	endcode	Boss_Attack

	routine	Boss_Sweep
	bsr.w	MoveObject
	move.w	ob_x(a0),d0
	cmpi.w	#40,d0
	blt.s	Boss_Sweep_Turn
	cmpi.w	#280,d0
	blt.s	Boss_Sweep_Go
Boss_Sweep_Turn:
	neg.w	ob_xvel(a0)
Boss_Sweep_Go:
	move.w	(Frame).w,d0
	andi.w	#15,d0
	bne.s	Boss_Sweep_Wait
	moveq	#1,d0
	bsr.w	FireBullet
Boss_Sweep_Wait:
	subq.w	#1,ob_timer(a0)
	bne.s	Boss_Sweep_Done
	clr.w	ob_xvel(a0)
	move.b	#2,ob_step(a0)
	move.w	#240,ob_timer(a0)
Boss_Sweep_Done:
	rts
	endcode	Boss_Sweep

	routine	Boss_Dying
	subq.w	#1,ob_timer(a0)
	bne.s	Boss_Dying_Boom
	clr.l	ob_code(a0)
	addq.b	#1,(Stage).w
	moveq	#8,d0
	cmpi.b	#4,(Stage).w
	bcs.s	Boss_Dying_Next
	moveq	#20,d0
Boss_Dying_Next:
	bra.w	SetState
Boss_Dying_Boom:
	move.w	ob_timer(a0),d0
	andi.w	#7,d0
	bne.s	Boss_Dying_Done
	moveq	#1,d0
	trap	#3
Boss_Dying_Done:
	rts
	endcode	Boss_Dying

	routine	Boss_Hit
	subq.b	#1,ob_hp(a0)
	bhi.s	Boss_Hit_Done
	clr.l	ob_hit(a0)
	move.b	#6,ob_step(a0)
	move.w	#120,ob_timer(a0)
	move.w	ob_points(a0),d0
	bra.w	AddScore
Boss_Hit_Done:
	rts
	endcode	Boss_Hit

; --- Bullets ---------------------------------------------------------------------

; d0 the kind (from 1), from the enemy a0.
	routine	FireBullet
	move.b	d0,d5
	bsr.w	FindEnemySlot
	beq.s	FireBullet_Done
	move.l	ob_x(a0),ob_x(a1)
	move.l	ob_y(a0),ob_y(a1)
	move.b	d5,ob_kind(a1)
	move.b	#$40,ob_flags(a1)
	move.l	#Map_Bullet,ob_maps(a1)
	move.l	#Bullet_Main,ob_code(a1)
FireBullet_Done:
	rts
	endcode	FireBullet

; On its first frame a bullet takes its velocity from its kind, from 1:
; the offsets are from the word before the table.
	routine	Bullet_Main
	tst.b	ob_step(a0)
	bne.s	Bullet_Main_Move
	st	ob_step(a0)
	moveq	#0,d0
	move.b	ob_kind(a0),d0
	add.w	d0,d0
	move.w	jumptable_word_bullet-2(pc,d0.w),d0
	jsr	jumptable_word_bullet-2(pc,d0.w)
Bullet_Main_Move:
	bsr.w	MoveObject
	bsr.w	OffScreen
	bne.s	Bullet_Main_Gone
	bra.w	DrawObject
Bullet_Main_Gone:
	clr.l	ob_code(a0)
jumptable_word_bullet_base:
	rts
	endcode	Bullet_Main

	datum	jumptable_word_bullet
	dc.w	Bullet_Down-jumptable_word_bullet_base
	dc.w	Bullet_Aimed-jumptable_word_bullet_base
	dc.w	Bullet_Wide-jumptable_word_bullet_base
	dc.w	Bullet_Fast-jumptable_word_bullet_base
	enddata	jumptable_word_bullet

	routine	Bullet_Down
	move.w	#$0280,ob_yvel(a0)
	clr.w	ob_xvel(a0)
	rts
	endcode	Bullet_Down

	routine	Bullet_Aimed
	bsr.w	AimAtPlayer
	lea	AimVelocities(pc),a1
	move.l	(a1,d0.w),ob_xvel(a0)
	rts
	endcode	Bullet_Aimed

	routine	Bullet_Wide
	bsr.w	AimAtPlayer
	addq.w	#4,d0
	andi.w	#$1C,d0
	lea	AimVelocities(pc),a1
	move.l	(a1,d0.w),ob_xvel(a0)
	rts
	endcode	Bullet_Wide

	routine	Bullet_Fast
	bsr.s	Bullet_Aimed
	move.w	ob_xvel(a0),d0
	add.w	d0,ob_xvel(a0)
	move.w	ob_yvel(a0),d0
	add.w	d0,ob_yvel(a0)
	rts
	endcode	Bullet_Fast

	datum	Map_Bullet
	dc.w	Map_Bullet_0-Map_Bullet
Map_Bullet_0:
	dc.w	0
	dc.b	-4,$00
	dc.w	$4110,-4
	enddata	Map_Bullet

; --- Hits ------------------------------------------------------------------------

; Each shot against each enemy that can be hit: the enemy's own routine.
	routine	CheckShots
	lea	(ShotObjs).w,a2
	moveq	#ShotCount-1,d6
CheckShots_Shot:
	tst.l	ob_code(a2)
	beq.s	CheckShots_NextShot
	lea	(EnemyObjs).w,a0
	moveq	#EnemyCount-1,d7
CheckShots_Enemy:
	tst.l	ob_hit(a0)
	beq.s	CheckShots_NextEnemy
	move.w	ob_x(a0),d0
	sub.w	ob_x(a2),d0
	addi.w	#12,d0
	cmpi.w	#24,d0
	bcc.s	CheckShots_NextEnemy
	move.w	ob_y(a0),d0
	sub.w	ob_y(a2),d0
	addi.w	#12,d0
	cmpi.w	#24,d0
	bcc.s	CheckShots_NextEnemy
	clr.l	ob_code(a2)
	movea.l	ob_hit(a0),a1
	movem.l	d6-d7/a0/a2,-(a7)
	jsr	(a1)
	movem.l	(a7)+,d6-d7/a0/a2
	bra.s	CheckShots_NextShot
CheckShots_NextEnemy:
	lea	ObjSize(a0),a0
	dbf	d7,CheckShots_Enemy
CheckShots_NextShot:
	lea	ObjSize(a2),a2
	dbf	d6,CheckShots_Shot
	rts
	endcode	CheckShots

; Enemies and bullets against the player while it flies and no longer blinks.
	routine	CheckPlayer
	lea	(PlayerObj).w,a2
	cmpi.b	#2,ob_step(a2)
	bne.s	CheckPlayer_Done
	tst.w	ob_timer(a2)
	bne.s	CheckPlayer_Done
	lea	(EnemyObjs).w,a0
	moveq	#EnemyCount-1,d7
CheckPlayer_Loop:
	tst.l	ob_code(a0)
	beq.s	CheckPlayer_Next
	tst.l	ob_hit(a0)
	bne.s	CheckPlayer_Test
	btst	#6,ob_flags(a0)
	beq.s	CheckPlayer_Next
CheckPlayer_Test:
	bsr.w	TouchesPlayer
	beq.s	CheckPlayer_Next
	move.b	#4,ob_step(a2)
	move.w	#90,ob_timer(a2)
	move.l	#Map_Explosion,ob_maps(a2)
	moveq	#1,d0
	trap	#3
	rts
CheckPlayer_Next:
	lea	ObjSize(a0),a0
	dbf	d7,CheckPlayer_Loop
CheckPlayer_Done:
	rts
	endcode	CheckPlayer

	routine	Enemy_Hit
	subq.b	#1,ob_hp(a0)
	bhi.s	Enemy_Hit_Alive
	move.w	ob_points(a0),d0
	bsr.w	AddScore
	bra.w	Explode
Enemy_Hit_Alive:
	rts
	endcode	Enemy_Hit

; The carrier leaves an item behind, its kind from the frame counter.
	routine	Carrier_Hit
	subq.b	#1,ob_hp(a0)
	bhi.s	Carrier_Hit_Alive
	move.w	ob_points(a0),d0
	bsr.w	AddScore
	bsr.w	Explode
	bsr.w	FindEnemySlot
	beq.s	Carrier_Hit_Alive
	move.l	ob_x(a0),ob_x(a1)
	move.l	ob_y(a0),ob_y(a1)
	move.w	#$0080,ob_yvel(a1)
	move.l	#Map_Item,ob_maps(a1)
	move.l	#Item_Main,ob_code(a1)
	moveq	#0,d0
	move.b	(Frame+1).w,d0
	divu	#5,d0
	swap	d0
	move.b	d0,ob_frame(a1)
	add.w	d0,d0
	move.b	d0,ob_kind(a1)
Carrier_Hit_Alive:
	rts
	endcode	Carrier_Hit

; Makes a0 an explosion.
	routine	Explode
	lea	Explosion_Main(pc),a1
	move.l	a1,ob_code(a0)
	clr.l	ob_hit(a0)
	clr.l	ob_xvel(a0)
	clr.b	ob_flags(a0)
	move.w	#24,ob_timer(a0)
	move.l	#Map_Explosion,ob_maps(a0)
	moveq	#1,d0
	trap	#3
	rts
	endcode	Explode

	routine	Explosion_Main
	subq.w	#1,ob_timer(a0)
	bne.s	Explosion_Main_Show
	clr.l	ob_code(a0)
	rts
Explosion_Main_Show:
	move.w	ob_timer(a0),d0
	lsr.w	#3,d0
	move.b	d0,ob_frame(a0)
	bra.w	DrawObject
	endcode	Explosion_Main

; d0 the points (BCD) to the score.
	routine	AddScore
	clr.w	(ScoreAdd).w
	move.w	d0,(ScoreAdd+2).w
	lea	(ScoreAdd+4).w,a2
	lea	(Score+4).w,a1
	moveq	#0,d1
	add.w	d1,d1			; X clear
	moveq	#3,d1
AddScore_Loop:
	abcd	-(a2),-(a1)
	dbf	d1,AddScore_Loop
	rts
	endcode	AddScore

; An item falls; the player takes it by touching it, through a run of bra.s.
	routine	Item_Main
	bsr.w	MoveObject
	bsr.w	TouchesPlayer
	beq.s	Item_Main_Fall
	clr.l	ob_code(a0)
	moveq	#2,d0
	trap	#3
	moveq	#0,d0
	move.b	ob_kind(a0),d0
	jmp	jumptable_bras_item(pc,d0.w)
Item_Main_Fall:
	cmpi.w	#240,ob_y(a0)
	bge.s	Item_Main_Gone
	bra.w	DrawObject
Item_Main_Gone:
	clr.l	ob_code(a0)
	rts
	endcode	Item_Main

	datum	jumptable_bras_item
	bra.s	Item_Power
	bra.s	Item_Speed
	bra.s	Item_Bomb
	bra.s	Item_Life
	bra.s	Item_Points
	enddata	jumptable_bras_item

	routine	Item_Power
	cmpi.b	#3,(ShotLevel).w
	bcc.s	Item_Points
	addq.b	#1,(ShotLevel).w
	rts
	endcode	Item_Power

	routine	Item_Speed
	addq.b	#1,(PlayerSpeed).w
	andi.b	#3,(PlayerSpeed).w
	rts
	endcode	Item_Speed

	routine	Item_Bomb
	addq.b	#1,(Bombs).w
	rts
	endcode	Item_Bomb

	routine	Item_Life
	addq.b	#1,(Lives).w
	rts
	endcode	Item_Life

	routine	Item_Points
	move.w	#$1000,d0
	bra.w	AddScore
	endcode	Item_Points

	datum	Map_Item
	dc.w	Map_Item_P-Map_Item,Map_Item_S-Map_Item,Map_Item_B-Map_Item
	dc.w	Map_Item_1Up-Map_Item,Map_Item_Star-Map_Item
Map_Item_P:
	dc.w	0
	dc.b	-8,$05
	dc.w	$6120,-8
Map_Item_S:
	dc.w	0
	dc.b	-8,$05
	dc.w	$6124,-8
Map_Item_B:
	dc.w	0
	dc.b	-8,$05
	dc.w	$6128,-8
Map_Item_1Up:
	dc.w	0
	dc.b	-8,$05
	dc.w	$612C,-8
Map_Item_Star:
	dc.w	0
	dc.b	-8,$05
	dc.w	$6130,-8
	enddata	Map_Item

; A routine from the debug build that nothing calls now.
	routine	Debug_Invincible
	move.w	#$7FFF,(PlayerObj+ob_timer).w
	move.b	#9,(Lives).w
	rts
	endcode	Debug_Invincible

	datum	ZeroRun
	dcb.b	64,0
	enddata	ZeroRun

; --- Stage events: the table before its dispatch, a palette between -------

	datum	jumptable_word_event
	dc.w	Event_Scroll-jumptable_word_event
	dc.w	Event_Faster-jumptable_word_event
	dc.w	Event_Warning-jumptable_word_event
	dc.w	Event_Boss-jumptable_word_event
	dc.w	Event_Hold-jumptable_word_event
	enddata	jumptable_word_event
	datum	Pal_Warning
	dc.w	$0000,$000E,$000C,$000A,$0008,$0006,$0004,$0002
	dc.w	$0EEE,$0000,$000E,$0000,$000E,$0000,$000E,$0000
	enddata	Pal_Warning

	routine	RunEvents
	move.w	(ScrollSpeed).w,d0
	ext.l	d0
	asl.l	#8,d0
	add.l	d0,(ScrollY).w
	subq.w	#1,(EventTimer).w
	bpl.s	RunEvents_Done
	move.w	(StageEvent).w,d0
	lea	jumptable_word_event(pc),a1
	adda.w	(a1,d0.w),a1
	jmp	(a1)
RunEvents_Done:
	rts
	endcode	RunEvents

	routine	Event_Scroll
	move.w	#600,(EventTimer).w
	addq.w	#2,(StageEvent).w
	rts
	endcode	Event_Scroll

	routine	Event_Faster
	addi.w	#$0080,(ScrollSpeed).w
	move.w	#600,(EventTimer).w
	addq.w	#2,(StageEvent).w
	rts
	endcode	Event_Faster

	routine	Event_Warning
	lea	Pal_Warning(pc),a1
	bsr.w	LoadPalette
	lea	Text_Warning(pc),a1
	move.w	#(12*64+14)*2,d1
	bsr.w	PrintText
	move.w	#180,(EventTimer).w
	addq.w	#2,(StageEvent).w
	rts
	endcode	Event_Warning

	routine	Event_Boss
	bsr.w	FindEnemySlot
	beq.s	Event_Boss_Done
	movea.l	a1,a0
	move.w	#160,ob_x(a0)
	move.w	#-48,ob_y(a0)
	move.b	#4,ob_type(a0)
	moveq	#4,d0
	bsr.w	InitEnemy
	clr.w	(ScrollSpeed).w
	addq.w	#2,(StageEvent).w
Event_Boss_Done:
	rts
	endcode	Event_Boss

	routine	Event_Hold
	move.w	#$7FFF,(EventTimer).w
	rts
	endcode	Event_Hold

; --- The screen --------------------------------------------------------------------

; The eight digits of the score at the top left of plane A.
	routine	DrawScore
	move.l	#$40040003,(VdpCtrl).l
	move.l	(Score).w,d0
	moveq	#7,d1
DrawScore_Digit:
	rol.l	#4,d0
	move.w	d0,d2
	andi.w	#$0F,d2
	addi.w	#$8021,d2
	move.w	d2,(VdpData).l
	dbf	d1,DrawScore_Digit
	rts
	endcode	DrawScore

; The text at a1 (up to its 0: spaces, digits, capitals) to plane A, at
; the cell d1 (row * 64 + column, times 2).
	routine	PrintText
	lea	(VdpCtrl).l,a4
	moveq	#0,d0
	move.w	d1,d0
	addi.w	#$C000,d0
	lsl.l	#2,d0
	lsr.w	#2,d0
	swap	d0
	ori.l	#$40000000,d0
	move.l	d0,(a4)
PrintText_Loop:
	moveq	#0,d0
	move.b	(a1)+,d0
	beq.s	PrintText_Done
	subi.b	#'A',d0
	bcc.s	PrintText_Letter
	addi.b	#'A'-'0',d0
	bcc.s	PrintText_Space
	addq.b	#1,d0
	bra.s	PrintText_Put
PrintText_Letter:
	addi.b	#11,d0
	bra.s	PrintText_Put
PrintText_Space:
	moveq	#0,d0
PrintText_Put:
	addi.w	#$8020,d0
	move.w	d0,-4(a4)
	bra.s	PrintText_Loop
PrintText_Done:
	rts
	endcode	PrintText

	datum	Text_Logo
	dc.b	'VARO SOFT',0
	enddata	Text_Logo
	datum	Text_PushStart
	dc.b	'PUSH START BUTTON',0
	enddata	Text_PushStart
	datum	Text_Blank
	dc.b	'                 ',0
	enddata	Text_Blank
	datum	Text_GameOver
	dc.b	'GAME OVER',0
	enddata	Text_GameOver
	datum	Text_Warning
	dc.b	'WARNING',0
	enddata	Text_Warning
	datum	Text_Ending
	dc.b	'CONGRATULATIONS',0
	even
	enddata	Text_Ending

	routine	State_GameOver
	lea	Text_GameOver(pc),a1
	move.w	#(12*64+15)*2,d1
	bsr.w	PrintText
	addq.w	#1,(StateTimer).w
	cmpi.w	#300,(StateTimer).w
	bcs.s	State_GameOver_Done
	moveq	#4,d0
	bra.w	SetState
State_GameOver_Done:
	rts
	endcode	State_GameOver

	routine	State_Ending
	lea	Text_Ending(pc),a1
	move.w	#(10*64+12)*2,d1
	bsr.w	PrintText
	tst.b	(PadPress).w
	bpl.s	State_Ending_Done
	moveq	#0,d0
	bra.w	SetState
State_Ending_Done:
	rts
	endcode	State_Ending

	datum	Font
	dc.b	%00000000,%00000000,%00000000,%00000000,%00000000,%00000000,%00000000,%00000000	; space
	dc.b	%01111100,%11000110,%11001110,%11010110,%11100110,%11000110,%01111100,%00000000	; '0'
	dc.b	%00011000,%00111000,%00011000,%00011000,%00011000,%00011000,%01111110,%00000000	; '1'
	dc.b	%01111100,%11000110,%00000110,%00011100,%01110000,%11000000,%11111110,%00000000	; '2'
	dc.b	%01111100,%11000110,%00000110,%00111100,%00000110,%11000110,%01111100,%00000000	; '3'
	dc.b	%00001100,%00011100,%00101100,%01001100,%11111110,%00001100,%00001100,%00000000	; '4'
	dc.b	%11111110,%11000000,%11111100,%00000110,%00000110,%11000110,%01111100,%00000000	; '5'
	dc.b	%00111100,%01100000,%11000000,%11111100,%11000110,%11000110,%01111100,%00000000	; '6'
	dc.b	%11111110,%00000110,%00001100,%00011000,%00110000,%00110000,%00110000,%00000000	; '7'
	dc.b	%01111100,%11000110,%11000110,%01111100,%11000110,%11000110,%01111100,%00000000	; '8'
	dc.b	%01111100,%11000110,%11000110,%01111110,%00000110,%00001100,%01111000,%00000000	; '9'
	dc.b	%00111000,%01101100,%11000110,%11000110,%11111110,%11000110,%11000110,%00000000	; 'A'
	dc.b	%11111100,%11000110,%11000110,%11111100,%11000110,%11000110,%11111100,%00000000	; 'B'
	dc.b	%01111100,%11000110,%11000000,%11000000,%11000000,%11000110,%01111100,%00000000	; 'C'
	dc.b	%11111000,%11001100,%11000110,%11000110,%11000110,%11001100,%11111000,%00000000	; 'D'
	dc.b	%11111110,%11000000,%11000000,%11111100,%11000000,%11000000,%11111110,%00000000	; 'E'
	dc.b	%11111110,%11000000,%11000000,%11111100,%11000000,%11000000,%11000000,%00000000	; 'F'
	dc.b	%01111100,%11000110,%11000000,%11011110,%11000110,%11000110,%01111110,%00000000	; 'G'
	dc.b	%11000110,%11000110,%11000110,%11111110,%11000110,%11000110,%11000110,%00000000	; 'H'
	dc.b	%01111110,%00011000,%00011000,%00011000,%00011000,%00011000,%01111110,%00000000	; 'I'
	dc.b	%00001110,%00000110,%00000110,%00000110,%11000110,%11000110,%01111100,%00000000	; 'J'
	dc.b	%11000110,%11001100,%11011000,%11110000,%11011000,%11001100,%11000110,%00000000	; 'K'
	dc.b	%11000000,%11000000,%11000000,%11000000,%11000000,%11000000,%11111110,%00000000	; 'L'
	dc.b	%11000110,%11101110,%11111110,%11010110,%11000110,%11000110,%11000110,%00000000	; 'M'
	dc.b	%11000110,%11100110,%11110110,%11011110,%11001110,%11000110,%11000110,%00000000	; 'N'
	dc.b	%01111100,%11000110,%11000110,%11000110,%11000110,%11000110,%01111100,%00000000	; 'O'
	dc.b	%11111100,%11000110,%11000110,%11111100,%11000000,%11000000,%11000000,%00000000	; 'P'
	dc.b	%01111100,%11000110,%11000110,%11000110,%11010110,%11001100,%01110110,%00000000	; 'Q'
	dc.b	%11111100,%11000110,%11000110,%11111100,%11011000,%11001100,%11000110,%00000000	; 'R'
	dc.b	%01111100,%11000110,%11000000,%01111100,%00000110,%11000110,%01111100,%00000000	; 'S'
	dc.b	%01111110,%00011000,%00011000,%00011000,%00011000,%00011000,%00011000,%00000000	; 'T'
	dc.b	%11000110,%11000110,%11000110,%11000110,%11000110,%11000110,%01111100,%00000000	; 'U'
	dc.b	%11000110,%11000110,%11000110,%11000110,%01101100,%00111000,%00010000,%00000000	; 'V'
	dc.b	%11000110,%11000110,%11000110,%11010110,%11111110,%11101110,%11000110,%00000000	; 'W'
	dc.b	%11000110,%01101100,%00111000,%00111000,%00111000,%01101100,%11000110,%00000000	; 'X'
	dc.b	%01100110,%01100110,%01100110,%00111100,%00011000,%00011000,%00011000,%00000000	; 'Y'
	dc.b	%11111110,%00000110,%00001100,%00011000,%00110000,%01100000,%11111110,%00000000	; 'Z'
FontEnd:
	enddata	Font

	datum	Pal_Stage2
	dc.w	$0000,$0EEE,$0E86,$0C64,$0A42,$0820,$0E0E,$080C
	dc.w	$0060,$00A0,$00E0,$08E8,$0444,$0888,$0CCC,$0EE0
	enddata	Pal_Stage2
	datum	Pal_Stage3
	dc.w	$0000,$0EEE,$068E,$046C,$024A,$0028,$0E60,$0A40
	dc.w	$0ECA,$0CA8,$0A86,$0864,$0642,$0420,$0200,$0EE0
	enddata	Pal_Stage3

; --- Waves ---------------------------------------------------------------------------

	datum	Waves_Stage1
	dc.w	60,80,-16
	dc.b	1,4
	dc.w	16
	dc.l	Pat_Dive
	dc.w	200,240,-16
	dc.b	1,4
	dc.w	16
	dc.l	Pat_Dive
	dc.w	360,160,-16
	dc.b	2,2
	dc.w	40
	dc.l	Pat_Zigzag
	dc.w	480,64,-16
	dc.b	3,1
	dc.w	0
	dc.l	Pat_Sniper
	dc.w	600,200,-16
	dc.b	5,1
	dc.w	0
	dc.l	Pat_Carrier
	dc.w	720,100,-16
	dc.b	1,6
	dc.w	10
	dc.l	Pat_Homer
	dc.w	$FFFF
	enddata	Waves_Stage1
	datum	Waves_Stage2
	dc.w	40,160,-16
	dc.b	2,3
	dc.w	30
	dc.l	Pat_Zigzag
	dc.w	180,48,-16
	dc.b	1,8
	dc.w	8
	dc.l	Pat_Sniper
	dc.w	320,272,-16
	dc.b	5,1
	dc.w	0
	dc.l	Pat_Carrier
	dc.w	400,120,-16
	dc.b	3,2
	dc.w	60
	dc.l	Pat_Dive
	dc.w	$FFFF
	enddata	Waves_Stage2
	datum	Waves_Stage3
	dc.w	30,100,-16
	dc.b	1,10
	dc.w	6
	dc.l	Pat_Homer
	dc.w	150,220,-16
	dc.b	1,10
	dc.w	6
	dc.l	Pat_Homer
	dc.w	300,160,-16
	dc.b	5,2
	dc.w	20
	dc.l	Pat_Carrier
	dc.w	$FFFF
	enddata	Waves_Stage3

; --- Sprite mappings of the enemies and the explosion ------------------------------

	datum	Map_Drone
	dc.w	Map_Drone_0-Map_Drone,Map_Drone_1-Map_Drone
Map_Drone_0:
	dc.w	0
	dc.b	-8,$05
	dc.w	$4140,-8
Map_Drone_1:
	dc.w	0
	dc.b	-8,$05
	dc.w	$4144,-8
	enddata	Map_Drone
	datum	Map_Saucer
	dc.w	Map_Saucer_0-Map_Saucer
Map_Saucer_0:
	dc.w	1
	dc.b	-8,$0D
	dc.w	$4148,-16
	dc.b	0,$0C
	dc.w	$4150,-16
	enddata	Map_Saucer
	datum	Map_Turret
	dc.w	Map_Turret_0-Map_Turret
Map_Turret_0:
	dc.w	0
	dc.b	-12,$0A
	dc.w	$4154,-12
	enddata	Map_Turret
	datum	Map_Boss
	dc.w	Map_Boss_0-Map_Boss
Map_Boss_0:
	dc.w	3
	dc.b	-32,$0F
	dc.w	$6160,-32
	dc.b	-32,$0F
	dc.w	$6170,0
	dc.b	0,$0F
	dc.w	$6180,-32
	dc.b	0,$0F
	dc.w	$6190,0
	enddata	Map_Boss
	datum	Map_Carrier
	dc.w	Map_Carrier_0-Map_Carrier
Map_Carrier_0:
	dc.w	1
	dc.b	-8,$09
	dc.w	$41A0,-24
	dc.b	-8,$09
	dc.w	$49A0,0
	enddata	Map_Carrier
	datum	Map_Explosion
	dc.w	Map_Explosion_0-Map_Explosion,Map_Explosion_1-Map_Explosion
	dc.w	Map_Explosion_2-Map_Explosion
Map_Explosion_0:
	dc.w	0
	dc.b	-4,$00
	dc.w	$01B0,-4
Map_Explosion_1:
	dc.w	0
	dc.b	-8,$05
	dc.w	$01B1,-8
Map_Explosion_2:
	dc.w	0
	dc.b	-12,$0A
	dc.w	$01B5,-12
	enddata	Map_Explosion

; Packed art (LoadArt): the length, then the runs.
	datum	Art_Stage1
	dc.w	Art_Stage1_End-Art_Stage1-2
	dc.b	$4B,$BF,$93,$63,$D5,$CF,$A2,$4A,$21,$D0,$2E,$59,$09,$71,$A7,$EE
	dc.b	$3F,$5F,$60,$4A,$D0,$75,$0B,$26,$BB,$97,$75,$10,$9F,$55,$38,$FD
	dc.b	$E4,$AB,$7E,$DE,$1F,$70,$F5,$0D,$F9,$FE,$BB,$34,$11,$40,$A7,$6A
	dc.b	$9C,$40,$37,$D3,$24,$D6,$36,$47,$2A,$96,$B7,$ED,$16,$D0,$B8,$73
	dc.b	$38,$EA,$17,$9A,$23,$B9,$1A,$CC,$F8,$B8,$6A,$1D,$8D,$45,$16,$01
	dc.b	$9C,$03,$C0,$B5,$1E,$A8,$47,$2D,$5A,$62,$38,$64,$5E,$1F,$D9,$F5
	dc.b	$8A,$85,$69,$A9,$BD,$10,$86,$10,$89,$34,$27,$34,$93,$14,$CE,$29
	dc.b	$20,$7B,$46,$58,$F0,$E6,$2D,$87,$0E,$B9,$28,$6A,$AB,$EF,$2A,$97
	dc.b	$DE,$C3,$78,$A9,$BD,$5F,$6E,$EC,$80,$80,$80,$C9,$4E,$A7,$4E,$AA
	dc.b	$8E,$B3,$CE,$69,$C5,$89,$70,$32,$72,$38,$78,$C4,$2A,$C4,$CD,$56
	dc.b	$2E,$20,$F0,$6E,$3E,$88,$B9,$D5,$AC,$5A,$52,$6D,$99,$DD,$9D,$48
	dc.b	$00,$6B,$1A,$40,$2B,$03,$96,$3B,$F4,$14,$08,$F8,$D3,$6E,$0C,$97
Art_Stage1_End:
	enddata	Art_Stage1
	datum	Art_Stage2
	dc.w	Art_Stage2_End-Art_Stage2-2
	dc.b	$90,$48,$31,$FC,$BC,$43,$27,$49,$9F,$E8,$24,$04,$50,$37,$E9,$1C
	dc.b	$C0,$18,$25,$7D,$0E,$B8,$4D,$00,$E8,$33,$D3,$BA,$6D,$DF,$C4,$F4
	dc.b	$40,$8E,$51,$9A,$67,$77,$2D,$B9,$6A,$C4,$E1,$A2,$E2,$59,$A3,$CF
	dc.b	$84,$F2,$05,$D8,$67,$3D,$EF,$0E,$4E,$E4,$88,$D0,$6A,$7E,$64,$F3
	dc.b	$4E,$75,$32,$03,$B7,$00,$7E,$63,$F2,$C9,$EA,$15,$D7,$27,$11,$3F
	dc.b	$A9,$E1,$8C,$AE,$EF,$0E,$C2,$DB,$95,$98,$6B,$1B,$09,$FF,$E7,$0E
	dc.b	$3E,$70,$EA,$7F,$09,$20,$FE,$04,$90,$6D,$F0,$C4,$72,$95,$50,$B0
	dc.b	$91,$06,$64,$C8,$99,$ED,$B5,$DD,$DC,$8A,$AC,$8D,$DC,$3A,$74,$48
	dc.b	$2C,$4B,$F9,$4B,$29,$C8,$30,$64,$23,$05,$50,$EB,$6D,$28,$8A,$3B
	dc.b	$5B,$E1,$14,$5C,$6B,$BF,$F5,$49,$91,$1D,$75,$ED,$BB,$C8,$77,$4E
Art_Stage2_End:
	enddata	Art_Stage2

	datum	FFRun
	dcb.b	32,$FF
	enddata	FFRun

; --- VBlank: its job from VIntMode, through the table before it ------------------

	datum	Pal_GameOver
	dc.w	$0000,$0EEE,$0AAA,$0666,$0222,$0000,$0000,$0000
	dc.w	$0000,$0000,$0000,$0000,$0000,$0000,$0000,$0000
	enddata	Pal_GameOver
	datum	jumptable_word_vint
	dc.w	VInt_Null-jumptable_word_vint
	dc.w	VInt_Menu-jumptable_word_vint
	dc.w	VInt_Stage-jumptable_word_vint
	enddata	jumptable_word_vint

	routine	VBlank
	movem.l	d0-a6,-(a7)
	tst.b	(VIntFlag).w
	beq.s	VBlank_Lag
	moveq	#0,d0
	move.b	(VIntMode).w,d0
	move.w	jumptable_word_vint(pc,d0.w),d0
	jsr	jumptable_word_vint(pc,d0.w)
	clr.b	(VIntFlag).w
VBlank_Lag:
	movem.l	(a7)+,d0-a6
	rte
	endcode	VBlank

	routine	VInt_Null
	rts
	endcode	VInt_Null

	routine	VInt_Menu
	bra.w	ReadJoypad
	endcode	VInt_Menu

; The pad, the sprite table by DMA, the vertical scroll.
	routine	VInt_Stage
	bsr.w	ReadJoypad
	lea	(VdpCtrl).l,a4
	move.l	#$94019340,(a4)
	move.l	#$96C89500,(a4)
	move.w	#$977F,(a4)
	move.l	#$78000083,(a4)
	move.l	#$40000010,(a4)
	move.w	(ScrollY).w,d0
	neg.w	d0
	move.w	d0,-4(a4)
	rts
	endcode	VInt_Stage

	routine	ReadJoypad
	lea	($A10003).l,a1
	move.b	#$40,(a1)
	nop
	nop
	move.b	(a1),d0
	andi.b	#$3F,d0
	move.b	#0,(a1)
	nop
	nop
	move.b	(a1),d1
	andi.b	#$30,d1
	lsl.b	#2,d1
	or.b	d1,d0
	not.b	d0
	move.b	(PadHeld).w,d1
	move.b	d0,(PadHeld).w
	eor.b	d0,d1
	and.b	d0,d1
	move.b	d1,(PadPress).w
	rts
	endcode	ReadJoypad

	routine	HBlank
	addq.b	#1,(HBlankLine).w
	rte
	endcode	HBlank

	routine	ExtInt
	rte
	endcode	ExtInt

	routine	NullInt
	rte
	endcode	NullInt

; --- Sound ---------------------------------------------------------------------------

; trap #3: d0 the sound (SoundList's).
	routine	SoundTrap
	move.l	a1,-(a7)
	andi.w	#$00FF,d0
	add.w	d0,d0
	add.w	d0,d0
	lea	SoundList(pc),a1
	move.l	(a1,d0.w),(SoundPtr).w
	clr.b	(SoundWait).w
	clr.b	(SoundLoopCnt).w
	movea.l	(a7)+,a1
	rte
	endcode	SoundTrap

; Each frame: the sound's next bytes when its wait is over. Below $F0 a
; note and its length; $F0 and up a command, through a table of jmp.
	routine	RunSound
	move.l	(SoundPtr).w,d0
	beq.s	RunSound_Done
	subq.b	#1,(SoundWait).w
	bpl.s	RunSound_Done
	movea.l	d0,a1
RunSound_Read:
	moveq	#0,d0
	move.b	(a1)+,d0
	cmpi.b	#$F0,d0
	bcc.s	RunSound_Command
	add.w	d0,d0
	lea	NoteDividers(pc),a2
	move.w	(a2,d0.w),d0
	move.b	d0,d1
	andi.b	#$0F,d1
	ori.b	#$80,d1
	move.b	d1,(Psg).l
	lsr.w	#4,d0
	move.b	d0,(Psg).l
	move.b	(SoundVol).w,d0
	ori.b	#$90,d0
	move.b	d0,(Psg).l
	move.b	(a1)+,(SoundWait).w
	move.l	a1,(SoundPtr).w
RunSound_Done:
	rts
RunSound_Command:
	subi.b	#$F0,d0
	mulu	#6,d0
	jmp	jumptable_jmp_sound(pc,d0.w)
	endcode	RunSound

	datum	jumptable_jmp_sound
	jmp	(SndCmd_Stop).l
	jmp	(SndCmd_Volume).l
	jmp	(SndCmd_Rest).l
	jmp	(SndCmd_Repeat).l
	jmp	(SndCmd_Next).l
	enddata	jumptable_jmp_sound

	routine	SndCmd_Stop
	clr.l	(SoundPtr).w
	move.b	#$9F,(Psg).l
	rts
	endcode	SndCmd_Stop

	routine	SndCmd_Volume
	move.b	(a1)+,(SoundVol).w
	bra.w	RunSound_Read
	endcode	SndCmd_Volume

	routine	SndCmd_Rest
	move.b	#$9F,(Psg).l
	move.b	(a1)+,(SoundWait).w
	move.l	a1,(SoundPtr).w
	rts
	endcode	SndCmd_Rest

; A byte, how many times, and two, the offset back from past them.
	routine	SndCmd_Repeat
	tst.b	(SoundLoopCnt).w
	bne.s	SndCmd_Repeat_Again
	move.b	(a1)+,(SoundLoopCnt).w
	bra.s	SndCmd_Repeat_Count
SndCmd_Repeat_Again:
	addq.l	#1,a1
SndCmd_Repeat_Count:
	subq.b	#1,(SoundLoopCnt).w
	beq.s	SndCmd_Repeat_Done
	move.b	(a1)+,d0
	lsl.w	#8,d0
	move.b	(a1)+,d0
	adda.w	d0,a1
	bra.w	RunSound_Read
SndCmd_Repeat_Done:
	addq.l	#2,a1
	bra.w	RunSound_Read
	endcode	SndCmd_Repeat

; The sound goes on at the long after the next even byte.
	routine	SndCmd_Next
	move.l	a1,d0
	addq.l	#1,d0
	andi.b	#$FE,d0
	movea.l	d0,a1
	movea.l	(a1),a1
	bra.w	RunSound_Read
	endcode	SndCmd_Next

	datum	NoteDividers
	dc.w	$03F8,$03BF,$0389,$0356,$0326,$02F9,$02CE,$02A6
	dc.w	$0280,$025C,$023A,$021A,$01FC,$01DF,$01C4,$01AB
	dc.w	$0193,$017D,$0168,$0154,$0141,$012F,$011E,$010E
	enddata	NoteDividers

	datum	SoundList
	dc.l	Snd_Shot,Snd_Boom,Snd_Item,Song_Stage,Song_Boss
	enddata	SoundList

	datum	Snd_Shot
	dc.b	$F1,$00,$14,$01,$12,$01,$F1,$04,$10,$01,$F0
	even
	enddata	Snd_Shot
	datum	Snd_Boom
	dc.b	$F1,$00,$02,$02,$01,$02,$00,$04,$F1,$06,$00,$06,$F0
	even
	enddata	Snd_Boom
	datum	Snd_Item
	dc.b	$F1,$02,$0C,$03,$10,$03,$13,$03,$17,$06,$F0
	even
	enddata	Snd_Item
	datum	Song_Stage
	dc.b	$F1,$03
Song_Stage_Loop:
	dc.b	$0C,$08,$0C,$08,$13,$08,$11,$08,$0F,$10,$F2,$08
	dc.b	$F3,$02,$FF,$F0
	dc.b	$07,$08,$0A,$08,$0C,$18,$F2,$08
	dc.b	$F4,$00
	dc.l	Song_Stage_Loop
	enddata	Song_Stage
	datum	Song_Boss
	dc.b	$F1,$01,$00,$06,$01,$06,$00,$06,$03,$06,$F3,$08,$FF,$F4
	dc.b	$F4
	dc.l	Song_Boss
	enddata	Song_Boss

	datum	Art_Ship
	dc.w	Art_Ship_End-Art_Ship-2
	dc.b	$67,$81,$03,$D1,$06,$AA,$26,$93,$31,$EF,$85,$B1,$0D,$D9,$B7,$B4
	dc.b	$27,$1A,$6F,$1E,$81,$4F,$A1,$F3,$57,$05,$50,$26,$9F,$E1,$90,$33
	dc.b	$A6,$7B,$ED,$32,$36,$02,$E5,$5C,$8A,$7A,$C5,$69,$CD,$FB,$C4,$0F
	dc.b	$5F,$B9,$E9,$35,$27,$F5,$92,$D3,$5C,$D1,$A4,$89,$C9,$59,$69,$86
	dc.b	$1D,$4F,$F6,$A3,$41,$F6,$8C,$86,$75,$BE,$C7,$7D,$50,$BC,$4A,$82
	dc.b	$CB,$C5,$7B,$F9,$A5,$E5,$F4,$F7,$82,$AC,$E4,$FC,$3C,$D1,$52,$E5
Art_Ship_End:
	enddata	Art_Ship

; --- Faults --------------------------------------------------------------------------

	routine	BusError
	move.b	#1,(ErrorCode).w
	bra.s	ErrorHandler
	endcode	BusError

	routine	AddressError
	move.b	#2,(ErrorCode).w
	bra.s	ErrorHandler
	endcode	AddressError

	routine	ZeroDivide
	move.b	#3,(ErrorCode).w
	bra.s	ErrorHandler
	endcode	ZeroDivide

	routine	ChkTrap
	move.b	#4,(ErrorCode).w
	bra.s	ErrorHandler
	endcode	ChkTrap

	routine	TrapvTrap
	move.b	#5,(ErrorCode).w
	bra.s	ErrorHandler
	endcode	TrapvTrap

	routine	PrivilegeTrap
	move.b	#6,(ErrorCode).w
	bra.s	ErrorHandler
	endcode	PrivilegeTrap

	routine	TraceTrap
	move.b	#7,(ErrorCode).w
	bra.s	ErrorHandler
	endcode	TraceTrap

	routine	LineATrap
	move.b	#8,(ErrorCode).w
	bra.s	ErrorHandler
	endcode	LineATrap

	routine	LineFTrap
	move.b	#9,(ErrorCode).w
	endcode	LineFTrap		; on into ErrorHandler

; The registers to RAM, a red screen and the fault's name, then into the
; development board's monitor, which takes the illegal instruction.
	routine	ErrorHandler
	move.w	#$2700,sr
	movem.l	d0-a6,(ErrorRegs).w
	lea	(VdpCtrl).l,a4
	move.l	#$C0000000,(a4)
	move.w	#$000E,-4(a4)
	moveq	#0,d0
	move.b	(ErrorCode).w,d0
	lsl.w	#4,d0
	lea	ErrorText-16(pc),a1
	adda.w	d0,a1
	move.w	#(2*64+2)*2,d1
	bsr.w	PrintText
	illegal
	endcode	ErrorHandler

	datum	ErrorText
	dc.b	'BUS ERROR      ',0
	dc.b	'ADDRESS ERROR  ',0
	dc.b	'ZERO DIVIDE    ',0
	dc.b	'CHK            ',0
	dc.b	'TRAPV          ',0
	dc.b	'PRIVILEGE      ',0
	dc.b	'TRACE          ',0
	dc.b	'LINE A         ',0
	dc.b	'LINE F         ',0
	enddata	ErrorText

; Without the monitor the illegal instruction ends here, for good.
	routine	DebugMonitor
	move.w	#$2700,sr
DebugMonitor_Halt:
	bra.s	DebugMonitor_Halt
	endcode	DebugMonitor

	datum	Pal_Error
	dc.w	$000E,$0EEE,$000E,$0EEE,$000E,$0EEE,$000E,$0EEE
	enddata	Pal_Error

; --- The screen, and the probe of every table --------------------------------

	include	screen.i

; Each table through its own dispatch, from the player's record: the stage
; from 1, the patterns' and the sounds' commands from the record (a pattern's
; operand 1), the mappings of what draws itself.
	datum	ProbeRoutines
	dc.l	RunState,State_Title,State_StageInit,InitEnemy,Player_Main
	dc.l	Pattern_Next,PCmd_Become,Obj_Saucer,Boss_Main,Bullet_Main
	dc.l	Item_Main,Player_Fire,RunEvents,VBlank,RunSound
	dc.l	0
	enddata	ProbeRoutines

; The long that each sets before each call, and the numbers of each: where
; the index goes, its first value, step and count, where the long goes, a
; byte and its value.
	datum	ProbeValues
	dc.l	0,0,0,0,Map_Player,Map_Drone,Map_Drone,Map_Saucer,Map_Boss
	dc.l	Map_Bullet,Map_Item,0,0,0,ProbeRecord
	enddata	ProbeValues
	datum	ProbeTables
	probe	GameState,0,4,6,ProbeNone,Stage,1	; RunState
	probe	TitleItem,0,2,3,ProbeNone,PadPress,$80	; State_Title
	probe	Stage,1,1,3	; State_StageInit
	probe	ob_type,1,1,5	; InitEnemy
	probe	ob_step,0,2,4,ob_maps,ProbeNone,0	; Player_Main
	probe	0,$80,1,10,ob_maps,1,1	; Pattern_Next
	probe	0,0,1,4,ob_maps,ProbeNone,0	; PCmd_Become
	probe	ob_step,0,2,3,ob_maps,ProbeNone,0	; Obj_Saucer
	probe	ob_step,0,2,4,ob_maps,ProbeNone,0	; Boss_Main
	probe	ob_kind,1,1,4,ob_maps,ProbeNone,0	; Bullet_Main
	probe	ob_kind,0,2,5,ob_maps,ProbeNone,0	; Item_Main
	probe	ShotLevel,0,1,4	; Player_Fire
	probe	StageEvent+1,0,2,5,EventTimer,ProbeNone,0	; RunEvents
	probe	VIntMode,0,2,3+ProbeRte,ProbeNone,VIntFlag,$FF	; VBlank
	probe	0,$F0,1,5,SoundPtr,SoundWait,0	; RunSound
	enddata	ProbeTables

; The records less their pointers, the sprites, the variables less theirs.
	datum	ProbeWindows
	probewords	ObjRam,ob_code/2,ObjSize,ObjCount
	probewords	ObjRam+ob_wait,(ob_loopptr-ob_wait)/2,ObjSize,ObjCount
	probewords	ObjRam+ob_timer,(ObjSize-ob_timer)/2,ObjSize,ObjCount
	probewords	SpriteTable,80*4,0,1
	probewords	GameState,(WavePtr-GameState)/2,0,1
	probewords	WaveClock,(PalettePtr-WaveClock)/2,0,1
	probewords	SoundWait,(ScoreAdd+4-SoundWait)/2,0,1
	dc.w	0
	enddata	ProbeWindows

	datum	ProbePointers
	probeptr	ObjRam,ob_code,ObjSize,ObjCount,1
	probeptr	ObjRam,ob_script,ObjSize,ObjCount,0
	probeptr	ObjRam,ob_loopptr,ObjSize,ObjCount,0
	probeptr	ObjRam,ob_maps,ObjSize,ObjCount,0
	probeptr	ObjRam,ob_hit,ObjSize,ObjCount,1
	probeptr	WavePtr,0,0,1,0
	probeptr	PalettePtr,0,0,1,0
	probeptr	SoundPtr,0,0,1,0
	dc.w	0
	enddata	ProbePointers

; Every piece of data, whole where it holds no address (the texts last,
; shown), and, line for line, the bytes of each.
	datum	ProbeDataAt
	dc.l	VdpInitRegs,Z80Program,FontNibbles,StateVIntModes,Pal_Logo
	dc.l	Pal_Title,Pal_Stage1,Map_Player,Map_Shot,AimVelocities
	dc.l	Pat_Dive,Pat_Zigzag,Pat_Sniper,Pat_Homer,Pat_Carrier
	dc.l	SineTable,Pal_Boss,Map_Bullet,Map_Item,ZeroRun,Pal_Warning
	dc.l	Text_PushStart,Text_Blank,Font,Pal_Stage2,Pal_Stage3
	dc.l	Map_Drone,Map_Saucer,Map_Turret,Map_Boss,Map_Carrier
	dc.l	Map_Explosion,Art_Stage1,Art_Stage2,FFRun,Pal_GameOver
	dc.l	NoteDividers,Snd_Shot,Snd_Boom,Snd_Item,Song_Stage,Song_Boss
	dc.l	Art_Ship,ErrorText,Pal_Error,Text_Logo,Text_GameOver
	dc.l	Text_Warning,Text_Ending
	dc.l	0
	enddata	ProbeDataAt
	datum	ProbeDataBytes
	dc.w	38,32,32,6,32
	dc.w	32,32,26,20,32
	dc.w	12,22,14,8,12
	dc.w	128,32,10,50,64,32
	dc.w	18,18,296,32,32
	dc.w	20,16,10,28,16
	dc.w	30,194,162,32,32
	dc.w	48,12,14,12,28,15
	dc.w	98,144,16,10,10
	dc.w	8,16
	enddata	ProbeDataBytes

; The tables of pointers to data, and what of it to read through them.
	datum	ProbeTablesAt
	dc.l	StatePalettes,StageWaves,StageArt,EnemyMappings
	dc.l	Waves_Stage1+wv_pattern,Waves_Stage2+wv_pattern
	dc.l	Waves_Stage3+wv_pattern,SoundList,Song_Stage+28,Song_Boss+16
	dc.l	0
	enddata	ProbeTablesAt
	datum	ProbeTablesSize
	probetable	6,4,32	; StatePalettes
	probetable	3,4,wv_pattern	; StageWaves
	probetable	3,4,16	; StageArt
	probetable	5,4,8	; EnemyMappings
	probetable	6,WaveSize,4	; Waves_Stage1+wv_pattern
	probetable	4,WaveSize,4	; Waves_Stage2+wv_pattern
	probetable	3,WaveSize,4	; Waves_Stage3+wv_pattern
	probetable	5,4,8	; SoundList
	probetable	1,0,4	; Song_Stage+28
	probetable	1,0,4	; Song_Boss+16
	enddata	ProbeTablesSize
