// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/ExcIntervalSam.h"

#include <algorithm>
#include <cstdlib>

#include <QFontMetrics>
#include <QPainter>

#include "data/Seams.h"
#include "exercises/ExTonesID.h"
#include "theory/NoteUtils.h"
#include "theory/PaintBox.h"
#include "theory/ScreenGuitar.h"
#include "theory/ScreenStaff.h"

namespace {
// Items 1 to 37 of the library's interval part are offered; ItemSize also clamps its index to this
// bound.
constexpr int kIntervalItems = 37;
// Every play event of this exercise goes on this track.
constexpr int kToneTrack = 1;

// The size code is the low nibble of RangeAndRoot: 1 gives tones 50 to 73, 2 gives 48 to 83, and
// every other code, 0 included, gives 55 to 66.
void DefaultRange(int size, int& low, int& high) {
  switch (size) {
    case 1: low = 50, high = 73; break;
    case 2: low = 48, high = 83; break;
    default: low = 55, high = 66; break;
  }
}
}  // namespace

TIntervalSam::TIntervalSam() {
  ExNo = ex3IntvComp;
  WinState.ControlButtons[1].ImageIndex = ciPlayQuestion;
  WinState.ControlButtons[2].ImageIndex = ciPlayA;
  WinState.ControlButtons[3].ImageIndex = ciPlayB;
  WinState.VisibleElements = ElementBit(ewABbuttons);
  ChordMode = 1;
  StaffMode = 0;
  StaffKey = 0;
  // Both tones of each interval get weight 3, the same weight BuildTones gives every tone it
  // builds.
  TonesA[0].Weight = TonesA[1].Weight = 3;
  TonesB[0].Weight = 3;
  TonesB[1].Weight = 3;
}

void TIntervalSam::LoadSettings() {
  const tChordExSetupV5& o = CurrentSetup().Ex3;
  PlayStyleCount = 0;
  // Option flag s (1 to 3) selects style s - 1; PlayStyles is 1-based, and plain arpeggios are
  // replaced by their held forms as they are added.
  for (int s = 1; s <= 3; ++s) {
    if (!o.PlayStyle[s - 1]) continue;
    uint8_t style = uint8_t(s - 1);
    if (style == ptArpUp) style = ptArpUpKling;
    if (style == ptArpDown) style = ptArpDownKling;
    PlayStyles[++PlayStyleCount] = style;
  }
  // With no style selected, the tones are played together.
  if (PlayStyleCount == 0) {
    PlayStyleCount = 1;
    PlayStyles[1] = ptSimul;
  }
  int low, high;
  // Bit 0x10 clear means one of the preset ranges, with RootToGuitar set; set means the set-up's
  // own lowest and highest tones.
  if ((o.RangeAndRoot & 0x10) == 0) {
    DefaultRange(o.RangeAndRoot & 0x0F, low, high);
    RootToGuitar = true;
  } else {
    low = o.RootsNkeys.LowestTone;
    high = o.RootsNkeys.HighestTone;
    RootToGuitar = false;
  }
  LowestRoot = uint8_t(std::clamp(low, 0, 127));
  // The range is clamped to at least 0; for size code 1 this gives LowestRoot 50 and RootRange 23.
  RootRange = uint8_t(std::max(0, high - low));
  SameRoot = o.ExtraOption != 0;

  const TToneDataPartV5& lib = Library().Intervals;
  ItemCount = 0;
  for (int i = 1; i <= kIntervalItems; ++i) {
    // Items that are not selected, or that have fewer than two tones, are left out, so every
    // stored item has a size.
    if (!o.Items[i - 1] || lib.Count[i - 1] < 2) continue;
    TSessionData& d = Items[size_t(++ItemCount)];
    // At most 12 tones are kept, the size of the tone arrays that BuildTones fills.
    d.Count = std::min<uint8_t>(lib.Count[i - 1], 12);
    d.Tones = lib.Defs[i - 1];
    // Tones are stored relative to 60: a library tone of 64 becomes 4, to be placed on a root
    // later in BuildTones.
    for (int t = 0; t < d.Count; ++t) d.Tones[size_t(t)].Tone = int8_t(d.Tones[size_t(t)].Tone - 60);
    d.Name = lib.Names[i - 1].Str();
  }
  Permissions = o.Permissions;
  TExerciseBaseClass::LoadSettings();
}

