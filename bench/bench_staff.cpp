// SPDX-License-Identifier: GPL-3.0-or-later
// Repainting the staff sheet: the exercise redraws it on every mouse move of
// a pending tone, so a whole sheet (two staves, a bar-divided melody with
// accidentals and beams, the pending tone) must draw in well under the
// 16 ms of one screen frame.
#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

#include "theory/PaintBox.h"
#include "theory/ScreenStaff.h"

static void BM_SheetDraw(benchmark::State& state) {
  QWidget parent;
  auto* box = new TPaintBox(&parent);
  box->setGeometry(0, 0, 700, 260);
  TSheet sheet;
  sheet.PaintBox = box;
  sheet.ShowKeySignature = true;
  sheet.KeyFifths = 2;
  std::vector<tNoteEx> notes(static_cast<size_t>(state.range(0)));
  const int melody[] = {62, 64, 66, 67, 69, 71, 73, 74, 61, 65, 68, 70};
  for (size_t i = 0; i < notes.size(); ++i) {
    tNoteEx& n = notes[i];
    n.Note.Tone = int8_t(melody[i % 12]);
    n.Note.Spelling = int8_t((melody[i % 12] % 12 == 1 || melody[i % 12] % 12 == 6 ||
                              melody[i % 12] % 12 == 8) ? -1 : (melody[i % 12] % 12 == 10 ? 1 : 0));
    n.NoteValue = uint8_t(i % 4 == 3 ? 3 : 4);
    n.BeamGroup = uint8_t(i % 4 == 3 ? 0 : 1 + i / 4);
    n.EndMark = uint8_t(i % 4 == 3 ? 1 : 0);
    n.Mark = qrSelected;
  }
  if (!notes.empty()) notes.back().EndMark = 2;
  for (auto _ : state) {
    sheet.Draw(notes.data(), int(notes.size()), 1, tBasicNote{67, 0, 0, 0}, 3, true, false);
    benchmark::DoNotOptimize(box->Picture().constBits());
  }
}
BENCHMARK(BM_SheetDraw)->Arg(0)->Arg(16)->Arg(48)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
