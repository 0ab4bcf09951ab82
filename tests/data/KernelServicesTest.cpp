// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/KernelServices.h"

#include <gtest/gtest.h>

namespace {
// This test kernel overrides two calls and counts the pause and resume requests that reach it.
struct TTestKernel : TNullKernelServices {
  int CurrentExercise() const override { return 7; }
  void PauseExercise(bool pause) override { (pause ? Paused : Resumed)++; }
  int Paused = 0, Resumed = 0;
};
}  // namespace

TEST(KernelServices, NullServicesUntilTheKernelIsHandedDown) {
  // Before SetKernelServices is called, KernelServices() returns null services that answer 0 and
  // ignore every call, even with a null pointer.
  IKernelServices& k = KernelServices();
  EXPECT_EQ(k.CurrentExercise(), 0);
  k.PauseExercise(true);  // harmless
  k.PauseExercise(false);
  k.AdjustButtons(nullptr);

  TTestKernel kernel;
  SetKernelServices(&kernel);
  EXPECT_EQ(KernelServices().CurrentExercise(), 7);
  KernelServices().PauseExercise(true);
  EXPECT_EQ(kernel.Paused, 1);
  // Setting nullptr restores the null services; Resumed staying 0 shows that the later call never
  // reached the old kernel.
  SetKernelServices(nullptr);
  EXPECT_EQ(KernelServices().CurrentExercise(), 0);
  KernelServices().PauseExercise(false);
  EXPECT_EQ(kernel.Resumed, 0);
}
