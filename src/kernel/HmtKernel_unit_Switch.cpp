// SPDX-License-Identifier: GPL-3.0-or-later
// Exercise switching, the controlled settings of an exercise set-up, pause
// and resume around modal windows, limit labels and tempo.
#include <algorithm>
#include <exception>

#include <QtGlobal>

#include "data/DataAxs.h"
#include "data/DataAxs_Users.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "data/DataAxs_SetupFiles.h"
#include "exercises/ExTonesID.h"
#include "exercises/ExerciseBase.h"
#include "exercises/ExerciseScreen.h"
#include "kernel/HmtKernel_unit.h"

// Indexed by exercise number: entry 0 is the start dialog's overview action and entries 1 to 12
// are the exercises' menu actions. InitKernel disables the actions of missing exercises through
// it, and ApplySwitchActions checks the entry for the new exercise and copies its caption to the
// exercise name label.
const tControlId kExerciseActionIds[13] = {
    tControlId::Action_Overview,       tControlId::Action_Ex1_ChordID,    tControlId::Action_Ex2_IntvID,
    tControlId::Action_Ex3_IntvComp,   tControlId::Action_Ex4_RhythmImit, tControlId::Action_Ex5_RhythmRead,
    tControlId::Action_Ex6_RhythmCorr, tControlId::Action_Ex7_ChordINV,   tControlId::Action_Ex8_Scales,
    tControlId::Action_Ex9_MelodyDict, tControlId::Action_Ex10_ChordProg, tControlId::Action_Ex11_RhythmNotate,
    tControlId::Action_Ex12_IntvSing};

// The clef group of each exercise number. Group 0 means the exercise brings back no clef. Groups 1
// to 3 pick a slot of ProgramSettingsRec.ProgressionDisplay through ClefChoice; for example,
// exercise 9 is group 2 and reads ProgressionDisplay[1].
const uint8_t kClefGroup[13] = {0, 1, 1, 1, 0, 0, 0, 1, 1, 2, 3, 0, 1};

// Indexed by a clef choice minus one: choice 1 is the double clef at index 0, and choice 6, text
// only, is at index 5.
const tControlId kClefActionIds[6] = {tControlId::Action_Clef_Double, tControlId::Action_Clef_Single,
                                      tControlId::Action_Clef_G,      tControlId::Action_Clef_F,
                                      tControlId::Action_Clef_C,      tControlId::Action_Clef_Text};

namespace {

// Mask of exercise numbers: bit n = exercise n.
bool In(uint16_t set, int e) { return e >= 0 && e < 16 && ((set >> e) & 1); }

// Looks up a numbered language text and hands it back as a std::string.
std::string SwitchText(int number) { return LanguageText(number).toStdString(); }

}  // namespace

// ---------------------------------------------------------------------------

void tHmtKernel::SetWindowCaption(const std::string& text) {
  try {
    // Every caption carries the program name as a prefix; for example, "Overview" becomes
    // "Harmonaut Studio - Overview".
    MainView().SetMainCaption("Harmonaut Studio - " + text);
  } catch (...) {
    // The caption is only a label: a window that cannot take it keeps its old one.
  }
}

// SelectExercise calls this while currentExercise still holds the old number. Leaving the start
// dialog (0) only stops the intro music and hides the start panel.
void tHmtKernel::LeaveExercise(int old) {
  IKernelWindows& w = Windows();
  if (old == 0) {
    w.StopIntroMusic();
    w.ShowStartPanel(false);
    return;
  }
  TExerciseBaseClass* ex = Exercise(old);
  // An exercise without an object has no screen, input or timers to release.
  if (!ex) return;
  // Whether playback stops on leaving is decided per exercise by its traits.
  if (ExTraits(old).StopsPlayingOnLeave) ex->StopPlaying(false, true);
  ex->DetachScreen();
  ex->ExState = esNotActive;
  w.ShowExerciseScreen(false);
  // The microphone action is unchecked first and then executed, so its own handler sees the off
  // state and switches the input off.
  if (w.Checked(tControlId::Action_AnswerInput_Microphone)) {
    w.SetChecked(tControlId::Action_AnswerInput_Microphone, false);
    w.Execute(tControlId::Action_AnswerInput_Microphone);
  }
  Devices().StopMidiInput();
  // The four per-question timers stop here, so none of them fires into an exercise that is no
  // longer active.
  for (tControlId t : {tControlId::Timer_AutoRepeatQuestion, tControlId::Timer_AnswerTimeLimit,
                       tControlId::Timer_KeyLight, tControlId::Timer_ButtonFlash})
    w.StopTimer(t);
}

