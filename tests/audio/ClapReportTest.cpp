// SPDX-License-Identifier: GPL-3.0-or-later
// The clap detector's report: claps posted in order and measured, the
// program's own notes left out, a clap that opened a word dropped.
#include "audio/AudioAnalysis_ClapReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using TReport = TClapReport;

// The samples heard: the band's power as heard is `quiet`, with the clap's
// first windows (from its onset on) at `clap` and from `wordAt` samples after
// it on at `word`; the notes the program played fall at noteMs.
// Windows not yet heard hold what the samples kept held there before:
// `unheard` (a loud sound heard 2048 samples before). The sound is noise
// (periodicity 0.3), voiced at `voiced` from vowelAt samples after the onset
// to vowelTo. The clap's windows are those from 16 samples before its onset
// to burstTo after it. The spectrum is a voice's, falling 12 dB an octave,
// before the onset, and from wordAt on the word's: the same, each other bin
// `ripple` times louder and the others as much softer, or with `formant`
// another vowel's, one formant about 2 kHz. With burstLow set, the clap's
// windows are noise, flat over bins 2 to 9 (345 Hz to 1.6 kHz) and over 10
// to 30, bins 2 to 9 holding that share of their power.
struct THeard final : TReport::IHeard {
  int64_t samplesIn = 0, onset = 0, wordAt = 1 << 30, wordTo = 1 << 30, noteMs = -1;
  int64_t vowelAt = 1 << 30, vowelTo = 1 << 30, burstTo = 112;
  double quiet = 1e3, clap = 1e6, word = 0.0, unheard = 1e9, voiced = 0.0, ripple = 1.0, burstLow = -1.0;
  bool formant = false;
  int64_t SamplesIn() const override { return samplesIn; }
  double BandPower(int64_t from) override {
    if (from + 64 > samplesIn) return unheard;
    if (from >= onset + wordAt && from < onset + wordTo) return word;
    return from >= onset - 16 && from < onset + burstTo ? clap : quiet;
  }
  void Spectrum(int64_t from, TReport::TSpectrum& power) override {
    const bool inWord = from >= onset + wordAt && from < onset + wordTo;
    if (burstLow >= 0.0 && from >= onset - 16 && from < onset + burstTo) {
      for (size_t k = 0; k < power.size(); ++k)
        power[k] = k < 2 ? 0.0 : k <= 9 ? 1e8 * burstLow / 8.0 : 1e8 * (1.0 - burstLow) / 21.0;
      return;
    }
    for (size_t k = 0; k < power.size(); ++k) {
      const double voice = 1e8 / double((k + 1) * (k + 1));
      if (!inWord)
        power[k] = voice;
      else if (formant)
        power[k] = 1e8 * std::exp(-(double(k) - 12.0) * (double(k) - 12.0) / 16.0) + 1e3;
      else
        power[k] = k % 2 == 0 ? voice * ripple : voice / ripple;
    }
  }
  bool OwnNoteAt(int64_t timeMs) const override { return timeMs == noteMs; }
  double Periodicity(int64_t from) const override {
    return from >= onset + vowelAt && from < onset + vowelTo ? voiced : 0.3;
  }
};

struct TEvents final : IMicEvents {
  std::vector<int32_t> claps;
  void WaveBuffer(int) override {}
  void Clap(int32_t timeMs) override { claps.push_back(timeMs); }
  void PeakLevel(int, int32_t) override {}
  void AnalysisError(const char*, const char*) override {}
};

