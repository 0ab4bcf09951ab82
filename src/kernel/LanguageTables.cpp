// SPDX-License-Identifier: GPL-3.0-or-later
// The number tables of the language loader: one line per text number, its
// targets in the order they are assigned.
//
//   V, V2, V4          the text variable (start-up, settings-dialog or
//                      microphone-wizard group)
//   W.Control.P        a control of window W (M main window, C common module,
//                      D start dialog, S set-up window, R results window,
//                      E export/import, I lesson introduction, CO/MO/RO the
//                      item, melody and rhythm set-up pages, W configuration
//                      wizard, P settings dialog, MW microphone wizard);
//                      P is C (caption), H (hint) or I<k> (entry k)
//   W.WIZCAPTION       the window's own caption
//   MW.Label20.FMTPAGES  Format(text, [page count])
//   +...  +:  +www  +&  +next  +prev  +paren  -&   decorations
//   FIT:Button         the set-up window's tool button fitted to its caption
//   CHORD<k> INTV<k> SCALE<k>   item k of the item library
//   NOTE  TUNE         note-name tables; guitar instrument and tuning names
//   EXB<b>:<list>      control button b of the exercises in the list
//   EXT:<list>  EXI4:<list>     exercise text; fourth window-state text
//   DELAY  REPEAT  STARTHINT   the delay menus, the play-limit counts, the
//                      start dialog's exercise-button hints
#include "kernel/LanguageTables.h"

