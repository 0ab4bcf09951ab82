// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_ClapReport.h"

#include <algorithm>
#include <cmath>

namespace {
// A word opened by a plosive ("two", "ten"): the release's burst is as
// sudden and as short as a clap, but weaker in the band than the vowel that
// follows it within 50 ms (an alveolar burst's spectrum is about the
// vowel's own at 3.5 to 5 kHz and far under it below). A clap watched is
// posted once the band as heard is known from kWordFrom to kWordTo samples
// after its onset (56 to 90 ms) and from kWordStaysFrom to kWordStaysTo
// (110 to 133 ms): if it holds, on average over each, more than
// kWordOverBurst times the clap's loudest window, a louder sound followed at
// once and stays: the clap opened it, no clap. A clap is louder in the band
// than the words said in the room, and its tail only falls; a struck block
// just after a clap has died away by the second span.
// Set against a voice counting the beats (the vowel after the burst of
// "two") with claps away from the program's clicks.
// The second span ends a block (128 samples) and a few samples of the
// onset's placing short of 150 ms, so that the clap comes with the block
// that completes it within 150 ms of its onset, as every other does. Ending
// at 145 ms, a clap watched so came 151 to 156 ms after it (second family of
// scenes: with no count-in, while the clicks rang, 7 of 540 claps held-out, 9
// of 573 tuning; TV talking, sung syllables, classroom, quiet room, headset
// and loud room the latest at 155 to 159 ms).
constexpr double kWordOverBurst = 2.0;
// A syllable sung across the room right after a clap ("ta", its burst
// reaching down into the band's lower bins) is no louder than its vowel as
// heard, which lies mostly under the band: the word's rule above misses it.
// Its burst lies high in the band over the clap's tail (see
// TClapDetector::kBurstHigh), and within 20 to 80 ms the vowel sounds,
// voiced: some window of kPeriodWindow samples from kVowelFrom to kVowelTo
// after the onset is at least kVowelAfter alike to itself a voice's period
// later. A clap's noise fills the band's lower bins, and its tail is noise.
// Measured with the trace of every clap found while a voice was about
// (mic-figures --second-room, both halves): the sung syllables' bursts
// taken for claps there followed by a vowel at 0.87 to 0.99; of the claps
// found there, none lay high and so followed (claps followed at once by the
// TV's words or the sung "la" reach 0.9 and more, but their noise fills the
// low bins).
constexpr double kVowelAfter = 0.8;
// Such a burst sung right after a clap that adds no lasting sound to the
// band: over 20 to 80 ms after its onset the band holds under
// kSyllableUnderTail of its mean over the kBeforeWindows windows before the
// onset (the last clap's tail, falling; the "t" is brief and its vowel lies
// mostly under the band), and its vowel there, heard through the clap's
// reverberation, is voiced at kVowelUnderTail or more: no clap. A clap's own
// noise rings on in the room over those windows, louder than what it rose
// out of.
// Measured with a trace of every clap watched as such a burst
// (mic-figures --second-room --tuning, 96 scenes of the sung syllables and of
// the mechanical metronome, 48 of every other condition): the sung
// syllables' bursts taken for claps with their vowel voiced at 0.60 to 0.79
// held 0.2 to 0.5 of the band before them (one 1.2); the claps so flagged
// 0.7 (its vowel 0.9, dropped by kVowelAfter already), 1.1, 5.7 and 6.5 (the
// TV, the quiet room, the loud room), voiced at 0.42 to 0.46, and the
// held-out loud room's clap 148 ms after another 2.0, its crowd voiced at
// 0.67. 96 tuning scenes of the sung syllables: 17 -> 10 false claps, every
// other condition, --claps-only and --student-room unchanged.
constexpr double kSyllableUnderTail = 0.75, kVowelUnderTail = 0.6;
// A word said across the room (a TV's, a radio's) opening with a plosive
// amid the talk: its burst lies high in the band and adds nothing under it
// (see TClapDetector::kPlosiveLow), and within 20 to 80 ms the vowel rises,
// voiced, out of the closure before the burst: over those windows the band
// holds on average over kVowelOverBurst of the burst's loudest window and
// over kVowelOverBefore times its mean over the kBeforeWindows windows
// before the onset, and some window there is at least kVowelVoiced alike to
// itself a voice's period later. A clap's tail has fallen under a fifth of
// its peak by then; a tone or a sung line under a clap sounds after it
// about as loud as before.
// Measured with a trace of every clap found while a voice was about
// (mic-figures --second-room, both halves, and --claps-only): the TV's
// bursts taken for claps held 16 to 380 times the sound before them in a
// third of them, the vowel 0.3 to 1.3 of the burst, voiced at 0.64 and
// over. The first family's claps lying as high (under a sung line in a
// live room, a new note starting with the clap) up to 15 times what
// sounded before (at 8, three of them lost), a piano's note struck with
// the clap 8; a voice counting, its consonants louder than the claps, a
// clap 21 times but its vowel at 0.27 of it (at 0.2, lost); the second
// family's claps out of quiet (over 1,000 times) are followed by noise at
// 0.5 to 0.6 alike.
constexpr double kVowelOverBurst = 0.3, kVowelOverBefore = 16.0, kVowelVoiced = 0.6;
// A clap across a classroom out of near quiet: its room rings on after it
// as loud as a vowel would be and, in the palms' air pocket, periodic up to
// 0.7. Where the burst stood over kOutOfQuietOver times the band's mean
// before its onset, the vowel after it is asked to be voiced at
// kVowelVoicedOutOfQuiet. Measured with a trace of every clap watched as a
// word's burst whose vowel rose (mic-figures --second-room, 96 tuning scenes
// of the classroom and of the TV talking alone and under claps): the claps
// so dropped stood 620 to 2,200 times over the sound before them, their
// ring voiced at 0.63 to 0.69 (classroom 2, TV under claps 1); the TV's
// words dropped so and by no other rule 0.88 and 1.0 voiced when they stood
// over 300 times (2,300 and 360), and those voiced under 0.8 stood 2.8 to
// 133 times over the talk before them. Words out of quiet voiced as weakly
// (0.53 to 0.66) fell at once and moved on in another sound (see
// kBurstFalls), and are dropped by that.
constexpr double kOutOfQuietOver = 300.0, kVowelVoicedOutOfQuiet = 0.8;
// Such a burst amid the talk whose vowel does not rise out of what sounded
// before it (the word before still sounds there, or its reverberation): the
// release is brief, and the talk goes on after it in another sound. Over
// the windows from kFallsFrom to kFallsTo samples after the onset (4 to 16
// ms) the band holds on average under kBurstFalls of the burst's loudest
// window; over 20 to 80 ms after it, over kTalkAfter of it; and the spectrum
// there, each bin in decibels and their mean taken out, is alike that over
// the kTalkBeforeWindows windows before the onset under kTalkAlike
// (correlation over bins 2 to 30, 345 Hz to 5.2 kHz): the talk moved on
// from one sound to the next. A clap's noise rings on in a room past its
// first milliseconds, and a tone, a chord or a sung note held under a clap
// keeps its spectrum across it.
// Measured with a trace of every clap found while a voice was about
// (mic-figures --second-room, both halves, and --claps-only): the TV's
// bursts so flagged and taken for claps fell to 0.09 to 0.25 of their peak,
// the talk after them 0.17 to 0.43 of it, alike -0.08 to 0.76 (held-out: 6
// of the 14 taken while the TV talked alone, 2 of 6 under claps; tuning 8
// of 20 under claps, and 3 of the loud room's crowd's 14). The
// first family's claps so flagged under a sung tone, a piano's or a held
// chord fell to 0.19 and more with their tone after them at 0.11 to 0.23,
// alike 0.93 to 0.99 (falling under 0.35, alike under 0.9, lost); over a
// sung line in a live room alike down to 0.65 but they fell to 0.29 and
// more; the second family's claps with a voice about (a mechanical
// metronome, a quiet room) fell to 0.19 with 0.11 to 0.13 after them
// (after them over 0.1, lost).
// A burst as high in the band that adds under it as well (the talk's
// voicing or its vowel starting with the release, or a clap's noise) is
// taken for such a word's only when it fell under kBurstFallsUnder.
// Measured with the same trace: the TV's bursts so taken for claps fell to
// 0.13 to 0.2 (held-out: 4 of the 8 left while the TV talked alone), the
// first family's claps with a sound after them as loud and as unlike the
// one before (a sung line in a live room, another metronome's block, a
// voice counting) to 0.22 and more (at 0.25, the 0.257 and 0.27 a hair
// above it).
constexpr double kBurstFalls = 0.25, kBurstFallsUnder = 0.21, kTalkAfter = 0.15, kTalkAlike = 0.85;
// A clap found when it had died away by its first half block (5.8 ms: no
// palms' ring after the crack) stood out only of a tone or of what sounded
// just before it; a clap that brief is heard only over a tone held under
// it, which sounds on after it with the spectrum it had before. A talker's
// syllable standing out so goes on in another sound: such a clap is posted
// only when the spectrum over 20 to 80 ms after its onset is alike the one
// before it (as for kTalkAlike) at kBriefAlike or more.
// Measured with a trace of every clap found (mic-figures --second-room,
// both halves, --claps-only, --student-room): found by their first half
// block, the TV's syllables (while it talked under claps, 160 to 310 ms
// after a clap found, and once alone) alike -0.65 to 0.64, one 0.87
// (held-out: 1 of 4 false claps under claps, 1 of 4 alone; tuning 7 of 12
// under claps); the first family's claps over a held tone or a sung note
// 0.91 to 0.95; no clap of the second family was found there.
constexpr double kBriefAlike = 0.85;
// A word's release amid the talk out of a hiss ("st", "sk", the talk's own
// sibilant just before it): the burst is noise above 1.7 kHz only, and it
// stands only a few times over the talk before it. Over its first three
// windows as heard (from 16 samples before its onset), the bins from
// kHissFrom to kHissTo (345 Hz to 1.7 kHz) hold under kHissLow of its power
// over bins kHissFrom to 30 (to 5.2 kHz), and its loudest window stands
// under kHissOver times the band's mean over the kBeforeWindows windows
// before the onset: no clap, whatever followed it. A clap's noise reaches
// down through those bins, and one as little over the sound before it has
// that sound under it there too.
// Measured with a trace of every clap watched (mic-figures --second-room,
// both halves, with and without the reference, --claps-only,
// --student-room): the TV's bursts taken for claps so 0.011 to 0.033 in the
// low bins, standing 2.3 to 12.6 times over the talk before them (held-out:
// 1 of 3 false claps while the TV talked alone, 2 of 3 under claps; tuning
// 1 of 6 alone); the claps that stood under 60 times over what sounded
// before them 0.078 and over in the low bins, those under 0.05 there (a
// clap out of quiet, a counting voice's pause) 361 times over it and more.
constexpr double kHissLow = 0.05, kHissOver = 40.0;
constexpr int kHissFrom = 2, kHissTo = 9;
// A talker's syllable amid the talk that lies high (an "s", a "t" with
// its vowel's voicing under it), standing only a few times over the talk
// before it, the talk going on after it voiced in another sound but not
// staying loud: its burst's first three windows as heard (as for kHissLow)
// hold under kSyllableLow of their power under 1.7 kHz, its loudest window
// stands under kSyllableOver times the band before it, from 56 to 133 ms
// after its onset the band holds under kSyllableStays of that window (the
// lesser of the word's two spans, see kWordOverBurst), some window from 20
// to 80 ms after it is at least kSyllableVoiced alike to itself a voice's
// period later, and the spectrum there is alike the one before it under
// kTalkAlike: no clap. A clap as little over a sung line or a voice
// counting holds their low partials under it, or their sound after it
// stays as it was.
// Measured with the same trace: the TV's syllables so taken for claps
// while it talked alone (tuning: 2 of 6) 0.195 and 0.21 under 1.7 kHz,
// 4.3 and 7.1 times over the talk before them, 0.007 and 0.046 of it from
// 56 ms on, voiced at 0.85 and 0.92, alike 0.68 and 0.75; the claps as
// high, as voiced after, as unlike before and after and as little staying
// 15.7 times over the sound before them and more (a loud sung line in a
// live room); those under 10 times over it 0.32 and more under 1.7 kHz,
// or followed by their sung line at 0.167 of their peak and more, or alike
// 0.9 and more (a sung note held), or voiced at 0.42.
constexpr double kSyllableLow = 0.25, kSyllableOver = 10.0, kSyllableStays = 0.1, kSyllableVoiced = 0.7;
// A talker's syllable that lies high and holds a moment (a "t" or an "s"
// with the start of its vowel): the band stays up after the burst and then
// falls quiet. Its loudest window stands under kMomentOver times the band
// before it, over kMomentFrom to kMomentTo samples after its onset (16 to
// 42 ms) the band keeps over kMomentHolds of what the burst rose over the
// band before it, from 56 ms on it holds under kSyllableStays of the
// burst's loudest window (as for kSyllableLow), and the spectrum over 20 to
// 80 ms is alike the one before under kTalkAlike: no clap, wherever its
// power lay. A clap's noise has died away by 16 ms towards what sounded
// before it, apart from a room's ring; another metronome's wood block rings
// on as long but stands out of quiet.
// Measured with a trace of every clap watched (mic-figures --second-room
// --tuning with 48 scenes a condition and 96 of the TV talking alone,
// --claps-only, --student-room): of the TV's bursts taken for claps while
// it talked alone, 19 of 57 on the 96 scenes so flagged high, 2 to 87
// times over the talk, holding 0.6 to 2.2 of their rise; of the claps so
// flagged, under 200 times over the sound before them and followed so,
// none held over 0.47 of its rise (a voice counting 0.46, a loud room's
// 0.46 at 195 times over, a sung line in a live room 0.37), and those
// holding more (another metronome's wood blocks, 0.75 to 1.7) stood 890
// times over it and more.
constexpr double kMomentOver = 100.0, kMomentHolds = 0.6;
constexpr int kMomentFrom = 176, kMomentTo = 464;
// A burst amid the talk after a pause in the claps, held a moment (a word's
// consonant and the start of its vowel, wherever its power lay): no clap
// was found for kPauseMs before it (nor since the microphone opened, see
// TClapReport::Hear), its loudest window stands under kPauseOver times the
// band before it, over 16 to 42 ms after its onset the band keeps over
// kPauseHolds of what the burst rose over the band before it (as for
// kMomentHolds), and the spectrum over 20 to 80 ms is alike the one before
// under kTalkAlike: no clap. A clap's noise has died away by 16 ms towards
// what sounded before it, but for a room's ring, and the claps of a run come
// a beat apart; a clap a bar apart under a voice counting, whose word swells
// at once after it, has the voice's sound after it as before it.
// Measured with a trace of every clap watched (mic-figures --second-room
// --tuning with 48 scenes a condition and 96 of the TV talking alone,
// --claps-only, --student-room): of the TV's 38 bursts taken for claps
// while it talked alone on the 96 scenes, 10 so (2 to 600 times over the
// talk, holding 0.94 to 9.5 of their rise, alike -0.15 to 0.76); of the 81
// claps found 2 s after the clap before and under 700 times over the sound
// before them (a sung line, a piano or a held tone, claps-only), none held
// over 0.23; claps holding over 0.9 under 700 times over came 0.8 s or less
// after the clap found before (a classroom's ring, wood blocks in a run) or,
// a bar apart under a voice counting, alike 0.94 and more (the fixtures').
constexpr int64_t kPauseMs = 2000;
constexpr double kPauseOver = 700.0, kPauseHolds = 0.9;
constexpr int kFallsFrom = 48, kFallsTo = 112, kAlikeFrom = 2;

// The band's mean as heard over the windows of 64 samples, 32 apart, from
// `from` samples after the onset on, the last ending by `to`.
double BandMean(TClapReport::IHeard& heard, int64_t onset, int from, int to) {
  double sum = 0.0;
  int n = 0;
  for (int at = from; at + 64 <= to; at += 32, ++n) sum += heard.BandPower(onset + at);
  return sum / std::max(n, 1);
}

// How alike two spectra's shapes are (see kTalkAlike): the correlation of
// their bins' logarithms from kAlikeFrom on, 1 for the same shape.
double Alike(const TClapReport::TSpectrum& a, const TClapReport::TSpectrum& b) {
  constexpr int n = TClapReport::kSpectrumBins - kAlikeFrom;
  std::array<double, n> x{}, y{};
  double mx = 0.0, my = 0.0;
  for (int k = 0; k < n; ++k) {
    x[static_cast<size_t>(k)] = std::log(a[static_cast<size_t>(k + kAlikeFrom)] + 1.0);
    y[static_cast<size_t>(k)] = std::log(b[static_cast<size_t>(k + kAlikeFrom)] + 1.0);
    mx += x[static_cast<size_t>(k)] / n;
    my += y[static_cast<size_t>(k)] / n;
  }
  double xy = 0.0, xx = 0.0, yy = 0.0;
  for (int k = 0; k < n; ++k) {
    const double u = x[static_cast<size_t>(k)] - mx, v = y[static_cast<size_t>(k)] - my;
    xy += u * v;
    xx += u * u;
    yy += v * v;
  }
  return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 1.0;
}
}  // namespace

