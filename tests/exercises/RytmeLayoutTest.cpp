// SPDX-License-Identifier: GPL-3.0-or-later
// Rhythm layout: glyph positions, rows, bar ends, beams, ties, triplet
// marks, and the hit tests the exercises use on them.
#include <gtest/gtest.h>

#include <cstring>

#include "RytmeTestSupport.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Records.h"
#include "data/Seams.h"
#include "exercises/Rytme.h"
#include "exercises/Rytme_Layout.h"

namespace {

using rytmetest::Ev;

// Builds a voice as the notated answer (voice 2), which Relayout gives bar
// numbers, bar ends, beat breaks and beams.
class RytmeLayout : public rytmetest::RytmeTest {
 protected:
  RytmeLayout() { r.NoteSpacing = 1; }
  void Voice(int sig, std::initializer_list<Ev> evs) {
    r.SetTimeSignature(sig);
    r.LastIndex[1] = kVoiceEvents;
    rytmetest::AppendAnswer(r, evs);
    r.Relayout();
    int32_t total = 0;
    for (int i = kVoiceEvents + 1; i <= r.LastIndex[1]; ++i) total += r.Events[i].Ticks;
    r.NumBars = uint8_t((total + r.BarTicks - 1) / r.BarTicks);
  }
  // An empty answer voice of `bars` bars in time signature `sig`.
  void EmptyVoice(int sig, int bars) {
    r.SetTimeSignature(sig);
    r.NumBars = uint8_t(bars);
    r.LastIndex[1] = kVoiceEvents;
  }
  const tQuestRhythm& E(int n) const { return r.Events[kVoiceEvents + n]; }

  tNotationRhythm r;
};

TEST_F(RytmeLayout, EmptyVoiceHasOnlyTheStaffLineAndTheSignature) {
  r.SetTimeSignature(4);
  const tRhythmLayout L = LayoutRhythmVoice(r, 1, 500);
  EXPECT_TRUE(L.ShowTimeSig);
  EXPECT_TRUE(L.Events.empty());
  EXPECT_TRUE(L.BarLines.empty());
  ASSERT_EQ(L.StaffLines.size(), 1u);
  EXPECT_EQ(L.StaffLines[0], (tLayoutLine{30, 42, 491, 42}));
  EXPECT_EQ(L.Height, 74);
  // Without a signature nothing but the line.
  tNotationRhythm bare;
  EXPECT_FALSE(LayoutRhythmVoice(bare, 0, 500).ShowTimeSig);
}

TEST_F(RytmeLayout, QuartersInOneBarPositionsBarLineAndDoubleBar) {
  Voice(4, {{3}, {3}, {3}, {3}});
  r.NoteSpacing = 1;  // a quarter takes 45
  const tRhythmLayout L = LayoutRhythmVoice(r, 1, 600);
  ASSERT_EQ(L.Events.size(), 4u);
  const int32_t glyphX[4] = {41, 86, 131, 176};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(L.Events[k].GlyphX, glyphX[k]) << k;
    EXPECT_EQ(L.Events[k].GlyphY, 42) << k;
    EXPECT_EQ(L.Events[k].Kind, tGlyphKind::Note);
    EXPECT_EQ(L.Events[k].ImageAt, (tLayoutPoint{glyphX[k] - 4, 17}));
  }
  // Bar line at 172 + 45 + 4, its double 3 pixels right of it.
  ASSERT_EQ(L.BarLines.size(), 2u);
  EXPECT_EQ(L.BarLines[0], (tLayoutLine{221, 12, 221, 57}));
  EXPECT_EQ(L.BarLines[1], (tLayoutLine{224, 12, 224, 57}));
  EXPECT_EQ(L.BarEndX[1], 222);
  EXPECT_EQ(L.StaffLines.back(), (tLayoutLine{30, 42, 230, 42}));
}

TEST_F(RytmeLayout, SpacingSettingsGiveTheQuarterItsWidth) {
  Voice(4, {{3}, {3}, {3}, {3}});
  const struct {
    int spacing;
    int32_t space;
  } cases[] = {{0, 84}, {1, 45}, {2, 29}, {3, 17}};
  for (const auto& c : cases) {
    r.NoteSpacing = c.spacing;
    const tRhythmLayout L = LayoutRhythmVoice(r, 1, 900);
    EXPECT_EQ(L.Events[1].GlyphX - L.Events[0].GlyphX, c.space) << c.spacing;
  }
}

