// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/OptionMenus.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QVariant>
#include <algorithm>

#include "audio/Midi.h"
#include "data/DataAxs.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "data/TextRoutines.h"
#include "exercises/ExTonesID.h"
#include "exercises/ExerciseBase.h"
#include "exercises/Rytme.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/ScreenGuitar.h"
#include "ui/ExerciseTimers.h"

// Set by SetToneNaming, always clamped to 0..2. Menub_TonenamingClick reads it to mark the
// matching item each time that menu opens.
tToneNaming CurrentToneNaming = tnStandard;
// Set by Menub_NoteIDClick, clamped to 0..2. Menub_NoteIdentificationClick reads it to mark its
// menu item.
tNoteIdentification CurrentNoteIdentification = niAbsolute;

namespace {

// Without a kernel this gives 0, which every helper below treats as "no exercise".
int CurrentExerciseNumber() { return Kernel() ? Kernel()->CurrentExercise() : 0; }
// Only numbers 1..12 count as a running exercise. The 0 from a missing kernel fails here, so
// CurrentEx never reaches Kernel() without one.
bool ExerciseIsCurrent() {
  const int e = CurrentExerciseNumber();
  return e >= 1 && e <= 12;
}
// Null unless an exercise in 1..12 is current; the setters test this before touching exercise
// settings.
TExerciseBaseClass* CurrentEx() { return ExerciseIsCurrent() ? Kernel()->Exercise(CurrentExerciseNumber()) : nullptr; }
// Null unless the traits say the exercise answers with tones. The dynamic_cast also gives null
// when the exercise object is not a tExTonesID.
tExTonesID* CurrentToneEx() {
  return ExTraits(CurrentExerciseNumber()).AnswersWithTones ? dynamic_cast<tExTonesID*>(CurrentEx()) : nullptr;
}

// The first object of type T named `name` under any of the roots.
template <class T>
T* FindIn(const std::vector<QObject*>& roots, const char* name) {
  // Roots are searched in their given order and null roots are skipped. The first root with a
  // match wins, so a later root's object of the same name is never reached.
  for (QObject* r : roots)
    if (r)
      if (auto* o = r->findChild<T*>(QString::fromLatin1(name))) return o;
  return nullptr;
}

// Language texts of the instrument kinds (strings, guitar, bass, violin, cello, banjo).
constexpr int kInstrumentKindText[6] = {3702, 3704, 3706, 3708, 3710, 3712};

// Switches a stored on/off setting and gives its new value.
uint8_t Toggled(uint8_t& flag) {
  // The negation stores 0 or 1, so any nonzero value counts as on and comes back as 1 after two
  // clicks.
  flag = !flag;
  return flag;
}

// Flips a guitar option of the current tuning and keeps the settings'
// option bits in line; the option's new state.
bool ToggledGuitarOption(bool& flag, tGuitarOption option) {
  // The bool in the current tuning and its bit in GuitarOptions change together, so the stored
  // settings match what the fretboard shows.
  flag = !flag;
  const uint8_t bit = GuitarOptionBit(option);
  ProgramSettingsRec.GuitarOptions =
      flag ? (ProgramSettingsRec.GuitarOptions | bit) : (ProgramSettingsRec.GuitarOptions & ~bit);
  return flag;
}

// Stores a menu's choice, kept within 0..most, in the settings' field.
template <typename T>
T Chosen(T& field, int choice, int most) {
  // Out-of-range choices are pulled to the nearest end: choice 300 with most 255 stores 255, and
  // -1 stores 0.
  field = T(std::clamp(choice, 0, most));
  return field;
}

}  // namespace

// A null screen is replaced by the quiet_ member, so screen_ is never null and the setters call it
// without checks.
TOptionMenus::TOptionMenus(std::vector<QObject*> roots, IOptionScreen* screen)
    : roots_(std::move(roots)), screen_(screen ? screen : &quiet_) {}

QAction* TOptionMenus::Action(const char* name) const { return FindIn<QAction>(roots_, name); }
QMenu* TOptionMenus::Menu(const char* name) const { return FindIn<QMenu>(roots_, name); }
QTimer* TOptionMenus::Timer(const char* name) const { return FindIn<QTimer>(roots_, name); }

