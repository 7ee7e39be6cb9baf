; A cartridge driven by scripts: a byte-code interpreter runs the scenes,
; a text printer acts on control bytes, a sound driver acts on command
; bytes, and a list of tasks in RAM is run through the routine that each
; task keeps. Nothing bounds an index read from RAM or from a script.
;
; At start it checks its header's checksum, then walks every table through
; its own dispatch and shows what came back (screen.i) before its main loop.

	include	macros.i

	xdef	Reset

; RAM, addressed short.
SceneId		equ	$FFFFE000	; byte: the scene times 4, from 1
MenuItem	equ	$FFFFE001	; byte: the item times 2
ScriptPtr	equ	$FFFFE002	; long
ScriptWait	equ	$FFFFE006	; word
TextPtr		equ	$FFFFE008	; long
Cursor		equ	$FFFFE00C	; word: the VRAM address of the next character
SoundPtr	equ	$FFFFE010	; long
SoundWait	equ	$FFFFE014	; byte
SoundNote	equ	$FFFFE015	; byte
SoundVolume	equ	$FFFFE016	; byte
SoundLoop	equ	$FFFFE018	; long
Flags		equ	$FFFFE01C	; 16 bytes
VBlankFlag	equ	$FFFFE02C	; byte
PadPress	equ	$FFFFE02D	; byte
Timer		equ	$FFFFE02E	; word
Tasks		equ	$FFFFE100	; 8 tasks of 16 bytes
TaskCount	equ	8
DebugItem	equ	$FFFFE030	; long: the item
Particles	equ	$FFFFE200	; 16 particles of 8 bytes
ParticleCount	equ	16

; A particle.
pt_kind		equ	0		; byte: 0 none, else the kind times 4
pt_step		equ	1		; byte: the step times 2
pt_life		equ	2		; word
pt_x		equ	4		; word
pt_y		equ	6		; word

; A task.
tk_state	equ	0		; byte: 0 free
tk_mode		equ	1		; byte: the mode times 4
tk_wait		equ	2		; word
tk_value	equ	4		; long
tk_proc		equ	12		; long: the routine to run, or 0

VdpData		equ	$C00000
VdpCtrl		equ	$C00004
Psg		equ	$C00011

; The screen and the probe (screen.i): the font from tile 0, where the text
; printer puts a character's code less 32, in the first palette line. The
; probe's record is free RAM past the particles; the scripts' text starts on
; row 14.
ScreenFont	equ	0
ScreenPalette	equ	0
ProbeRecord	equ	$FFFFE300
ProbeRecordSize	equ	64
ProbeKeep	equ	$FFFFE000
ScreenTexts	equ	3
ProbeKeepSize	equ	ProbeRecord-ProbeKeep
TextStart	equ	$C000+14*$80+2

	vectors
	datum	VectorTable
	dc.l	$00FFFE00,Reset
	dcb.l	2,Crash			; 2, 3: bus and address error
	dc.l	Crash			; 4: illegal instruction
	dcb.l	19,Ignore		; 5 to 23
	dcb.l	6,Ignore		; 24 to 29
	dc.l	VBlank,Ignore		; 30, 31
	dc.l	Ignore,PrintCall	; 32, 33: trap #1 prints the text at a1
	dcb.l	30,Ignore		; 34 to 63
	enddata	VectorTable

	header
	datum	Header
	dc.b	'SEGA MEGA DRIVE '
	dc.b	'(C)VARO 2027.JAN'
	dc.b	'SCRIPT TEST CARTRIDGE                           '
	dc.b	'SCRIPT TEST CARTRIDGE                           '
	dc.b	'GM 00000032-00'
	dc.w	0
	dc.b	'J               '
	dc.l	__image_start,__image_end-1,$FF0000,$FFFFFF
	dcb.b	12,' '
	dcb.b	12,' '
	dcb.b	40,' '
	dc.b	'JUE             '
	enddata	Header

	code

	routine	Reset
	move.w	#$2700,sr
	lea	$FFFFFE00,a7
	bsr.w	ScreenCheck
	lea	$FFFFE000,a0
	move.w	#ProbeKeepSize/4-1,d1
