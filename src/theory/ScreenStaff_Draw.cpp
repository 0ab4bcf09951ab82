// SPDX-License-Identifier: GPL-3.0-or-later
// The staff sheet: drawing notes, ledger lines, accidentals, bar lines,
// beams and the pending input tone.
#include <QFontMetrics>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <bitset>
#include <cstdlib>

#include "theory/NoteUtils.h"
#include "theory/PaintBox.h"
#include "theory/PictureRegistry.h"
#include "theory/ScreenStaff.h"

namespace {

// The selected drawing style: the glyphs in a highlight colour.
QImage SelectedStyle(const QImage& normal) {
  // The image is converted to premultiplied ARGB first, so the SourceIn fill below can work on the
  // strip's alpha.
  QImage img = normal.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  // SourceIn keeps each pixel's alpha and replaces its colour with the fill, so the glyph shapes
  // turn the highlight colour and transparent cells stay transparent.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(img.rect(), QColor(30, 90, 220));
  return img;
}

// Which accidental a tone shows, from its accidental (sounding minus
// natural pitch), the key signature and the accidentals written earlier in
// the bar. Melodic lines remember what was written; chords and the pending
// tone start from empty memories.
struct TAccidentalMemory {
  // Bit n is set when an earlier tone in the bar wrote a sharp, flat or natural on natural pitch
  // n. Draw sets at most one of the three for each pitch and clamps the index to 0..127.
  std::bitset<128> Raised, Lowered, Naturalised;
  void Clear() {
    Raised.reset();
    Lowered.reset();
    Naturalised.reset();
  }
};

// On entry acc is the tone's accidental; on return it is the sign still to draw (0 for none), and
// showNatural asks for a natural before it. Example: keyFifths -2 with the letter in the key and a
// flat tone: acc becomes 0, so no sign is drawn. A plain natural of that letter keeps 0 and sets
// showNatural. Values of ±2 pass through unchanged.
void ResolveAccidental(int& acc, bool& showNatural, bool inKey, int keyFifths, int n,
                       const TAccidentalMemory& m) {
  showNatural = false;
  const bool raised = m.Raised[n], lowered = m.Lowered[n], naturalised = m.Naturalised[n];
  const bool governed = (inKey && !naturalised) || raised || lowered;
  // Neither the key nor the bar's memory touches this pitch, so the written accidental stands as
  // given.
  if (!governed) return;
  if (acc == -1) {
    if ((keyFifths <= 0 && inKey && !naturalised) || lowered) acc = 0;
    if (raised) showNatural = true;
  } else if (acc == 0) {
    showNatural = true;
  } else if (acc == 1) {
    if ((keyFifths >= 0 && inKey && !naturalised) || raised) acc = 0;
    if (lowered) showNatural = true;
  }
}

}  // namespace

// Index selects a cell of width kStaffGlyphWidth in the strip, and (x, y) is that cell's top-left.
// The strip is the highlighted one while Selected_ is set.
void TSheet::DrawGlyph(QPainter& canvas, int index, int x, int y) {
  const QImage& strip = Glyphs_[Selected_ ? 1 : 0];
  canvas.drawImage(QPoint(x, y), strip,
                   QRect(index * kStaffGlyphWidth, 0, kStaffGlyphWidth, kStaffGlyphHeight));
}

