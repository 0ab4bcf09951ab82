// SPDX-License-Identifier: GPL-3.0-or-later
// tExTonesID: checking and grading, the answer buttons and the tone-name line.
#include "data/ExerciseTraits.h"
#include "exercises/ExTonesID.h"

#include <algorithm>

#include <QtGlobal>

#include "exercises/ExerciseScreen.h"
#include "theory/NoteUtils.h"

namespace {

// Counters stop at 0xFFFF instead of wrapping to 0.
uint16_t Saturated(uint16_t v) { return v == 0xFFFF ? v : uint16_t(v + 1); }

// Replaces the first "%s" (or "%0:s") of a language text by Arg; a text
// without one is returned as it stands.
std::string FormatOneText(const std::string& Format, const std::string& Arg) {
  // "%s" is tried before "%0:s", and only the first occurrence is replaced. FormatOneText("Is
  // %s?", "C") gives "Is C?".
  for (const char* p : {"%s", "%0:s"}) {
    const auto at = Format.find(p);
    if (at != std::string::npos) return Format.substr(0, at) + Arg + Format.substr(at + std::string(p).size());
  }
  return Format;
}

}  // namespace

// ---------------------------------------------------------------------------
// Counting

int tExTonesID::CountRightTones() const {
  int mode = NoteIdentification();
  // Relative naming needs two tones, so a one-tone question is counted by pitch class.
  if (mode == niRelative && ToneCount == 1) mode = niAnyoctave;
  int right = 0;
  if (AnswerCount == 0 || ToneCount == 0) return 0;
  // One answer tone against a longer question scores at most 1, when it matches any question tone.
  if (AnswerCount == 1 && ToneCount > 1) {
    const int a = AnswerTones[0].Note.Tone;
    for (int j = 0; j < ToneCount; ++j) {
      const int q = QuestionTones[size_t(j)].Note.Tone;
      if (mode == niAbsolute && q == a) ++right;
      if (mode == niAnyoctave && FloorMod(q - a, 12) == 0) ++right;
    }
    return std::min(right, 1);
  }
  // Only positions that exist in both the answer and the question count:
  // extra answer tones never meet what an earlier question left behind.
  const int n = std::min<int>(AnswerCount, ToneCount);
  // The first tones are the base that relative counting measures intervals from.
  const int q0 = QuestionTones[0].Note.Tone, a0 = AnswerTones[0].Note.Tone;
  for (int j = 0; j < n; ++j) {
    const int q = QuestionTones[size_t(j)].Note.Tone, a = AnswerTones[size_t(j)].Note.Tone;
    switch (mode) {
      case niAbsolute: right += q == a; break;
      case niAnyoctave: right += FloorMod(q - a, 12) == 0; break;
      // Relative and any other mode: a position from 1 on is right when its interval from the
      // first tone matches. Question 60 64 67 against answer 62 66 69 gives 2 here.
      default: right += j >= 1 && q - q0 == a - a0; break;
    }
  }
  // The first tone counts once any interval is right, so the example above gives 3.
  if (mode == niRelative && right > 0) ++right;
  return right;
}

