// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in exercise classes as the kernel creates them.
#include <gtest/gtest.h>

#include <typeinfo>

#include "exercises/ExcChords.h"
#include "exercises/ExcMelody.h"
#include "ExerciseClassCheck.h"
#include "kernel/ExerciseClasses.h"
#include "kernel/ExerciseFactory.h"

namespace {

// Each test gets a freshly registered table and leaves it empty, so no test depends on another's
// registrations.
class ExerciseClasses : public ::testing::Test {
 protected:
  void SetUp() override { RegisterBuiltInExerciseClasses(); }
  void TearDown() override { ClearExerciseClasses(); }
};

TEST_F(ExerciseClasses, ToneExercisesMakeTheirOwnClassWithTheirItemCounts) {
  struct Case {
    int exNo;
    const std::type_info& type;
    // Exercise 9 has no counters; exercise 10 has counters but no built-in items, so its count is
    // 0.
    int builtIn;  // -1 = no item counters
  };
  const Case cases[] = {
      {1, typeid(tExChordID), 27},      {2, typeid(tExIntervalID), 37},   {7, typeid(tExChordInvID), 26},
      {8, typeid(tExScaleID), 31},      {9, typeid(tExMelodicDict), -1},  {10, typeid(tExChordProgID), 0},
      {12, typeid(tExIntervalSing), 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exNo);
    const tExerciseClassEntry* entry = nullptr;
    std::unique_ptr<TExerciseBaseClass> ex = kerneltest::CreateRegistered(c.exNo, c.type, entry);
    ASSERT_NE(ex, nullptr);
    EXPECT_TRUE(entry->MicrophoneTone && entry->InsertPendingTone && entry->UseSources);
    if (c.builtIn < 0) {
      EXPECT_FALSE(entry->Items);
      continue;
    }
    ASSERT_TRUE(entry->Items);
    // The built-in count matches the first custom index of the item kind.
    EXPECT_EQ(c.builtIn, c.exNo == 10 ? 0 : ExTraits(c.exNo).FirstCustomItem - 1);
    // The cast assumes that every class with item counters is a tExTonesID.
    auto& tones = static_cast<tExTonesID&>(*ex);
    // ItemRecs is numbered from 1: record 3 comes out as items[2] and record 120 as items[119],
    // the last of the 120 entries.
    tones.ItemRecs[3].Asked = 5;
    tones.ItemRecs[3].Correct = 4;
    tones.ItemRecs[120].Asked = 1;
    tones.ItemRecs[120].Name = "My chord";
    // Preset to -1 so the check below shows that Items wrote the count.
    int builtIn = -1;
    const std::vector<tExerciseItemCount> items = entry->Items(*ex, builtIn);
    EXPECT_EQ(builtIn, c.builtIn);
    // The list always has 120 entries, whatever the built-in count, so custom items are included.
    ASSERT_EQ(items.size(), 120u);
    EXPECT_EQ(items[2].Asked, 5);
    EXPECT_EQ(items[2].Correct, 4);
    EXPECT_EQ(items[119].Name, "My chord");
  }
}

TEST_F(ExerciseClasses, ExercisesReadTheSetupAndLibraryTheyAreGiven) {
  const tExerciseClassEntry* entry = ExerciseClassOf(1);
  ASSERT_NE(entry, nullptr);
  std::unique_ptr<TExerciseBaseClass> ex = entry->Create();
  tExerciseSetupV5 setup = DefaultExerciseSetup();
  TToneDataV5 library = DefaultItemLibrary();
  entry->UseSources(*ex, setup, library);
  auto& tones = static_cast<tExTonesID&>(*ex);
  EXPECT_EQ(&tones.CurrentSetup(), &setup);
  EXPECT_EQ(&tones.Library(), &library);
}

// Every number from 1 to 12 that has a class must create an exercise; the tone exercise numbers
// must all be registered.
TEST_F(ExerciseClasses, EveryRegisteredNumberIsAnExerciseNumber) {
  for (int n = 1; n <= 12; ++n)
    if (const tExerciseClassEntry* entry = ExerciseClassOf(n)) {
      std::unique_ptr<TExerciseBaseClass> ex = entry->Create();
      ASSERT_NE(ex, nullptr) << n;
    }
  for (int n : {1, 2, 7, 8, 9, 10, 12}) EXPECT_NE(ExerciseClassOf(n), nullptr) << n;
}

}  // namespace