Reset_Clear:
	clr.l	(a0)+
	dbf	d1,Reset_Clear
	bsr.w	ScreenInit
	move.w	#TextStart,(Cursor).w
	move.b	#4,(SceneId).w
	move.l	#Script_Intro,(ScriptPtr).w
	bsr.w	StartTasks
	bsr.w	ProbeRun
	bsr.w	ProbeShow
	move.w	#$2300,sr
Reset_Loop:
	bsr.w	WaitVBlank
	bsr.w	RunScene
	bsr.w	RunTasks
	bsr.w	RunParticles
	bsr.w	RunSound
	addq.w	#1,(Timer).w
	bra.s	Reset_Loop
	endcode	Reset

	routine	WaitVBlank
	st	(VBlankFlag).w
WaitVBlank_Loop:
	stop	#$2300
	tst.b	(VBlankFlag).w
	bne.s	WaitVBlank_Loop
	rts
	endcode	WaitVBlank

; --- Scenes: long addresses, the scene from 1 ---------------------------

	routine	RunScene
	moveq	#0,d0
	move.b	(SceneId).w,d0
	movea.l	jumptable_long_scenes-4(pc,d0.w),a1
	jsr	(a1)
	rts
	endcode	RunScene

	datum	jumptable_long_scenes
	dc.l	Scene_Script,Scene_Menu,Scene_Credits,Scene_Options,Scene_Debug
	enddata	jumptable_long_scenes

	datum	Pal_Menu
	dc.w	$0000,$0EEE,$0246,$0CCC,$0000,$0EEE,$0246,$0CCC
	dc.w	$0EEE,$0000,$0246,$0000,$0E00,$00E0,$000E,$0EEE
	enddata	Pal_Menu

	routine	Scene_Script
	tst.w	(ScriptWait).w
	beq.w	RunScript
	subq.w	#1,(ScriptWait).w
	rts
	endcode	Scene_Script

	routine	Scene_Credits
	lea	Text_Credits(pc),a1
	trap	#1
	move.b	(PadPress).w,d0
	beq.s	Scene_Credits_Done
	move.b	#8,(SceneId).w
Scene_Credits_Done:
	rts
	endcode	Scene_Credits

	routine	Scene_Options
	lea	Text_Options(pc),a1
	trap	#1
	moveq	#0,d0
	move.b	(MenuItem).w,d0
	lea	(jumptable_long_options).l,a1
	movea.l	(a1,d0.w),a1
	jmp	(a1)
	endcode	Scene_Options

	datum	jumptable_long_options
	dc.l	Option_Sound,Option_Speed,Option_Back
	enddata	jumptable_long_options

	routine	Option_Sound
	bchg	#0,(Flags).w
	rts
	endcode	Option_Sound

	routine	Option_Speed
	addq.b	#1,(Flags+1).w
	andi.b	#3,(Flags+1).w
	rts
	endcode	Option_Speed

	routine	Option_Back
	move.b	#8,(SceneId).w
	rts
	endcode	Option_Back

	datum	Text_Credits
	dc.b	'PROGRAM',1,'VARO',2,'MUSIC',1,'VARO',0
	enddata	Text_Credits
	datum	Text_Options
	dc.b	3,'SOUND',1,'SPEED',1,'BACK',0
	even
	enddata	Text_Options

; --- The menu: word offsets from the dispatch's own start ------------------

jumptable_word_menu_base:
	routine	Scene_Menu
	moveq	#0,d0
	move.b	(MenuItem).w,d0
	lea	jumptable_word_menu_base(pc),a1
	adda.w	jumptable_word_menu(pc,d0.w),a1
	move.b	(PadPress).w,d1
	beq.s	Scene_Menu_Idle
	jmp	(a1)