int TIntervalSam::ItemSize(int i) const {
  const TSessionData& d = Items[size_t(std::clamp(i, 0, kIntervalItems))];
  // The size is the second tone minus the first; tones 0 and 7 give 7. Anything with fewer than
  // two tones gives 0.
  return d.Count >= 2 ? d.Tones[1].Tone - d.Tones[0].Tone : 0;
}

// True when at least one item differs in size from item 1. BuildQuestion's loop for B ends only if
// such an item exists, which is why NewQuestion checks this first.
bool TIntervalSam::CanAsk() const {
  for (int i = 2; i <= ItemCount; ++i)
    if (ItemSize(i) != ItemSize(1)) return true;
  return false;
}

void TIntervalSam::BuildTones(int item, int root, std::array<tNoteEx, 12>& out, uint8_t& count) const {
  const TSessionData& d = Items[size_t(item)];
  count = d.Count;
  // Every tone goes on the letter its interval number gives above the
  // root's letter, so the written interval is the one named. The root is
  // written sharp (or plain); when that would need a double accidental, it
  // is written flat instead: B flat - D, not A sharp - C double sharp.
  auto spellOn = [&](int rootLetter) {
    // Stays true only if every tone needs no more than one sharp or flat.
    bool single = true;
    for (int i = 0; i < count; ++i) {
      tNoteEx t = ItemToneOnRoot(d.Tones[size_t(i)], root);
      // The tone's letter offset is counted from the root's letter, so a third always lands two
      // letters above the root.
      t.Step = int8_t(rootLetter + t.Letter);
      t.Note.Spelling = int8_t(SpellInKey(t, 0, 0, false));
      single = single && std::abs(t.Note.Spelling) <= 1;
      t.NoteValue = nvWhole;
      t.Mark = qrCorrect;
      t.Weight = 3;
      t.EndMark = i == count - 1 ? 2 : 0;
      // Every attempt overwrites out, so the spelling of the last call to spellOn is the one kept.
      out[size_t(i)] = t;
    }
    return single;
  };
  // FloorMod keeps the pitch class in 0 to 11, even for a negative root.
  const int pc = FloorMod(root, 12);
  // A white-key root keeps its first spelling even when a double accidental results. A black-key
  // root tries the flat letter, and only if that fails too is the sharp spelling written again.
  if (!spellOn(SharpSpelling[size_t(pc)].Letter) && IsBlackKey(pc) && !spellOn(FlatSpelling[size_t(pc)].Letter))
    spellOn(SharpSpelling[size_t(pc)].Letter);  // double either way: the sharp root stays
}

void TIntervalSam::AssignIntervalStrings(std::array<tNoteEx, 12>& Tones, int Count) const {
  if (Count <= 0) return;
  // Only the bare notes go to the string assignment, and only their string numbers are copied
  // back, so letters, marks and positions stay as BuildTones made them.
  std::array<tBasicNote, 12> notes{};
  for (int i = 0; i < Count; ++i) notes[size_t(i)] = Tones[size_t(i)].Note;
  const tGuitar* board = OnScreen() ? Screen()->Fretboard() : nullptr;
  if (board) {
    board->AssignChordStrings(notes.data(), Count);
  } else {
    // No fretboard on the screen now: the current tuning, untransposed.
    const tGuitarBase untransposed;
    untransposed.AssignChordStrings(notes.data(), Count);
  }
  for (int i = 0; i < Count; ++i) Tones[size_t(i)].Note.StringNo = notes[size_t(i)].StringNo;
}