// A missing action is ignored. The action is made checkable first, since setChecked has no effect
// on an action that is not checkable.
void TOptionMenus::Check(const char* name, bool on) const {
  if (QAction* a = Action(name)) {
    a->setCheckable(true);
    a->setChecked(on);
  }
}

// An index outside the menu returns at once, which covers the -1 from FirstItemNotBelow. A
// negative or too-large `to` means the end of the menu. Only items in [from, to) lose their mark,
// so CheckIndex(menu, 7, 5) clears items 5, 6, 8 and on, and leaves the switches 0..4 alone.
void TOptionMenus::CheckIndex(QMenu* menu, int index, int from, int to) const {
  if (!menu || index < 0 || index >= menu->actions().size()) return;
  const auto items = menu->actions();
  if (to < 0 || to > items.size()) to = int(items.size());
  // Radio items of one group: only one carries the mark.
  for (int i = std::max(0, from); i < to; ++i)
    if (i != index && !items[i]->isSeparator()) items[i]->setChecked(false);
  items[index]->setCheckable(true);
  items[index]->setChecked(true);
}

// Gives the first non-separator item at or after `first` whose data is a valid number not below
// `value`. With data 0, 5, 10, 30 and value 7 it gives the index of 10. A value above all of them
// falls back to the last item, and a null menu or `first` past the end gives -1.
int TOptionMenus::FirstItemNotBelow(const QMenu* menu, int first, int value) {
  if (!menu) return -1;
  const auto items = menu->actions();
  if (first >= items.size()) return -1;
  for (int i = std::max(0, first); i < items.size(); ++i)
    if (!items[i]->isSeparator() && items[i]->data().isValid() && items[i]->data().toInt() >= value) return i;
  return int(items.size()) - 1;
}

// Delays below one second count as one; 3 seconds gives 3001 ms.
int TOptionMenus::ReplayInterval(int seconds) { return std::max(1, seconds) * 1000 + 1; }

// ---------------------------------------------------------------------------
// Setters

void TOptionMenus::SetPlayToneOnClick(bool value) {
  // The mark always follows the value, but the exercise only takes it when a tone exercise is
  // current.
  Check("Menub_PlayToneOnClick", value);
  if (tExTonesID* ex = CurrentToneEx()) ex->Settings.PlayToneOnClick = value;
}

void TOptionMenus::SetShowFirstTone(bool value) {
  Check("Menub_ShowFirstTone", value);
  if (tExTonesID* ex = CurrentToneEx()) ex->SetShowFirstTone(value);
}

void TOptionMenus::SetShowKeySignature(bool value) {
  Check("Menub_ShowKeySignature", value);
  // The staff is repainted so the changed key-signature display shows at once.
  screen_->SetSheetShowKeySignature(value);
  screen_->RepaintStaff();
}

void TOptionMenus::SetShowKeyName(bool value) {
  Check("Menub_Showkeyname", value);
  screen_->SetSheetShowKeyName(value);
  screen_->RepaintStaff();
}

void TOptionMenus::SetEvaluateNoteLength(bool value) {
  Check("Menub_EvaluateNoteLength", value);
  // The menu mark is set first, so it is updated even when the current exercise does not evaluate
  // note length.
  if (!ExTraits(CurrentExerciseNumber()).EvaluatesNoteLength) return;
  tHmtKernel* k = Kernel();
  // Every exercise that evaluates note length gets the value, not just the current one, as long as
  // it is a clap exercise with a rhythm object.
  for (int n = kExerciseCount; n >= 1; --n)
    if (ExTraits(n).EvaluatesNoteLength)
      if (auto* clap = dynamic_cast<tClapExercise*>(k->Exercise(n)))
        if (clap->ClapRhythm) clap->ClapRhythm->EvaluateLength = value;
  // While note length is evaluated, the wave bit is taken out of both the user settings and the
  // forced-on permissions of every exercise answered by claps. Turning it off puts the bit back
  // into both.
  const uint32_t wave = SettingBit(lsWave);
  for (int n = 1; n <= kExerciseCount; ++n)
    if (TExerciseBaseClass* ex = ExTraits(n).ClapsAnswer ? k->Exercise(n) : nullptr) {
      if (value) {
        ex->Permissions.UserSettings &= ~wave;
        ex->Permissions.ForcedOn &= ~wave;
      } else {
        ex->Permissions.UserSettings |= wave;
        ex->Permissions.ForcedOn |= wave;
      }
    }
  QAction* mic = Action("Action_AnswerInput_Microphone");
  // Triggering a checked action unchecks it and runs its own handler, which switches microphone
  // answer input off. It is enabled first, since a disabled action does not trigger.
  if (value && mic && mic->isChecked()) {
    mic->setEnabled(true);
    mic->trigger();  // turns microphone answer input off
  }
  // Afterwards the microphone item is usable only when the current exercise still allows the wave
  // setting.
  if (mic) {
    TExerciseBaseClass* ex = CurrentEx();
    mic->setEnabled(ex && (ex->Permissions.UserSettings & wave));
  }
}