TEST(TClapReport, AClapIsPostedAndMeasuredUnlessItIsOneOfTheProgramsNotes) {
  TReport r;
  THeard heard;
  TEvents ev;
  heard.noteMs = 2000;
  r.Post(heard, ev, 1000, 3.0);
  r.Post(heard, ev, 2000, 1.5);  // the program's note: neither posted nor measured
  r.Post(heard, ev, 3000, 5.0);
  r.NoteOther(2.5);
  r.NoteOther(2.0);
  EXPECT_EQ(ev.claps, (std::vector<int32_t>{1000, 3000}));
  EXPECT_EQ(r.Measured(), 2);
  EXPECT_DOUBLE_EQ(r.Weakest(), 3.0);
  EXPECT_DOUBLE_EQ(r.StrongestOther(), 2.5);
  r.ResetMeasure();
  EXPECT_EQ(r.Measured(), 0);
  EXPECT_DOUBLE_EQ(r.Weakest(), 0.0);
  EXPECT_DOUBLE_EQ(r.StrongestOther(), 0.0);
  r.Post(heard, ev, 4000, 4.0);
  EXPECT_DOUBLE_EQ(r.Weakest(), 4.0) << "the first after a reset sets it, however strong";
}

TEST(TClapReport, AWatchedClapIsDroppedOnlyWhenALouderSoundFollowsAtOnceAndStays) {
  // The word's spans: 617..992 and 1213..1471 samples after the onset; the
  // clap's loudest window 1e6. Dropped when the band holds over twice that
  // on average in both.
  struct TCase {
    const char* what;
    int64_t wordAt, wordTo;
    double word;
    bool posted;
  };
  const TCase cases[] = {
      {"a vowel after the burst, staying", 600, 1 << 30, 2.1e6, false},
      {"as loud as twice the clap", 600, 1 << 30, 2.0e6, true},
      {"a louder sound that has gone by the second span", 600, 1100, 5e6, true},
      {"a louder sound only from the second span on", 1200, 1 << 30, 5e6, true},
      {"the tail only falls", 1 << 30, 1 << 30, 0.0, true},
  };
  for (const TCase& c : cases) {
    TReport r;
    THeard heard;
    TEvents ev;
    heard.onset = 10000;
    heard.wordAt = c.wordAt;
    heard.wordTo = c.wordTo;
    heard.word = c.word;
    heard.samplesIn = heard.onset + 200;
    r.Watch(heard, ev, heard.onset, 900, 4.0);
    EXPECT_EQ(r.Watched(), 1);
    // Not judged until the samples up to the second span's end are in.
    heard.samplesIn = heard.onset + TReport::kWordStaysTo - 1;
    r.WatchForWord(heard, ev, false);
    EXPECT_TRUE(ev.claps.empty()) << c.what;
    heard.samplesIn = heard.onset + TReport::kWordStaysTo;
    r.WatchForWord(heard, ev, false);
    EXPECT_EQ(r.Watched(), 0) << c.what;
    EXPECT_EQ(ev.claps, c.posted ? std::vector<int32_t>{900} : std::vector<int32_t>{}) << c.what;
    EXPECT_EQ(r.Measured(), c.posted ? 1 : 0) << c.what;
  }
}

TEST(TClapReport, AWatchedClapIsPostedWithin150MsOfItsOnsetHoweverTheBlocksFall) {
  // The samples come in blocks of 128, the onset anywhere in one and placed
  // up to 16 samples after the clap rose: the block that completes the
  // word's second span still comes within 150 ms of the clap.
  for (int64_t phase = 0; phase < 128; phase += 9) {
    TReport r;
    THeard heard;
    TEvents ev;
    heard.onset = 10000 + phase;
    heard.samplesIn = 10112;
    r.Watch(heard, ev, heard.onset, 900, 4.0);
    while (ev.claps.empty() && heard.samplesIn < heard.onset + 4000) {
      heard.samplesIn += 128;
      r.WatchForWord(heard, ev, false);
    }
    ASSERT_EQ(ev.claps.size(), 1u) << phase;
    EXPECT_LE(double(heard.samplesIn - (heard.onset - 16)) * 1000.0 / 11025, 150.0) << "onset " << phase << " into a block";
  }
}