void TIntervalSam::BuildQuestion() {
  // A is drawn first; B is then drawn again and again until its size differs from A's, so this
  // must only run after CanAsk returned true.
  ItemA = uint8_t(1 + Random(ItemCount));
  // Two intervals of one size have no larger one: B differs in size.
  do {
    ItemB = uint8_t(1 + Random(ItemCount));
  } while (ItemB == ItemA || ItemSize(ItemB) == ItemSize(ItemA));

  const int32_t shiftA = RangeShift(Items[ItemA].Tones, Items[ItemA].Count, 0);
  const int32_t shiftB = RangeShift(Items[ItemB].Tones, Items[ItemB].Count, 0);
  // A range of 0 has one root, the lowest.
  auto drawRoot = [this] { return LowestRoot + (RootRange > 0 ? Random(RootRange) : 0); };
  if (SameRoot) {
    // With one shared root, a negative shift of either interval wins, the more negative one if
    // both are negative; otherwise the larger positive shift is used. For shifts of -3 and 2 the
    // shared shift is -3; two zero shifts give 0.
    int32_t shift = 0;
    if (shiftA < 0 || shiftB < 0)
      shift = std::min(shiftA, shiftB);
    else if (shiftA > 0 || shiftB > 0)
      shift = std::max(shiftA, shiftB);
    RootA = RootB = drawRoot() + shift;
  } else {
    RootA = drawRoot() + shiftA;
    RootB = drawRoot() + shiftB;
  }
  // One style from 1 to PlayStyleCount is used for both intervals.
  PlayStyle = PlayStyles[size_t(1 + Random(PlayStyleCount))];
  std::array<tNoteEx, 12> a{};
  BuildTones(ItemA, RootA, a, CountA);
  AssignIntervalStrings(a, CountA);
  // TonesA holds interval A at its start; after an answer, EvaluateAnswer appends B behind it.
  std::copy(a.begin(), a.end(), TonesA.begin());
  BuildTones(ItemB, RootB, TonesB, CountB);
  AssignIntervalStrings(TonesB, CountB);
  // Starting at 0 and 127 lets the first tone replace both bounds; they span both intervals before
  // ChooseClef runs.
  HighestTone = 0;
  LowestTone = 127;
  for (int i = 0; i < CountA; ++i) {
    HighestTone = std::max<int32_t>(HighestTone, TonesA[size_t(i)].Note.Tone);
    LowestTone = std::min<int32_t>(LowestTone, TonesA[size_t(i)].Note.Tone);
  }
  for (int i = 0; i < CountB; ++i) {
    HighestTone = std::max<int32_t>(HighestTone, TonesB[size_t(i)].Note.Tone);
    LowestTone = std::min<int32_t>(LowestTone, TonesB[size_t(i)].Note.Tone);
  }
  ChooseClef();
  Answered = false;
}

// The captions and font size are kept so that AttachScreen can restore them on a screen attached
// later.
void TIntervalSam::SetAB(const std::string& A, const std::string& B, int Size) {
  CaptionA = A;
  CaptionB = B;
  ButtonFontSize = Size;
  if (OnScreen()) Screen()->SetABButtons(A, B, Size);
}

void TIntervalSam::ShowTones() {
  if (OnScreen())
    Screen()->ShowInstrumentTones(std::span<const tNoteEx>(TonesA.data(), Answered ? CountA + CountB : 0),
                                  HighestTone, LowestTone);
}

void TIntervalSam::QueueInterval(bool IsA) {
  const tSoundVoice piano = ExKernel().PianoVoice();
  if (IsA)
    ExSound().QueueTones(std::span<const tNoteEx>(TonesA.data(), CountA), 0, CountA - 1, PlayStyle, piano);
  else
    ExSound().QueueTones(std::span<const tNoteEx>(TonesB.data(), CountB), 0, CountB - 1, PlayStyle, piano);
}

void TIntervalSam::NewQuestion() {
  // With one item, or with all items of one size, no question can be built: button 0 is disabled
  // and nothing plays.
  if (ItemCount <= 1 || !CanAsk()) {
    SetControlButton(0, false);
    return;
  }
  // The frame bits are cleared so that ccToneTonicIntroOver hides both frames until an answer is
  // given.
  WinState.VisibleElements &= ~(ElementBit(ewButtonFrameA) | ElementBit(ewButtonFrameB));
  const bool tutor = ExKernel().TutorMode();
  if (OnScreen()) {
    Screen()->StopButtonFlash();
    Screen()->SetPlayStyleActions(!tutor, -1);
  }
  SetAutoNewTimer(false);
  SetAB("&A", "&B", 36);
  BuildQuestion();
  AutoReplayStopped = false;
  PlayCount = 1;
  SetFrame(true, fsPlay);
  SetFrame(false, fsHide);

  IExerciseSound& snd = ExSound();
  // The order of the queue matters: A plays, then a 400 ms pause, then ccToneTonicIntro moves the
  // play frame to B; B plays, then ccToneTonicIntroOver enables button 1, and ccTonePlaybackEnded
  // finally calls StopPlaying.
  snd.Stop();
  QueueInterval(true);
  snd.AddPlayEvent(kToneTrack, 400, 0, kPlayEventTimer);
  snd.AddPlayEvent(kToneTrack, ExNo, ccToneTonicIntro, kPlayEventCall);
  QueueInterval(false);
  snd.AddPlayEvent(kToneTrack, ExNo, ccToneTonicIntroOver, kPlayEventCall);
  if (TimeLimitOn) snd.AddPlayEvent(kToneTrack, ExNo, ccArmTimers, kPlayEventCall);
  snd.AddPlayEvent(kToneTrack, ExNo, ccTonePlaybackEnded, kPlayEventCall);
  snd.Play();

  // This is the index of the checked style action: 0 for simultaneous, 1 for either upward style,
  // 2 for anything else.
  const int checked = PlayStyle == ptSimul ? 0 : (PlayStyle == ptArpUp || PlayStyle == ptArpUpKling) ? 1 : 2;
  if (OnScreen()) Screen()->SetPlayStyleActions(!tutor, checked);
  SetInfoText(ExKernel().LanguageText(txIntvListen));
  SetControlButton(0, !tutor);
  for (int i = 1; i <= 3; ++i) SetControlButton(i, false);
  // Button 4 stays enabled and focused while sound plays; StopPlaying disables it again.
  SetControlButton(4, true);
  FocusControlButton(4);
  ShowTones();
  TExerciseBaseClass::NewQuestion();
}