// Sets menus and tool windows for the new exercise e from its traits. The tutor conditions read
// the saved TutorModeOn flag, not the running tutorMode.
void tHmtKernel::ApplySwitchActions(int e, int old) {
  IKernelControls& w = Controls();
  const bool tutorFlag = ProgramSettingsRec.TutorModeOn != 0;
  // Editing the set-up needs the set-up right, an exercise rather than the start dialog, and tutor
  // mode off.
  w.SetEnabled(tControlId::Action_ExSetup, RightSetupFiles && !tutorFlag && e > 0);
  w.SetEnabled(tControlId::Action_Tutor, RightTutor && e > 0);
  // Opening a tutor lesson is offered on the start dialog, or in any exercise while tutor mode is
  // on.
  w.SetEnabled(tControlId::Action_Tutor_Open, RightTutorOpen && (e == 0 || tutorFlag));
  const tExerciseTraits& traits = ExTraits(e);
  const bool replay = traits.ReplaysQuestion;
  w.SetEnabled(tControlId::Menub_ReplayQuestionLimit, replay);
  w.SetEnabled(tControlId::Menub_ReplayQuestion, replay);
  w.SetVisible(tControlId::Menub_PlayLeadIn, traits.PlaysRhythms);
  w.SetEnabled(tControlId::Menub_PlayLeadIn, traits.PlaysRhythms);
  // On the start dialog these metronome entries stay visible; whether they are enabled still
  // follows the traits.
  w.SetVisible(tControlId::Menub_PlayRhythmwithmetronome, e == ex0Menu || traits.PlaysRhythms);
  w.SetEnabled(tControlId::Menub_PlayRhythmwithmetronome, traits.PlaysRhythms);
  w.SetVisible(tControlId::Menub_ClapRhythmWithMetronome, e == ex0Menu || traits.ClapsAnswer);
  w.SetEnabled(tControlId::Menub_ClapRhythmWithMetronome, traits.ClapsAnswer);
  w.SetVisible(tControlId::Menub_EvaluateNoteLength, traits.EvaluatesNoteLength);
  w.SetVisible(tControlId::Menub_AutoShowRhythm, e == ex0Menu || e == ex4RhythmImit);
  w.SetEnabled(tControlId::Menub_AutoShowRhythm, e == ex4RhythmImit);
  for (tControlId m : {tControlId::Menub_NoteIdentification, tControlId::Menub_PlayToneOnClick, tControlId::Menub_ShowFirstTone, tControlId::Menu_PlayTonic})
    w.SetVisible(m, traits.AnswersWithTones);
  w.SetVisible(tControlId::Menub_Autoanswer, traits.AnswersWithTones);
  w.SetEnabled(tControlId::Menub_Autoanswer, traits.AnswersWithTones);
  for (tControlId m : {tControlId::Menub_Tonenaming, tControlId::Menub_ShowKeySignature, tControlId::Menub_Showkeyname})
    w.SetVisible(m, traits.PitchedTones);
  w.SetEnabled(tControlId::Menu_AddInterval, traits.AddsIntervalTones);
  for (tControlId a : {tControlId::Action_Clef_Double, tControlId::Action_Clef_Single, tControlId::Action_Clef_G, tControlId::Action_Clef_F, tControlId::Action_Clef_C})
    w.SetEnabled(a, traits.PitchedTones);
  w.SetEnabled(tControlId::Action_Clef_Text, e == ex10ChordProg);
  // The clef the user chose for this exercise's clef group comes back.
  if (e >= 1 && e <= 12 && kClefGroup[e] != 0) {
    // ClefChoice gives 1 to 5, or 1 to 6 for group 3, so the index always falls within the six
    // clef actions.
    const tControlId clef = kClefActionIds[ClefChoice(kClefGroup[e]) - 1];
    w.SetChecked(clef, true);
    // Checking the action and then executing it applies the remembered clef as if the user had
    // picked it.
    w.Execute(clef);
  }
  w.SetVisible(tControlId::Action_Playstyle_Harm, traits.PlaysSimultaneous);
  w.SetVisible(tControlId::Action_Playstyle_Up, traits.MenuPlaysUpDown);
  w.SetVisible(tControlId::Action_Playstyle_Down, traits.MenuPlaysUpDown);
  w.SetVisible(tControlId::ToolWin_Pitchtuner, traits.AnswersWithTones && Devices().MicInputMode() > 0);
  if (e >= 0 && e <= 12) {
    w.SetCaption(tControlId::Label_ExerciseName, w.Caption(kExerciseActionIds[e]));
    w.SetChecked(kExerciseActionIds[e], true);
  }
  // The program-wide controls change only between the start dialog and an exercise.
  if (old == 0 || e == 0) {
    // True whenever the switch goes into an exercise, false when it returns to the start dialog.
    const bool ex = e > 0;
    w.SetEnabled(tControlId::Action_MIDIremote, ex);
    w.SetEnabled(tControlId::Action_ResetResults, ex);
    w.SetVisible(tControlId::Menu_Control, ex);
    w.SetEnabled(tControlId::Menub_Speed, ex);
    w.SetEnabled(tControlId::Menub_AutoNewQuestion, ex);
    w.SetEnabled(tControlId::Menub_AnswerTimeLimit, ex);
    w.SetVisible(tControlId::Label_ExerciseTime, ex);
    w.SetVisible(tControlId::ToolWin_Results, ex);
    w.SetVisible(tControlId::ToolWin_Speed, ex);
    w.SetVisible(tControlId::ToolWin_AnswerInput, ex);
  }
}

