// SPDX-License-Identifier: GPL-3.0-or-later
// What the tone exercises show on the staff, the piano and the fretboard:
// the answer tones, the right answer behind them after a wrong check, the
// pending tone, and for chord progressions the answer's steps as voiced
// chords or as labelled boxes.
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

#include "data/ExerciseTraits.h"
#include "exercises/ExTonesID.h"
#include "exercises/ExerciseScreen.h"
#include "theory/NoteUtils.h"
#include "theory/PaintBox.h"
#include "theory/ScreenGuitar.h"
#include "theory/ScreenPiano.h"
#include "theory/ScreenStaff.h"

namespace {

// Colours of the labels and step texts (RGB).
const QColor kWrongColor(0xD6, 0x85, 0x85);
const QColor kRightColor(0x7C, 0xD3, 0x7C);
const QColor kOpenStepColor(0x80, 0x80, 0x00);
const QColor kLabelFace(0xEC, 0xEC, 0xEC);

inline constexpr int kStepBoxWidth = 90;
inline constexpr int kStepCursorOffset = 16;

}  // namespace

int tExTonesID::DisplayedToneCount() const {
  if (IsChordProg()) return AnswerCount;
  int n = AnswerCount;
  if (Answered && !LastCorrect) n += std::min<int>(ToneCount, int(AnswerTones.size()) - AnswerCount);
  return std::clamp<int>(n, 0, int(AnswerTones.size()));
}

bool tExTonesID::KeyRelativeNaming() const {
  return (Settings.ShowKeySignature || PlayTonic) && !(KeyHeldBack_ && !Answered);
}

void tExTonesID::DrawInstruments() {
  if (!OnScreen()) return;
  IExerciseInstruments& screen = *Screen();
  if (auto* sheet = dynamic_cast<TSheet*>(screen.Staff(1)); sheet && sheet->PaintBox) DrawStaff(*sheet);
  if (tPiano* piano = screen.Piano()) DrawPiano(*piano);
  if (tGuitar* guitar = screen.Fretboard()) DrawFretboard(*guitar);
}

// The naming the piano and the fretboard share: numerals from the root in
// chord progressions, order numbers for melodies, key-relative labels.
template <class Args>
void tExTonesID::FillInstrumentArgs(Args& a) const {
  a.Notes = const_cast<tNoteEx*>(AnswerTones.data());
  a.NumeralRoot = IsChordProg() ? RootBase : 0;
  // The numerals stand on the tonic: they would tell a mode kept back.
  a.NumeralsShown = KeyNameShown();
  a.ShowNumbers = ExNo == ex9MeloDict || IsChordProg();
  a.KeyFollows = KeyRelativeNaming();
  a.Key = StaffKey;
  a.MinorNumerals = StaffMode == 1;
}

void tExTonesID::DrawPiano(tPiano& Piano) {
  tPiano::DrawArgs a;
  FillInstrumentArgs(a);
  a.First = 0;
  a.Last = DisplayedToneCount() - 1;
  a.LitKey = PendingSource != iiNone ? PendingTone : tBasicNote{};
  Piano.Draw(a);
}

void tExTonesID::PlaceOnStrings(const tGuitar& Guitar, tNoteEx* Tones, int Count) {
  const int strings = std::clamp(CurrentStringTuning.StringCount, 1, MaxStrings);
  for (int i = 0; i < Count; ++i) {
    tBasicNote& n = Tones[i].Note;
    if (n.Tone == 0) continue;
    const int s = n.StringNo;
    const int fret = s >= 1 && s <= strings ? n.Tone - Guitar.Transposition - CurrentStringTuning.StringPitches[s] : -1;
    if (fret < 0 || fret > Guitar.FretsShown) AssignString(n, Guitar.Transposition);
  }
}

void tExTonesID::DrawFretboard(tGuitar& Guitar) {
  tGuitar::DrawArgs a;
  FillInstrumentArgs(a);
  a.Count = std::min(DisplayedToneCount(), 255);
  // Every tone shown has a string it can be played on: tones from the piano,
  // the staff or the keyboard, a given tone and the right answer alike.
  if (!IsChordProg()) PlaceOnStrings(Guitar, AnswerTones.data(), a.Count);
  a.DragNote = PendingSource != iiNone ? PendingTone : tBasicNote{};
  Guitar.Draw(a);
}

void tExTonesID::DrawStaff(TSheet& Sheet) {
  if (IsChordProg()) {
    DrawProgressionStaff(Sheet);
    return;
  }
  const int count = DisplayedToneCount();
  const bool pending = PendingSource != iiNone && PendingTone.Tone != 0;
  const bool hint = pending && PendingSource == iiStaff && NoteInputMouseAccidentals;
  Sheet.Draw(AnswerTones.data(), count, Answered ? 0 : 1, pending ? PendingTone : tBasicNote{}, CurrentNoteValue, hint,
             KeyRelativeNaming());
  const int appended = count - AnswerCount;
  if (Answered && !LastCorrect && AnswerCount > 0 && Sheet.PaintBox) DrawAnswerLabels(Sheet, count);
  // The step sizes of a scale go on last: no answer label covers them.
  if (ExNo == ex8ScaleID) DrawFractionText(Sheet, AnswerTones.data(), AnswerCount, appended);
}