// x and y are the head's reference point, and o moves the signs further left by the accidental
// column. A second sign, such as the second flat or the natural, goes further left again. With acc
// 0 and no showNatural nothing is drawn, and values outside -2..2 draw a question mark.
void TSheet::DrawAccidental(QPainter& canvas, int acc, bool showNatural, int x, int y, int o) {
  switch (acc) {
    case -2:
      DrawGlyph(canvas, sgFlat, x - 8 - o, y - 17);
      DrawGlyph(canvas, sgFlat, x - 15 - o, y - 17);
      break;
    case -1:
      DrawGlyph(canvas, sgFlat, x - 8 - o, y - 17);
      if (showNatural) DrawGlyph(canvas, sgNatural, x - 16 - o, y - 14);
      break;
    case 0:
      if (showNatural) DrawGlyph(canvas, sgNatural, x - 8 - o, y - 14);
      break;
    case 1:
      DrawGlyph(canvas, sgSharp, x - 9 - o, y - 13);
      if (showNatural) DrawGlyph(canvas, sgNatural, x - 17 - o, y - 14);
      break;
    case 2:
      DrawGlyph(canvas, sgDoubleSharp, x - 10 - o, y - 5);
      break;
    default: {
      canvas.save();
      canvas.setPen(Qt::black);
      const QFontMetrics fm(canvas.font());
      canvas.drawText(QRect(x - 10 - o, y - 8, fm.horizontalAdvance('?') + 2, fm.height()),
                      Qt::AlignLeft | Qt::AlignTop, QStringLiteral("?"));
      canvas.restore();
      break;
    }
  }
}

bool TSheet::OnLowerStaff(int natural, bool markedLower) const {
  if (!IsGrandStaff()) return false;
  const bool lower = Clef == ctDoubleF || (Clef == ctDoubleAny && natural < 60) || markedLower;
  // A tone more than two ledger lines away from the staff the clef gives it
  // would stand between the staves at the height of another pitch: it goes
  // to the staff of its own pitch (F above middle C up, G below it down).
  if (lower && natural >= 65) return false;
  // Between pitches 56 and 64 the choice stands as made, so a tone marked lower may sit on either
  // staff.
  if (!lower && natural <= 55) return true;
  return lower;
}

// n is the natural pitch, Tone plus Spelling. count is the number of ledger lines, and kind is the
// position code that DrawLedgerLines takes (1/2 above or below a single or upper staff, 3/4 above
// or below the lower staff).
void TSheet::LedgerLinesFor(const tBasicNote& note, bool onLowerStaff, int& count, int& kind) const {
  const int n = note.Tone + note.Spelling;
  const int L = LetterOf(n);
  count = 0;
  kind = 0;
  // Lines above from pitch highFrom on (kind high), below up to lowTo (kind
  // low), counted from the staff's outer lines.
  auto ledger = [&](int highFrom, int a, int b, int high, int lowTo, int c, int d, int low) {
    if (n >= highFrom) {
      // Seven letter steps per octave plus the letter, halved because a ledger line comes every
      // second step. Example for the treble branch, if LetterOf(84) is 0: (7·1 + 0 − 3) / 2 = 2
      // lines.
      count = (7 * ((n - a) / 12) + L + b) / 2;
      kind = high;
    } else if (n <= lowTo) {
      count = (c - L - 7 * ((n - d) / 12)) / 2;
      kind = low;
    }
  };
  if ((onLowerStaff && IsGrandStaff()) || Clef == ctSingleF)
    ledger(60, 60, 2, IsGrandStaff() ? 3 : 1, 41, 18, 12, IsGrandStaff() ? 4 : 2);
  else if (Clef <= ctSingleG)
    ledger(80, 72, -3, 1, 60, 37, 0, 2);
  else if (Clef == ctSingleC)
    ledger(70, 60, -4, 1, 52, 31, 0, 2);
  // Tones inside the staff give zero or negative counts, and clearing kind as well makes
  // DrawLedgerLines draw nothing.
  if (count <= 0) {
    count = 0;
    kind = 0;
  }
}

// top is the system's top line. The lines are 20 px wide, centred on x and one line spacing apart,
// counted outward from the staff. An unknown kind returns without drawing.
void TSheet::DrawLedgerLines(QPainter& canvas, int x, int top, int count, int kind) {
  const int s = LineSpacing, g = StaffGap;
  canvas.save();
  canvas.setPen(QPen(Qt::black, 1));
  for (int k = 1; k <= count; ++k) {
    int y;
    switch (kind) {
      case 1: y = top - k * s; break;
      case 2: y = top + (k + 4) * s; break;
      case 3: y = top + 4 * s + g - k * s; break;
      case 4: y = top + (k + 8) * s + g; break;
      default: canvas.restore(); return;
    }
    canvas.drawLine(x - 10, y, x + 10, y);
  }
  canvas.restore();
}