// The only path between exercises. ApplyCount is reset first and counts the
// ApplyControlledSettings calls made during the switch. If loading a set-up or the tutor step has
// already applied them, the check near the end does not apply them again.
void tHmtKernel::SelectExercise(int n) {
  ApplyCount = 0;
  // Choosing the current exercise, or a number outside 0 to 12, does nothing.
  if (n == currentExercise || n < 0 || n > 12) return;
  if (n > 0 && !Exercise(n)) return;  // not part of this build
  // Switching stays true until the end of the switch, and is also cleared on the early return when
  // tutor mode moves on.
  Switching = true;
  try {
    IKernelWindows& w = Windows();
    const int old = currentExercise;
    Devices().StopPlayback();
    // A negative current number has nothing to leave.
    if (old >= 0) LeaveExercise(old);
    // Custom items another program changed meanwhile: the exercise entered
    // asks them as they are now.
    TakeChangedCustomItems();
    // The exercise's bit is cleared before its set-up is applied, so the changed items are applied
    // once. In tutor mode the bit stays set for a later entry outside tutor mode.
    if (n > 0 && !tutorMode && (ItemsChangedFor & ExerciseBit(n))) {
      ItemsChangedFor = uint16_t(ItemsChangedFor & ~ExerciseBit(n));
      ApplySetupToExercises(ExerciseBit(n), 0);
    }

    // Set before the actions, set-up loading and tutor step below, so all of them work on the new
    // exercise.
    currentExercise = n;
    TExerciseBaseClass* ex = Exercise(n);
    if (ex) {
      ex->ExState = esSelectedNotActive;
      ProgramSettingsRec.LastExercise = uint8_t(n);
    }
    ApplySwitchActions(n, old);

    if (n == 0) {
      // Tutor mode is switched off on the start dialog but recorded as on in the settings, so the
      // tutor step on the next switch into an exercise takes it up again.
      if (tutorMode) {
        w.SetChecked(tControlId::Action_Tutor, false);
        SetTutorMode(false);
        ProgramSettingsRec.TutorModeOn = 1;
      }
      // Disarmed so the tutor step below is skipped on this switch to the start dialog; it is
      // armed again further down for the next switch.
      TutorStepArmed = false;
      SetWindowCaption(w.Caption(tControlId::Action_Overview));
      w.SetVisible(tControlId::ToolWin_Metronome, false);
      w.RefreshTrainingModes();
      w.ShowStartPanel(true);
    } else {
      Devices().SetMidiVolume(ProgramSettingsRec.MidiOptions.MidiVolume);
      w.UpdateExerciseTime();
      // ex is non-null here, because a positive n without an object was turned away at the top.
      if (IExerciseScreen* screen = w.ExerciseScreen()) ex->AttachScreen(*screen);
      w.ShowExerciseScreen(true);
      w.UpdateResultsWindow();
    }

    // From the start dialog into free practice: the user's own set-up.
    if (old == 0 && n > 0 && !ProgramSettingsRec.TutorModeOn && CurrentUser) {
      const TFileUserV5& user = CurrentUser->User;
      if (user.NamedSetup == 1) {
        if (user.LastSetupFile.Str() != SetupFileName) LoadExerciseSetup(user.LastSetupFile.Str(), true);
      } else if (SetupFileName.find("CustomAutosave.hmt") == std::string::npos && !CustomSetupInUse()) {
        LoadExerciseSetup(AutosaveFileName(), true);
      }
      SetWindowCaption(SetupFileCaption(SetupFileName));
    }
    // The tutor step: the lesson of the new exercise, or tutor mode again.
    if (TutorStepArmed) {
      if (tutorMode) {
        SetTutorMode(true);
      } else if (ProgramSettingsRec.TutorModeOn && n > 0) {
        w.SetChecked(tControlId::Action_Tutor, true);
        SetTutorMode(false);
      }
    }
    TutorStepArmed = true;
    // SetTutorMode can switch again, to the lesson's exercise, through a nested call. That inner
    // switch then did all that follows.
    if (currentExercise != n) {
      // Tutor mode went on to another exercise; that switch did the rest.
      Switching = false;
      return;
    }
    // Skipped when anything during the switch already called ApplyControlledSettings, which raises
    // ApplyCount.
    if (ApplyCount == 0) ApplyControlledSettings();

    if (n == 0) {
      w.SelectTrainingMode();
    } else {
      ex->StartAnswerTiming();
      ex->ExState = esActive;
      // Focus goes to the button saved in the window state, else to button 0, else to button 1.
      if (!ex->FocusControlButton(ex->WinState.SelectedButton) && !ex->FocusControlButton(0))
        ex->FocusControlButton(1);
      // The automatic new-question timer runs only outside tutor mode, and only if the exercise
      // has it on.
      if (!tutorMode && ex->AutoNewQuestionOn) w.StartTimer(tControlId::Timer_AutoNewQuestion);
    }
  } catch (const std::exception& e) {
    ShowErrorBox("Error selecting exercise", e.what());
  } catch (...) {
    // Errors that are not std::exception are logged instead of shown.
    qWarning("Error selecting exercise %d: unknown error", n);
  }
  Switching = false;
}