void TOptionMenus::SetAutoAnswer(int mode) {
  // The menu item is found by its data value, not by its position.
  if (QMenu* menu = Menu("Menub_Autoanswer")) CheckIndex(menu, FirstItemNotBelow(menu, 0, mode));
  // The exercise gets the mode clamped to 0..2.
  if (tExTonesID* ex = CurrentToneEx()) ex->Settings.AutoAnswer = tAutoAnswer(std::clamp(mode, 0, 2));
}

void TOptionMenus::SetToneNaming(int naming) {
  // The global naming is updated whatever exercise runs. The repaints below happen only for
  // exercises that answer with tones.
  CurrentToneNaming = tToneNaming(std::clamp(naming, 0, 2));
  if (!ExTraits(CurrentExerciseNumber()).AnswersWithTones) return;
  screen_->RepaintPitchMeter();
  screen_->RepaintStaff();
  screen_->RefreshFretboard();
  // Tone names are refreshed only while a question is open and has answer tones.
  if (tExTonesID* ex = CurrentToneEx())
    if (!ex->Answered && !ex->AnswerTones.empty()) ex->SelectedToneNames();
}

void TOptionMenus::SetPlayQuestionLimit(int n) {
  QMenu* menu = Menu("Menub_ReplayQuestionLimit");
  // Without the menu, four items are assumed. Any n outside the item count becomes 0, so n = 5
  // with four items means no limit.
  const int items = menu ? int(menu->actions().size()) : 4;
  if (n < 0 || n >= items) n = 0;
  if (TExerciseBaseClass* ex = CurrentEx()) ex->PlayLimit = uint8_t(n);
  // Rhythm imitation also shows the repeat count, with its text index capped at 3. Text 838 is
  // used as a format around that count, or the plain count when it is empty. The info is shown
  // only when a limit is set.
  if (CurrentExerciseNumber() == ex4RhythmImit) {
    if (TExerciseBaseClass* ex = CurrentEx()) {
      const QString repeat = QString::fromStdString(Kernel()->RepeatCountTexts[size_t(std::min(n, 3))]);
      const QString format = LanguageText(838);
      ex->SetInfoText2((format.isEmpty() ? repeat : FormatChecked(format, {repeat})).toStdString());
      ex->ShowInfoText2(n > 0);
    }
  }
  CheckIndex(menu, n);
}

void TOptionMenus::SetAutoNewQuestion(bool enabled, bool ifCorrect) {
  // Items 0, 1 and 2 are off, only-if-correct and always. Clearing stops before item 3, so the
  // delay items from 5 on keep their mark.
  CheckIndex(Menu("Menub_AutoNewQuestion"), enabled ? (ifCorrect ? 1 : 2) : 0, 0, 3);
  if (TExerciseBaseClass* ex = CurrentEx()) {
    ex->AutoNewQuestionOn = enabled;
    ex->AutoNewOnlyIfCorrect = ifCorrect;
  }
}

void TOptionMenus::SetAutoNewQuestionDelay(int seconds) {
  QMenu* menu = Menu("Menub_AutoNewQuestion");
  // The delays start at item 5, and from = 5 keeps the on/off items' mark.
  CheckIndex(menu, FirstItemNotBelow(menu, 5, seconds), 5);
  // The timer interval is changed only while an exercise runs.
  if (ExerciseIsCurrent())
    if (QTimer* t = Timer("AutoNewQuestTimer")) t->setInterval(AutoNewInterval(seconds));
}