void TClapReport::Post(IHeard& heard, IMicEvents& ev, int64_t timeMs, double strength) {
  lastFoundMs_ = std::max(lastFoundMs_, timeMs);
  if (heard.OwnNoteAt(timeMs)) return;
  ev.Clap(static_cast<int32_t>(timeMs));
  // The main thread may reset the measure meanwhile: the weakest is only
  // replaced by the value it was compared against.
  double weakest = weakest_.load(std::memory_order_relaxed);
  while ((weakest == 0.0 || strength < weakest) &&
         !weakest_.compare_exchange_weak(weakest, strength, std::memory_order_relaxed)) {
  }
  measured_.fetch_add(1, std::memory_order_relaxed);
}

void TClapReport::Watch(IHeard& heard, IMicEvents& ev, int64_t onset, int64_t timeMs, double strength, bool syllable,
                        bool plosive, bool high, bool brief) {
  if (count_ == kWatches) {
    // Never while a voice counts (a clap a beat): the oldest, posted.
    Post(heard, ev, watched_[0].time, watched_[0].strength);
    std::rotate(watched_.begin(), watched_.begin() + 1, watched_.end());
    --count_;
  }
  TWatched& w = watched_[static_cast<size_t>(count_++)];
  w.onset = onset;
  w.time = timeMs;
  w.strength = strength;
  w.syllable = syllable;
  w.plosive = plosive;
  w.high = high;
  w.brief = brief;
  // See kPauseMs.
  w.afterAPause = timeMs - lastFoundMs_ >= kPauseMs;
  lastFoundMs_ = std::max(lastFoundMs_, timeMs);
}