// Gives the clef choice stored for a clef group, from 1 to 6. A group outside 1 to 3 gives 1.
int tHmtKernel::ClefChoice(int group) const {
  if (group < 1 || group > 3) return 1;
  const int choice = ProgramSettingsRec.ProgressionDisplay[group - 1];
  // Text only (6) exists for the progressions alone; anything else stored
  // out of range means the double clef.
  const int highest = group == 3 ? 6 : 5;
  // For example, group 2 with a stored 6 gives 1 (the double clef), while group 3 with a stored 6
  // keeps the text-only choice.
  return choice >= 1 && choice <= highest ? choice : 1;
}

// ---------------------------------------------------------------------------

tExPermissions tHmtKernel::CurrentPermissions() const {
  // Value-initialised, so when the set-up has no block for this exercise (as on the start dialog)
  // nothing is the user's choice or forced. The only value set is an auto-replay delay of 6.
  tExPermissions p{};
  if (const tExPermissions* q = ExerciseSetup.Permissions(currentExercise)) {
    // The set-up's block as the exercise takes it: what the exercise always
    // does is forced on, what it cannot do is off and not the user's choice.
    p = *q;
    const tControlledSettings forced = ForcedOnSettings(currentExercise);
    const tControlledSettings unavailable = UnavailableSettings(currentExercise);
    // A setting the exercise always does, or cannot do, is taken out of the user's choices.
    p.UserSettings &= ~forced & ~unavailable;
    // A setting that is both forced and unavailable ends up off, because unavailable is removed
    // last.
    p.ForcedOn = (p.ForcedOn | forced) & ~unavailable;
    return p;
  }
  p.AutoReplayDelay = 6;
  return p;
}

