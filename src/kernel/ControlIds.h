// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the windows that the kernel drives, declared once: each
// has a typed id, the object name the windows give it (a name the language
// file binds as well, so it never changes) and the kind of object it is.
// The kernel and its windows interface speak in ids only; the real main
// window resolves an id to its object by the name, and a test checks that
// every id resolves to an object of its kind.
//
// A menu item that carries an action answers under the action's name; the
// heading items of the delay submenus are hidden actions whose enabled
// state covers their items.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <ostream>
#include <string_view>

// The class of object an id stands for in the real windows.
enum class tControlKind { Action, ActionGroup, Menu, Label, Timer, Widget };

// X(id = object name, kind)
// clang-format off
#define HM_KERNEL_CONTROLS(X) \
  X(Action_AnswerInput_Buttons,    Action) \
  X(Action_AnswerInput_Guitar,     Action) \
  X(Action_AnswerInput_Microphone, Action) \
  X(Action_AnswerInput_MidiIn,     Action) \
  X(Action_AnswerInput_Piano,      Action) \
  X(Action_AnswerInput_Staff,      Action) \
  X(Action_Clef_C,                 Action) \
  X(Action_Clef_Double,            Action) \
  X(Action_Clef_F,                 Action) \
  X(Action_Clef_G,                 Action) \
  X(Action_Clef_Single,            Action) \
  X(Action_Clef_Text,              Action) \
  X(Action_Ex10_ChordProg,         Action) \
  X(Action_Ex11_RhythmNotate,      Action) \
  X(Action_Ex12_IntvSing,          Action) \
  X(Action_Ex1_ChordID,            Action) \
  X(Action_Ex2_IntvID,             Action) \
  X(Action_Ex3_IntvComp,           Action) \
  X(Action_Ex4_RhythmImit,         Action) \
  X(Action_Ex5_RhythmRead,         Action) \
  X(Action_Ex6_RhythmCorr,         Action) \
  X(Action_Ex7_ChordINV,           Action) \
  X(Action_Ex8_Scales,             Action) \
  X(Action_Ex9_MelodyDict,         Action) \
  X(Action_ExCtrl_Button3,         Action) \
  X(Action_ExCtrl_Button4,         Action) \
  X(Action_ExCtrl_NewQuestion,     Action) \
  X(Action_ExCtrl_RepeatQuestion,  Action) \
  X(Action_ExCtrl_Stop,            Action) \
  X(Action_ExSetup,                Action) \
  X(Action_LoadExSetup,            Action) \
  X(Action_LoginUserInfo,          Action) \
  X(Action_MIDIremote,             Action) \
  X(Action_MetronomeSound,         Action) \
  X(Action_MetronomeVisible,       Action) \
  X(Action_Note_32th,              Action) \
  X(Action_Note_DotToggle,         Action) \
  X(Action_Note_Doubleflat,        Action) \
  X(Action_Note_Doublesharp,       Action) \
  X(Action_Note_Flat,              Action) \
  X(Action_Note_MouseAccidentals,  Action) \
  X(Action_Note_Natural,           Action) \
  X(Action_Note_RestToggle,        Action) \
  X(Action_Note_Rubber,            Action) \
  X(Action_Note_Sharp,             Action) \
  X(Action_Note_Sixteenth,         Action) \
  X(Action_Note_Tied,              Action) \
  X(Action_Note_TripletToggle,     Action) \
  X(Action_Note_eighth,            Action) \
  X(Action_Note_half,              Action) \
  X(Action_Note_quarter,           Action) \
  X(Action_Note_whole,             Action) \
  X(Action_Overview,               Action) \
  X(Action_Playstyle_Down,         Action) \
  X(Action_Playstyle_Harm,         Action) \
  X(Action_Playstyle_Up,           Action) \
  X(Action_ResetResults,           Action) \
  X(Action_Results,                Action) \
  X(Action_SaveAsExSetup,          Action) \
  X(Action_SaveExSetup,            Action) \
  X(Action_TempoChange,            Action) \
  X(Action_Tutor,                  Action) \
  X(Action_TutorEdit,              Action) \
  X(Action_Tutor_LessonInfo,       Action) \
  X(Action_Tutor_Open,             Action) \
  X(Action_UsersStatistics,        Action) \
  X(Label_ExerciseName,            Label) \
  X(Label_ExerciseTime,            Label) \
  X(Label_LessonInfo1,             Label) \
  X(Label_LessonInfo2,             Label) \
  X(Label_TimeInfo1,               Label) \
  X(Label_TimeInfo2,               Label) \
  X(Menu_AddInterval,              Menu) \
  X(Menu_Control,                  Menu) \
  X(Menu_Export,                   Menu) \
  X(Menu_Import,                   Menu) \
  X(Menu_Notation,                 Menu) \
  X(Menu_PlayTonic,                Action) \
  X(MenubSpin_AutoNewDelay,        Action) \
  X(MenubSpin_AutoReplayDelay,     Action) \
  X(Menub_AnswerTimeLimit,         Menu) \
  X(Menub_AnswerTimeLimit_Items,   ActionGroup) \
  X(Menub_AutoAnswer_CorrectCount, Action) \
  X(Menub_AutoAnswer_Disabled,     Action) \
  X(Menub_AutoAnswer_ToneCount,    Action) \
  X(Menub_AutoNewQuestion,         Menu) \
  X(Menub_AutoNew_Always,          Action) \
  X(Menub_AutoNew_Disabled,        Action) \
  X(Menub_AutoNew_IfCorrect,       Action) \
  X(Menub_AutoReplayQuestion,      Action) \
  X(Menub_AutoShowRhythm,          Action) \
  X(Menub_Autoanswer,              Menu) \
  X(Menub_ClapRhythmWithMetronome, Action) \
  X(Menub_EvaluateNoteLength,      Action) \
  X(Menub_GuitarTunings,           Menu) \
  X(Menub_Guitar_Lefthanded,       Action) \
  X(Menub_Guitar_ShowDots,         Action) \
  X(Menub_HarmonautProductSuite,   Action) \
  X(Menub_NoteIDAbsolute,          Action) \
  X(Menub_NoteIDAnyoctave,         Action) \
  X(Menub_NoteIDRelative,          Action) \
  X(Menub_NoteIdentification,      Menu) \
  X(Menub_PlayLeadIn,              Action) \
  X(Menub_PlayQuestion2times,      Action) \
  X(Menub_PlayQuestion3times,      Action) \
  X(Menub_PlayQuestionNoLimit,     Action) \
  X(Menub_PlayQuestionOnce,        Action) \
  X(Menub_PlayRhythmwithmetronome, Action) \
  X(Menub_PlayToneOnClick,         Action) \
  X(Menub_Programsettings,         Action) \
  X(Menub_ReplayQuestion,          Menu) \
  X(Menub_ReplayQuestionLimit,     Menu) \
  X(Menub_ShowFirstTone,           Action) \
  X(Menub_ShowKeySignature,        Action) \
  X(Menub_Showkeyname,             Action) \
  X(Menub_Speed,                   Menu) \
  X(Menub_Tonenaming,              Menu) \
  X(Menub_Tonenaming_FixedDo,      Action) \
  X(Menub_Tonenaming_MovableDo,    Action) \
  X(Menub_Tonenaming_Standard,     Action) \
  X(Menub_UserMaintenance,         Action) \
  X(PaintBox_TutorHead,            Widget) \
  X(Rightdock,                     Widget) \
  X(TBXSeparatorItem36,            Action) \
  X(Timer_AnswerTimeLimit,         Timer) \
  X(Timer_AutoNewQuestion,         Timer) \
  X(Timer_AutoRepeatQuestion,      Timer) \
  X(Timer_ButtonFlash,             Timer) \
  X(Timer_ClapAni,                 Timer) \
  X(Timer_KeyLight,                Timer) \
  X(Timer_Stopwatch,               Timer) \
  X(ToolWin_AnswerInput,           Widget) \
  X(ToolWin_Metronome,             Widget) \
  X(ToolWin_Pitchtuner,            Widget) \
  X(ToolWin_Results,               Widget) \
  X(ToolWin_Speed,                 Widget) \
  X(Toolwin_Noteinput,             Widget)