Scene_Menu_Idle:
	rts
	endcode	Scene_Menu

	datum	jumptable_word_menu
	dc.w	Menu_Start-jumptable_word_menu_base
	dc.w	Menu_Options-jumptable_word_menu_base
	dc.w	Menu_Credits-jumptable_word_menu_base
	dc.w	Menu_Sound-jumptable_word_menu_base
	enddata	jumptable_word_menu

	routine	Menu_Start
	move.b	#4,(SceneId).w
	move.l	#Script_Level,(ScriptPtr).w
	rts
	endcode	Menu_Start

	routine	Menu_Options
	move.b	#16,(SceneId).w
	clr.b	(MenuItem).w
	rts
	endcode	Menu_Options

	routine	Menu_Credits
	move.b	#12,(SceneId).w
	rts
	endcode	Menu_Credits

	routine	Menu_Sound
	move.l	#Song_Menu,(SoundPtr).w
	rts
	endcode	Menu_Sound

	datum	Font
	dc.l	%00111100011001100110011001111110,%01100110011001100110011000000000	; A
	dc.l	%01111100011001100110011001111100,%01100110011001100111110000000000	; B
	dc.l	%00111100011001100110000001100000,%01100000011001100011110000000000	; C
	dc.l	%01111000011011000110011001100110,%01100110011011000111100000000000	; D
	dc.l	%01111110011000000110000001111000,%01100000011000000111111000000000	; E
	dc.l	%01111110011000000110000001111000,%01100000011000000110000000000000	; F
	enddata	Font

; --- The script: command bytes through word offsets --------------------

; Runs commands until one waits; a5 the script.
	routine	RunScript
	movea.l	(ScriptPtr).w,a5
RunScript_Next:
	moveq	#0,d0
	move.b	(a5)+,d0
	add.w	d0,d0
	move.w	jumptable_word_script(pc,d0.w),d0
	jmp	jumptable_word_script(pc,d0.w)
	endcode	RunScript

	datum	jumptable_word_script
	dc.w	Cmd_End-jumptable_word_script
	dc.w	Cmd_Wait-jumptable_word_script
	dc.w	Cmd_Text-jumptable_word_script
	dc.w	Cmd_Goto-jumptable_word_script
	dc.w	Cmd_SetFlag-jumptable_word_script
	dc.w	Cmd_IfFlag-jumptable_word_script
	dc.w	Cmd_Song-jumptable_word_script
	dc.w	Cmd_Task-jumptable_word_script
	dc.w	Cmd_Scene-jumptable_word_script
	enddata	jumptable_word_script

	routine	Cmd_End
	move.b	#8,(SceneId).w
	move.l	a5,(ScriptPtr).w
	rts
	endcode	Cmd_End

	routine	Cmd_Wait
	move.b	(a5)+,(ScriptWait+1).w
	move.l	a5,(ScriptPtr).w
	rts
	endcode	Cmd_Wait

	routine	Cmd_Text
	movea.l	a5,a1
	bsr.w	PrintText
	movea.l	a1,a5
	move.l	a5,d0
	addq.l	#1,d0
	andi.b	#$FE,d0
	movea.l	d0,a5
	bra.w	RunScript_Next
	endcode	Cmd_Text

	routine	Cmd_Goto
	move.b	(a5)+,d0
	lsl.w	#8,d0
	move.b	(a5)+,d0
	lea	(a5,d0.w),a5
	bra.w	RunScript_Next
	endcode	Cmd_Goto

	routine	Cmd_SetFlag
	moveq	#0,d0
	move.b	(a5)+,d0
	lea	(Flags).w,a1
	st	(a1,d0.w)
	bra.w	RunScript_Next
	endcode	Cmd_SetFlag

	routine	Cmd_IfFlag
	moveq	#0,d0
	move.b	(a5)+,d0
	move.b	(a5)+,d1
	lea	(Flags).w,a1
	tst.b	(a1,d0.w)
	beq.w	RunScript_Next
	ext.w	d1
	lea	(a5,d1.w),a5
	bra.w	RunScript_Next
	endcode	Cmd_IfFlag

	routine	Cmd_Song
	moveq	#0,d0
	move.b	(a5)+,d0
	lsl.w	#2,d0
	lea	(SongList).l,a1
	move.l	(a1,d0.w),(SoundPtr).w
	bra.w	RunScript_Next
	endcode	Cmd_Song

	routine	Cmd_Task
	moveq	#0,d0
	move.b	(a5)+,d0
	bsr.w	NewTask
	bra.w	RunScript_Next
	endcode	Cmd_Task

	routine	Cmd_Scene
	move.b	(a5)+,(SceneId).w
	move.l	a5,(ScriptPtr).w
	rts
	endcode	Cmd_Scene