TEST(TClapReport, ASyllablesBurstIsDroppedWhenAVoicedVowelFollowsWithin20To80Ms) {
  // A "ta" sung across the room right after a clap, its burst no louder in
  // the band than its vowel (the word's rule keeps it): dropped only when it
  // may be a syllable's burst and a window from 20 to 80 ms (220 to 882
  // samples) after it is voiced.
  struct TCase {
    const char* what;
    bool syllable;
    int64_t vowelAt, vowelTo;
    double voiced;
    bool posted;
  };
  const TCase cases[] = {
      {"a \"t\", its vowel 30 ms on", true, 330, 3000, 0.92, false},
      {"its vowel from 80 ms on", true, 880, 3000, 0.92, false},
      {"a vowel 20 to 25 ms on only", true, 200, 280, 0.85, false},
      {"a clap, the TV's word 30 ms on (no syllable's burst)", false, 330, 3000, 0.95, true},
      {"a syllable's burst, its vowel only from 90 ms on", true, 990, 3000, 0.95, true},
      {"a syllable's burst, then noise, hardly voiced", true, 330, 3000, 0.75, true},
  };
  for (const TCase& c : cases) {
    TReport r;
    THeard heard;
    TEvents ev;
    heard.onset = 10000;
    heard.vowelAt = c.vowelAt;
    heard.vowelTo = c.vowelTo;
    heard.voiced = c.voiced;
    heard.samplesIn = heard.onset + 200;
    r.Watch(heard, ev, heard.onset, 900, 4.0, c.syllable);
    heard.samplesIn = heard.onset + TReport::kWordStaysTo;
    r.WatchForWord(heard, ev, false);
    EXPECT_EQ(r.Watched(), 0) << c.what;
    EXPECT_EQ(ev.claps, c.posted ? std::vector<int32_t>{900} : std::vector<int32_t>{}) << c.what;
  }
}

TEST(TClapReport, ASyllablesBurstOverTheLastClapsTailIsDroppedWhenItsVowelIsVoicedLess) {
  // A "ta" sung right after a clap, heard through the clap's reverberation:
  // its vowel voiced under 0.8. Dropped where over 20 to 80 ms (220 to 882
  // samples) after the burst the band holds under 0.75 of its mean over
  // the windows before the onset (1e3: the last clap's tail; the burst adds
  // no lasting sound) and the vowel there is voiced at 0.6 or more. A clap
  // rings on over those windows louder than what it rose out of.
  struct TCase {
    const char* what;
    bool syllable;
    double band, voiced;
    bool posted;
  };
  const TCase cases[] = {
      {"a \"t\" over the tail, its vowel voiced at 0.65", true, 0.5e3, 0.65, false},
      {"the band after it at 0.7 of the tail", true, 0.7e3, 0.65, false},
      {"a clap ringing on over the tail", true, 2.0e3, 0.65, true},
      {"the band after it as loud as the tail", true, 1.0e3, 0.65, true},
      {"over the tail, hardly voiced after it", true, 0.5e3, 0.5, true},
      {"no syllable's burst", false, 0.5e3, 0.65, true},
  };
  for (const TCase& c : cases) {
    TReport r;
    THeard heard;
    TEvents ev;
    heard.onset = 10000;
    heard.wordAt = 220;
    heard.wordTo = 860;
    heard.word = c.band;
    heard.vowelAt = 330;
    heard.vowelTo = 3000;
    heard.voiced = c.voiced;
    heard.samplesIn = heard.onset + 200;
    r.Watch(heard, ev, heard.onset, 900, 4.0, c.syllable);
    heard.samplesIn = heard.onset + TReport::kWordStaysTo;
    r.WatchForWord(heard, ev, false);
    EXPECT_EQ(ev.claps, c.posted ? std::vector<int32_t>{900} : std::vector<int32_t>{}) << c.what;
  }
}

