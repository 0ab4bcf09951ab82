// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/ScreenPiano.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

tPiano MakePiano(int width, int topLetter = 0, int height = 220) {
  tPiano p;
  p.AreaWidth = width;
  p.AreaHeight = height;
  p.TopLetter = topLetter;
  p.Layout();
  return p;
}

// Pitches of the white keys from the left, counted by letter steps.
std::vector<int> WhitePitches(const tPiano& p) {
  static const int step[7] = {2, 2, 1, 2, 2, 2, 1};  // from C, D, E, F, G, A, B
  std::vector<int> v;
  int pitch = p.Lowest, letter = p.LowestLetter;
  for (int i = 0; i < p.WhiteKeyCount; ++i) {
    v.push_back(pitch);
    pitch += step[letter];
    letter = (letter + 1) % 7;
  }
  return v;
}

struct FakeHost : IPianoSoundHost {
  int program = 10, sent = 0, lastSent = -1;
  bool timer = false;
  int PianoProgram() override { return program; }
  void SetPianoProgram(int p) override { program = p; }
  void SendProgramChange(int p) override { ++sent; lastSent = p; }
  void SetDisplayTimer(bool on) override { timer = on; }
  QString ProgramName(int p) override { return QString("%1 - Sound").arg(p); }
};

struct PianoStrip : ::testing::Test {
  FakeHost host;
  tPiano piano = MakePiano(1200);
  void SetUp() override {
    SetPianoSoundHost(&host);
    PianoPressedButton = 0;
    PianoButtonReleased = true;
    PianoButtonTicks = 0;
    PianoStripHover = false;
  }
  void TearDown() override { SetPianoSoundHost(nullptr); }
  bool Press(int button) {
    tBasicNote n;
    const int x = button == 1 ? piano.ButtonStripX + 5 : piano.ButtonStripX + 120;
    return piano.MouseDown(n, x, 5);
  }
};

}  // namespace

TEST(PianoLayout, RangesForAreaWidths) {
  struct Case { int width, top, keys, middle, lowest, highest; };
  for (const Case c : {Case{1200, 0, 52, 506, 21, 108}, Case{520, 3, 22, 88, 53, 89},
                       Case{2000, 0, 52, 506, 21, 108}, Case{34 + 22 * 14, 0, 14, 132, 50, 72}}) {
    SCOPED_TRACE(c.width);
    tPiano p = MakePiano(c.width, c.top);
    EXPECT_EQ(p.WhiteKeyCount, c.keys);
    EXPECT_EQ(p.BoxWidth, c.keys * 22);
    EXPECT_EQ(p.AreaWidth, c.keys * 22 + 34);
    EXPECT_EQ(p.MiddleCX, c.middle);
    EXPECT_EQ(p.Lowest, c.lowest);
    EXPECT_EQ(p.Highest, c.highest);
    EXPECT_EQ(WhitePitches(p).back(), c.highest);
  }
  tPiano p = MakePiano(1200);
  EXPECT_EQ(p.MiddleCX / 22, 23);  // middle C is the 24th white key
  EXPECT_EQ(p.ButtonStripX, 1144 - 131);
  EXPECT_EQ(p.BlackMarkBottom, 160 * 80 / 150 + 34);
  EXPECT_EQ(p.BlackKeyBottom, 160 * 92 / 150 + 34);
  EXPECT_EQ(p.WhiteMarkBottom, 160 * 148 / 150 + 34);
}

TEST(PianoLayout, TinyAreaGivesNoKeysAndNoCrash) {
  for (int w : {0, 10, 34, 55}) {
    tPiano p = MakePiano(w, 0, 10);
    EXPECT_EQ(p.WhiteKeyCount, 0);
    tBasicNote n;
    p.MouseDown(n, 5, 5);
  }
}

TEST(PianoHitTest, CentreOfEveryKeyGivesItsPitch) {
  for (auto [width, top] : {std::pair{1200, 0}, std::pair{520, 3}, std::pair{800, 0}}) {
    tPiano p = MakePiano(width, top);
    const auto white = WhitePitches(p);
    int blacks = 0;
    for (int i = 0; i < p.WhiteKeyCount; ++i) {
      tBasicNote n;
      ASSERT_TRUE(p.MouseDown(n, i * 22 + 11, p.BlackKeyBottom + 20)) << i;
      EXPECT_EQ(n.Tone, white[i]) << "white key " << i;
      const int off = PianoBlackKeyOffset[(p.LowestLetter + i) % 7];
      if (off > 0 && i < p.WhiteKeyCount - 1) {
        tBasicNote b;
        ASSERT_TRUE(p.MouseDown(b, i * 22 + off + 9, 34 + 30));
        EXPECT_EQ(b.Tone, white[i] + 1) << "black key after white " << i;
        ++blacks;
      }
    }
    EXPECT_GT(blacks, p.WhiteKeyCount / 2);
  }
}

TEST(PianoHitTest, SpecialPlaces) {
  tPiano p = MakePiano(1200);
  tBasicNote n;
  // Upper part of a white key between two black bands: D above middle C.
  ASSERT_TRUE(p.MouseDown(n, p.MiddleCX + 30, 40));
  EXPECT_EQ(n.Tone, 62);
  // The 34-pixel header outside the strip counts as the key below it.
  ASSERT_TRUE(p.MouseDown(n, p.MiddleCX + 15, 10));
  EXPECT_EQ(n.Tone, 61);
  ASSERT_TRUE(p.MouseDown(n, p.MiddleCX + 5, 10));
  EXPECT_EQ(n.Tone, 60);
  // A press left of the keyboard counts as x 0.
  ASSERT_TRUE(p.MouseDown(n, -40, 150));
  EXPECT_EQ(n.Tone, 21);
  // Right of the last key lies outside the range.
  EXPECT_FALSE(p.MouseDown(n, 1144 + 30, 150));
}