int tExTonesID::MatchAnswerItem() const {
  // An interval pattern needs at least two tones.
  if (AnswerCount < 2 || IsChordProg()) return 0;
  const int n = AnswerCount;
  // Items run from 1 to kLibraryItems inclusive, and 0 means no match.
  for (int i = 1; i <= kLibraryItems; ++i) {
    for (const tChordItem& v : ItemRecs[size_t(i)].Variants) {
      if (v.Count != n) continue;
      bool same = true;
      for (int k = 0; k + 1 < n && same; ++k) {
        const int want = v.Tones[size_t(k + 1)].Tone - v.Tones[size_t(k)].Tone;
        // Only the intervals are compared, so any transposition matches. Reversed reads the answer
        // from its end: for three tones, k = 0 compares A[1] - A[2].
        const int got = Reversed ? AnswerTones[size_t(n - k - 2)].Note.Tone - AnswerTones[size_t(n - k - 1)].Note.Tone
                                 : AnswerTones[size_t(k + 1)].Note.Tone - AnswerTones[size_t(k)].Note.Tone;
        same = want == got;
      }
      if (same) return i;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Checking

void tExTonesID::CheckAnswer() {
  if (Answered) return;
  // A tone still pending is entered before checking.
  if (!IsChordProg() && PendingTone.Tone != 0 && PendingSource != iiNone) CommitInputTone(false, false);
  AnsweredDescending = false;
  // A sung interval with one sung tone and no given tone shown is rebuilt as a two-tone answer,
  // with the reference tone added.
  if (ExNo == ex12IntvSing && AnswerCount == 1 && ToneCount == 2 &&
      (GivenTone < 0 || GivenToneState == psGrayedInvisible)) {
    const int ri = std::clamp<int>(RefIndex, 0, 1);
    tNoteEx ref = QuestionTones[size_t(ri)];
    const tNoteEx& other = QuestionTones[size_t(1 - ri)];
    const tNoteEx sung = AnswerTones[0];
    if (NoteIdentification() == niAnyoctave) {
      const int d = sung.Note.Tone - other.Note.Tone;
      int k = 0;
      // The reference is moved by k octaves, where k grows once d exceeds ±6 semitones. d = 7
      // gives k = 1, d = 6 gives k = 0, d = -7 gives k = -1, and d = 19 gives k = 2.
      if (d > 6)
        k = (d - 6) / 12 + 1;
      else if (d < -6)
        k = -((-d - 6) / 12 + 1);
      ref.Note.Tone = int8_t(std::clamp(ref.Note.Tone + 12 * k, 0, 127));
    }
    ref.Mark = qrPreselected;
    AnswerTones[0] = ref;
    AnswerTones[1] = sung;
    AnswerCount = 2;
    // The rebuilt answer is kept ascending, and the swap is remembered as descending.
    if (ref.Note.Tone > sung.Note.Tone) {
      std::swap(AnswerTones[0], AnswerTones[1]);
      AnsweredDescending = true;
    }
    GivenTone = ri;
    GivenToneState = psInserted;
  }
  const int right = CountRightTones();
  int second = right;
  // With rhythm, the second count is the number of positions whose note value matches.
  if (ExNo == ex9MeloDict && WithRhythm) {
    second = 0;
    const int n = std::min<int>(AnswerCount, ToneCount);
    for (int j = 0; j < n; ++j) second += AnswerTones[size_t(j)].NoteValue == QuestionTones[size_t(j)].NoteValue;
  }
  // A fully right answer, or any melody, is graded against the asked item. Otherwise the item the
  // answer forms is looked up.
  if ((AnswerCount == ToneCount && right == ToneCount) || ExNo == ex9MeloDict) {
    EvaluateAnswer(Item, right, second);
    return;
  }
  MatchedItem = uint8_t(MatchAnswerItem());
  // A descending sung interval matching items 2..25 is moved 24 places on.
  if (ExNo == ex12IntvSing && AnswerCount == 2 && AnsweredDescending && MatchedItem >= 2 && MatchedItem <= 25)
    MatchedItem = uint8_t(MatchedItem + 24);
  EvaluateAnswer(MatchedItem, right, -1);
}

void tExTonesID::EvaluateAnswer(int Choice, int Right, int Second) {
  // A Right of -1 comes from an answer button (AnswerButtonClick), and Choice is the button's
  // item.
  if (!IsChordProg() && PendingTone.Tone != 0 && PendingSource != iiNone) CommitInputTone(false, false);
  if (Answered) return;
  SpellAnswerAsAsked();
  Answered = true;
  // A key signature kept back until now comes with the answer.
  ShowStaffKey();
  // The right answer follows the answer for display.
  if (!IsChordProg()) {
    // The question's tones are appended after the answer as far as the array allows. EndMark 1
    // ends the answer part and 2 ends the whole.
    const int room = int(AnswerTones.size()) - AnswerCount;
    const int n = std::min<int>(ToneCount, room);
    for (int j = 0; j < n; ++j) {
      AnswerTones[size_t(AnswerCount + j)] = QuestionTones[size_t(j)];
      AnswerTones[size_t(AnswerCount + j)].EndMark = uint8_t(j == n - 1 ? 2 : 0);
    }
    if (AnswerCount > 0) AnswerTones[size_t(AnswerCount - 1)].EndMark = 1;
  }
  // The answer cannot be undone once graded.
  UndoCount = 0;
  SetControlButton(0, true);
  SetControlButton(1, true);
  SetControlButton(2, AnswerCount > 0);
  SetControlButton(3, false);
  UndoEnabled = false;
  if (OnScreen()) Screen()->SetUndoEnabled(false);
  FocusControlButton(0);

  IExerciseKernel& kernel = ExKernel();
  // A first tone shown as given is not scored.
  const int g = ShowFirstTone ? 1 : 0;
  int score = 0;
  bool right = false;
  std::string text;
  TSessionRec& rec = ItemRecs[Item];
  if (ExNo == ex9MeloDict) {
    const int n = ToneCount - g;
    // Melody score: ToneCount 5, g 1, Right 5 and Second 3 give (3 + 5 - 2) * 100 / 8 = 75.
    score = n > 0 ? (Second + Right - 2 * g) * 100 / (2 * n) : 0;
    right = Right == ToneCount;
    if (right) {
      text = kernel.LanguageText(txCorrect);
    } else if (WithRhythm) {
      // When the given first tone is the only right one, it is not reported as right.
      const int h = g == 1 && Right == 1 ? 1 : 0;
      text = FormatText(kernel.LanguageText(txMelodyRhythmResult),
                        {std::max(0, Right - h), ToneCount, std::max(0, Second - h)});
    } else {
      text = FormatText(kernel.LanguageText(txMelodyResult), {std::max(0, Right - g), ToneCount - g});
    }
  } else if (IsChordProg()) {
    rec.Asked = Saturated(rec.Asked);
    // In a progression, a positive Choice comes from an answer button and is either right or
    // wrong.
    if (Choice > 0) {
      right = Choice == Item;
      score = right ? 100 : 0;
      if (!right)
        text = FormatOneText(FormatOneText(kernel.LanguageText(txWrongOther), ItemRecs[size_t(Choice)].Name),
                             AnswerText());
    } else {
      int roots = 0, types = 0;
      for (int j = 0; j < ToneCount; ++j) {
        const tNoteEx& a = AnswerTones[size_t(j)];
        const tNoteEx& q = QuestionTones[size_t(j)];
        roots += a.Note.Tone != 0 && FloorMod(a.Note.Tone - q.Note.Tone, 12) == 0;
        types += a.Note.Tone != 0 && a.Note.ChordType == q.Note.ChordType;
      }
      right = roots == ToneCount && types == ToneCount;
      const int n = ToneCount - g;
      // Roots and types each give half: 4 steps with the first given, 3 roots and 4 types give (3
      // + 4 - 2) * 100 / 6 = 83.
      score = n > 0 ? std::max(0, (roots + types - 2 * g) * 100 / (2 * n)) : 0;
      if (!right) {
        text = roots == ToneCount ? kernel.LanguageText(txRootsRight)
                                  : FormatText(kernel.LanguageText(txRootsCount), {roots, ToneCount});
        text += " ";
        text += types == ToneCount ? kernel.LanguageText(txTypesRight)
                                   : FormatText(kernel.LanguageText(txTypesCount), {types, ToneCount});
      }
    }
    if (right) {
      rec.Correct = Saturated(rec.Correct);
      text = kernel.LanguageText(txCorrect) + ": " + AnswerText();
    }
    ChordQualityPressed = -1;
    ChordQualityPanelEnabled = false;
  } else {
    rec.Asked = Saturated(rec.Asked);
    // Right means either a button choosing the asked item, or every question tone entered and
    // right.
    right = (Right == -1 && Choice == Item) || (Right == ToneCount && AnswerCount == ToneCount);
    if (right) {
      rec.Correct = Saturated(rec.Correct);
      text = kernel.LanguageText(txCorrect) + ": " + AnswerText();
      // The spelling hint follows a right tone answer when bit 3 of AnswerInstruments is set and
      // naming is not relative.
      if ((AnswerInstruments & (1 << 3)) && NoteIdentification() != niRelative && Right != -1) {
        bool spelled = true;
        for (int j = 0; j < AnswerCount && j < ToneCount; ++j)
          spelled &= AnswerTones[size_t(j)].Note.Spelling == QuestionTones[size_t(j)].Note.Spelling;
        if (!spelled) text += "  (" + kernel.LanguageText(txSpellingHint) + ")";
      }
    } else if (Choice <= 0) {
      // No matching item; the answer is named as the kernel text has it.
      text = FormatOneText(kernel.LanguageText(txWrongNoMatch), AnswerText());
    } else if (Choice == Item) {
      text = kernel.LanguageText(txWrongPattern);
    } else {
      text = FormatOneText(FormatOneText(kernel.LanguageText(txWrongOther), ItemRecs[size_t(Choice)].Name),
                           AnswerText());
    }
    score = right ? 100 : 0;
  }
  score = std::clamp(score, 0, 100);
  SetInfoText(text);
  if (AnswerInstruments & 1) {
    // A wrong button is framed only for an item that has a button.
    if (!right && Choice > 0 && Choice <= kLibraryItems && ItemRecs[size_t(Choice)].Button > 0)
      WinState.WrongFrameButton = ItemRecs[size_t(Choice)].Button;
    WinState.RightFrameButton = rec.Button;
    // Both frames show until the next question: red on the chosen button, green on the right one.
    if (WinState.WrongFrameButton > 0) WinState.VisibleElements |= ElementBit(ewButtonFrameWrong);
    if (WinState.RightFrameButton > 0) WinState.VisibleElements |= ElementBit(ewButtonFrameCorrect);
    FlashButtonTag = 4;
    if (OnScreen()) Screen()->StartButtonFlash(FlashButtonTag);  // the right button flashes
  }
  // The question may be replayed in another playing style.
  if (ExNo != ex9MeloDict && OnScreen()) Screen()->SetPlayStyleActions(true, -1);
  // Every answer tone takes the verdict's mark; the appended question tones keep theirs.
  for (int j = 0; j < AnswerCount; ++j) AnswerTones[size_t(j)].Mark = right ? qrCorrect : qrWrong;
  FirstQuestion = false;
  // GradeAnswer's result decides whether the auto-new timer may start.
  const bool ended = GradeAnswer(score, right);
  // The melody shown after a wrong answer gets its bars.
  if (ExNo == ex9MeloDict && WithRhythm) QuestionBuilt();
  DrawInstruments();
  if (ended) return;
  if (AutoNewQuestionOn && (LastCorrect || !AutoNewOnlyIfCorrect)) SetAutoNewTimer(true);
}

std::string tExTonesID::AnswerText() const {
  // No text for melodies or when no item is set.
  if (ExNo == ex9MeloDict || Item == 0) return std::string();
  const std::string& name = ItemRecs[Item].Name;
  const bool useKey = Settings.ShowKeySignature || PlayTonic;
  auto label = [&](const tNoteEx& t) { return ToneLabel(StaffKey, useKey, t.Note).toStdString(); };
  // Items named on a root get the reference tone's label in front.
  if (ExTraits(ExNo).QuestionNamesRoot && ToneCount > 0)
    return label(QuestionTones[size_t(std::clamp<int>(RefIndex, 0, ToneCount - 1))]) + " " + name;
  if (ExNo == ex7ChordInv && !ItemRecs[Item].Variants.empty() && ItemRecs[Item].Variants[0].Tones[0].ChordType != 255 &&
      ToneCount > 0)
    return label(QuestionTones[size_t(std::clamp<int>(RefIndex, 0, ToneCount - 1))]) + " " + name;
  return name;
}

// ---------------------------------------------------------------------------
// Answer buttons

void tExTonesID::RefreshAnswerButtons() {
  // The button list only grows; index 0 stays unused.
  if (int(AnswerButtons.size()) < ItemCount + 1) AnswerButtons.resize(size_t(ItemCount) + 1);
}

void tExTonesID::SetupAnswerButtons() {
  RefreshAnswerButtons();
  for (size_t n = 1; n < AnswerButtons.size(); ++n) {
    tAnswerButtonState& b = AnswerButtons[n];
    // Buttons beyond ItemCount are reset, and in melody dictation every button is reset.
    if (int(n) <= ItemCount && ExNo != ex9MeloDict) {
      b.Caption = ItemRecs[ButtonItem[n]].Name;
      b.Enabled = b.Visible = true;
    } else {
      b = tAnswerButtonState{};
    }
  }
  WinState.AnswerButtonsShown = ExNo == ex9MeloDict ? 0 : ItemCount;
}

void tExTonesID::AnswerButtonMouseUp(int ButtonNo, bool RightButton) {
  const bool wasAnswered = Answered;
  // Once answered, a click only plays. The right button plays before the answer too.
  AnswerButtonClick(ButtonNo, RightButton || Answered);
  if (!RightButton && !wasAnswered) TipNineShown = true;
}

void tExTonesID::AnswerButtonClick(int ButtonNo, bool Play) {
  if (ButtonNo < 1 || ButtonNo > ItemCount) return;
  const int item = ButtonItem[size_t(ButtonNo)];
  const TSessionRec& rec = ItemRecs[size_t(item)];
  if (rec.Variants.empty()) return;
  const int variants = int(rec.Variants.size());
  int variant = 0;
  // Closed and open voicing use Variant when the item has it. Otherwise open takes variant 1 if
  // there is one, and closed takes variant 0.
  if (ChordVoicing == cvClosed || ChordVoicing == cvOpen) {
    if (Variant < variants)
      variant = Variant;
    else
      variant = ChordVoicing == cvOpen && variants > 1 ? 1 : 0;  // never a variant the item lacks
  }
  // RootBase and RootStep are changed only while the tones are built and are restored below.
  const uint8_t savedRoot = RootBase;
  const int32_t savedRootStep = RootStep;
  // A RootBase of 0 is taken as 60 for building.
  if (RootBase == 0) RootBase = 60;
  if (ExNo == ex8ScaleID && Item > 0 && !ItemRecs[Item].Variants.empty() && rec.Variants[0].Count > 0) {
    // A scale is named on the tone it was played from: the answer starts on the
    // question's first tone, not on the definition's C of the question.
    const tBasicNote& asked = ItemRecs[Item].Variants[0].Tones[0];
    const tBasicNote& named = rec.Variants[0].Tones[0];
    // The chosen scale starts on the asked scale's first tone: asked 2 above named 0 raises
    // RootBase by 2, and RootStep moves by the letters between them.
    RootBase = uint8_t(std::clamp(RootBase + asked.Tone - named.Tone, 0, 127));
    tBasicNote a = asked, n = named;
    a.Tone = int8_t(a.Tone + 60);
    n.Tone = int8_t(n.Tone + 60);
    RootStep = FloorMod(RootStep + ToneLetter(a) - ToneLetter(n), 7);
  }
  // The buffer is sized for the larger of a tone answer and a voiced progression.
  std::vector<tNoteEx> tones(size_t(std::max<int>(MaxTones, kMaxVoicingSteps * kMaxStepTones)));
  int count = 0;
  std::array<int32_t, kMaxVoicingSteps + 1> starts{};
  if (IsChordProg()) {
    const tChordItem& def = rec.Variants[0];
    count = std::min<int>(def.Count, kMaxVoicingSteps);
    for (int j = 0; j < count; ++j) {
      tNoteEx& s = tones[size_t(j)];
      s = ProgressionStep(def.Tones[size_t(j)]);
      s.EndMark = uint8_t(j == count - 1 ? 2 : 1);
    }
  } else {
    BuildItemTones(item, variant, Reversed, tones, count);
    for (int j = 0; j < count; ++j) {
      try {
        tones[size_t(j)].Note.Spelling = int8_t(SpellInKey(tones[size_t(j)], StaffKey, StaffMode, false));
      } catch (const std::exception&) {
        // A key past the spelling table keeps the tone's plain spelling.
      }
      // The chosen item spells its own tones (a diminished seventh keeps its
      // double flat where the question has the same pitch otherwise named).
      tones[size_t(j)].OwnSpelling = true;
    }
  }
  RootBase = savedRoot;
  RootStep = savedRootStep;

  if (!Answered && QuestionAsked) {
    if (IsChordProg()) {
      // A progression replaces the answer only when the step count matches. The replaced steps
      // form one undo group.
      if (count == ToneCount) {
        for (int j = 0; j < count; ++j) {
          PushUndo(ctInsertTone, j, j == 0, AnswerTones[size_t(j)]);
          AnswerTones[size_t(j)] = tones[size_t(j)];
          AnswerTones[size_t(j)].Mark = qrSelected;
        }
        VoiceAnswerSteps();
        ChordQualityPressed = AnswerTones[size_t(StepCursor)].Note.ChordType == 255
                                  ? -1
                                  : ChordSuffixIndex(AnswerTones[size_t(StepCursor)].Note.ChordType);
      }
    } else {
      // The old answer and the item's tones form one undo group, which starts at the first removal
      // or at the first insertion when the answer was empty.
      bool first = true;
      for (int i = AnswerCount - 1; i >= 0; --i) {
        RemoveAnswerTone(i, first ? auUndoFirstInGroup : auUndoNotFirstInGroup);
        first = false;
      }
      // The greyed given tone stays hidden, since the item's tones replace the answer.
      if (GivenToneState == psGrayedVisible) GivenToneState = psGrayedInvisible;
      for (int j = 0; j < count && j < MaxTones; ++j) {
        InsertAnswerTone(j, tones[size_t(j)], first ? auUndoFirstInGroup : auUndoNotFirstInGroup);
        first = false;
      }
      SelectedToneNames();
    }
  }
  // Clicking without play answers. With auto-answer set to aaCorrectAnswer, playing the asked item
  // answers too.
  if (!Play || (Settings.AutoAnswer == aaCorrectAnswer && item == Item)) {
    if (!Answered && QuestionAsked) {
      MatchedItem = uint8_t(item);
      EvaluateAnswer(item, -1, -1);
    }
  }
  if (Play && Settings.PlayToneOnClick && count > 0) {
    IExerciseSound& snd = ExSound();
    SetAutoNewTimer(false);
    snd.Stop();
    if (!Answered && ((TimeLimitOn && !(OnScreen() && Screen()->QuestionTimeLimitRunning())) || AutoReplay))
      snd.AddPlayEvent(1, ExNo, 7, kPlayEventCall);
    const tSoundVoice v = Settings.GuitarSoundOn ? Settings.GuitarSound : Settings.PianoSound;
    if (IsChordProg()) {
      std::vector<tNoteEx> voiced(size_t(kMaxVoicingSteps) * kMaxStepTones);
      try {
        BuildVoicing(std::span<const tNoteEx>(tones.data(), size_t(count)), count, 0, StaffKey, StaffMode, ProgVoicing,
                     AddBassRoot, Remove5thInDom7, ChordTypeTableOf(Library()), voiced, starts);
        QueueStepChords(voiced, starts.data(), count);
      } catch (const std::exception& e) {
        qWarning("Chord progression not voiced, the question plays no chords: %s", e.what());
      }
    } else {
      // A unison played together in interval identification queues only one tone.
      const int last = ExNo == ex2IntvID && CurrentPlayStyle == ptSimul && count == 2 &&
                               tones[0].Note.Tone == tones[1].Note.Tone
                           ? 0
                           : count - 1;
      snd.QueueTones(tones, 0, last, CurrentPlayStyle, v);
    }
    snd.AddPlayEvent(1, ExNo, 5, kPlayEventCall);
    SetControlButton(4, true);
    snd.Play();
  }
}

std::string tExTonesID::SelectedToneNames() {
  const bool useKey = KeyRelativeNaming();
  std::string line;
  try {
    for (int i = 0; i < AnswerCount; ++i) {
      if (i > 0) line += "  ";
      line += ToneLabel(StaffKey, useKey, AnswerTones[size_t(i)].Note).toStdString();
    }
    bool hint = false;
    // Exercises that name the matched item append it, with a hint on the first question.
    if (ExTraits(ExNo).NamesMatchedItem) {
      MatchedItem = uint8_t(MatchAnswerItem());
      if (MatchedItem > 0) {
        line += "=  " + ItemRecs[MatchedItem].Name;
        if (FirstQuestion && !Answered) {
          line += "  (" + ExKernel().LanguageText(txFirstQuestionHint) + ")";
          hint = true;
        }
      }
    }
    // The tone line text wraps the names only when it is non-empty and no hint was added.
    if (!hint) {
      const std::string format = ExKernel().LanguageText(txToneLine);
      if (!format.empty()) line = FormatOneText(format, line);
    }
  } catch (const std::exception& e) {
    // On failure the error is shown and the current info text is returned unchanged.
    ExKernel().ShowErrorBox("Error making list of selected tone names", e.what());
    return WinState.InfoText;
  }
  SetInfoText(line);
  return line;
}