TEST_F(RytmeLayout, WithoutItsOwnSpacingTheRhythmFollowsTheUsersSetting) {
  Voice(4, {{3}, {3}, {3}, {3}});
  r.NoteSpacing = -1;
  const uint8_t saved = ProgramSettingsRec.RhythmNotation;
  ProgramSettingsRec.RhythmNotation = 2;
  const tRhythmLayout L = LayoutRhythmVoice(r, 1, 900);
  ProgramSettingsRec.RhythmNotation = saved;
  EXPECT_EQ(L.Events[1].GlyphX - L.Events[0].GlyphX, 29);
}

TEST_F(RytmeLayout, StoredPositionsMatchTheLayout) {
  Voice(4, {{3}, {4}, {4}, {2}, {1}});
  r.ApplyLayout(1, 150);
  const tRhythmLayout L = LayoutRhythmVoice(r, 1, 150);
  for (const tLaidEvent& e : L.Events) {
    EXPECT_EQ(r.Events[e.Index].GlyphX, e.GlyphX);
    EXPECT_EQ(r.Events[e.Index].GlyphY, e.GlyphY);
    EXPECT_EQ(r.Events[e.Index].DisplayRow, e.Row);
  }
  EXPECT_EQ(r.BarEndX[1][1], L.BarEndX[1]);
  EXPECT_EQ(r.BarRow[1][2], L.BarRow[2]);
  EXPECT_EQ(r.BarRow[1][2], 1);  // the whole note does not fit on the first row
}

TEST_F(RytmeLayout, ABarThatDoesNotFitStartsANewRowWithTheTieAcrossIt) {
  // Bar 1: three quarters and a quarter tied into bar 2's half note.
  Voice(4, {{3}, {3}, {3}, {3}, {2, ntNormal, false, true}, {2}});
  r.NoteSpacing = 1;
  // Bar 1 ends at 221; bar 2 needs 45 + 45 + 13 more: 300 leaves 79.
  const tRhythmLayout L = LayoutRhythmVoice(r, 1, 300);
  ASSERT_EQ(L.Events.size(), 6u);
  EXPECT_EQ(L.Events[4].Row, 1);
  EXPECT_EQ(L.Events[4].GlyphX, 41);
  EXPECT_EQ(L.Events[4].GlyphY, 74 + 42);
  EXPECT_EQ(L.BarRow[1], 0);
  EXPECT_EQ(L.BarRow[2], 1);
  EXPECT_EQ(L.Rows, 2);
  EXPECT_EQ(L.Height, 148);
  // The first row's staff line ends at its bar line.
  EXPECT_EQ(L.StaffLines[0], (tLayoutLine{30, 42, 221, 42}));
  // One arc leaves the old row from the last glyph, one enters the new row.
  ASSERT_EQ(L.Ties.size(), 2u);
  const tLayoutArc leaving = L.Ties[0];
  EXPECT_EQ(leaving.Box, (tLayoutRect{176 + 2, 38, 221 + 10, 49}));
  EXPECT_EQ(leaving.From, (tLayoutPoint{180, 46}));
  const tLayoutArc entering = L.Ties[1];
  EXPECT_EQ(entering.Box, (tLayoutRect{37 - 15, 74 + 38, 37 + 3, 74 + 49}));
  EXPECT_EQ(entering.To, (tLayoutPoint{38, 74 + 46}));
  // Wide enough: no break, a tie within the row.
  const tRhythmLayout wide = LayoutRhythmVoice(r, 1, 800);
  EXPECT_EQ(wide.Rows, 1);
  ASSERT_EQ(wide.Ties.size(), 1u);
  EXPECT_EQ(wide.Ties[0].From, (tLayoutPoint{wide.Events[3].GlyphX + 4, 46}));
  EXPECT_EQ(wide.Ties[0].To, (tLayoutPoint{wide.Events[4].PenX + 2, 46}));
}