void tExTonesID::DrawAnswerLabels(TSheet& Sheet, int Count) {
  const int appended = Count - AnswerCount;
  // Under the user's tones what they form, under the right answer its name.
  std::string mine;
  if (MatchedItem > 0 && MatchedItem <= kLibraryItems) {
    mine = ItemRecs[MatchedItem].Name;
    if (ExTraits(ExNo).AnswerNamesRoot)
      mine = ToneLabel(StaffKey, KeyRelativeNaming(), AnswerTones[0].Note).toStdString() + " " + mine;
  } else {
    mine = ExNo == ex9MeloDict ? ExKernel().LanguageText(txMelodyYours) : "?";
  }
  const std::string right = ExNo == ex9MeloDict ? ExKernel().LanguageText(txMelodyRight) : AnswerText();
  std::vector<tStaffLabel> labels;
  labels.push_back({0, AnswerCount - 1, mine, kWrongColor});
  if (appended > 0) labels.push_back({AnswerCount, Count - 1, right, kRightColor});
  Sheet.PaintBox->DrawOnPicture([&](QPainter& p) { DrawStaffLabels(Sheet, p, labels); });
}

QRect StaffLabelBox(const QFontMetrics& fm, const QString& text, int left, int right, int bottom) {
  const int lineH = fm.height();
  const int boxH = 2 * lineH + 2;
  const int full = fm.horizontalAdvance(text) + 8;
  int width = std::clamp(full, 40, std::max(40, right - left + 60));
  // Wider until the text takes two lines at most: a third would fall off the box.
  while (width < full && fm.boundingRect(QRect(0, 0, width, 10 * boxH), Qt::AlignCenter | Qt::TextWordWrap, text).height() > 2 * lineH)
    width += 8;
  const int mid = (left + right) / 2;
  return QRect(mid - width / 2, bottom - boxH, width, boxH);
}

void tExTonesID::DrawStaffLabels(TSheet& Sheet, QPainter& P, const std::vector<tStaffLabel>& Labels) const {
  const QFontMetrics fm(P.font());
  for (const tStaffLabel& l : Labels) {
    if (l.First < 0 || l.Last < l.First || l.Text.empty()) continue;
    const tNoteEx& a = AnswerTones[size_t(l.First)];
    const tNoteEx& b = AnswerTones[size_t(l.Last)];
    // Under the system the tones stand on (a run split over two systems is
    // labelled under its first one).
    const int system = a.SystemRow;
    // Right under the staff and its lowest tone, not at the foot of a tall
    // sheet, nor over the staff's lines where the sheet is low.
    const int s = Sheet.LineSpacing;
    int below = Sheet.StaffTop + system * Sheet.SystemHeight + (Sheet.IsGrandStaff() ? 8 * s + Sheet.StaffGap : 4 * s);
    for (int i = l.First; i <= l.Last; ++i)
      if (AnswerTones[size_t(i)].SystemRow == system) below = std::max(below, AnswerTones[size_t(i)].Y + 8);
    if (ExNo == ex8ScaleID) below += fm.height() + 4;  // under the row of step sizes
    const int bottom = std::min(below + s + 2 * fm.height() + 2, Sheet.PaintBox->height() - 2);
    const int right = b.SystemRow == system ? b.X + kStaffGlyphWidth : Sheet.PaintBox->width() - 4;
    const QString text = QString::fromStdString(l.Text);
    const QRect box = StaffLabelBox(fm, text, a.X, right, bottom);
    P.fillRect(box, kLabelFace);
    P.setPen(l.Color);
    P.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
  }
}