void TOptionMenus::SetAutoReplayQuestion(bool value) {
  Check("Menub_AutoReplayQuestion", value);
  if (TExerciseBaseClass* ex = CurrentEx()) {
    // A missing timer is skipped, but AutoReplay is still stored on the exercise.
    if (QTimer* t = Timer("AutoRepeatQuestionTimer")) {
      if (value)
        t->start();
      else
        t->stop();
    }
    ex->AutoReplay = value;
  }
}

void TOptionMenus::SetAutoReplayDelay(int seconds) {
  QMenu* menu = Menu("Menub_ReplayQuestion");
  const int index = FirstItemNotBelow(menu, 3, seconds);
  // The replay switch above the delays keeps its own mark.
  if (index >= 0) CheckIndex(menu, index, 3);
  if (ExerciseIsCurrent())
    if (QTimer* t = Timer("AutoRepeatQuestionTimer")) t->setInterval(ReplayInterval(seconds));
}

void TOptionMenus::SetAnswerTimeLimit(int seconds) {
  // The kernel keeps the limit clamped to 0..255.
  if (Kernel()) Kernel()->TimeLimitSeconds = uint8_t(std::clamp(seconds, 0, 255));
  if (TExerciseBaseClass* ex = CurrentEx()) {
    // The countdown starts from the timer's Tag.
    if (auto* t = dynamic_cast<tHmTimer*>(Timer("QuestionTimeLimitTimer"))) t->Tag = seconds;
    ex->TimeLimitOn = seconds > 0;
  }
  QMenu* menu = Menu("Menub_AnswerTimeLimit");
  CheckIndex(menu, FirstItemNotBelow(menu, 0, seconds));
}

// ---------------------------------------------------------------------------
// Click handlers

void TOptionMenus::Menub_PlayToneOnClickClick() { SetPlayToneOnClick(Toggled(ProgramSettingsRec.PlayToneOnClick)); }

// Like the handler above it, this flips the stored setting and then applies the new value.
void TOptionMenus::Menub_ShowFirstToneClick() { SetShowFirstTone(Toggled(ProgramSettingsRec.ShowFirstTone)); }

void TOptionMenus::Menub_ShowKeySignatureClick() { SetShowKeySignature(Toggled(ProgramSettingsRec.ShowKeySignature)); }

void TOptionMenus::Menub_ShowkeynameClick() { SetShowKeyName(Toggled(ProgramSettingsRec.ShowKeyName)); }

void TOptionMenus::Menub_EvaluateNoteLengthClick() {
  // The stored flag is flipped first, so both the clap sound kind (1 when evaluating length, 0
  // otherwise) and the setter see the new value.
  Toggled(ProgramSettingsRec.EvaluateNoteLength);
  if (ExTraits(CurrentExerciseNumber()).EvaluatesNoteLength && Kernel())
    Kernel()->Devices().SetClapSoundKind(ProgramSettingsRec.EvaluateNoteLength ? 1 : 0);
  SetEvaluateNoteLength(ProgramSettingsRec.EvaluateNoteLength);
}

// The tag is stored clamped to 0..2 and then applied.
void TOptionMenus::Menub_AutoAnswerClick(int tag) { SetAutoAnswer(Chosen(ProgramSettingsRec.AutoAnswer, tag, 2)); }

void TOptionMenus::Menub_Tonenaming_Click(int tag) { SetToneNaming(Chosen(ProgramSettingsRec.ToneNaming, tag, 2)); }

void TOptionMenus::Menub_NoteIDClick(int tag) {
  const auto id = tNoteIdentification(std::clamp(tag, 0, 2));
  CurrentNoteIdentification = id;
  const int e = CurrentExerciseNumber();
  // The choice is stored for exercise 0 as well, the slot used when no exercise runs.
  if (e >= 0 && e <= 12) ProgramSettingsRec.NoteIdentification()[e] = id;
}

void TOptionMenus::Menub_PlayQuestionLimitClick(int tag) {
  // The stored limit is clamped to 0..255. SetPlayQuestionLimit gets the raw tag and checks it
  // against the menu's item count itself.
  Chosen(ProgramSettingsRec.PlayQuestionLimit, tag, 255);
  SetPlayQuestionLimit(tag);
  screen_->UpdateResultsWindow();
  if (Kernel()) Kernel()->UpdateLimitLabels();
}