TEST_F(RytmeLayout, TwoSixteenthsShareBothBeamsWithoutAVisibleHook) {
  Voice(4, {{5}, {5}, {4, ntNormal, true}, {3}, {2}});
  r.NoteSpacing = 1;
  const tRhythmLayout L = LayoutRhythmVoice(r, 1, 600);
  ASSERT_EQ(E(1).BeamGroup, E(2).BeamGroup);
  ASSERT_NE(E(1).BeamGroup, 0);
  EXPECT_EQ(L.Events[0].Kind, tGlyphKind::BeamedNote);
  EXPECT_EQ(L.Events[0].Image, nvQuarter);
  const int32_t from = L.Events[0].GlyphX + 4, to = L.Events[1].PenX + 9;
  const tLayoutRect first{from, 18, to, 21}, second{from, 23, to, 26};
  int full = 0;
  for (const tLayoutRect& b : L.Beams) {
    if (b == first || b == second) ++full;
    // Every other rectangle (the first note's hook) lies under the beams.
    else EXPECT_TRUE(b.Left >= from && b.Right <= to && (b.Top == 18 || b.Top == 23)) << b.Left;
  }
  EXPECT_EQ(full, 2);
}

TEST_F(RytmeLayout, DottedEighthAndSixteenthGetABeamAndALeftHook) {
  Voice(4, {{4, ntDotted}, {5}, {3}, {2}});
  const tRhythmLayout L = LayoutRhythmVoice(r, 1, 600);
  ASSERT_NE(E(1).BeamGroup, 0);
  EXPECT_FALSE(E(2).HookRight);
  const int32_t x = L.Events[1].PenX;
  std::vector<tLayoutRect> expect = {{L.Events[0].GlyphX + 4, 18, x + 9, 21}, {x + 3, 23, x + 9, 26}};
  EXPECT_EQ(L.Beams, expect);
  EXPECT_TRUE(L.Events[0].HasDot);
  EXPECT_EQ(L.Events[0].Dot, (tLayoutRect{L.Events[0].PenX + 10, 38, L.Events[0].PenX + 14, 42}));
}

TEST_F(RytmeLayout, FourEighthsInFourFourAreTwoBeamsOfTwo) {
  Voice(4, {{4}, {4}, {4}, {4}, {2}});
  const tRhythmLayout L = LayoutRhythmVoice(r, 1, 600);
  ASSERT_EQ(L.Beams.size(), 2u);
  EXPECT_EQ(L.Beams[0].Left, L.Events[0].GlyphX + 4);
  EXPECT_EQ(L.Beams[0].Right, L.Events[1].PenX + 9);
  EXPECT_EQ(L.Beams[1].Left, L.Events[2].GlyphX + 4);
  EXPECT_EQ(L.Beams[1].Right, L.Events[3].PenX + 9);
}

TEST_F(RytmeLayout, RestsAndTheirDotsAndTheRaisedRestBetweenThirtySeconds) {
  Voice(4, {{3, ntDotted, true}, {4}, {6}, {6, ntNormal, true}, {6}, {6}, {4}, {2, ntNormal, true}});
  const tRhythmLayout L = LayoutRhythmVoice(r, 1, 900);
  const tLaidEvent& dottedRest = L.Events[0];
  EXPECT_EQ(dottedRest.Kind, tGlyphKind::Rest);
  EXPECT_EQ(dottedRest.Image, 3);
  EXPECT_EQ(dottedRest.GlyphY, 37);
  EXPECT_EQ(dottedRest.ImageAt, (tLayoutPoint{dottedRest.GlyphX - 3, 27}));
  EXPECT_EQ(dottedRest.Dot, (tLayoutRect{dottedRest.PenX + 11, 36, dottedRest.PenX + 15, 40}));
  // The 32nd rest between 32nds of one beam is lifted by 5.
  ASSERT_EQ(E(3).BeamGroup, E(5).BeamGroup);
  EXPECT_TRUE(L.Events[3].Raised);
  EXPECT_EQ(L.Events[3].GlyphY, 42);
  EXPECT_FALSE(L.Events[7].Raised);
}