bool TClapReport::VowelFollows(IHeard& heard, int64_t onset, double voiced) {
  for (int at = kVowelFrom; at <= kVowelTo; at += kVowelStep)
    if (heard.Periodicity(onset + at) >= voiced) return true;
  return false;
}

bool TClapReport::VowelRises(IHeard& heard, int64_t onset, double peak, double vowel) {
  // See kVowelOverBurst.
  const double before = BandBefore(heard, onset);
  // See kVowelVoicedOutOfQuiet.
  const double voiced = peak > kOutOfQuietOver * before ? kVowelVoicedOutOfQuiet : kVowelVoiced;
  return vowel > kVowelOverBurst * peak && vowel > kVowelOverBefore * before && VowelFollows(heard, onset, voiced);
}

double TClapReport::BandBefore(IHeard& heard, int64_t onset) {
  double before = 0.0;
  for (int k = 0; k < kBeforeWindows; ++k) before += heard.BandPower(onset - 16 - 64 - 32 * k);
  return std::max(before / kBeforeWindows, 1.0);
}

double TClapReport::LowShare(IHeard& heard, int64_t onset) {
  // See kHissLow.
  TSpectrum power{};
  double low = 0.0, all = 0.0;
  for (int i = 0; i < 3; ++i) {
    heard.Spectrum(onset - 16 + 32 * i, power);
    for (int k = kHissFrom; k < kSpectrumBins; ++k) {
      all += power[static_cast<size_t>(k)];
      if (k <= kHissTo) low += power[static_cast<size_t>(k)];
    }
  }
  return all > 0.0 ? low / all : 1.0;
}

