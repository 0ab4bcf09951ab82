// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/Rytme_Layout.h"

#include <algorithm>

// Linear search by rhythm index that returns the first match. The pointer points into the Events
// vector, so it is only valid while Events is not resized.
const tLaidEvent* tRhythmLayout::Find(int Index) const {
  for (const tLaidEvent& e : Events)
    if (e.Index == Index) return &e;
  return nullptr;
}

namespace {

bool Dotted(const tQuestRhythm& e) { return e.NoteType == ntDotted; }
bool Triplet(const tQuestRhythm& e) { return e.NoteType == ntTriplet; }

// The voice's event range, clipped to the voice's slots.
void VoiceRange(const tBasicRhythm& R, int Voice, int& first, int& last) {
  first = tBasicRhythm::FirstOfVoice(Voice);
  // Voice 0 is clipped at kVoiceEvents and any other voice at the array's last slot. An empty
  // voice gives last < first, and every loop over first..last then does nothing.
  const int cap = Voice == 0 ? kVoiceEvents : kRhythmEvents - 1;
  last = std::min<int>(R.LastOfVoice(Voice), cap);
}

// A one-shot helper: Run fills L. Laid and Beam read first and last, which Run sets, so they are
// only valid while Run is running. Any voice other than 0 is laid out as voice 1.
class tLayouter {
 public:
  tLayouter(const tBasicRhythm& r, int voice, int32_t width) : R(r), V(voice == 0 ? 0 : 1), W(width) {}

