// SPDX-License-Identifier: GPL-3.0-or-later
// Creating an exercise through its registered class, with the checks every
// class test makes on the way.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "kernel/ExerciseClasses.h"
#include "kernel/ExerciseFactory.h"

namespace kerneltest {

// Looks up exercise `exNo`'s class into `entry` and creates the exercise,
// expecting both to exist and the exercise to be of `type`. Null when either
// is missing; callers ASSERT on the result.
inline std::unique_ptr<TExerciseBaseClass> CreateRegistered(int exNo, const std::type_info& type,
                                                            const tExerciseClassEntry*& entry) {
  entry = ExerciseClassOf(exNo);
  EXPECT_NE(entry, nullptr);
  if (!entry) return nullptr;
  std::unique_ptr<TExerciseBaseClass> ex = entry->Create();
  EXPECT_NE(ex, nullptr);
  if (ex) { EXPECT_EQ(typeid(*ex), type); }
  return ex;
}

}  // namespace kerneltest
