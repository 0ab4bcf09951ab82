// SPDX-License-Identifier: GPL-3.0-or-later
// Notation rhythm: editing voice 2 with undo, completing bars with filler
// rests and judging the notated answer.
#include <gtest/gtest.h>

#include "RytmeTestSupport.h"
#include "exercises/Rytme.h"

namespace {

struct Ev { int value; tNoteType type = ntNormal; bool rest = false; bool filler = false; };

class RytmeNotation : public rytmetest::RytmeTest {
 protected:
  RytmeNotation() {
    kernel.Texts[811] = "perfect";
    kernel.Texts[814] = "%d of %d";
    kernel.Texts[815] = "%d of %d, %d extra";
  }
  tQuestRhythm Make(const Ev& e) {
    return rytmetest::MakeEvent({.value = e.value, .type = e.type, .rest = e.rest, .filler = e.filler});
  }
  void Answer(std::initializer_list<Ev> evs) {
    r.LastIndex[1] = kVoiceEvents;
    for (const Ev& e : evs) r.InsertEvent(0, Make(e), auNoUndo);
    r.Relayout();
  }
  void Question(std::initializer_list<Ev> evs) {
    int i = 0;
    for (const Ev& e : evs) r.Events[++i] = Make(e);
    r.LastIndex[0] = uint16_t(i);
  }
  // Voice 2 as (value, dotted, rest, filler) tuples.
  std::vector<std::tuple<int, bool, bool, bool>> Voice2() const {
    std::vector<std::tuple<int, bool, bool, bool>> out;
    for (int i = kVoiceEvents + 1; i <= r.LastIndex[1]; ++i)
      out.emplace_back(r.Events[i].Value, r.Events[i].NoteType == ntDotted, r.Events[i].IsRest, r.Events[i].IsFiller);
    return out;
  }

