// SPDX-License-Identifier: GPL-3.0-or-later
// The clap detector's report (audio thread): the claps found handed to the
// microphone's events in order, a clap that may open a word watched until
// the word would have come, and the claps' strengths measured for the
// microphone assistant.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "audio/AudioAnalysis.h"

// A clap found is posted at once, or, while a voice may be about, watched
// for the word it may open: a plosive's burst ("two", "ten") is as sudden
// and short as a clap, and is told from one by the louder vowel that
// follows it and stays (see the .cpp). Claps are posted in the order they
// were found; one where the program's own note reaches the microphone is
// that note and is not posted. Allocates nothing.
class TClapReport {
 public:
  // A window's power in the transform's bins 0 to 30 (to 5,168 Hz).
  static constexpr int kSpectrumBins = 31;
  using TSpectrum = std::array<double, kSpectrumBins>;
  // What the report hears: the samples heard so far, the band's power of
  // the 64 samples heard from `from` on (as the detector measures it), and
  // whether one of the program's own notes reaches the microphone at timeMs.
  class IHeard {
   public:
    virtual ~IHeard() = default;
    virtual int64_t SamplesIn() const = 0;
    virtual double BandPower(int64_t from) = 0;
    virtual bool OwnNoteAt(int64_t timeMs) const = 0;
    // How alike the samples heard from `from` on are to themselves a
    // voice's period later (0..1, see TClapSound::Periodicity).
    virtual double Periodicity(int64_t from) const = 0;
    // The power of the 64 samples heard from `from` on in the transform's
    // bins 0 to kSpectrumBins - 1 (to 5,168 Hz), under the band as well.
    virtual void Spectrum(int64_t from, TSpectrum& power) = 0;
  };
  // The claps watched at most; a fifth posts the oldest at once.
  static constexpr int kWatches = 4;
  // Where the word after a watched clap is looked for, in samples after its
  // onset: the last is heard kWordStaysTo samples after it.
  static constexpr int kWordFrom = 617, kWordTo = 992, kWordStaysFrom = 1213, kWordStaysTo = 1471;
  // Where the vowel after a syllable's burst is looked for, in
  // samples after its onset (20 to 80 ms, every 5 ms).
  static constexpr int kVowelFrom = 220, kVowelTo = 882, kVowelStep = 55;
  // What sounded before a word's burst: this many windows of 64 samples,
  // 32 apart, the last ending 16 samples before its onset; the talk's
  // spectrum before it is taken over kTalkBeforeWindows of them.
  static constexpr int kBeforeWindows = 4, kTalkBeforeWindows = 8;

  // A clap at timeMs of this onset strength: posted to ev and measured,
  // unless it is one of the program's own notes.
  void Post(IHeard& heard, IMicEvents& ev, int64_t timeMs, double strength);
  // A clap whose onset is sample `onset`, watched for the word it may open;
  // syllable: it may be a syllable's burst after a clap (see
  // TClapDetector::kBurstHigh), dropped when a vowel follows; plosive: it
  // may be a word's burst amid talk (see TClapDetector::kPlosiveLow),
  // dropped when a voiced vowel rises after it or the talk goes on after
  // its brief release in another sound; high: it lies as high in the band
  // but adds under it too, dropped only in the second case; brief: it had
  // died away by its first half block, dropped unless the sound after it is
  // the one before it (see kBriefAlike). Any of them is dropped when its
  // burst lay above 1.7 kHz only, little over the talk before it (see
  // kHissLow), or lay high and was a syllable amid voiced talk (see
  // kSyllableLow) or a syllable held a moment (see kMomentOver), or, with
  // no clap found for 2 s before it, held a moment wherever it lay (see
  // kPauseMs).
  void Watch(IHeard& heard, IMicEvents& ev, int64_t onset, int64_t timeMs, double strength, bool syllable = false,
             bool plosive = false, bool high = false, bool brief = false);
  // The claps watched whose word spans are heard are judged and posted or
  // dropped, the oldest first; finish: all of them posted at once, unjudged
  // (a clap after them is to be posted).
  void WatchForWord(IHeard& heard, IMicEvents& ev, bool finish);
  int Watched() const { return count_; }
  // Another opening: nothing watched, no clap found.
  void Forget() {
    count_ = 0;
    lastFoundMs_ = kNeverMs;
  }
  // The samples up to timeMs are heard: the first time since Forget, when
  // the microphone opened (a clap found within 2 s of that is no clap after
  // a pause, see kPauseMs).
  void Hear(int64_t timeMs) {
    if (lastFoundMs_ == kNeverMs) lastFoundMs_ = timeMs;
  }

  // The weakest clap posted since ResetMeasure and the strongest half block
  // that was no clap (NoteOther), in onset strength, and how many claps
  // (any thread reads them).
  void ResetMeasure();
  void NoteOther(double strength);
  double Weakest() const { return weakest_.load(std::memory_order_relaxed); }
  double StrongestOther() const { return strongestOther_.load(std::memory_order_relaxed); }
  int Measured() const { return measured_.load(std::memory_order_relaxed); }

 private:
  // A clap watched: its onset sample, time and strength, and whether it may
  // be a syllable's burst.
  struct TWatched {
    int64_t onset = 0, time = 0;
    double strength = 0.0;
    bool syllable = false, plosive = false, high = false, brief = false;
    // No clap was found for kPauseMs before it.
    bool afterAPause = false;
  };
  // A sound at least `voiced` alike to itself follows the onset within
  // kVowelFrom..kVowelTo samples.
  static bool VowelFollows(IHeard& heard, int64_t onset, double voiced);
  // A word's vowel rises there out of what sounded before the burst whose
  // loudest window was `peak`.
  static bool VowelRises(IHeard& heard, int64_t onset, double peak, double vowel);
  // The burst whose loudest window was `peak` fell at once and the talk
  // went on after it in another sound than before it (see kBurstFalls).
  // falls: under what share of its peak it fell.
  static bool TalkMovesOn(IHeard& heard, int64_t onset, double peak, double talk, double falls);
  // The band's mean as heard over the kBeforeWindows windows before the
  // onset (at least 1): what a burst stood over.
  static double BandBefore(IHeard& heard, int64_t onset);
  // The share of the burst's first three windows' power as heard (345 Hz
  // to 5.2 kHz) that lay under 1.7 kHz (see kHissLow).
  static double LowShare(IHeard& heard, int64_t onset);
  // What share of the rise of the burst's loudest window `peak` over
  // `before` the band kept from 16 to 42 ms after the onset (see kMomentOver).
  static double HeldAMoment(IHeard& heard, int64_t onset, double peak, double before);
  // How alike the spectrum over kVowelFrom..kVowelTo samples after the onset
  // is to the one over the kTalkBeforeWindows windows before it (1: the
  // same shape; see kTalkAlike).
  static double AlikeBeforeAndAfter(IHeard& heard, int64_t onset);
  static constexpr int64_t kNeverMs = INT64_MIN / 2;
  std::array<TWatched, kWatches> watched_{};
  int count_ = 0;
  // When the last clap was found (watched or posted), or the microphone
  // opened (see kPauseMs).
  int64_t lastFoundMs_ = kNeverMs;
  std::atomic<double> weakest_{0.0}, strongestOther_{0.0};
  std::atomic<int> measured_{0};
};