// clang-format on

enum class tControlId : unsigned short {
#define HM_CONTROL_ID(name, kind) name,
  HM_KERNEL_CONTROLS(HM_CONTROL_ID)
#undef HM_CONTROL_ID
};

namespace controlids_detail {
struct tControlRow {
  const char* Name;
  tControlKind Kind;
};
inline constexpr tControlRow kRows[] = {
#define HM_CONTROL_ROW(name, kind) {#name, tControlKind::kind},
    HM_KERNEL_CONTROLS(HM_CONTROL_ROW)
#undef HM_CONTROL_ROW
};
}  // namespace controlids_detail

inline constexpr std::size_t kControlIdCount = std::size(controlids_detail::kRows);

// The object name of a control (the name the windows and the language file
// know it by).
constexpr const char* ControlName(tControlId id) { return controlids_detail::kRows[std::size_t(id)].Name; }
constexpr tControlKind ControlKind(tControlId id) { return controlids_detail::kRows[std::size_t(id)].Kind; }

inline std::ostream& operator<<(std::ostream& out, tControlId id) { return out << ControlName(id); }

// The id of an object name; none when the kernel does not drive that control.
inline std::optional<tControlId> ControlIdByName(std::string_view name) {
  for (std::size_t i = 0; i < kControlIdCount; ++i)
    if (name == controlids_detail::kRows[i].Name) return tControlId(i);
  return std::nullopt;
}