// Each call rebuilds the whole picture. It draws the staves, sets the spacing, then draws the
// heads, ledger lines, accidentals and bar lines. Beams and the pending tone follow, and the
// buffer goes to PaintBox. The X, Y, SystemRow and AccidentalColumn of each drawn entry are
// written back into notes for later use.
void TSheet::Draw(tNoteEx* notes, int count, int extraSlots, tBasicNote pendingTone, int pendingValue,
                  bool showAccidentalHint, bool useKey) {
  if (!PaintBox || PaintBox->height() < 1 || PaintBox->width() < 1) return;
  // A null list or a negative count is drawn as an empty staff.
  if (!notes || count < 0) count = 0;
  const int s = LineSpacing, g = StaffGap;
  const int W = PaintBox->width() - 18;

  QImage& buffer = StaffBuffer();
  buffer = QImage(PaintBox->size(), QImage::Format_ARGB32_Premultiplied);
  buffer.fill(Qt::white);
  QPainter p(&buffer);
  // The strips are reloaded and the highlighted copy rebuilt before any DrawGlyph call, since
  // DrawGlyph reads Glyphs_ by Selected_.
  Glyphs_[0] = Pictures::Get("ImageList_Staff");
  Glyphs_[1] = SelectedStyle(Glyphs_[0]);
  Selected_ = false;
  PaintBackground(p);
  p.setPen(QPen(Qt::black, 1));

  const int fifths = std::clamp(KeyFifths, -6, 6);
  // One bit per letter that the key signature alters. It is zero when the signature is hidden, so
  // no letter counts as in the key.
  const uint8_t keySet = ShowKeySignature ? KeySignatureLetters(fifths) : 0;
  StaffTop = TopMargin;
  const int x0 = DrawStaves(p, StaffTop, W);
  const int systemLines = IsGrandStaff() ? 8 * s + g : 4 * s;
  // These grow to the highest and lowest head, and ScrollToDrawn brings that range into view.
  DrawnTop = StaffTop;
  DrawnBottom = StaffTop + systemLines;

  // Spacing from the longest system.
  int chordEnds = 0;
  for (int i = 0; i < count; ++i)
    if (notes[i].EndMark > 0) ++chordEnds;
  int maxChords = chordEnds, maxTones = count;
  // With two systems the spacing follows the largest counts of any run ending at an EndMark of 2.
  // Without such a mark the whole list counts.
  if (TwoSystems) {
    int c = 0, t = 0, mc = 0, mt = 0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
      ++t;
      if (notes[i].EndMark > 0) ++c;
      if (notes[i].EndMark == 2) {
        any = true;
        mc = std::max(mc, c);
        mt = std::max(mt, t);
        c = t = 0;
      }
    }
    if (any) {
      maxChords = mc;
      maxTones = mt;
    }
  }
  if (ChordLayout) {
    // Each chord takes three spacings. Example: W − x0 = 600 and 4 chords give 600/12 = 50,
    // clamped to 46. With no chords NoteSpacing keeps its earlier value.
    if (maxChords > 0) NoteSpacing = std::clamp((W - x0) / (3 * maxChords), 25, 46);
  } else if (count > 0) {
    // There is one slot per tone, one per end mark, three per extra slot and one more. Example:
    // 500 px, 10 tones and 2 ends give 500/13 = 38.
    NoteSpacing = std::clamp((W - x0) / (3 * std::max(0, extraSlots) + maxTones + maxChords + 1), 25, 46);
  }

  int x = x0 + NoteSpacing;
  FirstNoteX = x;
  int system = 0, chordStart = 0;
  bool prevMoved = false;
  // The memory is filled only in melodic layout and is cleared at each end mark, so it covers one
  // bar.
  TAccidentalMemory memory;
  // DrawBeams gets only the entries before this index.
  int drawn = count;

  for (int i = 0; i < count; ++i) {
    tNoteEx& e = notes[i];
    const int T = StaffTop + SystemHeight * system;
    if (e.Note.Tone == 0) {
      // An empty slot keeps its place and carries no accidental.
      e.X = x;
      e.SystemRow = system;
      // 255 means no accidental column, so later heads do not stack their signs against this slot.
      e.AccidentalColumn = 255;
      prevMoved = false;
    } else {
      // The entry at the insertion point is pushed one spacing right to open a gap for the cursor.
      if (i == InsertIndex) x += NoteSpacing;
      Selected_ = e.Mark == qrPreselected;
      int n = e.Note.Tone + e.Note.Spelling;
      const int L = LetterOf(n);
      const bool lower = OnLowerStaff(n, e.LowerStaff == 1);
      const int y = NoteY(n, system, lower);
      // n becomes the pitch of letter L in n's octave, so Tone − n below is the written
      // accidental. Example: Tone 61 with Spelling −1 gives 1 (a sharp) if LetterPitch places that
      // letter at 60.
      n = 12 * (n / 12) + LetterPitch[L];
      const bool first = i == chordStart;
      // prev is set only inside the same chord and only for a filled slot.
      const tNoteEx* prev = (!first && notes[i - 1].Note.Tone != 0) ? &notes[i - 1] : nullptr;

      bool moved = false;
      // The condition means a head that follows a moved one stays in place, except at a chord's
      // start, so seconds alternate sides.
      if (ChordLayout && (first || !prevMoved)) {
        if (prev && std::abs(prev->Y - y) < s)
          moved = true;  // a second against the previous head
        else if (e.Letter != 0 && e.Letter != 2 && e.Letter != 4 && i < count - 1 && e.EndMark == 0 &&
                 std::abs(notes[i + 1].Step - e.Step) < 2)
          moved = true;  // a seventh (or other added tone) next to the following one
      }
      prevMoved = moved;
      // A moved head sits 22 px right of x instead of 8. Accidentals are still placed from x, so
      // they do not move with it.
      e.X = x + (moved ? 22 : 8);
      e.Y = y;
      e.SystemRow = system;
      DrawnTop = std::min(DrawnTop, y - s / 2);
      DrawnBottom = std::max(DrawnBottom, y + s / 2);

      int ledgerCount, ledgerKind;
      LedgerLinesFor(e.Note, lower, ledgerCount, ledgerKind);
      // The line is shifted one pixel left under the same s < 9 test that picks sgSmallWhole.
      DrawLedgerLines(p, s < 9 ? e.X - 1 : e.X, T, ledgerCount, ledgerKind);

      // Whole, half and stemmed heads. Values 4 and 5 get their flags or beams later from
      // DrawBeams.
      if (e.NoteValue <= 1)
        DrawGlyph(p, s < 9 ? sgSmallWhole : sgWhole, e.X - 8, y - 4);
      else if (e.NoteValue == 2)
        DrawGlyph(p, sgHalf, e.X - 7, y - 32);
      else if (e.NoteValue <= 5)
        DrawGlyph(p, sgStemmed, e.X - 7, y - 32);
      else {
        // X and Y are already stored for this entry, but it and all later ones are left out of
        // beaming.
        drawn = i;  // an unknown value ends the list here
        break;
      }

      int acc = e.Note.Tone - n;
      bool showNatural = false;
      const bool inKey = (keySet >> L) & 1;
      const int memIndex = std::clamp(n, 0, 127);
      const bool governed = (inKey && !memory.Naturalised[memIndex]) || memory.Raised[memIndex] ||
                            memory.Lowered[memIndex];
      if (governed)
        ResolveAccidental(acc, showNatural, inKey, fifths, memIndex, memory);
      else if (prev && e.Note.Tone == prev->Note.Tone)
        acc = 0;  // a unison inside a chord shows its accidental once

      int o = 0;
      if (ChordLayout) {
        // Only in chord layout do signs stack into columns, nine pixels each.
        if (acc == 0 && !showNatural) {
          e.AccidentalColumn = 255;
        } else {
          int column = 0;
          // A sign moves one column left when the previous head, or the one before it if that had
          // no sign, lies within three line spacings and uses column 0 or 1. Example: a sharp in
          // column 0 two spacings above gives column 1, with o = 9.
          if (prev && std::abs(prev->Y - y) < 3 * s && prev->AccidentalColumn < 2)
            column = prev->AccidentalColumn + 1;
          else if (i - chordStart >= 2 && notes[i - 1].AccidentalColumn == 255 &&
                   notes[i - 2].Note.Tone != 0 && std::abs(notes[i - 2].Y - y) < 3 * s &&
                   notes[i - 2].AccidentalColumn < 2)
            column = notes[i - 2].AccidentalColumn + 1;
          o = 9 * column;
          // The stored column counts the glyphs, so a double flat or a natural-plus-sign pushes
          // the next sign one column further.
          if (acc == -2 || (showNatural && acc != 0)) ++column;  // two glyphs, two columns
          e.AccidentalColumn = uint8_t(column);
        }
      }
      DrawAccidental(p, acc, showNatural, x, y, o);

      // Double accidentals and unchanged pitches leave the memory as it was, and each write clears
      // the other two states.
      if (!ChordLayout) {
        if (acc == -1) {
          memory.Lowered.set(memIndex);
          memory.Raised.reset(memIndex);
          memory.Naturalised.reset(memIndex);
        } else if (acc == 0 && showNatural) {
          memory.Naturalised.set(memIndex);
          memory.Raised.reset(memIndex);
          memory.Lowered.reset(memIndex);
        } else if (acc == 1) {
          memory.Raised.set(memIndex);
          memory.Lowered.reset(memIndex);
          memory.Naturalised.reset(memIndex);
        }
      }
    }

    // In chord layout every tone of a chord shares one x. x moves only at the end mark.
    if (!ChordLayout) x += NoteSpacing;
    if (e.EndMark > 0) {
      x += ChordLayout ? 2 * NoteSpacing : 3;
      // A bar line that would land within 50 px of the edge goes to the edge instead.
      if (W - x < 50) x = W;
      const int bottom = IsGrandStaff() ? T + 8 * s + g + 1 : T + 4 * s;
      p.setPen(QPen(Qt::black, 1));
      p.drawLine(x, T, x, bottom);
      if (e.EndMark > 1) p.drawLine(x - 3, T, x - 3, bottom);
      // A second system starts only after a double line that has more entries behind it. x goes
      // back to FirstNoteX, the new system's staves are drawn, and the drawn range is extended to
      // include them.
      if (TwoSystems && e.EndMark > 1 && i < count - 1) {
        ++system;
        DrawStaves(p, StaffTop + SystemHeight * system, W);
        DrawnBottom = std::max(DrawnBottom, StaffTop + SystemHeight * system + systemLines);
        x = FirstNoteX;
      } else {
        x += ChordLayout ? NoteSpacing - 3 : NoteSpacing - 3 - NoteSpacing / 5;
      }
      // The bar's accidental memory is cleared, and the next entry starts a new chord.
      memory.Clear();
      chordStart = i + 1;
      prevMoved = false;
    }
  }

  Selected_ = false;
  // Without an insertion point the cursor stands 50 px past the next note position. Otherwise
  // CursorX keeps the value set elsewhere.
  if (InsertIndex < 0) CursorX = x + 50;
  // Beams come after the loop because they need the X and Y of every entry in the group.
  DrawBeams(p, notes, drawn);
  if (pendingTone.Tone > 0 && pendingValue > 0)
    DrawPendingTone(p, pendingValue, showAccidentalHint, pendingTone, useKey);
  p.end();
  // DrawFractionText later draws onto this same picture, so it has to run after Draw.
  PaintBox->SetPicture(buffer);
  ScrollToDrawn();
}

