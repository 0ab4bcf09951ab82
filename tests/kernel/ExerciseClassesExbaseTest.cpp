// SPDX-License-Identifier: GPL-3.0-or-later
// Interval comparison and the rhythm exercises as the kernel creates them.
#include <gtest/gtest.h>

#include <typeinfo>

#include "exercises/ExcIntervalSam.h"
#include "exercises/ExcRhythmClap.h"
#include "exercises/ExcRhythmStaff.h"
#include "ExerciseClassCheck.h"
#include "kernel/ExerciseClasses.h"
#include "kernel/ExerciseFactory.h"

// No fixture here: the classes are registered at the start and cleared at the end by hand.
TEST(ExerciseClassesOfTheOtherFive, AllTwelveAreRegisteredAndReadTheirSetup) {
  RegisterBuiltInExerciseClasses();
  for (int n = 1; n <= 12; ++n) EXPECT_NE(ExerciseClassOf(n), nullptr) << n;
  struct Case {
    int exNo;
    const std::type_info& type;
  };
  // The five classes that enter no tones by item: none of them has an Items hook, but each must
  // take a setup and library.
  const Case cases[] = {{3, typeid(TIntervalSam)},      {4, typeid(TRhythmImitation)}, {5, typeid(TRhythmReading)},
                        {6, typeid(TRhythmCorrection)}, {11, typeid(TRhythmNotate)}};
  tExerciseSetupV5 setup = DefaultExerciseSetup();
  TToneDataV5 library = DefaultItemLibrary();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exNo);
    const tExerciseClassEntry* entry = nullptr;
    std::unique_ptr<TExerciseBaseClass> ex = kerneltest::CreateRegistered(c.exNo, c.type, entry);
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->ExNo, c.exNo);
    EXPECT_FALSE(entry->Items);
    ASSERT_TRUE(entry->UseSources);
    // Runs the hook on the created exercise with the default setup and library, checking it
    // against the registered class.
    entry->UseSources(*ex, setup, library);
  }
  TIntervalSam comparison;
  ExerciseClassOf(3)->UseSources(comparison, setup, library);
  // Address equality shows the exercise keeps references to the setup and library it is given
  // rather than copies.
  EXPECT_EQ(&comparison.CurrentSetup(), &setup);
  EXPECT_EQ(&comparison.Library(), &library);
  TRhythmNotate dictation;
  ExerciseClassOf(11)->UseSources(dictation, setup, library);
  EXPECT_EQ(&dictation.CurrentSetup(), &setup);
  // Without this the registrations would stay for the tests that run after this one.
  ClearExerciseClasses();
}