TEST(TClapReport, AWordsBurstAmidTalkIsDroppedWhenItsVowelRisesVoicedOutOfTheSoundBefore) {
  // A TV's word opening with a plosive, the burst's loudest window 1e6:
  // dropped only when it may be a word's burst and over 20 to 80 ms (220
  // to 882 samples) after it the band holds on average over 0.3 of the
  // burst and over 16 times its mean over the four windows before the
  // onset, some window there voiced at 0.6 or over; at 0.8 or over where
  // the burst stood over 300 times that mean (out of near quiet, as a clap
  // across a classroom, its room ringing on after it).
  struct TCase {
    const char* what;
    bool plosive;
    double before, word, voiced;
    int64_t wordAt;
    bool posted;
  };
  const TCase cases[] = {
      {"the vowel at half the burst, out of the closure", true, 1e3, 5e5, 0.9, 220, false},
      {"the vowel at 0.35 of the burst, voiced at 0.65, amid talk", true, 1e4, 3.5e5, 0.65, 220, false},
      {"voiced at 0.65, the burst 250 times over the talk", true, 4e3, 3.5e5, 0.65, 220, false},
      {"out of near quiet, the room's ring after it voiced at 0.65", true, 1e3, 3.5e5, 0.65, 220, true},
      {"out of near quiet, the vowel voiced at 0.85", true, 1e3, 3.5e5, 0.85, 220, false},
      {"a clap (no word's burst), the TV's word after it", false, 1e3, 5e5, 0.9, 220, true},
      {"the vowel at 0.25 of the burst (a clap's tail, the talk)", true, 1e3, 2.5e5, 0.9, 220, true},
      {"the sound before a twelfth of the vowel (a note starting)", true, 5e5 / 12, 5e5, 0.9, 220, true},
      {"a held tone as loud before as after", true, 4e5, 5e5, 1.0, 220, true},
      {"noise after it, hardly voiced", true, 1e3, 5e5, 0.55, 220, true},
      {"the vowel only from 70 ms on", true, 1e3, 5e5, 0.9, 770, true},
  };
  for (const TCase& c : cases) {
    TReport r;
    THeard heard;
    TEvents ev;
    heard.onset = 10000;
    heard.quiet = c.before;
    heard.wordAt = c.wordAt;
    heard.word = c.word;
    heard.vowelAt = c.wordAt;
    heard.voiced = c.voiced;
    heard.samplesIn = heard.onset + 200;
    r.Watch(heard, ev, heard.onset, 900, 4.0, false, c.plosive);
    heard.samplesIn = heard.onset + TReport::kWordStaysTo;
    r.WatchForWord(heard, ev, false);
    EXPECT_EQ(r.Watched(), 0) << c.what;
    EXPECT_EQ(ev.claps, c.posted ? std::vector<int32_t>{900} : std::vector<int32_t>{}) << c.what;
  }
}

TEST(TClapReport, AWordsBurstAmidTalkIsDroppedWhenItFallsAtOnceAndTheTalkGoesOnInAnotherSound) {
  // A TV's word opening with a plosive while the word before still sounds
  // (the talk before the burst at `before`, its vowel no louder than four
  // times that): the burst's loudest window 1e6, its first two windows
  // only unless it rings on to `burstTo`; from 20 ms (220 samples) on the
  // talk at `word`. Dropped only when it may be a word's burst, it fell at
  // once (4 to 16 ms after it under 0.25 of its peak, or under 0.21 where
  // the burst adds under the band too: high only), the talk after holds over
  // 0.15 of it and its spectrum is alike the one before under 0.85.
  struct TCase {
    const char* what;
    bool plosive, high;
    int64_t burstTo;
    double before, word, ripple;
    bool formant, posted;
  };
  const TCase cases[] = {
      {"fell at once, another vowel after it", true, true, 48, 5e4, 2.5e5, 1.0, true, false},
      {"fell to 0.2 of its peak, the talk at 0.18 of it", true, true, 48, 2e5, 1.8e5, 1.0, true, false},
      {"the talk's spectrum after it alike 0.79", true, true, 48, 5e4, 2.5e5, 2.72, false, false},
      {"adding under the band too, fell to 0.17 of its peak", false, true, 48, 1.7e5, 2.5e5, 1.0, true, false},
      {"a clap (no word's burst), the TV's word after it", false, false, 48, 5e4, 2.5e5, 1.0, true, true},
      {"rings on at 0.37 of its peak (a clap in a room)", true, true, 80, 5e4, 2.5e5, 1.0, true, true},
      {"adding under the band too, fell to 0.23 of its peak", false, true, 48, 2.3e5, 2.5e5, 1.0, true, true},
      {"the talk after it at 0.12 of the burst", true, true, 48, 2e4, 1.2e5, 1.0, true, true},
      {"the same sound after as before (a tone held under a clap)", true, true, 48, 5e4, 2.5e5, 1.0, false, true},
      {"the spectrum after it alike 0.9 (a sung note held)", true, true, 48, 5e4, 2.5e5, 1.82, false, true},
  };
  for (const TCase& c : cases) {
    TReport r;
    THeard heard;
    TEvents ev;
    heard.onset = 10000;
    heard.burstTo = c.burstTo;
    heard.quiet = c.before;
    heard.wordAt = 220;
    heard.word = c.word;
    heard.ripple = c.ripple;
    heard.formant = c.formant;
    heard.vowelAt = 220;
    heard.voiced = 0.9;
    heard.samplesIn = heard.onset + 200;
    r.Watch(heard, ev, heard.onset, 900, 4.0, false, c.plosive, c.high);
    heard.samplesIn = heard.onset + TReport::kWordStaysTo;
    r.WatchForWord(heard, ev, false);
    EXPECT_EQ(ev.claps, c.posted ? std::vector<int32_t>{900} : std::vector<int32_t>{}) << c.what;
  }
}