TEST_F(RytmeLayout, TripletBracketAndNumber) {
  Voice(2, {{4, ntTriplet}, {4, ntTriplet}, {4, ntTriplet}, {3}});
  ASSERT_EQ(E(3).TripletPos, 3);
  const tRhythmLayout L = LayoutRhythmVoice(r, 1, 600);
  ASSERT_EQ(L.Triplets.size(), 1u);
  const int32_t A = L.Events[0].GlyphX, Z = L.Events[2].GlyphX;
  const tLaidTriplet& t = L.Triplets[0];
  EXPECT_EQ(t.Bracket[0], (tLayoutPoint{A + 2, 15}));
  EXPECT_EQ(t.Bracket[1], (tLayoutPoint{A + 3, 10}));
  EXPECT_EQ(t.Bracket[2], (tLayoutPoint{Z + 5, 10}));
  EXPECT_EQ(t.Bracket[3], (tLayoutPoint{Z + 6, 15}));
  EXPECT_EQ(t.NumberAt, (tLayoutPoint{L.Events[1].GlyphX + 2, 2}));
  // The triplet eighths share one beam across both steps.
  EXPECT_EQ(L.Beams.size(), 2u);
}

TEST_F(RytmeLayout, HeightGrowsByRowsUpToTheLimitAndKeepsTheMinimum) {
  Voice(4, {{3}, {3}, {3}, {3}, {1}, {1}, {1}, {1}});
  const tRhythmLayout narrow = LayoutRhythmVoice(r, 1, 120);
  EXPECT_EQ(narrow.Rows, 5);
  EXPECT_EQ(narrow.Height, 5 * 74);
  EXPECT_EQ(LayoutRhythmVoice(r, 1, 900, 200).Height, 200);
}

// ---------------------------------------------------------------------------
// Hit tests

TEST_F(RytmeLayout, ClickFindsTheEventOnItsRow) {
  Voice(4, {{3}, {3}, {3}, {3}, {3}, {3}, {3}, {3}});
  r.NoteSpacing = 1;
  r.ApplyLayout(1, 260);  // one bar per row
  ASSERT_EQ(E(5).DisplayRow, 1);
  const struct {
    int32_t x, y;
    int expect;  // position in the voice, 0 = none
  } cases[] = {
      {41, 40, 1},    // on the first glyph
      {33, 40, 1},    // 8 left of it still counts
      {31, 40, 0},    // left of glyph - 9
      {77, 40, 1},    // just before the second glyph - 8
      {78, 40, 2},    // at the second glyph - 8
      {240, 40, 4},   // right of the last glyph of the row
      {90, 74 + 40, 6},
      {41, 3 * 74, 0},  // a row without events
  };
  for (const auto& c : cases) {
    const int hit = RhythmEventAtClick(r, 1, c.x, c.y);
    EXPECT_EQ(hit ? hit - kVoiceEvents : 0, c.expect) << c.x << "," << c.y;
  }
}

TEST_F(RytmeLayout, GlyphHitIsWithinSixAcrossAndEightUpOrDown) {
  Voice(4, {{3}, {3, ntNormal, true}, {2}});
  r.ApplyLayout(1, 600);
  const int32_t x = E(2).GlyphX, y = E(2).GlyphY;
  EXPECT_EQ(RhythmGlyphAt(r, 1, x + 6, y - 8), kVoiceEvents + 2);
  EXPECT_EQ(RhythmGlyphAt(r, 1, x - 6, y + 8), kVoiceEvents + 2);
  EXPECT_EQ(RhythmGlyphAt(r, 1, x + 7, y), 0);
  EXPECT_EQ(RhythmGlyphAt(r, 1, x, y + 9), 0);
  EXPECT_EQ(RhythmGlyphAt(r, 1, 5, 5), 0);
}