void tExTonesID::DrawProgressionStaff(TSheet& Sheet) {
  // The answer's steps, and after a wrong answer the question's behind them.
  const bool withQuestion = Answered && !LastCorrect;
  const int steps = ToneCount + (withQuestion ? ToneCount : 0);
  const bool asNotes = Sheet.HasRoom() && Settings.ProgressionDisplay != 6;
  if (asNotes) {
    std::vector<tNoteEx> tones;
    const int answerEnd = std::clamp<int>(StepChord[size_t(ToneCount)], 0, int(ProgAnswer.size()));
    tones.insert(tones.end(), ProgAnswer.begin(), ProgAnswer.begin() + answerEnd);
    if (withQuestion) {
      const int questionEnd = std::clamp<int>(StepStart[size_t(ToneCount)], 0, int(VoicedChords.size()));
      tones.insert(tones.end(), VoicedChords.begin(), VoicedChords.begin() + questionEnd);
    }
    if (!tones.empty()) tones.back().EndMark = 2;
    Sheet.Draw(tones.data(), int(tones.size()), 0, tBasicNote{}, CurrentNoteValue, false, KeyRelativeNaming());
    // Step texts under the voiced chords, each under its own step (a step
    // not answered has no chord and no text), right under the staff of its
    // system and its lowest tone, not at the foot of a tall sheet.
    const int s = Sheet.LineSpacing;
    const int staffBottom = Sheet.IsGrandStaff() ? 8 * s + Sheet.StaffGap : 4 * s;
    std::vector<int> xs(size_t(steps), -1), tops(size_t(steps), 0);
    int lowest = 0;
    for (const tNoteEx& t : tones) lowest = std::max(lowest, t.Y + 8 - t.SystemRow * Sheet.SystemHeight);
    auto place = [&](int step, int first, int end) {
      if (first < 0 || end <= first || end > int(tones.size())) return;
      const tNoteEx& t = tones[size_t(first)];
      xs[size_t(step)] = t.X + kStaffGlyphWidth / 2;
      tops[size_t(step)] = t.SystemRow * Sheet.SystemHeight;
    };
    for (int j = 0; j < ToneCount; ++j) {
      place(j, StepChord[size_t(j)], std::min<int>(StepChord[size_t(j + 1)], answerEnd));
      if (withQuestion) place(ToneCount + j, answerEnd + StepStart[size_t(j)], answerEnd + StepStart[size_t(j + 1)]);
    }
    const int below = std::max(Sheet.StaffTop + staffBottom, lowest) + s;
    if (Sheet.PaintBox)
      Sheet.PaintBox->DrawOnPicture([&](QPainter& p) {
        const int foot = std::max(0, Sheet.PaintBox->height() - 2 * QFontMetrics(p.font()).height() - 4);
        for (int& top : tops) top = std::min(top + below, foot);
        DrawStepTexts(p, xs, tops);
      });
    return;
  }
  // Boxes: each step a box of at most 90 pixels.
  Sheet.FirstNoteX = 5;
  Sheet.Draw(nullptr, 0, 0, tBasicNote{}, CurrentNoteValue, false, KeyRelativeNaming());
  if (!Sheet.PaintBox || steps == 0) return;
  const int w = Sheet.PaintBox->width(), h = Sheet.PaintBox->height();
  const int box = std::min(kStepBoxWidth, w / std::max(1, steps));
  const int top = h < 100 ? 10 : (h - 80) / 2;
  std::vector<int> xs;
  for (int j = 0; j < steps; ++j) xs.push_back(Sheet.FirstNoteX + j * box + box / 2);
  Sheet.PaintBox->DrawOnPicture([&](QPainter& p) {
    p.fillRect(QRect(0, 0, w, h), Qt::white);
    DrawStepTexts(p, xs, std::vector<int>(xs.size(), top));
    if (!Answered && StepCursor >= 0 && StepCursor < int(xs.size())) {
      // The step cursor: a small triangle left of the step, pointing at it.
      const int x = xs[size_t(StepCursor)] - kStepCursorOffset;
      const int y = Sheet.Clef == ctDoubleG ? top : top + 2 * QFontMetrics(p.font()).height();
      p.setBrush(kOpenStepColor);
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygon({QPoint(x - 5, y), QPoint(x + 3, y + 5), QPoint(x - 5, y + 10)}));
    }
  });
}

void tExTonesID::DrawStepTexts(QPainter& P, const std::vector<int>& Xs, const std::vector<int>& Tops) const {
  const QFontMetrics fm(P.font());
  const int tonicPc = RootBase % 12;
  for (int j = 0; j < int(Xs.size()); ++j) {
    const bool question = j >= ToneCount;
    const tNoteEx& s = question ? QuestionTones[size_t(j - ToneCount)] : AnswerTones[size_t(j)];
    if (s.Note.Tone == 0 || Xs[size_t(j)] < 0) continue;
    QColor c = kOpenStepColor;
    if (Answered) c = question || LastCorrect ? kRightColor : kWrongColor;
    P.setPen(c);
    QString lines[2];
    try {
      // A numeral counts from the tonic, which tells a mode kept back.
      if (KeyNameShown()) lines[0] = StepSymbolInKey(s, tonicPc);
      lines[1] = ToneLabel(StaffKey, KeyRelativeNaming(), s.Note);
      if (s.Note.ChordType < 120) lines[1] += ChordSymbols(ChordSuffixIndex(s.Note.ChordType));
    } catch (const std::exception&) {
      continue;  // a step the naming tables cannot spell is left blank
    }
    for (int k = 0; k < 2; ++k) {
      const int tw = fm.horizontalAdvance(lines[k]);
      P.drawText(Xs[size_t(j)] - tw / 2, Tops[size_t(j)] + fm.ascent() + k * fm.height(), lines[k]);
    }
  }
}