// A clap at 900 ms watched 200 samples after its onset, then judged once the
// word after it has had its span: the claps posted.
std::vector<int32_t> PostedOnceTheWordHadItsSpan(THeard heard) {
  TReport r;
  TEvents ev;
  heard.samplesIn = heard.onset + 200;
  r.Watch(heard, ev, heard.onset, 900, 4.0);
  heard.samplesIn = heard.onset + TReport::kWordStaysTo;
  r.WatchForWord(heard, ev, false);
  return ev.claps;
}

TEST(TClapReport, AReleaseAboveTheVoiceLittleOverTheTalkBeforeItIsDroppedWhateverFollows) {
  // A TV's word released out of a hiss ("st"): the burst's loudest window
  // 1e6, nothing voiced or louder after it, no flag set. Dropped only when
  // bins 2 to 9 hold under 0.05 of its power and it stands under 40 times
  // over the band before it.
  struct TCase {
    const char* what;
    double burstLow, before;
    bool posted;
  };
  const TCase cases[] = {
      {"0.03 under 1.7 kHz, 10 times over the talk", 0.03, 1e5, false},
      {"0.04 under 1.7 kHz, 35 times over the talk", 0.04, 1e6 / 35, false},
      {"0.07 under 1.7 kHz (a clap's noise reaching down)", 0.07, 1e5, true},
      {"0.03 under 1.7 kHz, 50 times over what sounded before (a clap out of quiet)", 0.03, 2e4, true},
      {"a voice's spectrum over the burst (a clap over the talk)", -1.0, 1e5, true},
  };
  for (const TCase& c : cases) {
    THeard heard;
    heard.onset = 10000;
    heard.quiet = c.before;
    heard.burstLow = c.burstLow;
    EXPECT_EQ(PostedOnceTheWordHadItsSpan(heard), c.posted ? std::vector<int32_t>{900} : std::vector<int32_t>{}) << c.what;
  }
}

