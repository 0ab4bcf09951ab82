// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/KernelServices.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {
struct TTestKernel : IKernelServices {
  int CurrentExercise() const override { return 7; }
  void SetTempo(int bpm) override { Tempo = bpm; }
  int Tempo = 0;
};
}  // namespace

TEST(KernelServices, DefaultsUntilTheKernelIsHandedDown) {
  IKernelServices& k = KernelServices();
  EXPECT_EQ(k.CurrentExercise(), 0);
  EXPECT_FALSE(k.TutorMode());
  EXPECT_EQ(k.AnswerTimeLimit(), 0);
  EXPECT_FALSE(k.ProgramSettingsOpen());
  k.SetTempo(120);  // harmless
  k.AdjustButtons(nullptr);
  QImage& staff = k.OffscreenBitmap(TOffscreenBitmap::Staff);
  staff = QImage(10, 10, QImage::Format_ARGB32);
  EXPECT_EQ(&k.OffscreenBitmap(TOffscreenBitmap::Staff), &staff);
  EXPECT_NE(&k.OffscreenBitmap(TOffscreenBitmap::Piano), &staff);

  TTestKernel kernel;
  SetKernelServices(&kernel);
  EXPECT_EQ(KernelServices().CurrentExercise(), 7);
  KernelServices().SetTempo(90);
  EXPECT_EQ(kernel.Tempo, 90);
  SetKernelServices(nullptr);
  EXPECT_EQ(KernelServices().CurrentExercise(), 0);
}