  // Walks the voice's events left to right with a pen x, starting at x 37 on row 0. Each row is
  // kRhythmRowHeight lower than the one before.
  tRhythmLayout Run(int32_t minHeight) {
    L.Voice = V;
    L.Width = W;
    // A CurTimeSig outside 1..kTimeSigCount hides the time signature and also keeps TimeSigs from
    // being indexed with it below.
    L.ShowTimeSig = R.CurTimeSig >= 1 && R.CurTimeSig <= kTimeSigCount;
    VoiceRange(R, V, first, last);
    int32_t x = 37, y = 0, row = 0;
    int bar = 1;
    const bool acrossBeats = L.ShowTimeSig && R.TimeSigs[R.CurTimeSig].BeamAcrossBeats;
    const int spacing = R.Spacing();

    for (int i = first; i <= last; ++i) {
      const tQuestRhythm& E = R.Event(i);
      const int32_t w = R.NoteSpace(E.Ticks);
      tLaidEvent le;
      le.Index = i;
      le.PenX = x;
      // The glyph point is 4 pixels right of the pen. Ties, triplet brackets and beams are all
      // placed from GlyphX.
      le.GlyphX = x + 4;
      le.Row = row;
      le.Space = w;
      le.Filler = E.IsFiller;
      // The clamp only picks a picture 1..6. The raw Value is still what decides Raised.
      const int value = std::clamp<int>(E.Value, 1, 6);
      if (E.IsRest) {
        const tQuestRhythm* next = i < last ? &R.Event(i + 1) : nullptr;
        // A rest of value 5 or more sits 5 pixels off the normal rest line when it is neither the
        // voice's first nor its last event, the event before it is a 32nd (value 6), and that
        // event shares a beam group with the event after the rest.
        le.Raised = E.Value >= 5 && i != first && next && R.Event(i - 1).Value == 6 &&
                    R.Event(i - 1).BeamGroup == next->BeamGroup;
        le.GlyphY = y + 37 + (le.Raised ? 5 : 0);
        le.Kind = tGlyphKind::Rest;
        le.Image = value;
        // The rest picture's top left is 3 pixels left of and 10 above the glyph point.
        le.ImageAt = {le.GlyphX - 3, le.GlyphY - 10};
        if (Dotted(E)) {
          le.HasDot = true;
          le.Dot = {x + 11, y + 36, x + 15, y + 40};
        }
      } else {
        le.GlyphY = y + 42;
        // Group 0 means unbeamed: the note gets its own picture with flags, and a whole note
        // (value 1) is set 1 pixel further left. A beamed note takes the quarter's picture, and
        // Beam draws its beams.
        if (E.BeamGroup == 0) {
          le.Kind = tGlyphKind::Note;
          le.Image = value;
          le.ImageAt = {x - (value == 1 ? 1 : 0), y + 17};
        } else {
          le.Kind = tGlyphKind::BeamedNote;
          le.Image = nvQuarter;
          le.ImageAt = {x, y + 17};
        }
        if (Dotted(E)) {
          le.HasDot = true;
          le.Dot = {x + 10, y + 38, x + 14, y + 42};
        }
      }
      // The event is pushed before the tie and triplet code runs, which reads it as the vector's
      // last element. Index size() - 2 is therefore the previous event.
      L.Events.push_back(le);

      // Tie from the previous note.
      if (E.TiedToPrevious && i > first) {
        // On the same row, the arc spans from the previous glyph to this one. After a row break, a
        // short arc enters from the left of this note; its other half was drawn at the break.
        const tLaidEvent& p = L.Events[L.Events.size() - 2];
        if (p.Row == row)
          L.Ties.push_back({{p.GlyphX + 1, y + 38, x + 4, y + 49}, {p.GlyphX + 4, y + 46}, {x + 2, y + 46}});
        else
          L.Ties.push_back({{x - 15, y + 38, x + 3, y + 49}, {x - 13, y + 46}, {x + 1, y + 46}});
      }

      // Triplet bracket over a complete group.
      if (E.TripletPos == 3 && i >= first + 2) {
        // a, m and le are the group's three events, assumed consecutive. The check i >= first + 2
        // guarantees all three are already laid.
        const tLaidEvent& a = L.Events[L.Events.size() - 3];
        const tLaidEvent& m = L.Events[L.Events.size() - 2];
        const int32_t A = a.GlyphX, Z = le.GlyphX;
        // The bracket sits on the row of its last note; a group broken over
        // two rows starts its bracket at the row's start.
        const int32_t from = a.Row == row ? A : 30;
        // The four points rise at from + 2 to y + 10, run across, and come down at Z + 6. The
        // number sits over the middle note, or halfway between the ends when the middle note is on
        // another row.
        L.Triplets.push_back({{{{from + 2, y + 15}, {from + 3, y + 10}, {Z + 5, y + 10}, {Z + 6, y + 15}}},
                              {(m.Row == row ? m.GlyphX : (from + Z) / 2) + 2, y + 2}});
      }

      // Beam is called before x advances, because it places beams and hooks from the current pen.
      if (E.BeamGroup != 0) Beam(i, x, y, acrossBeats);

      // Advance.
      if (spacing >= 2 && Dotted(E)) x += 3;
      // After a bar's last event, the bar line stands 4 pixels past the event's space.
      if (E.BarEnd > 0) {
        x += w + 4;
        L.BarLines.push_back({x, y + 12, x, y + 57});
        // Only bars 1..kMaxRhythmBars are recorded for hit tests. Later bars are still drawn.
        if (bar <= kMaxRhythmBars) {
          L.BarEndX[bar] = x + 1;
          L.BarRow[bar] = row;
          L.BarsLaid = bar;
        }
        ++bar;
        // Sums the next bar's width, dots included, to decide whether it still fits on this row.
        if (i < last) {
          int32_t nextW = 0;
          for (int k = i + 1; k <= last; ++k) {
            const tQuestRhythm& n = R.Event(k);
            nextW += R.NoteSpace(n.Ticks) + (Dotted(n) ? 3 : 0);
            if (n.BarEnd > 0) break;
          }
          // Breaks the row when the space left is less than the next bar plus 13. For example,
          // with W 600, x 520 and nextW 80, the space left is 80, which is less than 93, so the
          // row breaks. The staff line is closed at x, a tie into the next row gets its outgoing
          // half, and the pen restarts at 37 on the next row.
          if (W - x < nextW + 13) {
            L.StaffLines.push_back({30, y + 42, x, y + 42});
            if (R.Event(i + 1).TiedToPrevious)
              L.Ties.push_back({{le.GlyphX + 2, y + 38, x + 10, y + 49}, {le.GlyphX + 4, y + 46}, {x + 5, y + 46}});
            ++row;
            y = kRhythmRowHeight * row;
            x = 37;
          } else {
            // The 9-pixel gap after a bar line. Together with the 4 pixels before the line, a bar
            // end adds 13 pixels.
            x += 9;
          }
        } else {
          x += 9;
        }
      } else {
        // Inside a bar, the pen moves on by the event's note space.
        x += w;
      }
    }

    // End of the voice.
    if (last >= first && R.Event(last).BarEnd == 2) {
      L.BarLines.push_back({x - 6, y + 12, x - 6, y + 57});
    } else {
      x = W - 9;
    }
    L.StaffLines.push_back({30, y + 42, x, y + 42});
    L.Rows = row + 1;
    // The height is capped at kRhythmMaxPaintHeight, but minHeight still wins when it is larger
    // than the cap.
    L.Height = std::max(std::min(y + kRhythmRowHeight, kRhythmMaxPaintHeight), minHeight);
    return L;
  }

