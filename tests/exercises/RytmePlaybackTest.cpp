// SPDX-License-Identifier: GPL-3.0-or-later
// Rhythm playback (clicks, accents, call events, merged ties) and clapped
// answers (recording, matching, verdicts and result texts).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "RytmeTestSupport.h"
#include "exercises/Rytme.h"

namespace {

using exercisetest::PlayEvent;

class RytmePlayback : public rytmetest::RytmeTest {
 protected:
  RytmePlayback() {
    kernel.Metronome = tSoundVoice{9, 0, 100, 37};
    kernel.Voices[0] = tSoundVoice{9, 0, 110, 39};
    for (int t : {811, 812, 813, 816, 6081}) kernel.Texts[t] = "text " + std::to_string(t);
    kernel.Texts[814] = "%d of %d right";
    kernel.Texts[817] = "%d lengths wrong";
  }
  // The click track as (kind, value, param) with MIDI shown as velocity.
  std::vector<PlayEvent> Track(int t) const {
    std::vector<PlayEvent> out;
    for (const PlayEvent& e : sound.Queued)
      if (e.Track == t) out.push_back(e);
    return out;
  }
  struct Click { int32_t ticks; int velocity; int call; };
  // Clicks of track 2: each note-on or silent timer with its length and the
  // click call before it.
  std::vector<Click> Clicks() const {
    std::vector<Click> out;
    int call = 0;
    const auto t = Track(2);
    for (size_t i = 0; i < t.size(); ++i) {
      const PlayEvent& e = t[i];
      if (e.Kind == kPlayEventCall && e.Value == 255) call = e.Param;
      if (e.Kind == kPlayEventMidi && (e.Value & 0xF0) == 0x90) {
        out.push_back({t[i + 1].Value, (e.Value >> 16) & 0x7F, call});
        call = 0;
        ++i;
      } else if (e.Kind == kPlayEventTimer) {
        out.push_back({e.Value, -1, call});
        call = 0;
      }
    }
    return out;
  }
  std::vector<int> ExerciseCalls() const {
    std::vector<int> out;
    for (const PlayEvent& e : Track(2))
      if (e.Kind == kPlayEventCall && e.Value == 4) out.push_back(e.Param);
    return out;
  }
};

TEST_F(RytmePlayback, MetronomeClicksPerSignature) {
  struct Case { int sig; int clicks; int32_t ticks; };
  const Case cases[] = {{4, 4, 672}, {6, 2, 1008}, {9, 7, 336}, {11, 4, 1008}, {8, 4, 1344}, {14, 5, 336}};
  for (const Case& c : cases) {
    sound.Queued.clear();
    tBasicRhythm r;
    r.SetTimeSignature(c.sig);
    r.QueueMetronomeBar(4, 0, 0, false, true);
    const auto clicks = Clicks();
    ASSERT_EQ(int(clicks.size()), c.clicks) << c.sig;
    for (int k = 0; k < c.clicks; ++k) {
      EXPECT_EQ(clicks[k].ticks, c.ticks) << c.sig << " click " << k;
      EXPECT_EQ(clicks[k].call, 256 * c.clicks + k + 1) << c.sig << " click " << k;
      EXPECT_EQ(clicks[k].velocity, k == 0 ? 100 : 80) << c.sig << " click " << k;
    }
  }
  EXPECT_GT(sound.Plays, 0);
}

TEST_F(RytmePlayback, MidCodeFallsBeforeTheLastClickAndSilentBarsStillCall) {
  tBasicRhythm r;
  r.SetTimeSignature(2);  // 2/4: right after the first click
  r.QueueMetronomeBar(4, 2, 3, true, true);
  auto t = Track(2);
  // click call, note on, timer, note off, code 3, ...
  ASSERT_GE(t.size(), 5u);
  EXPECT_EQ(t[4].Kind, kPlayEventCall);
  EXPECT_EQ(t[4].Param, 3);
  EXPECT_EQ(ExerciseCalls(), (std::vector<int>{3, 2}));
  EXPECT_EQ(Track(1).size(), 1u);  // the end timer holds track 1 a bar
  EXPECT_EQ(Track(1)[0].Value, 1344);

  sound.Queued.clear();
  r.SetTimeSignature(3);  // 3/4, silent: code 3 between clicks 2 and 3
  r.QueueMetronomeBar(4, 2, 3, false, false);
  const auto clicks = Clicks();
  ASSERT_EQ(clicks.size(), 3u);
  for (const Click& c : clicks) {
    EXPECT_EQ(c.velocity, -1);
    EXPECT_EQ(c.call, 0);
  }
  t = Track(2);
  EXPECT_EQ(t[2].Kind, kPlayEventCall);
  EXPECT_EQ(t[2].Param, 3);
  EXPECT_EQ(ExerciseCalls(), (std::vector<int>{3, 2}));
}

// The rest of a waiting bar after the sequencer was stopped in it: the
// part of a click already begun is a silent wait, the clicks after it sound
// at their places with their accents and display calls, and a middle call
// whose place has passed comes at once.
TEST_F(RytmePlayback, TheRestOfABarFromAPlaceInIt) {
  struct Case {
    int sig;
    int32_t from;
    const char* track;  // w: a silent wait, c: a click, #: an exercise call
  };
  const Case cases[] = {
      {4, 0, "c672 c672 c672 #9 c672 #7"},  // the whole bar, as QueueMetronomeBar
      {4, 1000, "w344 c672 #9 c672 #7"},    // in the second click
      {4, 2016, "#9 c672 #7"},              // the last click just begins
      {4, 2100, "#9 w588 #7"},              // the middle has passed: at once
      {4, 2688, "#9 #7"},                   // at the bar's end
      {2, 300, "w372 #9 c672 #7"},          // 2/4: the middle after the first click
      {2, 800, "#9 w544 #7"},               // the middle has passed
      {6, 1500, "#9 w516 #7"},              // 6/8: two dotted-quarter clicks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sig) + " from " + std::to_string(c.from));
    sound.Queued.clear();
    sound.Plays = 0;
    tBasicRhythm r;
    r.SetTimeSignature(c.sig);
    r.QueueMetronomeBarFrom(4, 7, 9, c.from);
    std::string track;
    const auto t = Track(2);
    for (size_t i = 0; i < t.size(); ++i) {
      const PlayEvent& e = t[i];
      std::string word;
      if (e.Kind == kPlayEventCall && e.Value == 4) word = "#" + std::to_string(e.Param);
      if (e.Kind == kPlayEventTimer) word = "w" + std::to_string(e.Value);
      if (e.Kind == kPlayEventMidi && (e.Value & 0xF0) == 0x90) word = "c" + std::to_string(t[++i].Value);
      if (!word.empty()) track += (track.empty() ? "" : " ") + word;
    }
    EXPECT_EQ(track, c.track);
    // Each click sounded keeps its place's display call and accent.
    const auto clicks = Clicks();
    int n = 0;
    int32_t tick = 0;
    r.BarClicks(n, tick);
    int k = n - int(std::count(track.begin(), track.end(), 'c')) + 1;
    for (const Click& cl : clicks) {
      if (cl.velocity < 0) continue;
      EXPECT_EQ(cl.call, 256 * n + k);
      EXPECT_EQ(cl.velocity, k == 1 ? 100 : 80);
      ++k;
    }
    EXPECT_TRUE(Track(1).empty()) << "track 1 is the caller's";
    EXPECT_EQ(sound.Plays, 0) << "started by the caller";
  }
}

TEST_F(RytmePlayback, AccentsAndMergedTies) {
  tBasicRhythm r;
  r.SetTimeSignature(4);
  r.NumBars = 1;
  const tQuestRhythm evs[] = {
      {672, 3}, {336, 4}, {336, 4}, {1344, 2},
  };
  for (int i = 0; i < 4; ++i) {
    r.Events[i + 1] = evs[i];
    r.Events[i + 1].PlayTicks = evs[i].Ticks;
  }
  r.Events[1].Weight = 3;
  r.Events[2].Weight = 0;
  r.Events[2].TiedToPrevious = true;  // quarter tied to an eighth
  r.Events[3].IsRest = true;
  r.Events[4].Weight = 2;
  r.LastIndex[0] = 4;
  r.QueueRhythm(4, 0, false);
  const auto t = Track(1);
  // note (1008), rest timer, note (1344)
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ((t[0].Value >> 16) & 0x7F, 110);
  EXPECT_EQ(t[1].Value, 1008);
  EXPECT_EQ(t[3].Kind, kPlayEventTimer);
  EXPECT_EQ(t[3].Value, 336);
  EXPECT_EQ((t[4].Value >> 16) & 0x7F, 100);
  EXPECT_EQ(t[5].Value, 1344);
  EXPECT_EQ(ExerciseCalls(), (std::vector<int>{3, 2}));

  sound.Queued.clear();
  kernel.Voices[0].Velocity = 20;
  r.Events[1].Weight = 0;
  r.QueueRhythm(4, 0, true);
  EXPECT_EQ(ExerciseCalls().front(), 1);  // count-in
  const auto t2 = Track(1);
  EXPECT_EQ(t2[0].Value, 2688);  // track 1 waits the count-in bar
  EXPECT_EQ((t2[1].Value >> 16) & 0x7F, 0);  // 20 - 30, not below 0
}

class RytmeClaps : public RytmePlayback {
 protected:
  // Four quarters in 4/4 at tempo 90 (onsets 0, 672, 1344, 2016 ms).
  void Quarters(tClapRhythm& r, int n = 4) {
    r.SetTimeSignature(4);
    r.NumBars = 1;
    for (int i = 1; i <= n; ++i) {
      r.Events[i] = tQuestRhythm{672, 3};
      r.Events[i].PlayTicks = 672;
    }
    r.LastIndex[0] = uint16_t(n);
    r.CurrentTempo = 90;
    r.StrictnessLevel = 1;
  }
  void Clap(tClapRhythm& r, int32_t start, std::initializer_list<int32_t> presses) {
    r.AnswerCount = 0;
    r.RecordClap(true, start);
    for (int32_t p : presses) {
      r.RecordClap(false, start + p);
      r.RecordRelease(start + p + 100);
    }
  }
};

TEST_F(RytmeClaps, VerdictsAtNormalStrictness) {
  struct Case { int32_t late; tHowClose verdict; int percent; };
  // W 280, T 46: 40 ms late is right; 100 ms late costs 54 -> 1928 of 10000.
  const Case cases[] = {{40, hcCorrect, 100}, {100, hcLate, 80}, {-100, hcEarly, 80}, {400, hcWrong, 0}};
  for (const Case& c : cases) {
    tClapRhythm r;
    Quarters(r, 1);
    Clap(r, 10000, {c.late});
    std::string text;
    EXPECT_EQ(r.EvaluateClaps(text), c.percent) << c.late;
    EXPECT_EQ(r.Events[1].Verdict, c.verdict) << c.late;
    EXPECT_EQ(r.Events[1].DeviationMs, c.late);
  }
}

TEST_F(RytmeClaps, ResultTexts) {
  std::string text;
  {
    tClapRhythm r;
    Quarters(r);
    Clap(r, 5000, {10, 672 - 20, 1344 + 30, 2016});
    EXPECT_EQ(r.EvaluateClaps(text), 100);
    EXPECT_EQ(text, "text 811");
  }
  {
    tClapRhythm r;
    Quarters(r);
    Clap(r, 5000, {0, 672, 1344});  // the last note unclapped
    const int p = r.EvaluateClaps(text);
    EXPECT_EQ(p, 75);
    EXPECT_EQ(text, "3 of 4 right");
    EXPECT_EQ(r.Events[4].Verdict, hcWrong);
  }
  {
    tClapRhythm r;
    Quarters(r);
    Clap(r, 5000, {60, 672 + 60, 1344 + 60, 2016 + 60});  // all a little late
    EXPECT_EQ(r.EvaluateClaps(text), 95);
    EXPECT_EQ(text, "text 812");
  }
  {
    tClapRhythm r;
    Quarters(r);
    Clap(r, 5000, {150, 672 + 150, 1344 + 150, 2016 + 150});
    EXPECT_EQ(r.EvaluateClaps(text), 62);
    EXPECT_EQ(text, "text 813");
  }
  {
    tClapRhythm r;
    Quarters(r);
    // No clap at all: said so, not an empty verdict beside the wrong mark.
    text = "kept";
    r.AnswerCount = 0;
    EXPECT_EQ(r.EvaluateClaps(text), 0);
    EXPECT_EQ(text, "text 6081");
    EXPECT_EQ(r.Events[1].Verdict, hcWrong);
  }
}

TEST_F(RytmeClaps, AnExtraClapBeforeANoteCountsHalf) {
  tClapRhythm r;
  Quarters(r, 1);
  Clap(r, 1000, {-300, -10});
  std::string text;
  EXPECT_EQ(r.EvaluateClaps(text), 50);  // 5000 for the extra clap, N = 1
  EXPECT_EQ(r.Events[1].MatchedClap, 2);
  EXPECT_EQ(r.Events[1].Verdict, hcCorrect);
}

TEST_F(RytmeClaps, NoteLengthsEvaluated) {
  tClapRhythm r;
  Quarters(r);
  r.EvaluateLength = true;
  r.AnswerCount = 0;
  r.RecordClap(true, 1000);
  for (int k = 0; k < 4; ++k) {
    r.RecordClap(false, 1000 + 672 * k);
    r.RecordRelease(1000 + 672 * k + 50);  // far too short
  }
  std::string text;
  EXPECT_EQ(r.EvaluateClaps(text), 70);
  EXPECT_EQ(text, "4 lengths wrong");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(r.Events[i].ReleaseVerdict, hcEarly);
}

TEST_F(RytmeClaps, RecordTempoStartsAtTheSetupTempo) {
  tClapRhythm r;
  Quarters(r);
  r.CurrentTempo = 0;  // no tempo written yet
  r.RecordClap(true, 100);
  EXPECT_GE(r.RecordTempo, 1);
  r.CurrentTempo = 120;
  r.RecordClap(true, 100);
  EXPECT_EQ(r.RecordTempo, 120);
  EXPECT_EQ(r.Events[2].OnsetMs, 504);
  EXPECT_EQ(r.EndOnsetMs, 2016);
  EXPECT_EQ(r.Events[5].OnsetMs, 0);  // nothing written past the voice
}

TEST_F(RytmeClaps, AWholeBarRestMovesTheReferenceABarBack) {
  tClapRhythm r;
  r.SetTimeSignature(4);
  r.Events[1] = tQuestRhythm{2688, 1};
  r.Events[1].IsRest = true;
  r.Events[2] = tQuestRhythm{2688, 1};
  for (int i = 1; i <= 2; ++i) r.Events[i].PlayTicks = 2688;
  r.LastIndex[0] = 2;
  r.FirstIsBarRest = true;
  r.CurrentTempo = 90;
  r.RecordClap(true, 10000);
  EXPECT_EQ(r.Answers[0].PressMs, 10000 - 2688);
}

TEST_F(RytmeClaps, CountInClapsAreRebasedAndPlayedBack) {
  tClapRhythm r;
  Quarters(r);
  r.CountInActive = true;
  r.AnswerCount = 0;
  r.RecordClap(false, 5000);
  r.CountInActive = false;
  r.RecordClap(true, 5000 - 10);
  EXPECT_EQ(r.Answers[1].PressMs, 10);
  EXPECT_EQ(r.Answers[1].PressEvent, 1);
  r.RecordRelease(5000 + 300);
  r.RecordClap(false, 5000 + 672);
  sound.Queued.clear();
  r.QueueClaps(4);
  const auto t = Track(1);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0].Value, 10);  // wait until the first press
  EXPECT_EQ(t[2].Value, 300);  // the first clap's length (press 10, release 310 ms)
}

}  // namespace