TEST(PianoHitTest, BlackKeysCutAtTheEndsGiveTheWhiteKey) {
  struct Case { int width, top, x, pitch; };
  // x lies in a black band of the octave pattern, on the outer half of the
  // first or last white key, where no whole black key is drawn.
  for (const Case c : {Case{1200, 0, 4, 21},            // G# band left of A0
                       Case{1200, 0, 1144 - 3, 108},    // C# band right of C8
                       Case{520, 3, 21 * 22 + 20, 89}}) {  // F# band right of the top F
    tPiano p = MakePiano(c.width, c.top);
    tBasicNote n;
    ASSERT_TRUE(p.MouseDown(n, c.x, 40)) << c.x;
    EXPECT_EQ(n.Tone, c.pitch);
  }
}

TEST(PianoHitTest, TranspositionShiftsReportedPitch) {
  tPiano p = MakePiano(1200);
  p.Transposition = 12;
  tBasicNote n;
  ASSERT_TRUE(p.MouseDown(n, p.MiddleCX + 5, 150));
  EXPECT_EQ(n.Tone, 72);
  // Only the tone is written.
  n = tBasicNote{0, 1, 7, 3};
  ASSERT_TRUE(p.MouseDown(n, p.MiddleCX + 5, 150));
  EXPECT_EQ(n, (tBasicNote{72, 1, 7, 3}));
  // A transposition past the MIDI range reports nothing.
  p.Transposition = 36;
  EXPECT_FALSE(p.MouseDown(n, 1144 - 5, 150));
}

TEST_F(PianoStrip, StripHitZones) {
  int b = -1;
  EXPECT_FALSE(piano.ButtonHit(piano.ButtonStripX, 5, b));
  ASSERT_TRUE(piano.ButtonHit(piano.ButtonStripX + 1, 5, b));
  EXPECT_EQ(b, 1);
  ASSERT_TRUE(piano.ButtonHit(piano.ButtonStripX + 60, 14, b));
  EXPECT_EQ(b, 0);
  ASSERT_TRUE(piano.ButtonHit(piano.ButtonStripX + 130, 0, b));
  EXPECT_EQ(b, 2);
  EXPECT_FALSE(piano.ButtonHit(piano.ButtonStripX + 131, 5, b));
  EXPECT_FALSE(piano.ButtonHit(piano.ButtonStripX + 60, 15, b));
  // A press on the name in the middle returns no key and changes nothing.
  tBasicNote n;
  EXPECT_FALSE(piano.MouseDown(n, piano.ButtonStripX + 60, 5));
  EXPECT_EQ(host.program, 10);
  EXPECT_EQ(host.sent, 0);
}

TEST_F(PianoStrip, HeldButtonRepeatsFromTheThirdTick) {
  host.program = 5;
  EXPECT_FALSE(Press(1));
  EXPECT_EQ(host.program, 4);  // at the press
  EXPECT_TRUE(host.timer);
  const int expected[] = {4, 4, 3, 2, 1, 0, 0, 0};  // ticks 1..8
  for (int t = 0; t < 8; ++t) {
    piano.ButtonTimerTick();
    EXPECT_EQ(host.program, expected[t]) << "tick " << t + 1;
  }
  EXPECT_EQ(host.sent, 5);  // 5 -> 0, nothing once at 0
  EXPECT_EQ(host.lastSent, 0);
  piano.MouseUp();
  EXPECT_EQ(PianoPressedButton, 0);
  for (int t = 0; t < 15; ++t) piano.ButtonTimerTick();
  EXPECT_TRUE(host.timer);
  piano.ButtonTimerTick();  // the 16th tick after the release
  EXPECT_FALSE(host.timer);
  EXPECT_FALSE(PianoStripHover);
  EXPECT_EQ(host.program, 0);
}

TEST_F(PianoStrip, LimitsSendNothing) {
  host.program = 127;
  Press(2);
  EXPECT_EQ(host.program, 127);
  EXPECT_EQ(host.sent, 0);
  piano.MouseUp();
  host.program = 0;
  Press(1);
  EXPECT_EQ(host.program, 0);
  EXPECT_EQ(host.sent, 0);
  piano.MouseUp();
  host.program = 126;
  Press(2);
  EXPECT_EQ(host.program, 127);
  EXPECT_EQ(host.lastSent, 127);
}

TEST_F(PianoStrip, MovingOffTheHeldButtonReleasesIt) {
  Press(2);
  EXPECT_EQ(host.program, 11);
  EXPECT_TRUE(piano.MouseMove(piano.ButtonStripX + 60, 5));  // onto the name
  EXPECT_TRUE(PianoStripHover);
  EXPECT_TRUE(PianoButtonReleased);
  for (int t = 0; t < 10; ++t) piano.ButtonTimerTick();
  EXPECT_EQ(host.program, 11);  // no repeats once released
  // Hovering over the held button itself changes nothing.
  PianoButtonReleased = false;
  PianoButtonTicks = 1;
  EXPECT_TRUE(piano.MouseMove(piano.ButtonStripX + 120, 5));
  EXPECT_FALSE(PianoButtonReleased);
  EXPECT_FALSE(piano.MouseMove(piano.ButtonStripX + 60, 40));  // off the strip
}
