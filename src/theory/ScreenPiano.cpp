// SPDX-License-Identifier: GPL-3.0-or-later
// Piano keyboard: layout, hit test and the sound-program strip.
// Drawing lives in ScreenPiano_Draw.cpp.
#include "theory/ScreenPiano.h"

#include "theory/NoteUtils.h"
#include "theory/PaintBox.h"

// Program-strip button held: 0 none, 1 the left button (program down), 2 the right button (program
// up). The mouse handlers and ButtonTimerTick share this value with the following three.
int PianoPressedButton = 0;
bool PianoStripHover = false;
// Timer ticks since the last press or move, counted by ButtonTimerTick. It decides both the
// auto-repeat and when the strip stops showing.
int PianoButtonTicks = 0;
bool PianoButtonReleased = true;

namespace {
// Set by SetPianoSoundHost. Every use checks it for null first, so with no host the strip shows
// nothing and the buttons do nothing.
IPianoSoundHost* g_host = nullptr;
// Semitone offset of each of the seven white keys inside an octave.
constexpr std::array<int, 7> kLetterPitch = {0, 2, 4, 5, 7, 9, 11};

// Rounds toward minus infinity, unlike C++ division: FloorDiv(-1, 7) is -1.
int FloorDiv(int a, int m) { return (a - FloorMod(a, m)) / m; }

// x within one 154-px octave (7 white keys of 22 px) where the five black keys lie.
bool InBlackBand(int x) {
  return (x >= 12 && x <= 27) || (x >= 39 && x <= 53) || (x >= 78 && x <= 92) || (x >= 103 && x <= 117) ||
         (x >= 128 && x <= 142);
}
}  // namespace

void SetPianoSoundHost(IPianoSoundHost* Host) { g_host = Host; }

QString PianoStripCaption() {
  if (!g_host) return {};
  const QString name = g_host->ProgramName(std::clamp(g_host->PianoProgram(), 0, 127));
  const int dash = name.indexOf('-');
  // Shows the text two characters after the first dash: "Piano - Grand" becomes "Grand". A name
  // with no dash is shown whole.
  return dash < 0 ? name : name.mid(dash + 2);
}

tPiano::tPiano() = default;
tPiano::~tPiano() = default;

void tPiano::Layout() {
  // Snaps the keyboard to whole 22-px white keys, at most 52 of them. AreaWidth 500 gives 21 keys,
  // 462 px, and AreaWidth is written back as 496.
  int keyboardWidth = std::max((AreaWidth - 34) / 22, 0) * 22;
  keyboardWidth = std::min(keyboardWidth, 1144);
  AreaWidth = keyboardWidth + 34;
  const int frameWidth = keyboardWidth + 39;
  BoxWidth = keyboardWidth;
  BoxHeight = std::max(AreaHeight - 26, 0);
  if (PaintBox) {
    const int left = LeftBox ? LeftBox->x() + 16 : PaintBox->x();
    PaintBox->setGeometry(left, AreaTop + 14, BoxWidth, BoxHeight);
  }
  if (TopBox) TopBox->setGeometry(TopBox->x(), AreaTop, frameWidth, 14);
  if (LeftBox) LeftBox->setGeometry(LeftBox->x(), AreaTop + 14, 16, BoxHeight);
  if (RightBox) {
    const int left = PaintBox ? PaintBox->x() + PaintBox->width() : RightBox->x();
    RightBox->setGeometry(left, AreaTop + 14, 23, BoxHeight);
  }
  if (BottomBox) BottomBox->setGeometry(BottomBox->x(), AreaTop + AreaHeight - 12, frameWidth, 12);

  ButtonStripX = BoxWidth - 131;
  const int N = std::min(BoxWidth / 22, 52);
  WhiteKeyCount = N;
  KeyboardLeft = 0;
  // s is the letter of the lowest white key, and k is the number of white keys left of pitch 60,
  // whose left edge is MiddleCX. For N=21 and s=0: k is 7, MiddleCX is 154, Highest is 83 and
  // Lowest is 48.
  const int s = FloorMod(TopLetter + 71 - N, 7);
  LowestLetter = s;
  int k = (((N + s) / 7) / 2) * 7 - s;
  // Never more than 29 white keys from pitch 60 upward; any extra keys go to the bass side.
  if (N - k > 29) k = N - 29;
  MiddleCX = k * 22 + KeyboardLeft;
  const int top = N - k - 1;
  Highest = kLetterPitch[FloorMod(top, 7)] + 12 * FloorDiv(top, 7) + 60;
  Lowest = kLetterPitch[s] + 60 - ((s + k) * 12) / 7;
  const int h = BoxHeight - 34;
  BlackMarkBottom = h * 80 / 150 + 34;
  BlackKeyBottom = h * 92 / 150 + 34;
  WhiteMarkBottom = h * 148 / 150 + 34;
}