TEST(TClapReport, AHighSyllableAmidVoicedTalkIsDroppedAndAClapOverASungLineOrAVoiceIsNot) {
  // A TV's syllable lying high: the burst's loudest window 1e6, 0.2 of its
  // power under 1.7 kHz, five times over the talk before it; from 20 ms on
  // the talk at 0.05 of it, voiced at 0.9, another vowel. Dropped only when
  // it lay under 0.25 low, stood under 10 times over the talk, the talk
  // stayed under 0.1 of it, voiced at 0.7 or over, and another sound
  // followed.
  struct TCase {
    const char* what;
    double burstLow, over, after, voiced;
    bool formant, posted;
  };
  const TCase cases[] = {
      {"a high syllable amid the talk", 0.2, 5.0, 0.05, 0.9, true, false},
      {"8 times over the talk, voiced at 0.75 after it", 0.2, 8.0, 0.05, 0.75, true, false},
      {"0.3 under 1.7 kHz (a clap over a voice counting)", 0.3, 5.0, 0.05, 0.9, true, true},
      {"12 times over the talk before it", 0.2, 12.0, 0.05, 0.9, true, true},
      {"a sung line staying at 0.15 of it", 0.2, 5.0, 0.15, 0.9, true, true},
      {"hardly voiced after it (a wood block's ring)", 0.2, 5.0, 0.05, 0.6, true, true},
      {"the same sound after as before (a sung note held)", 0.2, 5.0, 0.05, 0.9, false, true},
  };
  for (const TCase& c : cases) {
    THeard heard;
    heard.onset = 10000;
    heard.burstLow = c.burstLow;
    heard.quiet = 1e6 / c.over;
    heard.wordAt = 220;
    heard.word = c.after * 1e6;
    heard.formant = c.formant;
    heard.vowelAt = 220;
    heard.voiced = c.voiced;
    EXPECT_EQ(PostedOnceTheWordHadItsSpan(heard), c.posted ? std::vector<int32_t>{900} : std::vector<int32_t>{}) << c.what;
  }
}

TEST(TClapReport, AHighSyllableHeldAMomentIsDroppedAndAClapsRingIsNot) {
  // A TV's syllable lying high ("t" and the start of its vowel): the burst's
  // loudest window 1e6, 20 times over the talk before it; from 16 to 42 ms
  // (176 to 464 samples) the band at `held`, then back to the talk, another
  // vowel's spectrum there. Dropped only when flagged high, it stood under
  // 100 times over the talk, the band there kept over 0.6 of its rise, fell
  // under 0.1 of it from 56 ms on, and another sound followed.
  struct TCase {
    const char* what;
    bool high;
    double over, held;
    int64_t heldTo;
    bool formant, posted;
  };
  const TCase cases[] = {
      {"a syllable held a moment", true, 20.0, 8e5, 464, true, false},
      {"held at 0.65 of its rise, 80 times over the talk", true, 80.0, 1.25e4 + 0.65 * (1e6 - 1.25e4), 464, true,
       false},
      {"held at 0.5 of its rise (a clap's ring in a live room)", true, 20.0, 5e4 + 0.5 * 9.5e5, 464, true, true},
      {"not lying high (a clap's noise reaching down)", false, 20.0, 8e5, 464, true, true},
      {"120 times over the sound before it (a wood block out of quiet)", true, 120.0, 8e5, 464, true, true},
      {"the sound going on after 56 ms (a sung line)", true, 20.0, 8e5, 1 << 30, true, true},
      {"the same sound after as before (a sung note held)", true, 20.0, 8e5, 464, false, true},
  };
  for (const TCase& c : cases) {
    TReport r;
    THeard heard;
    TEvents ev;
    heard.onset = 10000;
    heard.quiet = 1e6 / c.over;
    heard.wordAt = 176;
    heard.wordTo = c.heldTo;
    heard.word = c.held;
    heard.formant = c.formant;
    heard.samplesIn = heard.onset + 200;
    r.Watch(heard, ev, heard.onset, 900, 4.0, false, false, c.high);
    heard.samplesIn = heard.onset + TReport::kWordStaysTo;
    r.WatchForWord(heard, ev, false);
    EXPECT_EQ(ev.claps, c.posted ? std::vector<int32_t>{900} : std::vector<int32_t>{}) << c.what;
  }
}