; Scripts: command bytes and their operands.
; A text's command goes on at the next even byte.
	datum	Script_Intro
	dc.b	2,'VARODINE',1,'PRESENTS',0,0
	dc.b	1,60,4,0,6,1,2,2,'A SCRIPT TEST',0
	dc.b	7,1,7,2,1,120,5,0,3
	dc.b	3,0,2,4,8,8,8
	enddata	Script_Intro
	datum	Script_Level
	dc.b	6,0,7,0,2,'READY',0,0
	dc.b	1,90,8,4,0,0
	enddata	Script_Level

	datum	SongList
	dc.l	Song_Menu,Song_Intro
	enddata	SongList

; --- The text printer: control bytes through a table of bra.s ------------

; trap #1: prints the text at a1.
	routine	PrintCall
	bsr.s	PrintText
	rte
	endcode	PrintCall

; Prints the text at a1 up to its zero, a1 past it.
	routine	PrintText
	moveq	#0,d0
	move.b	(a1)+,d0
	cmpi.b	#' ',d0
	bcc.s	PrintText_Char
	add.w	d0,d0
	jmp	jumptable_bras_control(pc,d0.w)
PrintText_Char:
	bsr.s	PutChar
	bra.s	PrintText
	endcode	PrintText

	datum	jumptable_bras_control
	bra.s	Ctrl_End
	bra.s	Ctrl_Space
	bra.s	Ctrl_NewLine
	bra.s	Ctrl_Home
	enddata	jumptable_bras_control

	routine	Ctrl_End
	rts
	endcode	Ctrl_End

	routine	Ctrl_Space
	addq.w	#2,(Cursor).w
	bra.s	PrintText
	endcode	Ctrl_Space

	routine	Ctrl_NewLine
	move.w	(Cursor).w,d0
	addi.w	#$80,d0
	andi.w	#$FF80,d0
	move.w	d0,(Cursor).w
	bra.s	PrintText
	endcode	Ctrl_NewLine

	routine	Ctrl_Home
	move.w	#$C000,(Cursor).w
	bra.s	PrintText
	endcode	Ctrl_Home

	routine	PutChar
	moveq	#0,d1
	move.w	(Cursor).w,d1
	lsl.l	#2,d1
	lsr.w	#2,d1
	swap	d1
	ori.l	#$40000000,d1
	move.l	d1,VdpCtrl
	subi.w	#' ',d0
	move.w	d0,VdpData
	addq.w	#2,(Cursor).w
	rts
	endcode	PutChar

	datum	Pal_Text
	dc.w	$0000,$0EEE,$0000,$0246,$0EEE,$0EEE,$0000,$0246
	enddata	Pal_Text

; --- The sound driver: command bytes through a table of jmp ----------------

	routine	RunSound
	move.l	(SoundPtr).w,d0
	beq.s	RunSound_Done
	subq.b	#1,(SoundWait).w
	bcc.s	RunSound_Done
	movea.l	d0,a2
RunSound_Next:
	moveq	#0,d0
	move.b	(a2)+,d0
	cmpi.b	#$E0,d0
	bcs.s	RunSound_Note
	subi.b	#$E0,d0
	add.w	d0,d0
	move.w	d0,d1
	add.w	d0,d0
	add.w	d1,d0			; six bytes a command
	jmp	jumptable_jmp_sound(pc,d0.w)
RunSound_Note:
	move.b	d0,(SoundNote).w
	move.b	(a2)+,(SoundWait).w
	bsr.w	PlayNote
	move.l	a2,(SoundPtr).w