void TSheet::ScrollToDrawn() {
  // A negative DrawnTop disables the scroll.
  if (!ScrollBox || DrawnTop < 0) return;
  QScrollBar* bar = ScrollBox->verticalScrollBar();
  const int view = ScrollBox->viewport()->height();
  if (!bar || view <= 0) return;
  const int value = ScrollValueFor(bar->value(), DrawnTop, DrawnBottom, view);
  bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

// Returns a scroll value that keeps drawnTop..drawnBottom visible. Example: value 0, range
// 300..400, view 200 gives bottom 404 and top 296, so the result is clamp(0, 205, 296) = 205, the
// least move. When the range with margin fits from 0, top is 0 and the sheet scrolls home.
int TSheet::ScrollValueFor(int value, int drawnTop, int drawnBottom, int view) {
  // With a margin of 4; the least move that brings it in, or its top.
  constexpr int kMargin = 4;
  int bottom = drawnBottom + kMargin;
  int top = bottom + 1 <= view ? 0 : drawnTop - kMargin;
  if (bottom - top + 1 > view) {
    // The margins don't fit: what is drawn still may, with what room is left
    // shared above and below it (a note's lowest row was cut by a pixel).
    const int spare = view - (drawnBottom - drawnTop + 1);
    // What is drawn is taller than the view itself, so its top is shown.
    if (spare < 0) return drawnTop;
    top = drawnTop - spare / 2;
    bottom = top + view - 1;
  }
  // Both branches leave bottom − top + 1 ≤ view, so the lower bound never exceeds the upper one as
  // std::clamp needs.
  return std::clamp(value, bottom - view + 1, top);
}

void TSheet::DrawBeams(QPainter& p, const tNoteEx* notes, int count) {
  if (ChordLayout || !notes) return;
  p.save();
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::black);
  // The quad is a parallelogram of the given thickness between two stem tops. The hook is an 8×5
  // stub at the second beam level, right or left of the stem by HookRight.
  auto quad = [&](int x1, int y1, int x2, int y2, int thickness) {
    const QPoint corners[4] = {{x1, y1}, {x1, y1 + thickness}, {x2, y2 + thickness}, {x2, y2}};
    p.drawPolygon(corners, 4);
  };
  auto hook = [&](const tNoteEx& n, int top) {
    if (n.HookRight)
      p.fillRect(n.X + 5, top - 25, 8, 5, Qt::black);
    else
      p.fillRect(n.X + 5 - 7, top - 25, 8, 5, Qt::black);
  };
  int i = 0;
  while (i < count) {
    const tNoteEx& e = notes[i];
    // Empty slots and values below 4 have no flags and no beams.
    if (e.Note.Tone == 0 || e.NoteValue < 4) {
      ++i;
      continue;
    }
    // An ungrouped eighth or sixteenth gets a single flag glyph.
    if (e.BeamGroup == 0) {
      DrawGlyph(p, e.NoteValue == 4 ? sgEighthFlag : sgSixteenthFlag, e.X + 4, e.Y - 31);
      ++i;
      continue;
    }
    // The group: consecutive entries of the same beam group, never past Count.
    int end = i;
    while (end + 1 < count && notes[end + 1].BeamGroup == e.BeamGroup) ++end;
    int top = e.Y;
    for (int k = i; k <= end; ++k) top = std::min(top, notes[k].Y);
    // A pair of eighths gets one beam sloped from head to head. Any other group gets flat beams at
    // the height of its highest head.
    if (end == i + 1 && notes[i].NoteValue == 4 && notes[end].NoteValue == 4) {
      quad(notes[i].X + 5, notes[i].Y - 33, notes[end].X + 5, notes[end].Y - 33, 5);
    } else {
      for (int k = i; k <= end; ++k) {
        const tNoteEx& n = notes[k];
        if (k == i) {
          if (n.NoteValue >= 5) hook(n, top);
        } else {
          const tNoteEx& prev = notes[k - 1];
          quad(prev.X + 5, top - 33, n.X + 5, top - 33, 4);
          if (n.NoteValue >= 5) {
            // A second beam joins two adjacent sixteenths. A sixteenth with neither neighbour
            // carrying one gets a hook instead, and so does a group's first tone.
            if (prev.NoteValue >= 5) quad(prev.X + 5, top - 25, n.X + 5, top - 25, 4);
            const bool nextCovers = k + 1 <= end && notes[k + 1].NoteValue >= 5 &&
                                    notes[k + 1].NoteValue >= n.NoteValue;
            const bool prevCovers = prev.NoteValue >= 5 && prev.NoteValue >= n.NoteValue;
            if (!nextCovers && !prevCovers) hook(n, top);
          }
        }
        // The stems run from the beam line down to 10 px above each head.
        p.drawLine(n.X + 5, top - 33, n.X + 5, n.Y - 10);
      }
    }
    i = end + 1;
  }
  p.restore();
}