TEST(TClapReport, ABurstHeldAMomentAfterAPauseInTheClapsIsDroppedAndAClapOfARunIsNot) {
  // A TV's word out of the talk (its consonant and the start of its vowel):
  // the burst's loudest window 1e6 at 5,000 ms, 20 times over the talk
  // before it; from 16 to 42 ms (176 to 464 samples) the band keeps `held`
  // of the burst's rise over the talk, then back to it, another vowel's
  // spectrum there. No flag set. Dropped only when no clap was found for 2 s
  // before it nor since the microphone opened, it stood under 700 times over
  // the talk, the band kept over 0.9 of its rise, and another sound
  // followed.
  constexpr int64_t kNone = -1;
  struct TCase {
    const char* what;
    int64_t openedMs, clapMs, droppedMs;  // the microphone opened, a clap posted, such a burst found and dropped
    bool reopened;  // the microphone opened again after the clap, at openedMs
    double over, held;
    bool formant, posted;
  };
  const TCase cases[] = {
      {"2 s after the microphone opened", 3000, kNone, kNone, false, 20.0, 0.95, true, false},
      {"2 s after the last clap, 600 times over the talk", 1000, 3000, kNone, false, 600.0, 0.95, true, false},
      {"a clap 0.5 s before it, the microphone opened again 2 s before it", 1000, 4500, kNone, true, 20.0, 0.95, true,
       false},
      {"1.9 s after the last clap (a slow run's next clap)", 1000, 3100, kNone, false, 20.0, 0.95, true, true},
      {"1.9 s after the microphone opened (a take's first clap)", 3100, kNone, kNone, false, 20.0, 0.95, true, true},
      {"0.5 s after such a burst (a live room's first clap, then its second)", 1000, kNone, 4500, false, 20.0, 0.95,
       true, true},
      {"held at 0.85 of its rise (a clap over a sung line after a pause)", 1000, kNone, kNone, false, 20.0, 0.85, true,
       true},
      {"800 times over the sound before it (a clap across a classroom)", 1000, kNone, kNone, false, 800.0, 0.95, true,
       true},
      {"the same sound after as before (a clap a bar apart under a voice counting)", 1000, kNone, kNone, false, 20.0,
       0.95, false, true},
  };
  for (const TCase& c : cases) {
    TReport r;
    TEvents ev;
    std::vector<int32_t> expected;
    // The burst heard with its onset `atMs` ms after the first sample.
    auto heardAt = [&c](int64_t atMs) {
      THeard heard;
      heard.onset = atMs * 11025 / 1000;
      heard.quiet = 1e6 / c.over;
      heard.wordAt = 176;
      heard.wordTo = 464;
      heard.word = heard.quiet + c.held * (1e6 - heard.quiet);
      heard.formant = c.formant;
      return heard;
    };
    auto judge = [&r, &ev](THeard heard, int64_t atMs) {
      heard.samplesIn = heard.onset + 200;
      r.Watch(heard, ev, heard.onset, atMs, 4.0);
      heard.samplesIn = heard.onset + TReport::kWordStaysTo;
      r.WatchForWord(heard, ev, false);
    };
    if (!c.reopened) r.Hear(c.openedMs);
    if (c.clapMs != kNone) {
      THeard heard = heardAt(c.clapMs);
      r.Post(heard, ev, c.clapMs, 4.0);
      if (!c.reopened) expected.push_back(static_cast<int32_t>(c.clapMs));
    }
    if (c.reopened) {
      r.Forget();
      r.Hear(c.openedMs);
      ev.claps.clear();
    }
    if (c.droppedMs != kNone) judge(heardAt(c.droppedMs), c.droppedMs);
    judge(heardAt(5000), 5000);
    if (c.posted) expected.push_back(5000);
    EXPECT_EQ(ev.claps, expected) << c.what;
  }
}