RunSound_Done:
	rts
	endcode	RunSound

	datum	jumptable_jmp_sound
	jmp	(Snd_Stop).l
	jmp	(Snd_Volume).l
	jmp	(Snd_Loop).l
	jmp	(Snd_Jump).l
	jmp	(Snd_Rest).l
	enddata	jumptable_jmp_sound

	routine	Snd_Stop
	clr.l	(SoundPtr).w
	move.b	#$9F,Psg
	rts
	endcode	Snd_Stop

	routine	Snd_Volume
	move.b	(a2)+,(SoundVolume).w
	bra.s	RunSound_Next
	endcode	Snd_Volume

	routine	Snd_Loop
	move.l	a2,(SoundLoop).w
	bra.s	RunSound_Next
	endcode	Snd_Loop

	routine	Snd_Jump
	movea.l	(SoundLoop).w,a2
	bra.s	RunSound_Next
	endcode	Snd_Jump

	routine	Snd_Rest
	move.b	(a2)+,(SoundWait).w
	move.b	#$9F,Psg
	move.l	a2,(SoundPtr).w
	rts
	endcode	Snd_Rest

	routine	PlayNote
	moveq	#0,d0
	move.b	(SoundNote).w,d0
	add.w	d0,d0
	lea	NoteTable(pc),a1
	move.w	(a1,d0.w),d0
	move.b	d0,d1
	andi.b	#$0F,d1
	ori.b	#$80,d1
	move.b	d1,Psg
	lsr.w	#4,d0
	move.b	d0,Psg
	move.b	(SoundVolume).w,d0
	ori.b	#$90,d0
	move.b	d0,Psg
	rts
	endcode	PlayNote

	datum	NoteTable
	dc.w	$03F9,$03C0,$038A,$0357,$0327,$02FA,$02CF,$02A7
	dc.w	$0281,$025D,$023B,$021B,$01FC,$01E0,$01C5,$01AC
	enddata	NoteTable

; Songs: notes (below $E0) with their length, and commands.
	datum	Song_Menu
	dc.b	$E1,$02,$E2,$00,$10,$02,$10,$04,$08,$02,$0A,$02,$E4,$08,$E3
	even
	enddata	Song_Menu
	datum	Song_Intro
	dc.b	$E1,$00,$04,$10,$07,$10,$0B,$20,$E4,$10,$0C,$40,$E0
	even
	enddata	Song_Intro

; --- Tasks: each keeps the routine that runs it -----------------------------

	routine	StartTasks
	lea	(Tasks).w,a0
	move.b	#1,tk_state(a0)
	move.l	#Task_Blink,tk_proc(a0)
	rts
	endcode	StartTasks

; A task of kind d0 in a free slot.
	routine	NewTask
	lea	(Tasks).w,a0
	moveq	#TaskCount-1,d1
NewTask_Find:
	tst.b	tk_state(a0)
	beq.s	NewTask_Found
	lea	16(a0),a0
	dbf	d1,NewTask_Find
	rts
NewTask_Found:
	move.b	#1,tk_state(a0)
	clr.b	tk_mode(a0)
	clr.w	tk_wait(a0)
	lsl.w	#2,d0
	move.l	jumptable_long_taskkinds(pc,d0.w),-(a7)
	rts
	endcode	NewTask

	datum	jumptable_long_taskkinds
	dc.l	Kind_Blink,Kind_Scroll,Kind_Fade
	enddata	jumptable_long_taskkinds

	routine	Kind_Blink
	move.l	#Task_Blink,tk_proc(a0)
	rts
	endcode	Kind_Blink

	routine	Kind_Scroll
	lea	Task_Scroll(pc),a1
	move.l	a1,tk_proc(a0)
	rts
	endcode	Kind_Scroll

	routine	Kind_Fade
	move.l	#Task_Fade,tk_proc(a0)
	move.w	#7,tk_wait(a0)
	rts
	endcode	Kind_Fade

	routine	RunTasks
	lea	(Tasks).w,a0
	moveq	#TaskCount-1,d7
RunTasks_Loop:
	tst.b	tk_state(a0)
	beq.s	RunTasks_Next
	movea.l	tk_proc(a0),a1
	move.w	d7,-(a7)
	jsr	(a1)
	move.w	(a7)+,d7
RunTasks_Next:
	lea	16(a0),a0
	dbf	d7,RunTasks_Loop
	rts
	endcode	RunTasks

; --- Particles: kinds through long addresses, steps through word offsets ---

	routine	RunParticles
	lea	(Particles).w,a0
	lea	(jumptable_long_particles).l,a2
	moveq	#ParticleCount-1,d7
RunParticles_Loop:
	moveq	#0,d0
	move.b	pt_kind(a0),d0
	beq.s	RunParticles_Next
	movea.l	-4(a2,d0.w),a3
	movem.l	d7/a0/a2,-(a7)
	jsr	(a3)
	movem.l	(a7)+,d7/a0/a2
RunParticles_Next:
	addq.w	#8,a0
	dbf	d7,RunParticles_Loop
	rts
	endcode	RunParticles

	datum	jumptable_long_particles
	dc.l	Fx_Spark,Fx_Smoke,Fx_Star
	enddata	jumptable_long_particles