// Applies the effective value of every controlled setting. The user's stored value holds where the
// set-up lets the user choose; otherwise the set-up's forced bit decides, and the menu entry is
// disabled. For example, piano input left out of UserSettings but in ForcedOn ends up checked and
// greyed.
void tHmtKernel::ApplyControlledSettings() {
  ++ApplyCount;
  IKernelWindows& w = Windows();
  const int e = currentExercise;
  const tExPermissions p = CurrentPermissions();
  const TFileSettingsV5& s = ProgramSettingsRec;
  auto mayChoose = [&](tControlledSetting c) { return (p.UserSettings & SettingBit(c)) != 0; };
  auto effective = [&](tControlledSetting c, bool user) {
    return mayChoose(c) ? user : (p.ForcedOn & SettingBit(c)) != 0;
  };

  // Answer inputs.
  const uint8_t userModes = e >= 1 && e <= 12 ? s.AnswerModes[e - 1] : 0;
  // The bits of the answer input mask. modes collects the effective bits, so buttons plus staff
  // gives 1|8 = 9, which is handed to the window at the end, for exercises only.
  static const struct {
    tControlledSetting s;
    uint8_t bit;
    tControlId action;
  } inputs[] = {{lsMultChoice, 1, tControlId::Action_AnswerInput_Buttons},
                {lsPiano, 2, tControlId::Action_AnswerInput_Piano},
                {lsGuitar, 4, tControlId::Action_AnswerInput_Guitar},
                {lsStaff, 8, tControlId::Action_AnswerInput_Staff}};
  uint8_t modes = 0;
  for (const auto& in : inputs) {
    const bool on = effective(in.s, (userModes & in.bit) != 0);
    if (on) modes |= in.bit;
    w.SetChecked(in.action, on);
    w.SetEnabled(in.action, mayChoose(in.s));
  }
  // The MIDI and microphone inputs are executed only when their checked state has to change, and
  // are enabled before that. Afterwards they are enabled only if the user may choose them.
  auto toggleInput = [&](tControlId action, tControlledSetting c, bool user) {
    const bool on = effective(c, user);
    if (w.Checked(action) != on) {
      w.SetEnabled(action, true);
      w.SetChecked(action, on);
      w.Execute(action);
    }
    w.SetEnabled(action, mayChoose(c));
  };
  toggleInput(tControlId::Action_AnswerInput_MidiIn, lsMidiIn, s.MidiOptions.AnswerMidiIn != 0);
  toggleInput(tControlId::Action_AnswerInput_Microphone, lsWave, MicAnswerChosen);

  auto flag = [&](tControlledSetting c, bool user, tCommonSetter setter, tControlId menu) {
    w.CommonSetter(setter, effective(c, user) ? 1 : 0);
    w.SetEnabled(menu, mayChoose(c));
  };
  flag(lsPlayToneOnClick, s.PlayToneOnClick != 0, tCommonSetter::PlayToneOnClick, tControlId::Menub_PlayToneOnClick);
  flag(lsShowFirstTone, s.ShowFirstTone != 0, tCommonSetter::ShowFirstTone, tControlId::Menub_ShowFirstTone);
  flag(lsShowKeySignature, s.ShowKeySignature != 0, tCommonSetter::ShowKeySignature,
       tControlId::Menub_ShowKeySignature);
  w.CommonSetter(tCommonSetter::ShowKeyName, effective(lsShowKeyName, s.ShowKeyName != 0) ? 1 : 0);
  // The key name entry needs both the key name and the key signature to be user choices.
  w.SetEnabled(tControlId::Menub_Showkeyname, mayChoose(lsShowKeyName) && mayChoose(lsShowKeySignature));
  flag(lsEvaluateLength, s.EvaluateNoteLength != 0, tCommonSetter::EvaluateNoteLength,
       tControlId::Menub_EvaluateNoteLength);

  const int autoAnswer = mayChoose(lsAutoAnswer) ? s.AutoAnswer : p.AutoAnswer;
  w.CommonSetter(tCommonSetter::AutoAnswer, autoAnswer);
  for (tControlId m : {tControlId::Menub_AutoAnswer_Disabled, tControlId::Menub_AutoAnswer_ToneCount,
                       tControlId::Menub_AutoAnswer_CorrectCount})
    w.SetEnabled(m, mayChoose(lsAutoAnswer));

  // A set-up naming of tnUserChoice defers to the user's stored naming. The three naming entries
  // are enabled only in that case.
  if (mayChoose(lsToneNaming)) {
    const int naming = p.ToneNaming == tnUserChoice ? s.ToneNaming : p.ToneNaming;
    w.CommonSetter(tCommonSetter::ToneNaming, naming);
  }
  for (tControlId m : {tControlId::Menub_Tonenaming_Standard, tControlId::Menub_Tonenaming_FixedDo,
                       tControlId::Menub_Tonenaming_MovableDo})
    w.SetEnabled(m, p.ToneNaming == tnUserChoice);
  w.SetEnabled(tControlId::Menub_Tonenaming, mayChoose(lsToneNaming));
  w.SetEnabled(tControlId::Menub_NoteIDAbsolute, p.NoteIdentification == niUserChoice);
  w.SetEnabled(tControlId::Menub_NoteIDAnyoctave, p.NoteIdentification == niUserChoice);
  // Relative note identification is never offered in exercise 12.
  w.SetEnabled(tControlId::Menub_NoteIDRelative, p.NoteIdentification == niUserChoice && e != ex12IntvSing);

  // A set-up maximum of 0 means no set-up limit: the user's play limit applies and the limit
  // entries stay enabled.
  const int playLimit = p.MaxPlayQuestion ? p.MaxPlayQuestion : s.PlayQuestionLimit;
  w.CommonSetter(tCommonSetter::PlayQuestionLimit, playLimit);
  for (tControlId m : {tControlId::Menub_PlayQuestionNoLimit, tControlId::Menub_PlayQuestionOnce,
                       tControlId::Menub_PlayQuestion2times, tControlId::Menub_PlayQuestion3times})
    w.SetEnabled(m, p.MaxPlayQuestion == 0);

  if (mayChoose(lsAutoNewQuestion)) {
    // 0 is off, 1 is only after a correct answer and 2 is always. A set-up that forces the setting
    // gives 2.
    w.CommonSetter(tCommonSetter::AutoNewQuestion, s.AutoNewQuestion ? (s.AutoNewOnlyIfCorrect ? 1 : 2) : 0);
    w.CommonSetter(tCommonSetter::AutoNewQuestionDelay, s.AutoNewDelay);
  } else {
    w.CommonSetter(tCommonSetter::AutoNewQuestion, (p.ForcedOn & SettingBit(lsAutoNewQuestion)) ? 2 : 0);
    w.CommonSetter(tCommonSetter::AutoNewQuestionDelay, p.AutoNewDelay);
  }
  for (tControlId m :
       {tControlId::Menub_AutoNew_Disabled, tControlId::Menub_AutoNew_IfCorrect, tControlId::Menub_AutoNew_Always})
    w.SetEnabled(m, mayChoose(lsAutoNewQuestion));
  // The delay spin stays disabled in exercise 4 even when the user may choose.
  w.SetEnabled(tControlId::MenubSpin_AutoNewDelay, mayChoose(lsAutoNewQuestion) && e != ex4RhythmImit);

  w.CommonSetter(tCommonSetter::AutoReplayQuestion, effective(lsAutoReplayQuestion, s.AutoReplayQuestion != 0));
  w.CommonSetter(tCommonSetter::AutoReplayDelay, mayChoose(lsAutoReplayQuestion) ? s.AutoReplayDelay : p.AutoReplayDelay);
  w.SetEnabled(tControlId::Menub_AutoReplayQuestion, mayChoose(lsAutoReplayQuestion));
  w.SetEnabled(tControlId::MenubSpin_AutoReplayDelay, mayChoose(lsAutoReplayQuestion));

  // The same rule as the play limit: 0 in the set-up leaves the user's limit. TimeLimitSeconds
  // keeps the result for UpdateLimitLabels.
  const int timeLimit = p.AnswerTimeLimit ? p.AnswerTimeLimit : s.AnswerTimeLimit;
  TimeLimitSeconds = uint8_t(timeLimit);
  w.CommonSetter(tCommonSetter::AnswerTimeLimit, timeLimit);
  w.SetEnabled(tControlId::Menub_AnswerTimeLimit_Items, p.AnswerTimeLimit == 0);
  // Passing true as the user's value enables tempo change when it is a user choice or forced on.
  w.SetEnabled(tControlId::Action_TempoChange, effective(lsTempoChange, true));

  // Metronome: exercise 9 only while its set-up plays a rhythm (byte 46).
  MetronomeExercises = 0;
  // Bit n stands for exercise n, the layout In tests; bit 0, the start dialog, is never set.
  for (int n = 1; n <= kExerciseCount; ++n)
    if (ExTraits(n).PlaysRhythms && (n != ex9MeloDict || ExerciseSetup.Ex9.Rhythms))
      MetronomeExercises |= uint16_t(1u << n);
  const bool metronome = In(MetronomeExercises, e);
  w.SetEnabled(tControlId::Action_MetronomeVisible, metronome);
  w.SetEnabled(tControlId::Action_MetronomeSound, metronome);
  // The metronome window shows only where a metronome is allowed and its visibility action is
  // checked.
  w.SetVisible(tControlId::ToolWin_Metronome, metronome && w.Checked(tControlId::Action_MetronomeVisible));

  // The tone exercises with answer buttons lay them out for the set-up.
  if (e != ex12IntvSing)
    if (auto* tones = dynamic_cast<tExTonesID*>(Exercise(e))) tones->SetupAnswerButtons();

  // The clap sound kind is 1 while the exercise evaluates note lengths and that menu entry is
  // checked, and 0 otherwise.
  const bool evaluating = (ExTraits(e).EvaluatesNoteLength && w.Checked(tControlId::Menub_EvaluateNoteLength));
  Devices().SetClapSoundKind(evaluating ? 1 : 0);

  UpdateNoteInputActions();
  ApplySetupTempo();
  w.UpdateResultsWindow();
  UpdateLimitLabels();
  if (e > 0) w.CommonSetter(tCommonSetter::AnswerInputMode, modes);
}