 private:
  // Laid event of rhythm index i (already laid).
  const tLaidEvent& Laid(int i) const { return L.Events[i - first]; }

  // Appends one filled beam or hook rectangle.
  void Rect(int32_t l, int32_t t, int32_t r, int32_t b) { L.Beams.push_back({l, t, r, b}); }

  // Each note draws the beam segments that join it to the previous note of its group on the same
  // row. A group's first note draws only its hooks. Levels 2 and 3 are the 16th and 32nd beams.
  void Beam(int i, int32_t x, int32_t y, bool acrossBeats) {
    const tQuestRhythm& E = R.Event(i);
    if (E.IsRest) return;
    const uint8_t g = E.BeamGroup;
    // P and N are the neighbouring notes of the beam: a rest between two
    // notes of the same group is stepped over.
    int p = 0, n = 0;
    // 0 stands for "no neighbour". Only one rest is stepped over, and only when the note beyond it
    // is in the same group.
    if (i > first) {
      p = i - 1;
      if (R.Event(p).IsRest && p > first && R.Event(p - 1).BeamGroup == g && !R.Event(p - 1).IsRest) --p;
      if (R.Event(p).IsRest) p = 0;
    }
    if (i < last) {
      n = i + 1;
      if (R.Event(n).IsRest && n < last && R.Event(n + 1).BeamGroup == g && !R.Event(n + 1).IsRest) ++n;
      if (R.Event(n).IsRest) n = 0;
    }
    // The three beam levels lie 5 pixels apart. Index 0 is unused.
    const int32_t levelTop[4] = {0, y + 18, y + 23, y + 28};
    // A hook is a 6×3 stub at x + 3, or 5 pixels further right when HookRight is set.
    auto hook = [&](int level, bool right) {
      const int h = right ? 1 : 0;
      Rect(x + 3 + 5 * h, levelTop[level], x + 9 + 5 * h, levelTop[level] + 3);
    };
    // A beam only joins notes of the same group on the same row. After a row break, the group
    // continues with hooks.
    const bool continues = p != 0 && R.Event(p).BeamGroup == g && Laid(p).Row == Laid(i).Row;
    if (continues) {
      const tQuestRhythm& P = R.Event(p);
      const int32_t from = Laid(p).GlyphX + 4;
      // The main beam is broken after a beat break of P, unless the time signature beams across
      // beats or either note is a triplet.
      if (acrossBeats || !P.BeatBreak || Triplet(P) || Triplet(E)) Rect(from, levelTop[1], x + 9, levelTop[1] + 3);
      const tQuestRhythm* N = n != 0 ? &R.Event(n) : nullptr;
      for (int level = 2; level <= 3; ++level) {
        const int minValue = level == 2 ? 5 : 6;  // 16th for the second beam, 32nd for the third
        if (E.Value < minValue) break;
        bool full = false;
        // The full segment is drawn only when P also reaches this level and has no beat break.
        if (P.Value >= minValue && !P.BeatBreak) {
          Rect(from, levelTop[level], x + 9, levelTop[level] + 3);
          full = true;
        }
        // A hook is needed only when no segment covers this note at this level. The next note
        // draws its segment to E when it reaches the level, is no longer than E, and E has no beat
        // break. A full segment from a P no longer than E also covers it.
        const bool nextContinues = N && N->BeamGroup == g && N->Value >= minValue && N->Value <= 6 &&
                                   N->Ticks <= E.Ticks && !E.BeatBreak;
        const bool covered = full && P.Ticks <= E.Ticks;
        if (!nextContinues && !covered) hook(level, E.HookRight);
      }
    } else {
      // At a group's start or after a row break, a 16th or 32nd gets hooks only. Level 1 is drawn
      // by the next note.
      if (E.Value >= 5) hook(2, E.HookRight);
      if (E.Value >= 6) hook(3, E.HookRight);
    }
  }

  const tBasicRhythm& R;
  const int V;
  const int32_t W;
  int first = 0, last = -1;
  tRhythmLayout L;
};

}  // namespace

// Uses a fresh layouter for each call, so nothing carries over between layouts.
tRhythmLayout LayoutRhythmVoice(const tBasicRhythm& R, int Voice, int32_t Width, int32_t MinHeight) {
  return tLayouter(R, Voice, Width).Run(MinHeight);
}

