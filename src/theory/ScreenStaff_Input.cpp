// SPDX-License-Identifier: GPL-3.0-or-later
// The staff sheet as an input instrument: the tone under the mouse, its
// spelling by key signature, accidental tool or mouse gesture, and the
// spelling of tones that come from other instruments.
#include <algorithm>

#include "theory/NoteUtils.h"
#include "theory/PaintBox.h"
#include "theory/ScreenStaff.h"

void TSheet::PitchAtY(int y, tBasicNote& note) {
  const int s = LineSpacing, g = StaffGap, top = StaffTop;
  if (y < 5) y = 5;
  if (!LockActiveStaff) {
    if (IsGrandStaff())
      ActiveStaff = y < top + 4 * s + g / 2 ? ctDoubleG : ctDoubleF;
    else
      ActiveStaff = Clef;
  }
  int steps = 0;
  switch (ActiveStaff) {
    case ctSingleC:
      y -= 3;
      steps = std::max(0, (2 * (top + 16 * s - y)) / s);
      break;
    case ctDoubleF:
    case ctSingleF: {
      y -= 2;
      const int ref = ActiveStaff == ctDoubleF ? top + 4 * s + g + 13 * s : top + 13 * s;
      steps = (2 * std::max(0, ref - y)) / s;
      break;
    }
    default:  // G staff (ctDoubleAny cannot be active after the choice above)
      y -= 3;
      steps = std::max(0, (2 * (top + 19 * s - y)) / s);
      break;
  }
  int pitch = 12 * (steps / 7) + 12 + StaffStepSemitones[14 + steps % 7];
  switch (ActiveStaff) {
    case ctSingleC:
      pitch = std::clamp(pitch, LowestPitch, std::max(LowestPitch, HighestPitch));
      break;
    case ctDoubleF:
    case ctSingleF:
      if (pitch > std::min(72, HighestPitch))
        pitch = std::min(72, HighestPitch);
      else if (pitch < LowestPitch)
        pitch = LowestPitch;
      break;
    default:
      if (pitch < std::max(48, LowestPitch))
        pitch = std::max(48, LowestPitch);
      else if (pitch > HighestPitch)
        pitch = HighestPitch;
      break;
  }
  SpellPitch(pitch, note, true);
}

void TSheet::SpellPitch(int pitch, tBasicNote& note, bool mouse) const {
  if (NoteInputAccidental >= 10) {  // the natural tool
    note.Tone = int8_t(pitch);
    note.Spelling = 0;
    return;
  }
  int keyAcc = 0;
  if (ShowKeySignature && KeyFifths >= -6 && KeyFifths <= 6) {
    const int pc = FloorMod(pitch, 12);
    const int letter = KeyFifths > 0 ? SharpSpelling[pc].Letter : FlatSpelling[pc].Letter;
    if ((KeySignatureLetters(KeyFifths) >> letter) & 1) keyAcc = KeyFifths > 0 ? 1 : -1;
  }
  int acc = keyAcc;
  if (NoteInputMouseAccidentals && mouse) {
    // The gesture starts from the tool's accidental, which replaces the
    // key's just as it does without the gesture; with no tool it moves
    // relative to the key's accidental.
    acc = std::clamp((NoteInputAccidental != 0 ? 0 : keyAcc) + MouseAccidental, -2, 2);
  } else if (NoteInputAccidental != 0) {
    acc = std::clamp(NoteInputAccidental, -2, 2);
  }
  note.Tone = int8_t(pitch + acc);
  note.Spelling = int8_t(-acc);
}

int TSheet::FixAccidental(int pitch, int accidental) const {
  if (accidental != 0 && accidental < 10) {
    int a = std::clamp(accidental, -2, 2);
    // A tool that cannot apply to this pitch falls back to the simpler spelling.
    if (IsBlackKey(pitch - a)) a += a > 0 ? -1 : 1;
    return -a;
  }
  const int pc = FloorMod(pitch, 12);
  return KeyFifths > 0 ? -SharpSpelling[pc].Count : FlatSpelling[pc].Count;
}

tBasicNote TSheet::BeginMouseAccidental(int x, int y, const tNoteEx* notes, int count, bool inserting) {
  MouseAccidental = NoteInputAccidental < 10 ? std::clamp(NoteInputAccidental, -2, 2) : 0;
  AnchorX = x - 55 * MouseAccidental;
  if (inserting && !ChordLayout) {
    int i = 0;
    while (notes && i < count && notes[i].X < x) ++i;
    if (!notes) i = std::max(0, count);
    InsertIndex = i;
    if (notes && i < count) CursorX = notes[i].X - 10;
    if (PaintBox) PaintBox->update();
  }
  if (PaintBox) y = std::min(y, PaintBox->height());
  tBasicNote note;
  PitchAtY(y, note);
  note.ChordType = 0;
  note.StringNo = 0;
  return note;
}

bool TSheet::MouseAccidentalMove(int x, int y, tBasicNote& note) {
  if (NoteInputMouseAccidentals) {
    const int d = x - AnchorX;
    if (d < -110)
      AnchorX = x + 110;
    else if (d <= -71)
      MouseAccidental = -2;
    else if (d <= -41)
      MouseAccidental = -1;
    else if (d <= 40)
      MouseAccidental = 0;
    else if (d <= 70)
      MouseAccidental = 1;
    else if (d <= 110)
      MouseAccidental = 2;
    else
      AnchorX = x - 110;
  }
  tBasicNote next;
  PitchAtY(y, next);
  next.ChordType = 0;
  next.StringNo = 0;
  const bool changed = next.Tone != note.Tone;
  note = next;
  return changed;
}

bool TSheet::PointInKeyArea(int x, int y) const {
  return x < FirstNoteX - (NoteSpacing + 10) / 2 && StaffTop < y &&
         y < StaffTop + 8 * LineSpacing + StaffGap;
}