void TOptionMenus::Menub_AutoNewClick(int tag) {
  // Turning it off keeps the stored only-if-correct choice. Tags other than 0..2 change nothing
  // and just reapply the stored values.
  if (tag == 0) {
    ProgramSettingsRec.AutoNewQuestion = 0;
  } else if (tag == 1) {
    ProgramSettingsRec.AutoNewQuestion = 1;
    ProgramSettingsRec.AutoNewOnlyIfCorrect = 1;
  } else if (tag == 2) {
    ProgramSettingsRec.AutoNewQuestion = 1;
    ProgramSettingsRec.AutoNewOnlyIfCorrect = 0;
  }
  SetAutoNewQuestion(ProgramSettingsRec.AutoNewQuestion, ProgramSettingsRec.AutoNewOnlyIfCorrect);
}

void TOptionMenus::AutoNewDelayClick(int seconds) {
  SetAutoNewQuestionDelay(Chosen(ProgramSettingsRec.AutoNewDelay, seconds, 255));
}

void TOptionMenus::Menub_AutoReplayQuestionClick() {
  QAction* a = Action("Menub_AutoReplayQuestion");
  // Qt has already flipped a checkable action's state when triggered fires, so that state is taken
  // as the new value. Without the action the stored value is flipped.
  ProgramSettingsRec.AutoReplayQuestion = a ? a->isChecked() : !ProgramSettingsRec.AutoReplayQuestion;
  SetAutoReplayQuestion(ProgramSettingsRec.AutoReplayQuestion);
}

void TOptionMenus::AutoReplayDelayClick(int seconds) {
  SetAutoReplayDelay(Chosen(ProgramSettingsRec.AutoReplayDelay, seconds, 255));
}

void TOptionMenus::Menub_AnswerTimeLimitClick(int tag) {
  SetAnswerTimeLimit(Chosen(ProgramSettingsRec.AnswerTimeLimit, tag, 255));
  screen_->UpdateResultsWindow();
  if (Kernel()) Kernel()->UpdateLimitLabels();
}

void TOptionMenus::Menub_PlayRhythmwithmetronomeClick() {
  // These switches only store the flipped value and mark the menu; no exercise is changed here.
  Check("Menub_PlayRhythmwithmetronome", Toggled(ProgramSettingsRec.PlayRhythmWithMetronome));
}

void TOptionMenus::Menub_ClapRhythmWithMetronomeClick() {
  Check("Menub_ClapRhythmWithMetronome", Toggled(ProgramSettingsRec.ClapWithMetronome));
}

void TOptionMenus::Menub_PlayLeadInClick() { Check("Menub_PlayLeadIn", Toggled(ProgramSettingsRec.PlayLeadIn)); }

void TOptionMenus::Menub_AutoShowRhythmClick() {
  Check("Menub_AutoShowRhythm", Toggled(ProgramSettingsRec.AutoShowRhythm));
}