  tNotationRhythm r;
};

TEST_F(RytmeNotation, CompleteBarsFillsByBeatGroups) {
  using T = std::tuple<int, bool, bool, bool>;
  struct Case {
    const char* name;
    int sig;
    std::vector<Ev> user;
    std::vector<T> expected;
  };
  const Case cases[] = {
      {"empty 4/4", 4, {{3, ntNormal, true, true}}, {T{1, false, true, true}}},
      {"4/4 after a quarter", 4, {{3}}, {T{3, false, false, false}, T{3, false, true, true}, T{2, false, true, true}}},
      {"3/4 after a quarter", 3, {{3}}, {T{3, false, false, false}, T{2, false, true, true}}},
      {"empty 3/4", 3, {{4, ntNormal, true, true}}, {T{2, true, true, true}}},
      {"6/8 after an eighth", 6, {{4}}, {T{4, false, false, false}, T{4, false, true, true}, T{2, false, true, true}}},
      {"7/8 after an eighth", 9, {{4}},
       {T{4, false, false, false}, T{4, false, true, true}, T{3, false, true, true}, T{3, true, true, true}}},
      {"full bar stays", 4, {{2}, {2}}, {T{2, false, false, false}, T{2, false, false, false}}},
  };
  for (const Case& c : cases) {
    r.SetTimeSignature(c.sig);
    r.LastIndex[1] = kVoiceEvents;
    for (const Ev& e : c.user) r.InsertEvent(0, Make(e), auNoUndo);
    r.Relayout();
    r.CompleteBars();
    EXPECT_EQ(Voice2(), c.expected) << c.name;
    r.Relayout();
    int32_t sum = 0;
    for (int i = kVoiceEvents + 1; i <= r.LastIndex[1]; ++i) sum += r.Events[i].Ticks;
    EXPECT_EQ(sum % r.BarTicks, 0) << c.name;
  }
  EXPECT_TRUE(kernel.ErrorBoxes.empty());
}

TEST_F(RytmeNotation, OverfullBarIsReported) {
  r.SetTimeSignature(3);
  Answer({{2}, {2}});
  // Both halves in bar 1 as the user wrote them.
  r.Events[kVoiceEvents + 2].BarNo = 1;
  r.CompleteBars();
  ASSERT_FALSE(kernel.ErrorBoxes.empty());
  EXPECT_EQ(kernel.ErrorBoxes[0].second, "Bar exceed");
  EXPECT_EQ(r.LastIndex[1], kVoiceEvents + 2);
}

TEST_F(RytmeNotation, TripletPositionsAndUndoGroups) {
  r.SetTimeSignature(4);
  r.LastIndex[1] = kVoiceEvents;
  for (int k = 0; k < 4; ++k) r.InsertEvent(r.LastIndex[1] + 1, Make({3, ntTriplet}), auUndoFirstInGroup);
  EXPECT_EQ(r.Events[771].TripletPos, 1);
  EXPECT_EQ(r.Events[772].TripletPos, 2);
  EXPECT_EQ(r.Events[773].TripletPos, 3);
  EXPECT_EQ(r.Events[774].TripletPos, 1);
  EXPECT_EQ(r.UndoCount, 4);

  // Fill the list: groups of 3 (one opening item, two following).
  r.UndoCount = 0;
  for (int g = 0; g < 8; ++g)
    for (int k = 0; k < 3; ++k) r.AddUndo(ctInsertTone, 100 * g + k, k == 0, tQuestRhythm{});
  ASSERT_EQ(r.UndoCount, 24);
  r.AddUndo(ctRemoveTone, 999, true, tQuestRhythm{});
  // The oldest group (three items) went; the new item is last.
  EXPECT_EQ(r.UndoCount, 22);
  EXPECT_EQ(r.UndoItems[0].Index, 100);
  EXPECT_EQ(r.UndoItems[21].Index, 999);
  EXPECT_EQ(r.UndoItems[21].Change, ctRemoveTone);

  // Delete with undo records the event as it was.
  const int before = r.LastIndex[1];
  r.DeleteEvent(772, auUndoFirstInGroup);
  EXPECT_EQ(r.LastIndex[1], before - 1);
  EXPECT_EQ(r.UndoItems[r.UndoCount - 1].Index, 772);
  EXPECT_EQ(r.UndoItems[r.UndoCount - 1].Event.TripletPos, 2);
  r.DeleteEvent(0, auNoUndo);  // the last one
  EXPECT_EQ(r.LastIndex[1], before - 2);
}

TEST_F(RytmeNotation, EvaluateNotation) {
  r.SetTimeSignature(4);
  Question({{3}, {4}, {4}, {2}});
  Answer({{3}, {4}, {4}, {2}});
  std::string text;
  EXPECT_EQ(r.EvaluateNotation(text), 100);
  EXPECT_EQ(text, "perfect");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(r.Events[i].Verdict, hcCorrect);

  // An extra answer note inside a question note counts against the right
  // ones in the score; the text states the right notes as marked and the
  // extra ones apart.
  Question({{2}, {2}});
  Answer({{3}, {3}, {2}});
  EXPECT_EQ(r.EvaluateNotation(text), 50);
  EXPECT_EQ(text, "2 of 2, 1 extra");
  EXPECT_EQ(r.Events[1].Verdict, hcCorrect);
  EXPECT_EQ(r.Events[2].Verdict, hcCorrect);
  // Both halves answered as four quarters: both marked right, two extra:
  // nothing right in all.
  Answer({{3}, {3}, {3}, {3}});
  EXPECT_EQ(r.EvaluateNotation(text), 0);
  EXPECT_EQ(text, "2 of 2, 2 extra");
  // Eight quarters, all found, with two eighths among them: 8 - 2 of 8.
  Question({{3}, {3}, {3}, {3}, {3}, {3}, {3}, {3}});
  Answer({{4}, {4}, {3}, {3}, {3}, {4}, {4}, {3}, {3}, {3}});
  EXPECT_EQ(r.EvaluateNotation(text), 75);
  EXPECT_EQ(text, "8 of 8, 2 extra");

  // A rest where the question has a note.
  Question({{3}, {3}, {2}});
  Answer({{3}, {3, ntNormal, true}, {2}});
  r.EvaluateLength = true;
  EXPECT_EQ(r.EvaluateNotation(text), 66);
  EXPECT_EQ(r.Events[2].Verdict, hcWrong);
  // Without extra notes the text names none.
  EXPECT_EQ(text, "2 of 3");
}

}  // namespace