; Shared by the steps of every kind: the particle's end.
	routine	Fx_Kill
	clr.b	pt_kind(a0)
	rts
	endcode	Fx_Kill

	routine	Fx_Age
	subq.w	#1,pt_life(a0)
	bne.s	Fx_Age_Done
	addq.b	#2,pt_step(a0)
Fx_Age_Done:
	rts
	endcode	Fx_Age

	routine	Fx_Spark
	moveq	#0,d1
	move.b	pt_step(a0),d1
	move.w	jumptable_word_spark(pc,d1.w),d1
	jmp	jumptable_word_spark(pc,d1.w)
	endcode	Fx_Spark

	datum	jumptable_word_spark
	dc.w	Spark_Fly-jumptable_word_spark
	dc.w	Spark_Fade-jumptable_word_spark
	dc.w	Fx_Kill-jumptable_word_spark
	enddata	jumptable_word_spark

	routine	Spark_Fly
	subq.w	#2,pt_y(a0)
	bra.s	Fx_Age
	endcode	Spark_Fly

	routine	Spark_Fade
	addq.w	#1,pt_x(a0)
	bra.s	Fx_Age
	endcode	Spark_Fade

	routine	Fx_Smoke
	moveq	#0,d1
	move.b	pt_step(a0),d1
	move.w	jumptable_word_smoke(pc,d1.w),d2
	jsr	jumptable_word_smoke(pc,d2.w)
	bra.w	Fx_Draw
	endcode	Fx_Smoke

	datum	jumptable_word_smoke
	dc.w	Smoke_Rise-jumptable_word_smoke
	dc.w	Fx_Kill-jumptable_word_smoke
	enddata	jumptable_word_smoke

	routine	Smoke_Rise
	subq.w	#1,pt_y(a0)
	bra.w	Fx_Age
	endcode	Smoke_Rise

	routine	Fx_Star
	move.w	(Timer).w,d0
	andi.w	#$3E,d0
	lea	SineTable(pc),a1
	move.w	(a1,d0.w),d0
	asr.w	#5,d0
	add.w	d0,pt_x(a0)
	bsr.w	Fx_Age
	bra.w	Fx_Draw
	endcode	Fx_Star

	routine	Fx_Draw
	move.l	#$78000003,VdpCtrl
	move.w	pt_y(a0),VdpData
	move.w	pt_x(a0),VdpData
	rts
	endcode	Fx_Draw

	datum	Pal_Particles
	dc.w	$0000,$0EEE,$0EE0,$0EA0,$0E60,$0E20,$0A00,$0600
	enddata	Pal_Particles

; --- The debug scene: a long index ---------------------------------------

	routine	Scene_Debug
	move.l	(DebugItem).w,d2
	lsl.l	#2,d2
	movea.l	jumptable_long_debug(pc,d2.l),a1
	jsr	(a1)
	rts
	endcode	Scene_Debug

	datum	jumptable_long_debug
	dc.l	Debug_Sound,Debug_Particle,Debug_Crash
	enddata	jumptable_long_debug

	routine	Debug_Sound
	move.l	#Song_Intro,(SoundPtr).w
	rts
	endcode	Debug_Sound

	routine	Debug_Particle
	lea	(Particles).w,a0
	move.b	#4,pt_kind(a0)
	clr.b	pt_step(a0)
	move.w	#40,pt_life(a0)
	move.w	#$80,pt_x(a0)
	move.w	#$80,pt_y(a0)
	rts
	endcode	Debug_Particle

	routine	Debug_Crash
	trap	#2			; no such call: the default handler
	illegal
	endcode	Debug_Crash

	datum	DebugText
	dc.b	'SOUND',1,'PARTICLE',1,'CRASH',0
	enddata	DebugText

	datum	ArtTitle
	dc.b	$19,$11,$29,$1A,$CC,$AC,$3C,$E0,$46,$EF,$AC,$1B,$83,$87,$95,$1A
	dc.b	$C0,$5F,$54,$66,$78,$A3,$84,$CD,$67,$BF,$01,$5A,$89,$60,$E8,$59
	dc.b	$1B,$70,$94,$56,$98,$1E,$A1,$1E,$BC,$D3,$EB,$BC,$83,$3C,$8E,$7C
	dc.b	$2A,$46,$E7,$EA,$2C,$1C,$91,$D3,$45,$2B,$68,$42,$71,$1D,$89,$83
	dc.b	$ED,$E0,$4E,$23,$34,$9F,$55,$EC,$02,$C6,$7A,$EC,$53,$02,$D7,$6E
	enddata	ArtTitle