// Stores the layout's positions in the events and bar arrays that the hit tests read. Bars beyond
// BarsLaid are zeroed so that stale positions cannot be hit.
void tBasicRhythm::ApplyLayout(int Voice, int32_t Width, int32_t MinHeight) {
  const tRhythmLayout L = LayoutRhythmVoice(*this, Voice, Width, MinHeight);
  const int v = Voice == 0 ? 0 : 1;
  for (const tLaidEvent& le : L.Events) {
    tQuestRhythm& e = Event(le.Index);
    e.GlyphX = le.GlyphX;
    e.GlyphY = le.GlyphY;
    e.DisplayRow = le.Row;
  }
  for (int b = 1; b <= kMaxRhythmBars; ++b) {
    BarEndX[v][b] = b <= L.BarsLaid ? L.BarEndX[b] : 0;
    BarRow[v][b] = b <= L.BarsLaid ? L.BarRow[b] : 0;
  }
  // The stored width lets Relayout lay the voice out again at the same width.
  LaidWidth[v] = Width;
  LaidHeight[v] = L.Height;
}

int RhythmEventAtClick(const tBasicRhythm& R, int Voice, int32_t X, int32_t Y) {
  int first = 0, last = 0;
  VoiceRange(R, Voice, first, last);
  // Y < 0 must be refused here, because the division truncates towards zero and a Y of -10 would
  // otherwise land on row 0.
  if (last < first || Y < 0) return 0;
  if (X < R.Event(first).GlyphX - 9) return 0;
  const int32_t row = Y / kRhythmRowHeight;
  // The correction marks of voice 1 are a set of bytes: its events above
  // 255 cannot be marked.
  for (int i = Voice == 0 ? std::min(last, 255) : last; i >= first; --i) {
    const tQuestRhythm& e = R.Event(i);
    // Scanning backwards makes the first match the rightmost glyph on the row with GlyphX - 8 <=
    // X.
    if (e.DisplayRow == row && e.GlyphX - 8 <= X) return i;
  }
  return 0;
}

// The scan goes in index order, so where glyph boxes overlap, the lowest index wins.
int RhythmGlyphAt(const tBasicRhythm& R, int Voice, int32_t X, int32_t Y) {
  int first = 0, last = 0;
  VoiceRange(R, Voice, first, last);
  for (int i = first; i <= last; ++i) {
    const tQuestRhythm& e = R.Event(i);
    if (std::abs(e.GlyphX - X) <= 6 && std::abs(e.GlyphY - Y) <= 8) return i;
  }
  return 0;
}

// Reads voice 1's bar positions, so ApplyLayout(1, ...) must have run.
tRhythmInsertPlace RhythmInsertPlace(const tBasicRhythm& R, int32_t X, int32_t Y, tNoteType InputType,
                                     int InputValue) {
  tRhythmInsertPlace p;
  if (Y < 0) return p;
  const int32_t row = Y / kRhythmRowHeight;
  const int bars = std::min<int>(R.NumBars, kMaxRhythmBars);
  int B = 0;
  // Takes the first bar that ends on a later row, or on this row at or right of X. For example,
  // with bars 1 and 2 on row 0 ending at 300 and 560, a click on row 0 at X 400 gives bar 2.
  for (int b = 1; b <= bars; ++b) {
    if (R.BarRow[1][b] > row || (R.BarRow[1][b] == row && R.BarEndX[1][b] >= X)) {
      B = b;
      break;
    }
  }
  if (B == 0) return p;
  int first = 0, last = 0;
  VoiceRange(R, 1, first, last);
  int barStart = first;
  while (barStart <= last && R.Event(barStart).BarNo < B) ++barStart;
  int i = barStart;
  while (i <= last && R.Event(i).BarNo == B && R.Event(i).GlyphX < X) ++i;
  // Steps back over the bar's plain filler rests, so a new note goes behind the user's notes and
  // in front of the fillers.
  while (i > first && R.Event(i - 1).IsFiller && R.Event(i - 1).NoteType != ntTriplet &&
         R.Event(i - 1).BarNo == B)
    --i;
  if (InputType == ntTriplet && i > first) {
    const tQuestRhythm& prev = R.Event(i - 1);
    // When writing a triplet, a triplet filler of the same value directly before the place is
    // taken over: the insert lands in front of it.
    if (prev.NoteType == ntTriplet && prev.IsFiller && prev.Value == InputValue) --i;
  }
  p.Found = true;
  p.Bar = B;
  p.BarStart = barStart;
  p.Index = i;
  return p;
}