void TOptionMenus::GuitarTuningClick(int row) {
  // Rows outside the tuning table are ignored.
  if (row < 0 || row >= StringTuningRows) return;
  auto& s = ProgramSettingsRec;
  // Rows outside the table map to kind 0, which guards against an invalid stored tuning.
  auto kindOf = [](int r) { return r >= 0 && r < StringTuningRows ? int(StringTunings[size_t(r)].Kind) : 0; };
  // The program in use is saved for the old tuning's kind before switching, and the new kind's
  // saved program is loaded, so each instrument kind keeps its own sound.
  s.MidiOptions.SetGuitarKindProgram(kindOf(s.GuitarTuning), s.MidiOptions.GuitarSound.Program);
  s.GuitarTuning = uint8_t(row);
  s.MidiOptions.GuitarSound.Program = s.MidiOptions.GuitarKindProgram(kindOf(row));
  s.MidiOptions.GuitarOctaveTransposing = StringTunings[size_t(row)].OctaveTransposing;
  // The program is masked to 7 bits and the channel to 4 bits, the ranges a MIDI program change
  // takes.
  if (s.MidiOptions.SendProgramChange && MidiOut())
    MidiOut()->SendProgramChange(uint8_t(s.MidiOptions.GuitarSound.Program & 0x7F),
                               uint8_t(s.MidiOptions.GuitarSound.Channel & 0x0F));
  // The switches below the tunings keep their marks.
  CheckIndex(Menu("Menub_GuitarTunings"), row, 0, StringTuningRows);
  if (QAction* a = Action("Action_AnswerInput_Guitar")) {
    // The guitar answer-input item is renamed to the instrument kind, clamped to the six texts. An
    // empty text keeps the old label.
    const QString t = LanguageText(kInstrumentKindText[std::clamp(kindOf(row), 0, 5)]);
    if (!t.isEmpty()) a->setText(t);
  }
  // The last row is the custom tuning. The user edits a copy, and the settings take it only when
  // the editor returns true.
  if (row == StringTuningRows - 1) {
    tStringTones tones{};
    std::copy(std::begin(s.StringTones), std::end(s.StringTones), tones.begin());
    bool octave = s.CustomOctaveTransposing;
    if (screen_->EditCustomTuning(tones, octave)) {
      std::copy(tones.begin(), tones.end(), std::begin(s.StringTones));
      s.CustomOctaveTransposing = octave;
    }
    // Even when the edit is cancelled, the stored custom tones and octave setting are loaded, so
    // the custom row always shows what is stored.
    s.MidiOptions.GuitarOctaveTransposing = s.CustomOctaveTransposing;
    tStringTones stored{};
    std::copy(std::begin(s.StringTones), std::end(s.StringTones), stored.begin());
    LoadCustomStringTuning(stored);
  }
  // Selecting comes after loading, so the custom row uses the tones just loaded.
  SelectStringTuning(row);
  if (ExerciseIsCurrent()) {
    screen_->LayoutAnswerArea();
    screen_->RefreshFretboard();
  }
}

void TOptionMenus::Menub_Guitar_LefthandedClick() {
  // Left-handed mirrors the fretboard, so instrument exercises get a new layout. Dots only need a
  // refresh.
  Check("Menub_Guitar_Lefthanded", ToggledGuitarOption(CurrentStringTuning.LeftHanded, goLeftHanded));
  if (dynamic_cast<tInstrumentExercise*>(CurrentEx())) screen_->RelayoutFretboard();
}

void TOptionMenus::Menub_Guitar_ShowDotsClick() {
  Check("Menub_Guitar_ShowDots", ToggledGuitarOption(CurrentStringTuning.ShowFretDots, goShowDots));
  if (dynamic_cast<tInstrumentExercise*>(CurrentEx())) screen_->RefreshFretboard();
}

void TOptionMenus::Menub_TonenamingClick() {
  QMenu* menu = Menu("Menub_Tonenaming");
  if (!menu || menu->actions().isEmpty()) return;
  const int i = int(CurrentToneNaming);
  // A stored naming beyond the item count marks item 0.
  CheckIndex(menu, i < menu->actions().size() ? i : 0);
}

void TOptionMenus::Menub_NoteIdentificationClick() {
  QMenu* menu = Menu("Menub_NoteIdentification");
  if (!menu || menu->actions().isEmpty()) return;
  const int i = int(CurrentNoteIdentification);
  CheckIndex(menu, i < menu->actions().size() ? i : 0);
}

// ---------------------------------------------------------------------------