const char* const kLanguageTableText = R"TABLE(
5 M.Menu_File.C S.Menub_file.C V
6 C.Action_Tutor_LessonInfo.C+... C.Action_Tutor_LessonInfo.H-&
7 M.Menu_Exercises.C
8 M.Menu_Control.C
10 C.Action_LoadExSetup.C+... C.Action_LoadExSetup.H-& V
11 V
12 V
14 C.Action_SaveAsExSetup.C+... C.Action_SaveAsExSetup.H-&
15 C.Action_SaveExSetup.C C.Action_SaveExSetup.H-& V
16 V C.Action_Tutor.C FIT:Toolb_ResultTutor C.Action_Tutor.H-& R.Action_ViewColumn_Tutor.C
17 C.Action_TutorEdit.C C.Action_TutorEdit.H-&
18 C.Action_LoginUserInfo.C+... C.Action_LoginUserInfo.H-& V
20 C.Action_ResetResults.C C.Action_ResetResults.H-&
21 V C.Action_Results.C+... C.Action_Results.H-&
22 S.Action_Print.C+... C.Action_Print.C+... C.Action_Print.H-& V
23 M.Menu_Export.C
24 M.Menu_Import.C V
25 M.Menub_ExportResults.C+...
26 S.Action_DeleteListuserResults.C FIT:Toolb_DeleteResults
27 M.Menub_ImportUser.C+...
29 M.Menu_Results.C
30 M.Menu_Options.C S.Menub_View.C
31 C.Action_Overview.C C.Action_Overview.H-&
32 C.Action_AnswerInput_Microphone.C C.Action_AnswerInput_Microphone.H-&
34 C.Action_AnswerInput_MidiIn.C C.Action_AnswerInput_MidiIn.H-&
37 M.Menub_Deleteresults.C+...
38 M.Menub_ShowGuitarTuner.C+... V
40 S.Menub_exercise.C+& V
42 V
44 V C.Action_ExSetup.C+... C.Action_ExSetup.H-&
45 S.Menub_Close.C
46 M.Menub_Programsettings.C+...
47 V C.Action_UsersStatistics.C+... C.Action_UsersStatistics.H-&
48 M.Menub_MIDIallnotesoff.C
49 S.Menub_User.C
51 S.Menub_resultsum.C
53 S.Menub_Userfilter.C
55 S.Menub_ViewResultColumns.C
56 S.Menub_ViewUserlistColumns.C
58 S.Menub_refresh.C
60 C.Action_ViewToolb_Standard.C
61 C.Action_ViewToolb_Result.C
62 M.ToolWin_Speed.C C.Action_ViewToolb_Speed.C
63 MO.GroupBox_Options.C CO.GroupBox_Options.C
65 S.Action_View_LockToolb.C C.Action_View_LockToolb.C
70 M.Menub_UserMaintenance.C+...
71 M.Menub_Administration.C+...
74 P.Label_Language.C+:
76 P.Label_Font.C+:
80 V M.Menu_Help.C+& S.Menu_Help.C+& S.Action_Help.C C.Action_HelpContext.H E.Button_Help.C I.Button_Help.C
81 M.Menub_Contexthelp.C
83 M.Menub_Theoryhelp.C
84 M.Menub_Classmaintenance.C+...
85 M.Menub_CheckForUpdate.C+...
86 M.Menub_HarmonautWeb.C+www
87 M.Menub_About.C
88 M.Menub_BugsAndSuggestions.C+www
90 V S.Button_Ok.C I.Button_Ok.C
91 V
92 V
93 V S.Button2.C W.Button_Cancel.C
94 V
95 V S.Button_Close.C E.Button_Close.C
96 V
97 V
98 V
100 M.Menub_ResetMIDIctrl.C
101 P.Instruments.C
102 V+paren
104 V2
105 P.Label2.C+:
108 P.CheckBox6.C
110 P.Label3.C+:
111 V2
115 P.Label4.C+:
117 P.Label10.C+:
120 P.Label5.C+:
125 P.Label1.C+:
126 P.CheckBox_SendProgramChange.C
132 P.Label6.C+:
135 P.Label7.C+:
137 V W.Button_Play.C
139 M.Menub_MidiDevices.C+... P.Devices.C
140 P.GroupBox_MidiIn.C
141 P.Label31.C+:
142 P.CheckBox_OneByOneInput.C
145 P.GroupBox_MidiOut.C
146 W.Label24.C+: P.Label_MidiVolume.C+: P.Label_WaveVolume.C+:
151 P.Label_RhythmNotation.C+:
160 P.Environment.C
161 P.Button_ResetTips.C
163 P.GroupBox_Notation.C
164 P.Label13.C
165 P.Label14.C
167 P.Label43.C
168 P.GroupBox_Rhythm.C
171 P.Label42.C+:
174 P.TabSheet1.C
175 P.Checkbox_Soundeffects.C
176 P.Label_Correct.C+:
177 P.Label_Wrong.C+:
179 P.CheckBox_IntroMusic.C
182 MW.Label_Quiet.C
183 MW.Label_Loud.C
186 P.Label9.C+:
187 P.Label44.C
188 P.TabSheet3.C
191 P.CheckListBox1.I2
192 P.CheckListBox1.I3
193 P.CheckListBox1.I4
194 P.CheckListBox1.I5
195 P.CheckListBox1.I7
200 C.Action_Ex1_ChordID.C C.Action_Ex1_ChordID.H D.SpeedButton10.C
205 EXB0:1,2,3,4,5,6,7,8,9,10,11,12
208 C.Action_ExCtrl_Undo.C P.CheckListBox1.I6
210 EXB1:1,2,3,7,8,9,10,11,12
211 V
212 V
213 V
214 V
220 V
221 V
222 V
223 V
224 V
230 V
233 V
234 V
235 V
236 V
237 V
238 V
240 V
241 V
242 V
243 V
244 V
245 C.Action_ViewToolb_Extra.C M.Menu_AnswerInput.C+&
265 EXB3:2,1,12,7,8,9,10
267 V
268 V
269 V
270 M.Menu_PlayTonic.C
308 CO.GroupBox_Items.C
310 V
311 S.Action_Chord_SelectAll.C
312 S.Action_Chord_DeselectAll.C
313 S.Action_Chord_ShowToneDef.C
314 CO.Action_Chord_Play.C
315 CO.Action_Chord_Edit.C+...
316 CO.Action_Chord_Delete.C
320 V
322 V NOTE
340 CO.GroupBox_Playing.C
345 CO.Checkbox_Play_Simultan.C C.Action_Playstyle_Harm.C C.Action_Playstyle_Harm.H-&
350 CO.Checkbox_Play_MeloUp.C C.Action_Playstyle_Up.C C.Action_Playstyle_Up.H-&
355 CO.Checkbox_Play_MeloDown.C C.Action_Playstyle_Down.C C.Action_Playstyle_Down.H-&
360 CO.GroupBox_Playing.H
361 CO.Label3.C+:
362 V
363 V
364 V
365 M.Menub_Autoanswer.C
366 V
367 V
368 V
375 M.Menub_AutoAnswer_Disabled.C
380 M.Menub_AutoAnswer_ToneCount.C
386 M.Menub_AutoAnswer_CorrectCount.C
387 M.Menub_NoteIdentification.C
388 M.Menub_NoteIDAbsolute.C
389 M.Menub_NoteIDAnyoctave.C
390 M.Menub_NoteIDRelative.C
396 V
397 V
398 V
399 V
400 C.Action_Ex2_IntvID.C C.Action_Ex2_IntvID.H D.SpeedButton9.C
406 V
411 V
420 V
450 C.Action_Ex12_IntvSing.C C.Action_Ex12_IntvSing.H D.SpeedButton4.C
455 V
456 V
510 V
515 V
516 V
517 V
520 V+...
521 V+...
522 V+...
600 C.Action_Ex3_IntvComp.C C.Action_Ex3_IntvComp.H D.SpeedButton5.C
605 EXB2:3
607 EXB3:3
615 V
760 V
800 C.Action_Ex4_RhythmImit.C C.Action_Ex4_RhythmImit.H D.SpeedButton8.C
805 EXB4:1,2,3,4,5,6,7,8,9,10,11,12 V
807 EXB2:1,2,4,5,7,8,9,10,11,12
808 EXB1:4
809 EXB3:4,11
811 V
812 V
813 V
814 V
815 V
816 V
817 V
820 V
821 EXT:4,5
822 EXT:4,5
823 EXT:4,5
825 EXT:4,5
827 EXT:4,5
830 EXT:4,5
831 V
832 V
838 V
840 V
905 RO.GroupBox_NoteValues.C
907 RO.Label2.C
910 RO.GroupBox_TimeSignatures.C
912 RO.GroupBox_Options.C
915 RO.GroupBox_Include.C
920 RO.Checkbox_Rests.C
925 RO.CheckBox_Ties.C
930 RO.CheckBox_Swing8.C MO.Checkbox_Swing8.C
931 RO.CheckBox_Swing16.C MO.Checkbox_Swing16.C
935 RO.Label_Bars.C+:
936 RO.Label_Tempo.C+:
939 M.Menub_PlayLeadIn.C
940 M.Menub_PlayRhythmwithmetronome.C
941 M.Menub_ClapRhythmWithMetronome.C
942 V
950 RO.RadioGroup_Evaluation.C
952 RO.RadioGroup_Evaluation.I0
954 RO.RadioGroup_Evaluation.I1
956 RO.RadioGroup_Evaluation.I2
965 M.Menub_AutoShowRhythm.C
968 M.Menub_EvaluateNoteLength.C
1000 C.Action_Ex5_RhythmRead.C C.Action_Ex5_RhythmRead.H D.SpeedButton11.C
1006 V
1008 EXB1:5
1010 EXB3:5
1100 C.Action_Ex11_RhythmNotate.C C.Action_Ex11_RhythmNotate.H D.SpeedButton3.C
1106 EXT:11
1110 EXT:11 EXI4:11
1200 C.Action_Ex6_RhythmCorr.C C.Action_Ex6_RhythmCorr.H D.SpeedButton7.C
1206 V
1210 EXB1:6
1212 EXB2:6
1215 EXB3:6
1220 EXT:6
1225 EXT:6
1230 EXT:6
1235 EXT:6
1240 EXT:6
1245 EXT:6
1340 RO.Label_Corrections.C+:
1400 C.Action_Ex7_ChordINV.C C.Action_Ex7_ChordINV.H D.SpeedButton14.C
1411 V
1502 V
1510 V
1511 V
1512 V
1513 V
1514 V
1515 V
1520 V
1600 C.Action_Ex8_Scales.C C.Action_Ex8_Scales.H D.SpeedButton12.C
1611 V
1730 CO.GroupBox_KeysNroot.C MO.GroupBox_KeysNroot.C
1732 CO.RadioButton_RandomRoot.C MO.RadioButton_RandomRoot.C
1734 CO.Label_ToneRange.C+: MO.Label_ToneRange.C+:
1736 CO.ComboBox_ToneRange.I0 MO.ComboBox_ToneRange.I0
1737 CO.ComboBox_ToneRange.I1 MO.ComboBox_ToneRange.I1
1738 CO.ComboBox_ToneRange.I2 MO.ComboBox_ToneRange.I2
1744 CO.RadioButton_AdvancedRoot.C MO.RadioButton_AdvancedRoot.C
1746 CO.Button_AdvancedEdit.C+... MO.Button_AdvancedEdit.C+...
1750 V
1752 V
1753 V
1754 V
1755 V
1757 V
1758 V
1760 V
1761 V
1770 V
1771 V
1772 V
1775 V
1776 V
1777 V
1778 V
1779 V
1800 C.Action_Ex9_MelodyDict.C C.Action_Ex9_MelodyDict.H D.SpeedButton6.C
1810 V
1811 V
1815 V
1816 V
1902 MO.Label_Numtones.C+:
1903 MO.Label_Numbars.C+:
1905 MO.Label2.C+:
1910 MO.Label4.C+:
1912 MO.CheckBox_Rhythms.C
1913 MO.GroupBox_Rhythms.C
1921 MO.Label3.C+:
1923 MO.Button_AddCustomScale.C+...
1935 CO.CheckBox_PlayTonic.C MO.CheckBox_Playtonic.C
1936 CO.RadioButton_Tonic_RootTones.C MO.RadioButton_Tonic_RootTones.C
1937 CO.RadioButton_Tonic_RootChord.C MO.RadioButton_Tonic_RootChord.C
1938 CO.RadioButton_Tonic_Cadence.C MO.RadioButton_Tonic_Cadence.C
1945 V
2000 C.Action_Ex10_ChordProg.C C.Action_Ex10_ChordProg.H D.SpeedButton13.C
2011 V
2013 C.Panel_ChordQuality.H
2100 V
2102 CO.CheckBox_Remove5th.C
3000 CHORD1
3001 V
3002 CHORD2
3003 V
3004 CHORD3
3006 CHORD4
3007 CHORD5
3008 CHORD6
3010 CHORD7
3012 CHORD16
3014 CHORD9
3016 CHORD15
3018 CHORD8
3020 CHORD13
3022 CHORD11
3024 CHORD17
3026 CHORD10
3028 CHORD12
3030 CHORD14
3040 CHORD24
3042 CHORD25
3044 CHORD26
3046 CHORD27
3048 CHORD18
3050 CHORD19
3052 CHORD20
3054 CHORD21
3056 CHORD22
3058 CHORD23
3100 INTV1
3102 INTV2
3104 INTV3 MO.ComboBox_MaxInterval.I0 MO.ComboBox_MaxAmbit.I0
3106 INTV4
3108 INTV5 MO.ComboBox_MaxInterval.I1 MO.ComboBox_MaxAmbit.I1
3110 INTV6 MO.ComboBox_MaxInterval.I2 MO.ComboBox_MaxAmbit.I2
3112 INTV7
3114 INTV8 MO.ComboBox_MaxInterval.I3 MO.ComboBox_MaxAmbit.I3
3116 INTV9
3118 INTV10 MO.ComboBox_MaxInterval.I4 MO.ComboBox_MaxAmbit.I4
3120 INTV11
3122 INTV12 MO.ComboBox_MaxInterval.I5 MO.ComboBox_MaxAmbit.I5
3124 INTV13 MO.ComboBox_MaxInterval.I6 MO.ComboBox_MaxAmbit.I6
3126 INTV14
3128 INTV15
3130 INTV16
3132 INTV17
3134 INTV18
3136 INTV19
3138 INTV20
3140 INTV21
3142 INTV22
3144 INTV23
3146 INTV24
3148 INTV25
3149 INTV26
3150 INTV27
3151 INTV28
3152 INTV29
3153 INTV30
3154 INTV31
3155 INTV32
3156 INTV33
3157 INTV34
3158 INTV35
3159 INTV36
3160 INTV37
3170 M.Menu_AddInterval.C
3171 V
3172 V
3173 V
3174 V
3175 V
3176 V
3177 V
3178 V
3179 V
3190 V
3192 V
3194 V
3196 V
3300 SCALE1
3302 SCALE2
3304 SCALE3
3306 SCALE4
3308 SCALE5
3310 SCALE6
3312 SCALE7
3314 SCALE8
3316 SCALE9
3318 SCALE10
3320 SCALE11
3322 SCALE14
3324 SCALE12
3326 SCALE13
3328 SCALE15
3329 SCALE16
3330 SCALE17
3332 SCALE18
3334 SCALE19
3336 SCALE20
3338 SCALE21
3340 SCALE22
3342 SCALE23
3344 SCALE24
3346 SCALE25
3348 SCALE26
3350 SCALE27
3352 SCALE28
3354 SCALE29
3356 SCALE30
3358 SCALE31
3400 NOTE
3401 NOTE
3402 NOTE
3403 NOTE
3404 NOTE
3405 NOTE
3406 NOTE
3416 NOTE
3439 M.Menu_Notation.C C.Action_ViewToolb_Notes.C
3440 C.Action_Note_Doubleflat.C C.Action_Note_Doubleflat.H-&
3441 C.Action_Note_Flat.C C.Action_Note_Flat.H-&
3442 C.Action_Note_Natural.C C.Action_Note_Natural.H-&
3443 C.Action_Note_Sharp.C C.Action_Note_Sharp.H-&
3444 C.Action_Note_Doublesharp.C C.Action_Note_Doublesharp.H-&
3445 C.Action_Note_MouseAccidentals.C
3450 C.Action_Note_Rubber.C C.Action_Note_Rubber.H-&
3451 C.Action_Note_whole.C C.Action_Note_whole.H-&
3452 C.Action_Note_half.C C.Action_Note_half.H-&
3453 C.Action_Note_quarter.C C.Action_Note_quarter.H-&
3454 C.Action_Note_eighth.C C.Action_Note_eighth.H-&
3455 C.Action_Note_Sixteenth.C C.Action_Note_Sixteenth.H-&
3456 C.Action_Note_32th.C C.Action_Note_32th.H-&
3460 C.Action_Note_RestToggle.C C.Action_Note_RestToggle.H-&
3461 C.Action_Note_DotToggle.C C.Action_Note_DotToggle.H-&
3462 C.Action_Note_TripletToggle.C C.Action_Note_TripletToggle.H-&
3464 C.Action_Note_Tied.C C.Action_Note_Tied.H-&
3500 NOTE
3501 NOTE
3502 NOTE
3503 NOTE
3504 NOTE
3505 NOTE
3506 NOTE
3511 NOTE
3512 NOTE
3514 NOTE
3515 NOTE
3516 NOTE
3520 NOTE
3521 NOTE
3523 NOTE
3524 NOTE
3525 NOTE
3581 NOTE
3582 NOTE
3583 NOTE
3584 NOTE
3700 TUNE
3702 TUNE
3704 TUNE
3706 TUNE
3708 TUNE
3710 TUNE
3712 TUNE
3728 M.Menub_GuitarTunings.C W.Label7.C+:
3730 TUNE
3732 TUNE
3734 TUNE
3736 TUNE
3738 TUNE
3740 TUNE
3742 TUNE
3750 M.Menub_Guitar_Lefthanded.C W.CheckBox_Lefthanded.C
3751 M.Menub_Guitar_ShowDots.C
3780 C.Action_AnswerInput_Staff.C C.Action_AnswerInput_Staff.H-& S.Action_Instrument_Staff.C
3782 C.Action_AnswerInput_Buttons.C C.Action_AnswerInput_Buttons.H-&
3784 C.Action_AnswerInput_Piano.C C.Action_AnswerInput_Piano.H-& S.Action_Instrument_Piano.C
3864 V
4002 E.Button_Import.C
4004 E.GroupBox_ImportParts.C
4005 M.Menub_EmailTutor.C+...
4006 M.Menub_ExportEmail.C+...
4007 M.Menub_ExportDisk.C+...
4008 M.Menub_ExportAdvanced.C+...
4012 E.Button_Export.C V
4014 E.RadioButton_ToEmail.C
4016 E.RadioButton_ToFolder.C
4017 E.CheckBox_ExportAssignments.C
4018 E.CheckBox_ExportResults.C
4019 E.Label_File.C+:
4020 V
4022 V
4023 V
4024 V
4025 V
4026 V
4028 V
4029 V
4032 V
4033 V
4035 V
4036 V
4037 V
4038 V
4039 V
4042 E.CheckBox_ImportAssignments.C
4043 E.CheckBox_ImportResults.C
4044 E.Label_ImportTarget.C+:
4045 E.Label_User.C+:
4046 E.Button_Browse.C+...
4048 E.GroupBox_ExportParts.C
4058 V
4087 V
4089 V
4090 V
4100 V
4101 V
4103 V
4104 V
4106 V
4108 V
4110 V
4112 V
4113 V
4114 V
4130 V
4132 V
4134 V
4135 V
4300 V
4302 I.Button_ChangeTutor.C+...
4303 I.GroupBox1.C
4304 V
4306 V
4312 V
4314 V
4316 V
4318 V
4320 V
4322 V
4323 V
4324 V
4325 V
4326 V
4328 V
4330 V
4334 V
4340 V
4350 V
4351 V
4354 V
4356 V
4357 V
4358 V
4359 V
4361 V
4362 V
4363 V
4370 V
4374 C.Action_Tutor_Open.C+... C.Action_Tutor_Open.H-& V
4500 V
4502 V S.Action_ViewColumn_Time.C FIT:Toolb_ResultTime R.Action_ViewColumn_Time.C
4504 V S.Action_ViewColumn_Duration.C FIT:Toolb_ResultDuration R.Action_ViewColumn_Duration.C
4505 V S.Action_ViewColumn_Answertime.C FIT:Toolb_ResultAnswertime R.Action_ViewColumn_Answertime.C
4506 V S.Action_ViewColumn_Levelname.C FIT:Toolb_ResultLevelname R.Action_ViewColumn_Levelname.C
4507 V
4508 V
4510 S.Action_ViewColumn_Details.C FIT:Toolb_ResultDetails R.Action_ViewColumn_Details.C
4511 S.Action_ViewColumn_Detailstext.C FIT:Toolb_ResultDetailstext R.Action_ViewColumn_Detailstext.C
4512 R.Label1.C+:
4513 V
4514 R.Label2.C+:
4515 V
4516 V
4518 R.Label5.C+:
4519 S.Menub_OnlyBestResult.C
4520 V
4522 V
4523 V
4524 V
4525 V
4528 V
4529 V
4534 S.Menub_Results.C
4536 R.Action_ViewAllAttempts.C
4537 R.Action_ViewOnlyTutorResults.C
4600 C.Action_Highscore.C+... C.Action_Highscore.H-& V
4601 V
4604 V
4606 V
4610 V
4612 V
4614 V
4705 V2
4706 V2
4707 V2
4709 V2
4710 V2
4711 V2
4900 M.Menub_HelpContents.C
4902 M.Menub_HelpTheoryIntervals.C
4903 M.Menub_HelpTheoryIntervalsID.C
4904 M.Menub_HelpTheoryScales.C
4905 M.Menub_HelpTheoryChords.C
4906 M.Menub_HelpTheoryChordProg.C
4915 M.Menub_HelpKbShortcuts.C
4920 M.Menub_DebugInfo.C
4921 M.TBXItem79.C
5002 V
5004 V
5005 V
5006 V
5007 V
5008 V
5010 V
5011 V
5014 V
5015 V
5016 V
5019 V
5020 V
5021 V
5023 V
5024 V
5027 V
5030 V
5031 V
5032 V
5033 V
5034 V
5035 V
5036 V
5037 V
5038 V
5039 V
5040 V
5042 V
5045 V
5046 V
5047 V
5050 V
5060 V
5061 V
5062 V
5065 V
5066 V
5098 V
5099 V
5108 V
5110 V
5112 V+next
5113 W.Button_Previous.C+prev V+prev
5114 V
5115 V
5116 V
5117 V
5118 V
5120 W.WIZCAPTION
5124 W.Label6.C
5126 W.Label1.C
5127 W.SpeedButton1.C
5128 W.SpeedButton2.C
5129 W.SpeedButton3.C
5132 W.Label2.C
5150 M.Menub_ExerciseSettings.C
5151 M.Menub_AutoNewQuestion.C
5153 C.Action_MIDIremote.C C.Action_MIDIremote.H-& P.CheckBox_RemoteControl.C
5154 P.GroupBox_RemoteControl.C
5156 C.Action_MetronomeVisible.C C.Action_MetronomeVisible.H-&
5157 C.Action_MetronomeSound.C C.Action_MetronomeSound.H-&
5159 M.Menub_AutoNew_Disabled.C
5160 M.Menub_AutoNew_IfCorrect.C
5161 M.Menub_AutoNew_Always.C
5162 M.Menub_ReplayQuestion.C
5164 M.Menub_AutoReplayQuestion.C
5166 M.Menub_ReplayQuestionLimit.C
5167 M.Menub_AnswerTimeLimit.C
5168 M.Menub_AnswerTimeLimit.I0
5169 M.Menub_Tonenaming.C
5172 M.Menub_Tonenaming_Standard.C
5173 C.Action_Clef_Double.C
5174 C.Action_Clef_Single.C
5175 C.Action_Clef_G.C
5176 C.Action_Clef_F.C
5177 C.Action_Clef_C.C
5178 C.Action_Clef_Text.C
5180 M.Menub_Tonenaming_FixedDo.C
5181 DELAY
5183 M.Menub_Tonenaming_MovableDo.C
5184 M.Menub_PlayQuestionNoLimit.C V
5185 M.Menub_PlayQuestionOnce.C V
5186 REPEAT
5188 M.Menub_PlayToneOnClick.C
5189 M.Menub_ShowKeySignature.C
5191 M.Menub_Showkeyname.C
5192 M.Menub_ShowFirstTone.C
5193 M.Menu_Clef.C
5199 V
5210 V
5211 V
5212 V
5213 V
5214 V
5215 V
5216 V
5217 V
5218 V
5219 V
5220 V
5221 EXT:1
5222 EXT:2
5223 EXT:3
5224 EXT:4
5225 EXT:5
5226 EXT:6
5227 EXT:7
5228 EXT:8
5229 EXT:9
5230 EXT:10
5231 EXT:11
5232 EXT:12
5252 D.Label_TrainingMode.C
5254 D.Label_ExerciseArea.C
5256 D.Button_Begin.C
5260 V
5261 V
5262 V
5264 D.RadioButton_CustomExSetup.C V
5265 V
5268 D.Label_WhatExerciseToChoose.C
5270 V
5274 V
5275 V
5277 STARTHINT
5309 V
5311 V
5312 V
5313 V
5314 V
5315 V
5316 V
5317 V
5318 V
5319 V
5320 V
5321 V
5322 V
5550 M.Menub_HarmonautProductSuite.C+... D.Button_Editions.C+... V
5552 V
5554 V
5556 V
5558 V
5559 V
5562 V
5563 V
5564 V
5600 C.Action_MicrophoneTuneWiz.C+... C.Action_MicrophoneTuneWiz.H-& MW.WIZCAPTION
5602 V4
5604 MW.Label1.C
5605 MW.Label20.FMTPAGES
5606 MW.Label2.C
5607 MW.Label3.C+:
5609 MW.Label4.C
5610 MW.Label5.C+:
5611 MW.Label6.C
5612 MW.Label7.C
5615 MW.Label8.C
5616 MW.Label9.C+:
5617 MW.Label10.C+:
5618 MW.Label11.C
5620 MW.Label12.C+:
5621 MW.Label13.C+:
5622 MW.Label14.C+:
5623 MW.ComboBox1.I0
5624 MW.ComboBox1.I1
5625 MW.ComboBox1.I2
5626 V4
5628 MW.Button_Previous.C
5629 MW.Button_Next.C
5630 MW.Label15.C+: P.Label_Transpose.C+:
5631 MW.Button_Cancel.C
5633 MW.Button_Finish.C
5634 MW.Label16.C
5635 MW.CheckBox1.C
5648 V2 V4
5649 V2 V4
5650 V2 V4
5651 V2 V4
5652 V2 V4
5653 V2 V4
5654 V2 V4
5655 V2 V4
5656 V2 V4
5657 V2 V4
5658 V2 V4
5659 V2 V4
5660 V2 V4
5661 V2 V4
5662 V2 V4
5663 V2 V4
5664 V2 V4
5665 V2 V4
5666 V2 V4
5667 V2 V4
5668 V2 V4
5669 V2 V4
5670 V2 V4
5671 V2 V4
5672 V2 V4
5673 V2 V4
5674 V2 V4
5675 V2 V4
5676 V2 V4
5677 V2 V4
5678 V2 V4
5679 V2 V4
5680 V2 V4
5681 V2 V4
5682 V2 V4
5683 V2 V4
5684 V2 V4
5685 V2 V4
5686 V2 V4
5700 V
5702 V
5704 V
5840 V
5841 V
5842 V
5843 V
5844 V
5845 V
5880 V
5881 V
5882 V
5883 V
5884 V
5885 V
5886 V
5887 V
5888 V
5889 V
5890 V
5891 V
5892 V
5893 V
5894 V
5895 V
5896 V
5900 V
5920 V
5921 V
5922 V
5923 V
5924 V
5925 V
5926 V
5927 V
5928 V
5929 V
5930 V
5940 V
5941 V
5942 V
5943 V
5944 V
5945 V
5946 V
5948 V
5949 V
5950 V
5951 V
5952 V
5953 V
5954 V
5960 V
5961 V
5962 V
5970 V
5971 V
5972 V
5973 V
5974 V
5975 V
5976 V
5977 V
5979 V
5980 V
5981 V
5982 V
5990 V
5991 V
5992 V
5993 V
5994 V
5995 V
5996 V
6000 V
6001 V
6002 V
6003 V
6004 V
6006 V
6008 V
6010 V
6012 V
6014 V
6015 V
6017 V
6018 V
6020 V
6022 V
6024 V
6026 V
6028 V
6030 V
6032 V
6034 V
6050 V
6060 V
6062 V
6064 V
6066 V
6068 V
6082 V
6083 V
6084 V
6085 V
6086 V
6087 V
6088 V
6089 V
6090 V
6091 V
6092 V
6093 V
6094 V
6095 V
6096 V
6097 V
6070 V
6071 V
6098 V
6099 V
6081 V
6080 V
)TABLE";