void TSheet::DrawPendingTone(QPainter& p, int value, bool showAccidentalHint, const tBasicNote& note,
                             bool useKey) {
  // It loads the strip itself when called before any Draw.
  if (Glyphs_[0].isNull()) Glyphs_[0] = Pictures::Get("ImageList_Staff");
  Selected_ = false;
  const int s = LineSpacing, g = StaffGap;
  int n = note.Tone + note.Spelling;
  const int L = LetterOf(n);
  tClefType staff = ActiveStaff;
  if (!LockActiveStaff && ActiveStaff == ctDoubleAny) staff = n < 60 ? ctDoubleF : ctDoubleG;
  // Not being dragged on the staff (a tone from the piano, the fretboard, a
  // MIDI keyboard or the microphone): the staff the mouse last passed says
  // nothing about it. It goes where a drawn tone of its pitch would go, never
  // hanging far from one staff at the height of another pitch.
  if (!LockActiveStaff && IsGrandStaff() && (staff == ctDoubleG || staff == ctDoubleF))
    staff = OnLowerStaff(n, staff == ctDoubleF) ? ctDoubleF : ctDoubleG;
  // Each octave raises the head 3.5 line spacings and each letter half a spacing. Example with s =
  // 10: n = 72 with L = 0 gives StaffTop + 15. The other staves are shifted from this treble
  // position.
  int y = StaffTop + 5 * s - ((7 * s) / 2) * (n / 12 - 5) - (s * L) / 2;
  if (staff == ctSingleF)
    y -= 6 * s;
  else if (staff == ctSingleC)
    y -= 3 * s;
  else if (staff == ctDoubleF)
    y += g - 2 * s;
  n = 12 * (n / 12) + LetterPitch[L];

  int ledgerCount, ledgerKind;
  LedgerLinesFor(note, staff == ctDoubleF, ledgerCount, ledgerKind);
  // Ledger lines are placed against the first system, and the head is drawn there too.
  DrawLedgerLines(p, CursorX + 8, StaffTop, ledgerCount, ledgerKind);

  // Values 1..5 draw a head, plus a flag for 4 and 5. Any other value draws none, but the
  // accidental and name still follow.
  switch (value) {
    case 1: DrawGlyph(p, s < 9 ? sgSmallWhole : sgWhole, CursorX, y - 4); break;
    case 2: DrawGlyph(p, sgHalf, CursorX + 1, y - 32); break;
    case 3: DrawGlyph(p, sgStemmed, CursorX + 1, y - 32); break;
    case 4:
      DrawGlyph(p, sgStemmed, CursorX + 1, y - 32);
      DrawGlyph(p, sgEighthFlag, CursorX + 12, y - 31);
      break;
    case 5:
      DrawGlyph(p, sgStemmed, CursorX + 1, y - 32);
      DrawGlyph(p, sgSixteenthFlag, CursorX + 12, y - 31);
      break;
    default: break;
  }

  // The accidental follows the rule of drawn notes, by the key signature
  // alone (a pending tone has no bar to remember).
  int acc = note.Tone - n;
  bool showNatural = false;
  const int fifths = std::clamp(KeyFifths, -6, 6);
  const bool inKey = ShowKeySignature && ((KeySignatureLetters(fifths) >> L) & 1);
  ResolveAccidental(acc, showNatural, inKey, fifths, std::clamp(n, 0, 127), TAccidentalMemory{});
  // Only the known signs are drawn, so the question mark never appears for a pending tone.
  if (acc >= -2 && acc <= 2) DrawAccidental(p, acc, showNatural, CursorX, y, 0);

  // The tone's name, above the sheet or, for a high tone, between the staves.
  p.save();
  QFont font = p.font();
  font.setPointSize(13);
  p.setFont(font);
  const QFontMetrics fm(font);
  const QString text = ToneLabel(KeyFifths, useKey, note);
  const int tx = CursorX + 8 - fm.horizontalAdvance(text) / 2;
  // A head below y = 35 has its name at the top. A higher one puts it centred in the gap between
  // the staves. The white box keeps the name readable over lines.
  const int ty = y >= 35 ? 4 : StaffTop + 4 * s + (g - fm.height()) / 2;
  const QRect box(tx, ty, fm.horizontalAdvance(text), fm.height());
  p.fillRect(box, Qt::white);
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
  p.restore();

  // The hint appears only while the head is more than 25 px above the box's bottom, where the hint
  // is placed.
  if (showAccidentalHint && PaintBox && PaintBox->height() - 25 > y) {
    const QImage hint = Pictures::Get("Image21");
    p.drawImage(CursorX + 4 - hint.width() / 2, PaintBox->height() - hint.height(), hint);
  }
}