bool tPiano::KeyAtPoint(int X, int Y, int& Pitch) const {
  X = std::max(X, 0);
  const int rx = X - MiddleCX;
  const int N = WhiteKeyCount;
  int pitch;
  // Black keys are tested first, only above BlackKeyBottom and only between the middles of the
  // first and last white keys. The 759 offset, half a key less than 770, lets the floor land on
  // the white key just left of the black key.
  if (Y <= BlackKeyBottom && InBlackBand(FloorMod(rx + 770, 154)) && X >= KeyboardLeft + 11 &&
      X <= KeyboardLeft + (N - 1) * 22 + 11) {
    const int w = FloorDiv(rx + 759, 22);
    pitch = BlackKeyPitch[FloorMod(w, 7)] + 12 * FloorDiv(w, 7);
  } else {
    const int w = FloorDiv(rx + 770, 22);
    pitch = kLetterPitch[FloorMod(w, 7)] + 12 * FloorDiv(w, 7);
  }
  // Out of range returns false and leaves Pitch untouched.
  if (pitch < Lowest || pitch > Highest) return false;
  Pitch = pitch;
  return true;
}

bool tPiano::MouseDown(tBasicNote& Note, int X, int Y) {
  int button = 0;
  // A strip press steps the program once at once, and ButtonTimerTick repeats it. It returns false
  // so no tone is taken.
  if (ButtonHit(X, Y, button)) {
    PianoPressedButton = button;
    PianoButtonReleased = false;
    PianoButtonTicks = 0;
    ButtonAction();
    return false;
  }
  int pitch = 0;
  if (!KeyAtPoint(X, Y, pitch)) return false;
  const int t = pitch + Transposition;
  if (t < 0 || t > 127) return false;
  Note.Tone = int8_t(t);
  return true;
}

int tPiano::KeyMarkX(int q, bool& Black) const {
  const int pc = FloorMod(q, 12);
  Black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
  // Octave offset counted from the octave of pitch 60, 154 px each. The result is 9 px left of the
  // key centre from PianoKeyCentre.
  const int o = MiddleCX + (FloorDiv(q, 12) - 5) * 154;
  return o + PianoKeyCentre[pc] - 9;
}

bool tPiano::ButtonHit(int X, int Y, int& Button) const {
  if (!(Y <= 14 && X > ButtonStripX && X < ButtonStripX + 131)) return false;
  // The strip is the top 14 px of its 131-px span. Its first 18 px are button 1, the part past 113
  // is button 2, and the rest is 0, the caption.
  Button = X < ButtonStripX + 18 ? 1 : X > ButtonStripX + 113 ? 2 : 0;
  return true;
}

void tPiano::ButtonAction() {
  if (PianoPressedButton < 1 || !g_host) return;
  const int old = std::clamp(g_host->PianoProgram(), 0, 127);
  // One program step, clamped to 0..127. The program is set and sent only when it actually
  // changes, while the display timer and the repaint run either way.
  const int now = std::clamp(old + (PianoPressedButton == 1 ? -1 : 1), 0, 127);
  if (now != old) {
    g_host->SetPianoProgram(now);
    g_host->SendProgramChange(now);
  }
  g_host->SetDisplayTimer(true);
  Repaint();
}

bool tPiano::MouseMove(int X, int Y) {
  int button = 0;
  if (!ButtonHit(X, Y, button)) return false;
  // Moving over the caption or another button ends the auto-repeat and restarts the tick count.
  // The call returns true whenever the pointer is inside the strip.
  if (button == 0 || button != PianoPressedButton) {
    if (!PianoStripHover) {
      PianoStripHover = true;
      Repaint();
    }
    PianoButtonReleased = true;
    PianoButtonTicks = 0;
    if (g_host) g_host->SetDisplayTimer(true);
  }
  return true;
}

void tPiano::MouseUp() {
  if (PianoPressedButton == 0) return;
  PianoButtonTicks = 0;
  PianoButtonReleased = true;
  PianoPressedButton = 0;
}

void tPiano::ButtonTimerTick() {
  ++PianoButtonTicks;
  // Once released, more than 15 ticks stop the timer and drop the hover look. While held, every
  // tick after the second repeats the step, because the count is not reset.
  if (PianoButtonReleased) {
    if (PianoButtonTicks > 15) {
      if (g_host) g_host->SetDisplayTimer(false);
      PianoStripHover = false;
      Repaint();
    }
  } else if (PianoButtonTicks > 2) {
    ButtonAction();
  }
}

void tPiano::Repaint() {
  if (PaintBox) PaintBox->update();
}