void TOptionMenus::ConnectMenus() {
  // The action is the connection's context, so the connection goes when the action is destroyed.
  // Names with no action are skipped silently.
  auto bind = [this](const char* name, std::function<void()> fn) {
    if (QAction* a = Action(name)) QObject::connect(a, &QAction::triggered, a, [fn] { fn(); });
  };
  auto bindTag = [this](const char* name, std::function<void(int)> fn) {
    // The handler gets the action's data as an int, so the tag comes from the data, not from the
    // item's position.
    if (QAction* a = Action(name)) QObject::connect(a, &QAction::triggered, a, [a, fn] { fn(a->data().toInt()); });
  };
  bind("Menub_PlayToneOnClick", [this] { Menub_PlayToneOnClickClick(); });
  bind("Menub_ShowFirstTone", [this] { Menub_ShowFirstToneClick(); });
  bind("Menub_ShowKeySignature", [this] { Menub_ShowKeySignatureClick(); });
  bind("Menub_Showkeyname", [this] { Menub_ShowkeynameClick(); });
  bind("Menub_EvaluateNoteLength", [this] { Menub_EvaluateNoteLengthClick(); });
  for (const char* n : {"Menub_AutoAnswer_Disabled", "Menub_AutoAnswer_ToneCount", "Menub_AutoAnswer_CorrectCount"})
    bindTag(n, [this](int t) { Menub_AutoAnswerClick(t); });
  for (const char* n : {"Menub_Tonenaming_Standard", "Menub_Tonenaming_FixedDo", "Menub_Tonenaming_MovableDo"})
    bindTag(n, [this](int t) { Menub_Tonenaming_Click(t); });
  for (const char* n : {"Menub_NoteIDAbsolute", "Menub_NoteIDAnyoctave", "Menub_NoteIDRelative"})
    bindTag(n, [this](int t) { Menub_NoteIDClick(t); });
  for (const char* n : {"Menub_PlayQuestionNoLimit", "Menub_PlayQuestionOnce", "Menub_PlayQuestion2times",
                        "Menub_PlayQuestion3times"})
    bindTag(n, [this](int t) { Menub_PlayQuestionLimitClick(t); });
  for (const char* n : {"Menub_AutoNew_Disabled", "Menub_AutoNew_IfCorrect", "Menub_AutoNew_Always"})
    bindTag(n, [this](int t) { Menub_AutoNewClick(t); });
  bind("Menub_AutoReplayQuestion", [this] { Menub_AutoReplayQuestionClick(); });
  bind("Menub_PlayRhythmwithmetronome", [this] { Menub_PlayRhythmwithmetronomeClick(); });
  bind("Menub_ClapRhythmWithMetronome", [this] { Menub_ClapRhythmWithMetronomeClick(); });
  bind("Menub_PlayLeadIn", [this] { Menub_PlayLeadInClick(); });
  bind("Menub_AutoShowRhythm", [this] { Menub_AutoShowRhythmClick(); });
  bind("Menub_Guitar_Lefthanded", [this] { Menub_Guitar_LefthandedClick(); });
  bind("Menub_Guitar_ShowDots", [this] { Menub_Guitar_ShowDotsClick(); });
  // The items from First on (up to the first separator when UpToSeparator).
  auto bindItems = [](QMenu* menu, int first, std::function<void(int)> fn, bool upToSeparator = false) {
    if (!menu) return;
    const auto items = menu->actions();
    // Separators are skipped, or they end the loop when upToSeparator is set.
    for (int i = first; i < items.size(); ++i) {
      QAction* a = items[i];
      if (a->isSeparator() && upToSeparator) break;
      if (a->isSeparator()) continue;
      // Each item passes its own data value, such as seconds or a tuning row.
      QObject::connect(a, &QAction::triggered, a, [a, fn] { fn(a->data().toInt()); });
    }
  };
  // Only items from 5 on are delays; the on/off choices before them are bound by name above.
  bindItems(Menu("Menub_AutoNewQuestion"), 5, [this](int s) { AutoNewDelayClick(s); });
  // Items from 3 on are replay delays; the replay switch above them is bound by name.
  bindItems(Menu("Menub_ReplayQuestion"), 3, [this](int s) { AutoReplayDelayClick(s); });
  bindItems(Menu("Menub_AnswerTimeLimit"), 0, [this](int s) { Menub_AnswerTimeLimitClick(s); });
  // Binding stops at the first separator, so the switches below the tunings are not taken for
  // tuning rows.
  bindItems(Menu("Menub_GuitarTunings"), 0, [this](int r) { GuitarTuningClick(r); }, true);
  // The mark is set again from the current global each time the menu opens.
  if (QMenu* m = Menu("Menub_Tonenaming")) QObject::connect(m, &QMenu::aboutToShow, m, [this] { Menub_TonenamingClick(); });
  if (QMenu* m = Menu("Menub_NoteIdentification"))
    QObject::connect(m, &QMenu::aboutToShow, m, [this] { Menub_NoteIdentificationClick(); });
}