; The blink task: two modes, the table's address in a register.
	routine	Task_Blink
	moveq	#0,d0
	move.b	tk_mode(a0),d0
	lea	jumptable_word_blink(pc),a1
	move.w	(a1,d0.w),d0
	jmp	(a1,d0.w)
	endcode	Task_Blink

	datum	jumptable_word_blink
	dc.w	Blink_On-jumptable_word_blink
	dc.w	Blink_Off-jumptable_word_blink
	enddata	jumptable_word_blink

; The line interrupt's counter (the interrupt is off): nothing that shows.
	routine	Blink_On
	move.w	#$8AFF,VdpCtrl
	bra.s	Blink_Next
	endcode	Blink_On

	routine	Blink_Off
	move.w	#$8A00,VdpCtrl
	bra.w	Blink_Next
	endcode	Blink_Off

	routine	Blink_Next
	addq.w	#1,tk_wait(a0)
	cmpi.w	#30,tk_wait(a0)
	bcs.s	Blink_Next_Done
	clr.w	tk_wait(a0)
	eori.b	#2,tk_mode(a0)
Blink_Next_Done:
	rts
	endcode	Blink_Next

	datum	SineTable
	dc.w	$0000,$0032,$0062,$008E,$00B5,$00D5,$00ED,$00FB
	dc.w	$0100,$00FB,$00ED,$00D5,$00B5,$008E,$0062,$0032
	dc.w	$0000,$FFCE,$FF9E,$FF72,$FF4B,$FF2B,$FF13,$FF05
	dc.w	$FF00,$FF05,$FF13,$FF2B,$FF4B,$FF72,$FF9E,$FFCE
	enddata	SineTable

	routine	Task_Scroll
	addq.l	#1,tk_value(a0)
	move.l	tk_value(a0),d0
	andi.w	#$3E,d0
	lea	SineTable(pc),a1
	move.w	(a1,d0.w),d0
	move.l	#$40020010,VdpCtrl	; plane B's, which is empty
	move.w	d0,VdpData
	rts
	endcode	Task_Scroll

; The fade task: its mode from 1, through a table of long addresses.
	routine	Task_Fade
	moveq	#0,d0
	move.b	tk_mode(a0),d0
	bne.s	Task_Fade_Run
	moveq	#4,d0
	move.b	d0,tk_mode(a0)
Task_Fade_Run:
	movea.l	jumptable_long_fade-4(pc,d0.w),a1
	jsr	(a1)
	rts
	endcode	Task_Fade

	datum	jumptable_long_fade
	dc.l	Fade_Out,Fade_Hold,Fade_Done
	enddata	jumptable_long_fade

	datum	DemoPairs
	dc.b	$00,$10,$80,$01,$00,$20,$08,$30,$04,$10,$08,$08,$40,$01,$00,$FF
	enddata	DemoPairs

	routine	Fade_Out
	subq.w	#1,tk_wait(a0)
	bne.s	Fade_Out_Done
	addq.b	#4,tk_mode(a0)
	move.w	#60,tk_wait(a0)
Fade_Out_Done:
	rts
	endcode	Fade_Out

	routine	Fade_Hold
	subq.w	#1,tk_wait(a0)
	bne.s	Fade_Hold_Done
	addq.b	#4,tk_mode(a0)
Fade_Hold_Done:
	rts
	endcode	Fade_Hold

	routine	Fade_Done
	clr.b	tk_state(a0)
	clr.l	tk_proc(a0)
	rts
	endcode	Fade_Done

	datum	ZeroRun
	dcb.b	64,0
	enddata	ZeroRun

; --- Interrupts -----------------------------------------------------------

	routine	VBlank
	clr.b	(VBlankFlag).w
	move.l	d0,-(a7)
	move.b	$A10003,d0
	not.b	d0
	move.b	d0,(PadPress).w
	move.l	(a7)+,d0
	rte
	endcode	VBlank

	routine	Ignore
	rte
	endcode	Ignore