void TIntervalSam::StopTimersForPlay() {
  SetAutoNewTimer(false);
  ExSound().Stop();
  if (OnScreen()) Screen()->StopAutoRepeatTimer();
}

// A replay of the whole question works like NewQuestion, but with an 800 ms gap, with PlayCount
// raised, and without arming the timers.
void TIntervalSam::PlayQuestion() {
  SetFrame(true, fsPlay);
  SetFrame(false, fsHide);
  SetAutoNewTimer(false);
  AutoReplayStopped = false;
  ++PlayCount;
  ExSound().Stop();
  if (OnScreen()) Screen()->StopAutoRepeatTimer();
  IExerciseSound& snd = ExSound();
  QueueInterval(true);
  snd.AddPlayEvent(kToneTrack, 800, 0, kPlayEventTimer);
  snd.AddPlayEvent(kToneTrack, ExNo, ccToneTonicIntro, kPlayEventCall);
  QueueInterval(false);
  snd.AddPlayEvent(kToneTrack, ExNo, ccToneTonicIntroOver, kPlayEventCall);
  SetControlButton(4, true);
  FocusControlButton(4);
  snd.AddPlayEvent(kToneTrack, ExNo, ccTonePlaybackEnded, kPlayEventCall);
  snd.Play();
  for (int i = 1; i <= 3; ++i) SetControlButton(i, false);
}

// Interval A (PlayAnswer) or B (CheckAnswer) alone, counted against the play limit.
void TIntervalSam::PlayOneInterval(bool First) {
  // Before an answer, a nonzero PlayLimit that PlayCount has reached blocks the replay: with a
  // limit of 3 and 3 plays, nothing sounds. A limit of 0 means no limit.
  if (!Answered && PlayLimit != 0 && PlayCount >= PlayLimit) return;
  for (int i = 1; i <= 3; ++i) SetControlButton(i, false);
  SetControlButton(4, true);
  FocusControlButton(4);
  ++PlayCount;
  StopTimersForPlay();
  const bool timerIdle = OnScreen() ? !Screen()->QuestionTimeLimitRunning() : true;
  // The timers are armed when the time limit is on but not yet running, or when auto replay is on.
  if (!Answered && ((TimeLimitOn && timerIdle) || AutoReplay)) HandleMessage(ccArmTimers);
  QueueInterval(First);
  ExSound().AddPlayEvent(kToneTrack, ExNo, ccTonePlaybackEnded, kPlayEventCall);
  ExSound().Play();
}

void TIntervalSam::PlayAnswer() { PlayOneInterval(true); }
void TIntervalSam::CheckAnswer() { PlayOneInterval(false); }

void TIntervalSam::HandleMessage(int32_t Code) {
  // The visible bits are read once, before any SetFrame below changes them.
  const tVisibleElements ve = WinState.VisibleElements;
  switch (Code) {
    case ccToneTonicIntro:
      SetFrame(true, fsHide);
      SetFrame(false, fsPlay);
      break;
    case ccToneTonicIntroOver:
      SetControlButton(1, true);
      // The bits are set only once an answer has marked the frames, so after a replay they show
      // the result again; before an answer they hide both frames.
      SetFrame(true, (ve & ElementBit(ewButtonFrameA)) ? (RightAnswer == 1 ? fsCorrect : fsWrong) : fsHide);
      SetFrame(false, (ve & ElementBit(ewButtonFrameB)) ? (RightAnswer == 1 ? fsWrong : fsCorrect) : fsHide);
      break;
    case ccTonePlaybackEnded: StopPlaying(false, true); break;
    case ccArmTimers: ArmAnswerTimers(); break;
    default: break;
  }
}