TEST_F(RytmeLayout, InsertPlaceGoesBehindTheUsersNotesOfTheBar) {
  EmptyVoice(4, 2);
  tQuestRhythm q{};
  q.Value = 3;
  q.Ticks = 672;
  q.BarNo = 1;
  r.InsertEvent(0, q, auNoUndo);
  r.CompleteBars();  // quarter, then fillers
  q.BarNo = 2;
  r.InsertEvent(0, q, auNoUndo);
  r.CompleteBars();  // bar 2: quarter and fillers
  r.Relayout();
  r.ApplyLayout(1, 800);
  ASSERT_EQ(r.NumBars, 2);
  ASSERT_TRUE(E(2).IsFiller);
  const int firstOfBar2 = kVoiceEvents + 1 + [&] {
    int n = 0;
    while (E(n + 1).BarNo == 1) ++n;
    return n;
  }();
  // A click right of the fillers of bar 1 still writes right behind the quarter.
  const tRhythmInsertPlace p = RhythmInsertPlace(r, r.BarEndX[1][1] - 3, 40, ntNormal, 3);
  ASSERT_TRUE(p.Found);
  EXPECT_EQ(p.Bar, 1);
  EXPECT_EQ(p.BarStart, kVoiceEvents + 1);
  EXPECT_EQ(p.Index, kVoiceEvents + 2);
  // A click left of the first glyph goes before it.
  EXPECT_EQ(RhythmInsertPlace(r, 30, 40, ntNormal, 3).Index, kVoiceEvents + 1);
  // Bar 2.
  const tRhythmInsertPlace p2 = RhythmInsertPlace(r, r.BarEndX[1][1] + 5, 40, ntNormal, 3);
  EXPECT_EQ(p2.Bar, 2);
  EXPECT_EQ(p2.BarStart, firstOfBar2);
  EXPECT_EQ(p2.Index, firstOfBar2);
  // Right of the last bar, or below the last row: nothing.
  EXPECT_FALSE(RhythmInsertPlace(r, r.BarEndX[1][2] + 1, 40, ntNormal, 3).Found);
  EXPECT_FALSE(RhythmInsertPlace(r, 50, 74 + 40, ntNormal, 3).Found);
}

TEST_F(RytmeLayout, InsertPlaceTakesATripletFillerPlaceOfTheSameValue) {
  EmptyVoice(2, 1);
  tQuestRhythm t{};
  t.Value = 4;
  t.NoteType = ntTriplet;
  t.Ticks = 224;
  t.BarNo = 1;
  r.InsertEvent(0, t, auNoUndo);
  t.IsRest = t.IsFiller = true;
  r.InsertEvent(r.LastIndex[1] + 1, t, auNoUndo);
  r.InsertEvent(r.LastIndex[1] + 1, t, auNoUndo);
  ASSERT_EQ(E(3).TripletPos, 3);
  r.CompleteBars();
  r.Relayout();
  r.ApplyLayout(1, 600);
  // A click just right of the second triplet place, with the triplet eighth tool.
  const int32_t x = E(2).GlyphX + 1;
  EXPECT_EQ(RhythmInsertPlace(r, x, 40, ntTriplet, 4).Index, kVoiceEvents + 2);
  // Another value or a plain note: right behind the group's places.
  EXPECT_EQ(RhythmInsertPlace(r, x, 40, ntTriplet, 5).Index, kVoiceEvents + 3);
  EXPECT_EQ(RhythmInsertPlace(r, x, 40, ntNormal, 4).Index, kVoiceEvents + 3);
}

// ---------------------------------------------------------------------------
// Bar cursor and clap marks

TEST_F(RytmeLayout, BarCursorUnderTheBarAndErasedOnEveryRow) {
  Voice(4, {{1}, {1}, {1}});
  r.NumBars = 3;
  r.ApplyLayout(1, 180);  // one bar per row
  ASSERT_EQ(r.BarRow[1][3], 2);
  RhythmMarkState = {};
  r.MarkBar(1, 1);
  EXPECT_TRUE(RhythmMarkState.CursorDraw);
  EXPECT_EQ(RhythmMarkState.CursorLeft, 32);
  EXPECT_EQ(RhythmMarkState.CursorRight, r.BarEndX[1][1] - 2);
  EXPECT_EQ(RhythmMarkState.CursorY, 70);
  r.MarkBar(2, 1);  // a new row: the cursor starts at 32 again
  EXPECT_EQ(RhythmMarkState.CursorLeft, 32);
  EXPECT_EQ(RhythmMarkState.CursorY, 74 + 70);
  r.MarkBar(0, 1);
  EXPECT_FALSE(RhythmMarkState.CursorDraw);
  EXPECT_TRUE(RhythmMarkState.CursorErase);
  EXPECT_EQ(RhythmMarkState.CursorY, 2 * 74 + 70);  // the last row's erase comes last
  EXPECT_EQ(RhythmMarkState.CursorLeft, 62);        // not the rhythm imitation
  // Two bars on one row: the second starts right of the first bar line.
  r.ApplyLayout(1, 900);
  r.MarkBar(2, 1);
  EXPECT_EQ(RhythmMarkState.CursorLeft, r.BarEndX[1][1] + 2);
  EXPECT_EQ(RhythmMarkState.CursorRight, r.BarEndX[1][2] - 2);
  // No bars: nothing.
  RhythmMarkState = {};
  r.NumBars = 0;
  r.MarkBar(1, 1);
  EXPECT_FALSE(RhythmMarkState.CursorDraw || RhythmMarkState.CursorErase);
}