; A fault: a breakpoint for the debugger, then nothing.
	routine	Crash
	move.w	#$2700,sr
	illegal
	endcode	Crash

	datum	FFRun
	dcb.b	32,$FF
	enddata	FFRun

	datum	Pal_Crash
	dc.w	$0E00,$0000,$0EEE,$0246,$0E00,$0000,$0EEE,$0246
	enddata	Pal_Crash

; --- The screen, and the probe of every table --------------------------------

	include	screen.i

; Each table through its own dispatch: the scripts' and the sounds' commands
; from the probe's record, the debug items but the crash, which stops the
; CPU on purpose.
	datum	ProbeRoutines
	dc.l	RunScene,Scene_Options,Scene_Menu,RunScript,PrintText
	dc.l	RunSound,NewTask,Task_Fade,RunParticles,Fx_Spark,Fx_Smoke
	dc.l	Scene_Debug,Task_Blink
	dc.l	0
	enddata	ProbeRoutines

; The long that each sets before each call, and the numbers of each: where
; the index goes, its first value, step and count, where the long goes, a
; byte and its value.
	datum	ProbeValues
	dc.l	0,0,0,ProbeRecord,0,ProbeRecord,0,0,0,0,0,0,0
	enddata	ProbeValues
	datum	ProbeTables
	probe	SceneId,4,4,5	; RunScene
	probe	MenuItem,0,4,3	; Scene_Options
	probe	MenuItem,0,2,4,ProbeNone,PadPress,$80	; Scene_Menu
	probe	0,0,1,9,ScriptPtr,ProbeNone,0	; RunScript
	probe	0,0,1,4	; PrintText
	probe	0,$E0,1,5,SoundPtr,SoundWait,0	; RunSound
	probe	ProbeNone,0,1,3	; NewTask
	probe	tk_mode,4,4,3	; Task_Fade
	probe	Particles+pt_kind,4,4,3	; RunParticles
	probe	pt_step,0,2,3	; Fx_Spark
	probe	pt_step,0,2,2	; Fx_Smoke
	probe	DebugItem+3,0,1,2	; Scene_Debug
	probe	tk_mode,0,2,2	; Task_Blink
	enddata	ProbeTables

; The variables less the pointers, the tasks less their routine, the
; particles.
	datum	ProbeWindows
	probewords	SceneId,1,0,1
	probewords	ScriptWait,1,0,1
	probewords	Cursor,1,0,1
	probewords	SoundWait,2,0,1
	probewords	Flags,(DebugItem+4-Flags)/2,0,1
	probewords	Tasks,tk_proc/2,16,TaskCount
	probewords	Particles,4,8,ParticleCount
	dc.w	0
	enddata	ProbeWindows

	datum	ProbePointers
	probeptr	ScriptPtr,0,0,1,0
	probeptr	TextPtr,0,0,1,0
	probeptr	SoundPtr,0,0,1,0
	probeptr	SoundLoop,0,0,1,0
	probeptr	Tasks,tk_proc,16,TaskCount,1
	dc.w	0
	enddata	ProbePointers

; Every piece of data, whole where it holds no address (the texts last,
; shown), and, line for line, the bytes of each.
	datum	ProbeDataAt
	dc.l	Pal_Menu,Font,Script_Intro,Script_Level,Pal_Text,NoteTable
	dc.l	Song_Menu,Song_Intro,Pal_Particles,ArtTitle,SineTable
	dc.l	DemoPairs,ZeroRun,FFRun,Pal_Crash,Text_Credits,Text_Options
	dc.l	DebugText
	dc.l	0
	enddata	ProbeDataAt
	datum	ProbeDataBytes
	dc.w	32,48,58,17,16,32
	dc.w	15,13,16,80,64
	dc.w	16,64,32,16,24,17
	dc.w	21
	enddata	ProbeDataBytes

; The tables of pointers to data, and what of it to read through them.
	datum	ProbeTablesAt
	dc.l	SongList
	dc.l	0
	enddata	ProbeTablesAt
	datum	ProbeTablesSize
	probetable	2,4,13	; SongList
	enddata	ProbeTablesSize