void TIntervalSam::StopPlaying(bool UserStop, bool AllowAutoNext) {
  ExSound().Stop();
  if (OnScreen()) Screen()->StopAutoRepeatTimer();
  // A stop by the user ends auto replay only when there is no play limit.
  if (UserStop && PlayLimit == 0) AutoReplayStopped = true;
  const bool timerIdle = OnScreen() ? !Screen()->QuestionTimeLimitRunning() : true;
  if (!Answered && ((TimeLimitOn && timerIdle) || AutoReplay)) HandleMessage(ccArmTimers);
  // Replay buttons stay usable after an answer, with no limit, or while plays remain: a limit of 2
  // with 2 plays disables them.
  const bool replay = Answered || PlayLimit == 0 || PlayLimit > PlayCount;
  for (int i = 1; i <= 3; ++i) SetControlButton(i, replay);
  SetControlButton(4, false);
  if (Answered) {
    FocusControlButton(0);
  } else {
    FocusControlButton(1);
    SetFrame(true, fsHide);
    SetFrame(false, fsHide);
  }
  // The automatic next question needs this call to allow it, an answer, the option on, and a right
  // answer unless the option accepts wrong ones as well.
  SetAutoNewTimer(AllowAutoNext && Answered && AutoNewQuestionOn && (LastCorrect || !AutoNewOnlyIfCorrect));
}

// Before an answer, A is the choice; afterwards it replays interval A.
void TIntervalSam::ButtonAClick() {
  if (!Answered)
    EvaluateAnswer(1);
  else
    PlayAnswer();
}

void TIntervalSam::ButtonBClick() {
  if (!Answered)
    EvaluateAnswer(2);
  else
    CheckAnswer();
}

void TIntervalSam::EvaluateAnswer(int Answer) {
  if (Answered) return;
  ExSound().Stop();
  if (OnScreen()) {
    Screen()->StopQuestionTimeLimit();
    Screen()->StopAutoRepeatTimer();
    Screen()->SetPlayStyleActions(true, -1);
  }
  for (int i = 0; i <= 3; ++i) SetControlButton(i, true);
  FocusControlButton(0);
  SetControlButton(4, false);

  // Sizes come from the first two tones of each interval; 7 against 4 makes A the right answer,
  // and equal sizes count as B.
  const int sizeA = TonesA[1].Note.Tone - TonesA[0].Note.Tone;
  const int sizeB = TonesB[1].Note.Tone - TonesB[0].Note.Tone;
  RightAnswer = sizeA > sizeB ? 1 : 2;
  const bool right = RightAnswer == Answer;
  SetInfoText(ExKernel().LanguageText(right ? txIntvRight : txIntvWrong));
  const bool aRight = RightAnswer == 1;
  SetFrame(aRight, fsCorrect);
  // The other frame is hidden when the user was right and marked wrong when not.
  SetFrame(!aRight, right ? fsHide : fsWrong);
  for (int i = 0; i < CountA; ++i) TonesA[size_t(i)].Mark = aRight ? qrCorrect : qrWrong;
  for (int i = 0; i < CountB; ++i) TonesB[size_t(i)].Mark = aRight ? qrWrong : qrCorrect;
  if (OnScreen()) Screen()->StartButtonFlash(4);
  // B is appended after A so that ShowTones and the staff frames read both intervals from one
  // array.
  for (int i = 0; i < CountB; ++i) TonesA[size_t(CountA + i)] = TonesB[size_t(i)];
  SetAB(Items[ItemA].Name, Items[ItemB].Name, 14);
  // GradeAnswer's result tells whether the lesson ended; then no automatic next question is set.
  const bool lessonEnded = GradeAnswer(right ? 100 : 0, right);
  ShowTones();
  if (lessonEnded) return;
  SetAutoNewTimer(AutoNewQuestionOn && (right || !AutoNewOnlyIfCorrect));
}

void TIntervalSam::SetFrame(bool IsA, tFrameState State) {
  (IsA ? FrameA : FrameB) = State;
  const tVisibleElements bit = ElementBit(IsA ? ewButtonFrameA : ewButtonFrameB);
  // Only marked frames set their visible bit; play and hide clear it, which is what
  // ccToneTonicIntroOver reads.
  if (State == fsWrong || State == fsCorrect)
    WinState.VisibleElements |= bit;
  else
    WinState.VisibleElements &= ~bit;
  if (OnScreen()) Screen()->SetABFrame(IsA, State);
}