double TClapReport::HeldAMoment(IHeard& heard, int64_t onset, double peak, double before) {
  // See kMomentOver.
  return (BandMean(heard, onset, kMomentFrom, kMomentTo) - before) / std::max(peak - before, 1.0);
}

bool TClapReport::TalkMovesOn(IHeard& heard, int64_t onset, double peak, double talk, double falls) {
  // See kBurstFalls; the spectra last.
  if (talk <= kTalkAfter * peak || BandMean(heard, onset, kFallsFrom, kFallsTo + 64) >= falls * peak)
    return false;
  return AlikeBeforeAndAfter(heard, onset) < kTalkAlike;
}

double TClapReport::AlikeBeforeAndAfter(IHeard& heard, int64_t onset) {
  TSpectrum before{}, after{}, power{};
  for (int k = 0; k < kTalkBeforeWindows; ++k) {
    heard.Spectrum(onset - 16 - 64 - 32 * k, power);
    for (size_t b = 0; b < power.size(); ++b) before[b] += power[b];
  }
  for (int at = kVowelFrom; at + 64 <= kVowelTo; at += 32) {
    heard.Spectrum(onset + at, power);
    for (size_t b = 0; b < power.size(); ++b) after[b] += power[b];
  }
  return Alike(before, after);
}

void TClapReport::WatchForWord(IHeard& heard, IMicEvents& ev, bool finish) {
  // See kWordOverBurst: each clap watched, the oldest first, is judged once
  // the samples up to kWordStaysTo after its onset are in (or at once, when
  // an onset held back at a click needs the claps before it posted).
  // Another clap found meanwhile waits behind it, watched too: the vowel
  // after a burst may be found as a sound of its own before the burst is
  // judged, and the burst is still judged by it.
  while (count_ > 0) {
    const TWatched w = watched_[0];
    if (!finish && heard.SamplesIn() < w.onset + kWordStaysTo) return;
    std::rotate(watched_.begin(), watched_.begin() + 1, watched_.begin() + count_);
    --count_;
    if (!finish) {
      // The clap's loudest window as heard, once all of them are in (a clap
      // may be found before its first 112 samples are).
      double peak = 1.0;
      for (int i = 0; i < 4; ++i) peak = std::max(peak, heard.BandPower(w.onset - 16 + 32 * i));
      const double after = std::min(BandMean(heard, w.onset, kWordFrom, kWordTo),
                                    BandMean(heard, w.onset, kWordStaysFrom, kWordStaysTo));
      if (after > kWordOverBurst * peak) continue;
      // See kVowelAfter.
      if (w.syllable && VowelFollows(heard, w.onset, kVowelAfter)) continue;
      // See kSyllableUnderTail.
      if (w.syllable &&
          BandMean(heard, w.onset, kVowelFrom, kVowelTo) < kSyllableUnderTail * BandBefore(heard, w.onset) &&
          VowelFollows(heard, w.onset, kVowelUnderTail))
        continue;
      // See kVowelOverBurst.
      if (w.plosive || w.high) {
        const double vowel = BandMean(heard, w.onset, kVowelFrom, kVowelTo);
        if (w.plosive && (VowelRises(heard, w.onset, peak, vowel) || TalkMovesOn(heard, w.onset, peak, vowel, kBurstFalls)))
          continue;
        if (!w.plosive && TalkMovesOn(heard, w.onset, peak, vowel, kBurstFallsUnder)) continue;
      }
      // See kHissLow and kSyllableLow.
      const double before = BandBefore(heard, w.onset), over = peak / before;
      if (over < kHissOver || over < kSyllableOver) {
        const double low = LowShare(heard, w.onset);
        if (over < kHissOver && low < kHissLow) continue;
        if (over < kSyllableOver && low < kSyllableLow && after < kSyllableStays * peak &&
            VowelFollows(heard, w.onset, kSyllableVoiced) && AlikeBeforeAndAfter(heard, w.onset) < kTalkAlike)
          continue;
      }
      // See kMomentOver.
      const double held = HeldAMoment(heard, w.onset, peak, before);
      if (w.high && over < kMomentOver && after < kSyllableStays * peak && held > kMomentHolds &&
          AlikeBeforeAndAfter(heard, w.onset) < kTalkAlike)
        continue;
      // See kPauseMs.
      if (w.afterAPause && over < kPauseOver && held > kPauseHolds && AlikeBeforeAndAfter(heard, w.onset) < kTalkAlike)
        continue;
      // See kBriefAlike.
      if (w.brief && AlikeBeforeAndAfter(heard, w.onset) < kBriefAlike) continue;
    }
    Post(heard, ev, w.time, w.strength);
  }
}

void TClapReport::ResetMeasure() {
  weakest_.store(0.0, std::memory_order_relaxed);
  strongestOther_.store(0.0, std::memory_order_relaxed);
  measured_.store(0, std::memory_order_relaxed);
}

void TClapReport::NoteOther(double strength) {
  double strongest = strongestOther_.load(std::memory_order_relaxed);
  while (strength > strongest &&
         !strongestOther_.compare_exchange_weak(strongest, strength, std::memory_order_relaxed)) {
  }
}