// ---------------------------------------------------------------------------

void tHmtKernel::PauseExercise(bool pause, tPauseData& data) {
  IKernelWindows& w = Windows();
  IKernelDevices& d = Devices();
  if (pause) {
    TExerciseBaseClass* ex = CurrentExerciseObject();
    if (!ex) return;
    // Stop is executed only while it is enabled.
    if (w.Enabled(tControlId::Action_ExCtrl_Stop)) w.Execute(tControlId::Action_ExCtrl_Stop);
    data.AutoNewWasOn = w.TimerRunning(tControlId::Timer_AutoNewQuestion);
    w.StopTimer(tControlId::Timer_AutoNewQuestion);
    // In tutor mode the repeat and answer time-limit timers are not stopped.
    if (!tutorMode) {
      w.StopTimer(tControlId::Timer_AutoRepeatQuestion);
      w.StopTimer(tControlId::Timer_AnswerTimeLimit);
    }
    data.MicMode = d.MicInputMode();
    d.StopMicInput();
    w.SetWavePeak(0);
    data.MidiTarget = d.MidiInTarget();
    d.StopMidiInput();
    data.Exercise = currentExercise;
    // An AnswerStart above 0 marks a running answer timing.
    data.TimingWasRunning = ex->AnswerStart > 0;
    if (data.TimingWasRunning) ex->StopAnswerTiming();
    // The time spent in the window that pauses the exercise is left out of
    // the practice's length, as the time spent in other exercises is.
    data.AwayFromPractice = ex->FirstStartTime >= 1.0 && ex->AwayStart <= 0;
    if (data.AwayFromPractice) ex->AwayStart = ExerciseNow();
    ex->ExState = esSelectedNotActive;
    d.StopPlayback();
    return;
  }
  if (data.AwayFromPractice) {
    data.AwayFromPractice = false;
    // Back on the exercise it paused (still on the screen, its practice not
    // stored or cleared meanwhile): the time away is counted out.
    TExerciseBaseClass* ex = Exercise(data.Exercise);
    if (ex && data.Exercise == currentExercise && ex->AwayStart > 0) {
      const double d = ExerciseNow() - ex->AwayStart;
      // A difference that is not positive, or reaches 1, is not added; AwayStart is cleared either
      // way.
      if (d > 0 && d < 1) ex->AwayTime += d;
      ex->AwayStart = 0;
    }
  }
  if (data.AutoNewWasOn) w.StartTimer(tControlId::Timer_AutoNewQuestion);
  const tExPermissions p = CurrentPermissions();
  // The permissions may have changed during the pause, so the microphone and MIDI restart only if
  // the current set-up still allows them, as a choice or forced.
  auto allowed = [&](tControlledSetting c) { return ((p.UserSettings | p.ForcedOn) & SettingBit(c)) != 0; };
  if (data.MicMode > 0 && allowed(lsWave)) d.StartMicInput(data.MicMode);
  if (data.MidiTarget > 0 && allowed(lsMidiIn)) d.StartMidiInput(data.MidiTarget);
  if (TExerciseBaseClass* ex = CurrentExerciseObject()) ex->ExState = esActive;
  // The answer timing restarts on the exercise that was paused, looked up by its stored number.
  if (data.TimingWasRunning)
    if (TExerciseBaseClass* ex = Exercise(data.Exercise)) ex->StartAnswerTiming();
}