// ---------------------------------------------------------------------------
// Generated rhythms in every signature

TEST_F(RytmeLayout, GeneratedRhythmsBeamInsideBeatGroupsAndLayOutInOrder) {
  for (int sig = 1; sig <= kTimeSigCount; ++sig) {
    for (unsigned seed = 1; seed <= 25; ++seed) {
      rytmetest::SeededRandom random(seed * 31 + sig);
      SetRandomSource(&random);
      TRhythmExSetupV5 s;
      // All zero, the spare bytes too (the members' own defaults aside).
      std::memset(static_cast<void*>(&s), 0, sizeof s);
      s.TimeSignatures[sig - 1] = 1;
      for (int v : {2, 3, 4, 5, 6}) s.NoteValues[v - 1] = 1;
      s.NoteValues2[1] = s.NoteValues2[2] = 1;  // triplet groups
      s.DottedValues[2] = s.DottedValues[3] = 1;
      s.Patterns[4] = s.Patterns[6] = 1;
      s.NumBars = 4;
      s.Rests = seed % 2;
      s.Ties = seed % 3 == 0;
      s.Strictness = 1;
      s.Tempo = 90;
      tBasicRhythm g;
      g.LoadSetup(s);
      g.Generate();
      SetRandomSource(nullptr);
      const std::string where = "sig " + std::to_string(sig) + " seed " + std::to_string(seed);

      // Beams: no beat-group start strictly inside a beam group.
      int32_t pos = 0;
      int open = 0;
      for (int i = 1; i <= g.LastIndex[0]; ++i) {
        const tQuestRhythm& e = g.Events[i];
        if (e.BeamGroup != 0 && e.BeamGroup == open) {
          EXPECT_TRUE(!g.IsOnGroupStart(pos) || g.TimeSigs[sig].BeamAcrossBeats) << where << " event " << i;
          EXPECT_NE(pos % g.BarTicks, 0) << where << " beam across a bar line at " << i;
        }
        if (e.BeamGroup != 0) open = e.BeamGroup;
        else if (!e.IsRest) open = 0;
        pos += e.Ticks;
      }

      // Layout: positions grow along each row, rows grow, bars end in order.
      g.NoteSpacing = seed % 3;
      const tRhythmLayout L = LayoutRhythmVoice(g, 0, 500);
      ASSERT_EQ(int(L.Events.size()), g.LastIndex[0]) << where;
      for (size_t k = 1; k < L.Events.size(); ++k) {
        const tLaidEvent &a = L.Events[k - 1], &b = L.Events[k];
        EXPECT_TRUE(b.Row > a.Row || (b.Row == a.Row && b.GlyphX > a.GlyphX)) << where << " event " << k;
        EXPECT_LE(b.Row - a.Row, 1) << where;
      }
      EXPECT_EQ(L.BarsLaid, g.NumBars) << where;
      for (const tLayoutRect& b : L.Beams) {
        EXPECT_LT(b.Left, b.Right) << where;
        // A beam never crosses a bar line of its row.
        for (const tLayoutLine& bl : L.BarLines)
          EXPECT_FALSE(bl.Y1 < b.Top && b.Top < bl.Y2 && b.Left < bl.X1 && bl.X1 < b.Right - 1) << where;
      }
    }
  }
}

}  // namespace