void TIntervalSam::ResetExercise(bool ClearResults) {
  TExerciseBaseClass::ResetExercise(ClearResults);
  ResetControlButtons(3, true, txIntvReset);
  // The last question's interval names and marks go with it: a new session
  // (a lesson after free practice, or the other way round) starts on A and B.
  SetAB("&A", "&B", 36);
  SetFrame(true, fsHide);
  SetFrame(false, fsHide);
  // Answered is set with no tones, so ShowTones shows nothing and no old answer stays on the
  // instruments.
  Answered = true;
  HighestTone = LowestTone = 60;
  CountA = CountB = 0;
  ShowTones();
}

void TIntervalSam::AttachScreen(IExerciseScreen& Screen) {
  // The A/B buttons are hooked before the base attach; the stored captions and frames are then
  // shown on the new screen.
  Screen.HookABButtons(this);
  tInstrumentExercise::AttachScreen(Screen);
  IExerciseKernel& kernel = ExKernel();
  if (kernel.SendProgramChangeOn()) {
    const tSoundVoice p = kernel.PianoVoice();
    ExSound().SendProgramChange(p.Program, p.Channel);
  }
  Screen.SetABButtons(CaptionA, CaptionB, ButtonFontSize);
  Screen.SetABFrame(true, FrameA);
  Screen.SetABFrame(false, FrameB);
  ShowTones();
}

QRect TIntervalSam::StaffToneFrame(const tNoteEx* Tones, int Count, int LineSpacing) {
  if (!Tones || Count <= 0) return {};
  int left = Tones[0].X, right = Tones[0].X, top = Tones[0].Y, bottom = Tones[0].Y;
  bool accidental = false;
  for (int i = 0; i < Count; ++i) {
    const tNoteEx& t = Tones[i];
    left = std::min<int>(left, t.X);
    right = std::max<int>(right, t.X);
    top = std::min<int>(top, t.Y);
    bottom = std::max<int>(bottom, t.Y);
    // An AccidentalColumn of 255 marks a tone without an accidental.
    accidental = accidental || t.AccidentalColumn != 255;
  }
  // With a spacing of 10 the frame reaches 15 pixels left of the leftmost head, or 30 if any tone
  // has an accidental, 15 right of the rightmost head, and 15 above the top and below the bottom.
  const int s = std::max(LineSpacing, 4);
  // A head reaches about a line spacing either side of its x; accidentals
  // stand up to two and a half spacings left of it.
  const int l = left - (accidental ? 3 * s : 3 * s / 2);
  const int r = right + 3 * s / 2;
  return QRect(QPoint(l, top - 3 * s / 2), QPoint(r, bottom + 3 * s / 2));
}

void TIntervalSam::FrameStaffTones(TSheet& Sheet, const tNoteEx* Drawn, int Count) const {
  // Drawn must hold both intervals, A first and then B, as EvaluateAnswer arranged them.
  if (!Answered || !Drawn || !Sheet.PaintBox || CountA == 0 || CountB == 0 || Count < CountA + CountB) return;
  // The colours of the frames around buttons A and B: green for the right
  // interval, red for the other.
  const QColor green(0x7C, 0xD3, 0x7C), red(0xD6, 0x85, 0x85);
  struct tGroup {
    int From, Count;
    const std::string* Name;
    QColor Colour;
  };
  // Group A starts at tone 0 and group B at CountA; only the right interval's frame is green.
  const tGroup groups[2] = {{0, CountA, &Items[ItemA].Name, RightAnswer == 1 ? green : red},
                            {CountA, CountB, &Items[ItemB].Name, RightAnswer == 2 ? green : red}};
  Sheet.PaintBox->DrawOnPicture([&](QPainter& p) {
    p.setBrush(Qt::NoBrush);
    const QFontMetrics fm(p.font());
    for (const tGroup& g : groups) {
      const QRect frame = StaffToneFrame(Drawn + g.From, g.Count, Sheet.LineSpacing);
      if (frame.isEmpty()) continue;
      QPen pen(g.Colour.darker(115));
      pen.setWidth(2);
      p.setPen(pen);
      p.drawRoundedRect(frame, 4, 4);
      const QString name = QString::fromStdString(*g.Name);
      const int w = fm.horizontalAdvance(name);
      // Above the frame, or inside its top when the frame reaches the top edge.
      const QRect text(frame.center().x() - w / 2, std::max(frame.top() - fm.height() - 2, 0), w + 1, fm.height());
      p.drawText(text, Qt::AlignLeft | Qt::AlignTop, name);
    }
  });
}