// Labels the interval between neighbouring tones of up to two runs: entries 0..firstCount−1, then
// secondCount entries from firstCount. The caller must keep both runs inside notes. Runs shorter
// than two are skipped.
void DrawFractionText(TSheet& sheet, const tNoteEx* notes, int firstCount, int secondCount) {
  if (!sheet.PaintBox || !notes) return;
  const int s = sheet.LineSpacing, g = sheet.StaffGap;
  const int boxHeight = sheet.PaintBox->height();
  auto run = [&](QPainter& p, int from, int count) {
    const QFontMetrics fm(p.font());
    const int h = fm.boundingRect(QStringLiteral("1")).height();
    const int firstTone = notes[from].Note.Tone, lastTone = notes[from + count - 1].Note.Tone;
    int ytext;
    // When both ends are below or both above 60, the text sits between the staves. A run that
    // spans 60 or starts or ends on it puts the text below the lower staff, kept inside the box.
    if ((firstTone < 60 && lastTone < 60) || (firstTone > 60 && lastTone > 60))
      ytext = sheet.StaffTop + 4 * s + (g - h) / 2;
    else
      ytext = std::min(sheet.StaffTop + 8 * s + g + 10, boxHeight - h);
    for (int j = from; j < from + count - 1; ++j) {
      const int d = std::abs(notes[j + 1].Note.Tone - notes[j].Note.Tone);
      // Only steps of 1 to 4 semitones get a label.
      if (d < 1 || d > 4) continue;
      const QString text = FractionTexts(d);
      // The text is centred between the two heads and moved down by SystemRow system heights.
      const int x = notes[j].X + ((notes[j + 1].X - notes[j].X) - fm.horizontalAdvance(text)) / 2;
      const int y = ytext + notes[j].SystemRow * sheet.SystemHeight;
      p.drawText(QRect(x, y, fm.horizontalAdvance(text) + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop,
                 text);
    }
  };
  sheet.PaintBox->DrawOnPicture([&](QPainter& p) {
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    if (firstCount > 1) run(p, 0, firstCount);
    if (secondCount > 1) run(p, firstCount, secondCount);
  });
}