// A clap found when it had died away by its first half block: posted only
// when the sound over 20 to 80 ms after it has the spectrum the sound before
// it had (a tone held under the clap), at 0.85 alike or more; a syllable of
// the TV's talk standing out so goes on in another sound. The talk before
// it at 5e4, after it from 20 ms on at 2.5e5 (no louder than twice the
// clap, no vowel rising out of the talk: the word's rules leave it).
TEST(TClapReport, AClapGoneByItsFirstHalfBlockIsPostedOnlyOverTheSoundHeldUnderIt) {
  struct TCase {
    const char* what;
    bool brief;
    double ripple;
    bool formant, posted;
  };
  const TCase cases[] = {
      {"another vowel after it", true, 1.0, true, false},
      {"the talk's spectrum after it alike 0.79", true, 2.72, false, false},
      {"the same sound after as before (a tone held under it)", true, 1.0, false, true},
      {"the spectrum after it alike 0.9 (a sung note held)", true, 1.82, false, true},
      {"rang on past its first half block, another vowel after it", false, 1.0, true, true},
  };
  for (const TCase& c : cases) {
    TReport r;
    THeard heard;
    TEvents ev;
    heard.onset = 10000;
    heard.burstTo = 48;
    heard.quiet = 5e4;
    heard.wordAt = 220;
    heard.word = 2.5e5;
    heard.ripple = c.ripple;
    heard.formant = c.formant;
    heard.samplesIn = heard.onset + 200;
    r.Watch(heard, ev, heard.onset, 900, 4.0, false, false, false, c.brief);
    heard.samplesIn = heard.onset + TReport::kWordStaysTo;
    r.WatchForWord(heard, ev, false);
    EXPECT_EQ(ev.claps, c.posted ? std::vector<int32_t>{900} : std::vector<int32_t>{}) << c.what;
  }
}

TEST(TClapReport, AClapWatchedBeforeItsLoudestWindowsAreHeardIsJudgedByThemOnceTheyAre) {
  // Found 90 samples after its onset (a candidate that died away in its
  // first half block): its windows up to 176 samples after it are not yet
  // heard. The vowel after the burst, over twice its loudest window, drops it.
  TReport r;
  THeard heard;
  TEvents ev;
  heard.onset = 10000;
  heard.wordAt = 600;
  heard.word = 2.5e6;
  heard.samplesIn = heard.onset + 90;
  r.Watch(heard, ev, heard.onset, 900, 4.0);
  heard.samplesIn = heard.onset + TReport::kWordStaysTo;
  r.WatchForWord(heard, ev, false);
  EXPECT_EQ(r.Watched(), 0);
  EXPECT_TRUE(ev.claps.empty());
}

TEST(TClapReport, WatchedClapsArePostedInOrderAndAFifthOrAFinishPostsThemUnjudged) {
  TReport r;
  THeard heard;
  TEvents ev;
  // Every clap here is followed by a word that stays: judged, each dropped.
  heard.onset = 0;
  heard.wordAt = 600;
  heard.word = 1e9;
  for (int i = 0; i < TReport::kWatches; ++i) r.Watch(heard, ev, 100 * i, 10 * i, 4.0);
  EXPECT_TRUE(ev.claps.empty());
  // A fifth: the oldest is posted at once, unjudged.
  r.Watch(heard, ev, 400, 40, 4.0);
  EXPECT_EQ(ev.claps, (std::vector<int32_t>{0}));
  EXPECT_EQ(r.Watched(), TReport::kWatches);
  // The second's spans heard, not the third's: only the second is judged
  // (dropped: the word stays over it), and the rest wait behind the third.
  heard.samplesIn = 100 + TReport::kWordStaysTo;
  r.WatchForWord(heard, ev, false);
  EXPECT_EQ(ev.claps, (std::vector<int32_t>{0}));
  EXPECT_EQ(r.Watched(), TReport::kWatches - 1);
  // A clap to post after them: those watched go first, in order, unjudged.
  r.WatchForWord(heard, ev, true);
  EXPECT_EQ(ev.claps, (std::vector<int32_t>{0, 20, 30, 40}));
  EXPECT_EQ(r.Watched(), 0);
  // Another opening forgets what is watched.
  r.Watch(heard, ev, 5000, 500, 4.0);
  r.Forget();
  r.WatchForWord(heard, ev, true);
  EXPECT_EQ(ev.claps.size(), 4u);
}

}  // namespace