// Uses the kernel's own tPauseData, so pause and resume through this overload must pair up and
// must not nest.
void tHmtKernel::PauseExercise(bool pause) { PauseExercise(pause, ownPause_); }

// Fills the two limit labels of an exercise. The play limit text comes first; the time limit text
// goes into the first label still empty. For example, only a 20-second limit gives "20 seconds"
// text in label 1 and an empty label 2.
void tHmtKernel::UpdateLimitLabels() {
  const int e = currentExercise;
  // The start dialog's labels are left as they are.
  if (e <= 0) return;
  try {
    IKernelControls& w = Controls();
    std::string text1, text2;
    TExerciseBaseClass* ex = Exercise(e);
    const int limit = ex ? ex->PlayLimit : 0;
    if (ExTraits(e).LimitsQuestionPlays && limit >= 1 && limit <= 3) {
      // The number word for limits 1 to 3 replaces "%s" in text 840.
      text1 = ::LanguageText(840).replace(QStringLiteral("%s"), QString::fromStdString(RepeatCountTexts[limit])).toStdString();
    }
    if (TimeLimitSeconds > 0) {
      // While an answer is being timed the label counts the seconds left.
      const int seconds = w.TimerRunning(tControlId::Timer_AnswerTimeLimit)
                              ? w.TimerTag(tControlId::Timer_AnswerTimeLimit)
                              : int(TimeLimitSeconds);
      const std::string t = FormatText(SwitchText(420), {seconds});
      (text1.empty() ? text1 : text2) = t;
    }
    w.SetCaption(tControlId::Label_TimeInfo1, text1);
    w.SetCaption(tControlId::Label_TimeInfo2, text2);
  } catch (...) {
    qWarning("The limit labels could not be updated.");
  }
}

// An exercise whose set-up has a rhythm block takes its tempo from there; any other takes the
// tempo from the program settings.
void tHmtKernel::ApplySetupTempo() {
  const int e = currentExercise;
  int tempo = ProgramSettingsRec.Tempo();
  if (const TRhythmExSetupV5* r = ExerciseSetup.RhythmSetup(e)) tempo = r->Tempo;
  SetTempo(0, tempo);
}

// Source 2 leaves the tempo spin as it is; any other source writes the tempo into it. The tempo is
// stored back into the rhythm set-up, or else into the settings for an exercise. On the start
// dialog without a rhythm block it is not stored.
void tHmtKernel::SetTempo(int source, int tempo) {
  const int e = currentExercise;
  if (source != 2) MainView().SetTempoSpin(tempo);
  Devices().SetPlayTempo(tempo);
  if (TRhythmExSetupV5* r = ExerciseSetup.RhythmSetup(e))
    r->Tempo = int16_t(tempo);
  else if (e > 0)
    ProgramSettingsRec.SetTempo(int16_t(tempo));
}
