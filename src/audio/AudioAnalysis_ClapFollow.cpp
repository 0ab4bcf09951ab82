// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_ClapFollow.h"

#include <algorithm>
#include <cmath>

#include "audio/AudioAnalysis_Echo.h"

namespace {
// The click's sound is looked for within kWindowMs from 10 ms before its
// due time (the synthesizer may sound it a little early or late). Its
// onset is where its crack rises: of the samples within kOnsetWithinMs of
// the window's start whose change from the one before reaches kOnsetShare
// of the window's largest, the one whose changes over the next kRiseSpan
// samples hold the most power against the kBeforeSpan before it, kRise
// times or more. One of the program's notes still ringing there (a
// piano's, played half a beat before) changes far less from sample to
// sample than a crack but reaches a tenth of it: taken from the first such
// sample, the segment held the tone alone, which matches the microphone a
// period on at any lag (own notes and click, second family of scenes:
// held-out 43 false claps). Where nothing rises kRise times, the notes ring
// over the click and it is not followed; later in the window the beats of
// two notes ringing together may rise so. Out of near silence (a rise of
// kSilentRise or more) the onset is, as for a click alone, the first sample
// that reaches kOnsetShare of the window's loudest. The segment matched
// starts kOnsetLead samples before the onset.
constexpr double kBeforeDueMs = 10.0, kWindowMs = 60.0, kOnsetShare = 0.1, kRise = 8.0, kOnsetWithinMs = 25.0;
constexpr double kSilentRise = 100.0;
// That first sample is looked for from kAmplitudeBack samples before where
// the crack rises most: a click alone reaches a tenth of its loudest 6
// samples before that rise at the earliest (3 after at the latest). A note
// of the program's still ringing from the half beat before changes so
// little from sample to sample that a click struck with a note of its own
// rises a hundred times out of it, yet the ringing note's swing reaches
// that tenth from the window's start on (41 samples before the rise and
// earlier): placed there, the segment held the ringing note and was matched
// 20 to 29 ms early, and the clicks' delay learnt from it (own notes and
// click, second family of scenes: 9 -> 5 false claps held-out, 8 -> 5
// tuning). A window that already sounds there keeps the onset where the
// crack rises.
constexpr int kAmplitudeBack = 16;
constexpr int kOnsetLead = 2, kRiseSpan = 8, kBeforeSpan = 64;
// Nothing the program played there: its loudest sample under kSilent.
constexpr double kSilent = 1e-4;
// A click's sound and the microphone match at least this well for the
// click to count as found there (claps, voices and the room's noise stay
// under 0.3 at any lag; a click played through a laptop's loudspeaker into
// a room matches 0.6 to 0.95).
constexpr double kMatch = 0.45;
// A click found more than kWobbleMs from the last (a Bluetooth sink's
// wobble stays within 4 ms; a busy machine's output jumps by 5 to 20 ms)
// must match kMovedMatch: a clap on the click lowers its match at its own
// lag, and the clap's noise then matches, at the best of the segment's
// phases, up to 0.54 somewhere else (ClickFollower's tests: a clap a
// millisecond before the click); of the clicks moved in the second family
// of scenes (latency drifting, with and without claps and notes, both
// halves) 284 of 285 match 0.57 and more, the other 0.51.
constexpr double kWobbleMs = 5.0, kMovedMatch = 0.56;
// A match decided once it has been passed by kPassed samples (3 ms: a
// click's ringing matches itself a period of its resonance later, nearly
// as well).
constexpr int kPassed = 33;
// Once a click has been found clean (see kClean), a lag where the
// microphone's first differences hold under kFainter times the power that
// click brought (for the output's first differences there) is no click.
// What the loudspeaker plays between the clicks (the synthesizer's
// reverberation, a note's tail, 30 to 40 dB under the click) matches a
// click's segment by chance at up to 0.54 somewhere over a search: through
// a sink adding 200 ms (the slow loudspeaker's program test) clicks were
// found 7 to 141 ms after they were due there, the clicks after them looked
// for near there and missed, and the clicks learnt no longer moved with
// them. The clicks themselves matched 0.6 to 0.95.
constexpr double kFainter = 0.03;
// Four clicks in a row found nowhere near the last delay: it is searched
// for over the whole range again, and a click found there is one moved,
// matching kMovedMatch or better: a clap on every click hides the clicks
// from the follower, and over the whole range (450 ms) the best of the
// segment's phases matched the claps' noise at up to 0.48 (the clicks
// learnt then moved there, and the clicks after them taken for claps).
constexpr int kMissesToForget = 4;
// A click found at kClean or better had nothing on it (a clap on the click
// or within its first 9 ms takes the match under 0.6; one heard alone
// through a loudspeaker matches 0.75 and more).
constexpr double kClean = 0.75;
// Whether anything was heard on a click found: a loudspeaker's and a
// room's colouring of the click's first milliseconds is a short filter, so
// one fitted by least squares (kAloneTaps taps, two of them before the
// onset) from the output's first differences to the microphone's over the
// click's first 20 and 30 ms leaves of a click heard alone through a
// laptop's loudspeaker only what the room's reverberation adds beyond it
// and the room's noise; a clap on the click (from 4 ms before it to 22 ms
// after) is noise nothing in the output predicts. A click is heard alone
// when the filter leaves under kAloneWithin20 of the microphone's power
// over the 20 ms and under kAloneWithin30 over the 30 ms. Measured on the
// second family of scenes (both halves, with and without a count-in):
// three in four clicks alone through a laptop pass (the others leave up to
// 7 and 17 %); of 320 claps on clicks none does, the closest 1.3 times one
// of the two (a clap 22 ms after the click leaves 2 % over the 20 ms but
// 12 % over the 30; a soft one 6 ms after, 5.6 and 10 %). A Bluetooth box
// 1 to 2 m away brings its click's reverberation as loud as its direct
// sound: 20 to 60 % left, as with a clap on it; those are told by how
// what is left grows (see kReverbGrowth). With no count-in (see TClapClicks::HeardAloneOnItsClick) the claps
// with the latency drifting were reported within 150 ms: held-out 86.4 ->
// 90.9 %, tuning 86.7 -> 88.8 %; no other figure moved.
constexpr int kAloneTaps = 32, kAloneBefore = 2;
constexpr double kAloneWithin20 = 0.04, kAloneWithin30 = 0.09;
constexpr int kAloneSpan20 = 220, kAloneSpan30 = 330;
// A Bluetooth box 1 to 2 m away: the room's reverberation builds up after
// the click's direct sound has died away, so the filter leaves of a click
// heard alone over its first 30 ms 1.44 to 3.3 times what it leaves over
// the first 20; of a clap come in on the click within its first 20 ms, 1.06
// to 1.89 times (its noise is loudest there). A click found whose filter
// leaves kReverbGrowth times as much over the 30 ms as over the 20, or
// more, is heard alone too, so long as what it leaves over the last third
// of the 30 ms comes to no more than kReverbLastThird times what it leaves
// over the middle third: a clap come in 20 to 30 ms after the click grows
// as much, but its noise rises out of the reverberation there (a clap as
// loud as the click's direct sound: 40 to 600 times; clicks alone, second
// family of scenes: 1.9 to 5.6; one 20 dB under the click, 4 to 9, is
// taken for its reverberation). Measured on the second family of scenes,
// no count-in, both halves; reported within 150 ms, held-out / tuning:
// Bluetooth 88.4 -> 95.7 % / 94.6 -> 97.6 %, latency drifting 98.5 -> 98.9 %
// / 95.0 -> 95.3 %; no clap lost, none added. At 1.8 a clap on its click
// was taken for the click (tuning, Bluetooth, 97.7 -> 97.4 % found); at
// 2.2, or kReverbLastThird 6, held-out Bluetooth came to 94.9 %.
constexpr double kReverbGrowth = 2.0, kReverbLastThird = 10.0;
// Through a Bluetooth box across a live room the room's sound of a click
// alone builds up once the click's own has died away: what the filter
// leaves first comes within kRiseShare of its loudest stretch 16 to 19 ms
// after the click (every box's click alone held back with no count-in,
// second family of scenes, tuning half), a clap on the click 0 to 7.3 ms
// after it (a clap 10 ms after a click through a laptop: 10.2). A click
// whose leaving rises there, from kLateRiseMs on, and grows kLateRiseGrowth
// times over the 30 ms (the room's sound is in the microphone's power
// too: a box's first click 1.81 times) is heard alone, the last third
// within kReverbLastThird as above. Measured there: with no count-in through
// a Bluetooth box, reported within 150 ms 97.6 -> 99.3 % (the first
// click, at 1.81, had held every clap for 2.9 s; the latest now 0.56 s);
// no clap lost, no other figure moved.
constexpr double kLateRiseMs = 14.0, kLateRiseGrowth = 1.5;
// A click heard on a sound dying away (a clap's tail 20 to 50 ms before
// it, a voice): the filter leaves that sound, no louder over the click's
// first 20 ms than it was over the kBeforeSpan samples before the
// kBeforeSpan just before the click (a clap 6 to 12 ms before it already
// sounds there). Such a click is heard alone. A clap on the click, from
// 3.4 ms before it to 18 ms after, leaves 35 times what sounded there and
// more (63 of them, no count-in, 48 scenes of the tuning half; at 2 no
// figure moved). Measured on the second family of scenes, no count-in,
// latency drifting, tuning half: a click 46 ms after a clap left 6.5 %
// over the 20 ms, 0.41 times what sounded before it, and held 6 claps
// behind it up to 2.3 s; reported within 150 ms 97.1 -> 98.9 %; no clap
// lost, no other figure moved.
constexpr double kOnATail = 1.0;
// What the filter leaves of a click heard alone is the room's
// reverberation, which outlasts the click's own sound: over the click's
// first 30 ms it leaves of the microphone's power 1.44 to 4.3 times what it
// leaves over the first 20 (a laptop's loudspeaker or a Bluetooth box 1 to
// 2 m away alike). A clap come in on the click within its first 20 ms
// leaves its noise there, at its loudest: 1.06 to 1.4 times. A click found
// whose filter leaves at least kCoveredLeft over the 20 ms and over the 30
// no more than kCoveredGrowth times that has a clap on it: it is covered.
// kCoveredLeft keeps out a click whose sharp crack the filter follows only
// in part, with no reverberation after it (a small loudspeaker in a dry
// room: 0.12 to 0.16 left, growing not at all). The room's steady noise,
// left alike over both spans, would pass too; what is left must come to
// kCoveredOverBefore times the microphone's power over the kBeforeSpan
// samples before the click (claps on their clicks: 2.2 to 1000 times).
// Measured on the second family of scenes, no count-in, both halves: of 32
// claps on their clicks held back there 16 covered, none of 48 clicks
// alone; reported within 150 ms, held-out / tuning: latency drifting 96.6 ->
// 98.5 % / 92.8 -> 95.0 %, Bluetooth 84.1 -> 88.4 % / 91.6 -> 94.6 %;
// held-out Bluetooth 98.6 -> 98.9 % found; no click taken for a clap.
constexpr double kCoveredLeft = 0.2, kCoveredGrowth = 1.35, kCoveredOverBefore = 2.0;
// That power is taken over the quieter of the two kBeforeSpan stretches
// before the click: a clap up to a few ms before its click (its onset
// placed on the click, within kFoundJustBefore) already sounds in the
// nearer one, and left of its click's first 20 ms 1.6 times what that held
// (a clap 1 ms before its click through a laptop into a room). Measured on
// the second family of scenes, no count-in, 48 scenes of the tuning half
// each: reported within 150 ms, latency drifting 98.5 -> 99.4 % (two
// clicks with a clap just before them had held 7 and 2 claps behind them,
// up to 2.0 s), Bluetooth 99.8 -> 100 % (the latest 0.50 -> 0.14 s); no
// clap lost, none added.
// A clap 1 to 5 ms after a click through a laptop into a room may leave
// less: 0.107 to 0.160 over the 20 ms, yet growing 1.26 to 1.45 times over
// the 30 (its own room's sound) and 50 times the power before the click.
// The dry loudspeaker's click that kCoveredLeft keeps out grows 1.00 to
// 1.01 times: from kCoveredLeftInARoom left, a click whose leaving grows
// kInARoom times or more (and within kCoveredGrowth) is covered too.
// Measured on the second family of scenes, no count-in, latency drifting,
// tuning half: two such claps had each held the claps after them, up to
// 2.0 and 1.2 s; reported within 150 ms 97.1 -> 98.9 %; no click alone
// covered, no other figure moved.
constexpr double kCoveredLeftInARoom = 0.1, kInARoom = 1.1;
// Through a Bluetooth box across a live room a clap on the click brings the
// room's sound of its own, and what the filter leaves may grow 1.35 to 1.95
// times over the 30 ms, as much as of a click alone (1.44 and more). Where
// it rises tells them (see kRiseShare): a click alone's leaving rises with
// the room's sound, 14.5 to 23 ms after the click; a clap's where it came in,
// 0 to 8.7 ms after. A click whose leaving rises before kCoveredRiseMs and
// grows under kReverbGrowth is covered too (the rest as above). Measured on
// the second family of scenes, no count-in, 48 scenes of the tuning half
// each: Bluetooth reported within 150 ms 97.7 -> 99.8 % (the latest 3.9 ->
// 0.5 s: a clap 3 to 5 ms after a click growing 1.35 to 1.39 had held 12
// claps behind it), found 98.1 -> 98.2 %; latency drifting within 150 ms
// 98.4 -> 98.5 %; no click alone covered. At 14 ms a clap 2 ms before its
// click, the room's sound rising 13.1 ms after it, was placed there: one
// false clap.
constexpr double kCoveredRiseMs = 12.0;
// Where the clap came in: the first stretch of kRiseStretch samples where the
// filter leaves at least kRiseShare of what it leaves over its loudest
// (covered clicks there: reported 5.3 ms early to 5.4 ms late).
constexpr int kRiseStretch = 16;
constexpr double kRiseShare = 0.25;
// Without the output's reference (MIDI out to another synthesizer) nothing
// told where each click reached the microphone but the delay learnt from
// the clicks heard, and a busy machine's output jumps by 5 to 20 ms at each
// bar line: a clap near a bar's first click was judged against the bar
// before's delay, taken into the click or the click for it. The click's own
// first 8.7 ms as the microphone heard it serve as the reference's would
// (LearnHeard): two clicks the detector remembered clean whose segments
// match at kLearnt or better (at a shift of up to kLearntShift samples: each
// onset is placed to a sample or two) are the click, and every click of
// that velocity is looked for by it from then on. A clap's noise matches a
// click's crack at 0.2 at most; two clicks alone 0.6 to 1.0 (a wideband
// crack half a sample apart matches 0.72), so a pair may wait for one
// alike in phase. The program's velocities known to be one sound scaled
// share a segment learnt from any two (until each has its own); another
// synthesizer's accented click may be another sample at the same level (the
// student room's stick: its downbeat's crack matched the other beats' 0.65,
// a few ms off, and 0 -> 22 of 600 clicks were claps), so each velocity
// otherwise waits for its own. Measured with --no-reference (second family
// of scenes, held-out / tuning): own click drifting 92.4 / 94.5 % -> 97.3 /
// 96.4 % (found / precision; 12 -> 8 false claps), 93.6 / 96.7 -> 95.4 /
// 98.6; own notes and click 94.0 / 92.4 -> 97.0 / 95.4, 92.6 / 91.0 -> 96.9 /
// 96.3; no count-in drifting 89.6 / 90.0 -> 92.1 / 91.5, 94.0 / 92.1 -> 94.0
// / 92.7; steady and Bluetooth rows a false clap fewer or the same. At 0.7
// the tuning steady row took one false clap more; at 0.9 the held-out
// drifting row came to 96.4 / 94.7 %.
constexpr double kLearnt = 0.8;
constexpr int kLearntShift = 3;
static_assert(TClickFollower::kCrackShift == kLearntShift, "an onset's crack holds the shifts LearnHeard tries");
}  // namespace

bool TClickFollower::Taken(double match, double msFromLast) {
  return match >= kMatch && (std::abs(msFromLast) <= kWobbleMs || match >= kMovedMatch);
}

void TClickFollower::HeardAloneAt(double delayMs) {
  if (lastDelayMs_ >= 0.0 && std::abs(delayMs - lastDelayMs_) > kFollowMs) lastDelayMs_ = delayMs, misses_ = 0;
}

bool TClickFollower::HeardDiffs(double timeMs, std::array<float, kSegment>& out, double& energy) const {
  const int64_t first = int64_t(std::lround((timeMs - zeroMs_) * kRate / 1000.0));
  if (first < 0 || first < count_ - kHistory || first + kSegment + 1 > count_) return false;
  energy = 0.0;
  for (int k = 0; k < kSegment; ++k) {
    out[size_t(k)] = mic_[size_t((first + k + 1) % kHistory)] - mic_[size_t((first + k) % kHistory)];
    energy += double(out[size_t(k)]) * out[size_t(k)];
  }
  return energy > 0.0;
}

const TClickFollower::TLearntSound* TClickFollower::SoundOf(int sound) const {
  for (const TLearntSound& l : sounds_)
    if (l.sound == sound && sound >= 0) return &l;
  return nullptr;
}

bool TClickFollower::LearnHeard(double onsetMs, double delayMs, int velocity, bool oneSound) {
  if (reference_) return false;
  const bool own = LearnSound(onsetMs, velocity);
  const bool shared = oneSound && LearnSound(onsetMs, kOneSound);
  if (!own && !shared) return false;
  if (!learntAny_) lastDelayMs_ = delayMs - double(kOnsetLead) * 1000.0 / kRate, misses_ = 0;
  learntAny_ = true;
  return true;
}

bool TClickFollower::HeardCrack(double onsetMs, TCrack& out) const {
  const int64_t first =
      int64_t(std::lround((onsetMs - zeroMs_) * kRate / 1000.0)) - kOnsetLead - kCrackShift;
  if (reference_ || first < 0 || first < count_ - kHistory || first + int64_t(out.size()) + 1 > count_) return false;
  for (size_t k = 0; k < out.size(); ++k)
    out[k] = mic_[size_t((first + int64_t(k) + 1) % kHistory)] - mic_[size_t((first + int64_t(k)) % kHistory)];
  return true;
}

bool TClickFollower::CracksAlike(const TCrack& a, const TCrack& b) {
  // See kLearnt: a's segment against b's at each shift.
  double ea = 0.0;
  for (int k = 0; k < kSegment; ++k) ea += double(a[size_t(k + kCrackShift)]) * a[size_t(k + kCrackShift)];
  for (int shift = 0; ea > 0.0 && shift <= 2 * kCrackShift; ++shift) {
    double c = 0.0, eb = 0.0;
    for (int k = 0; k < kSegment; ++k) {
      c += double(a[size_t(k + kCrackShift)]) * b[size_t(k + shift)];
      eb += double(b[size_t(k + shift)]) * b[size_t(k + shift)];
    }
    if (eb > 0.0 && c >= kLearnt * std::sqrt(ea * eb)) return true;
  }
  return false;
}

bool TClickFollower::LearnCrack(const TCrack& crack, double delayMs, int velocity, bool oneSound, bool ownToo) {
  if (reference_) return false;
  std::array<float, kSegment> diffs{};
  double energy = 0.0;
  for (int k = 0; k < kSegment; ++k) {
    diffs[size_t(k)] = crack[size_t(k + kCrackShift)];
    energy += double(diffs[size_t(k)]) * diffs[size_t(k)];
  }
  if (energy <= 0.0) return false;
  bool any = false;
  for (const int sound : {ownToo ? velocity : -1, oneSound ? kOneSound : -1}) {
    TLearntSound* l = SoundToLearn(sound);
    if (!l || l->learnt) continue;
    l->learnt = true;
    l->diffs = diffs, l->energy = energy;
    any = true;
  }
  if (!any) return false;
  if (!learntAny_) lastDelayMs_ = delayMs - double(kOnsetLead) * 1000.0 / kRate, misses_ = 0;
  learntAny_ = true;
  return true;
}

bool TClickFollower::LooksFor(int velocity, bool oneSound) const {
  if (reference_) return true;
  const TLearntSound* l = SoundOf(velocity);
  if ((!l || !l->learnt) && oneSound) l = SoundOf(kOneSound);
  return l && l->learnt;
}

TClickFollower::TLearntSound* TClickFollower::SoundToLearn(int sound) {
  if (sound < 0) return nullptr;
  for (TLearntSound& l : sounds_)
    if (l.sound == sound) return &l;
  for (TLearntSound& free : sounds_)
    if (free.sound < 0) {
      free.sound = sound;
      return &free;
    }
  return nullptr;
}

bool TClickFollower::LearnSound(double onsetMs, int sound) {
  TLearntSound* l = SoundToLearn(sound);
  if (!l) return false;
  if (l->learnt || (l->held && std::abs(onsetMs - l->heldOnsetMs) < 1.0)) return false;  // the same click again
  std::array<float, kSegment> diffs{};
  double energy = 0.0;
  if (!HeardDiffs(onsetMs - double(kOnsetLead) * 1000.0 / kRate, diffs, energy)) return false;
  // See kLearnt: against the last one held, at the best of a few samples'
  // shift either way (each onset is placed to a sample or two).
  bool alike = false;
  for (int shift = -kLearntShift; l->held && shift <= kLearntShift && !alike; ++shift) {
    std::array<float, kSegment> shifted{};
    double e = 0.0;
    if (!HeardDiffs(onsetMs + (double(shift) - kOnsetLead) * 1000.0 / kRate, shifted, e)) continue;
    double c = 0.0;
    for (int k = 0; k < kSegment; ++k) c += double(l->heldDiffs[size_t(k)]) * shifted[size_t(k)];
    alike = c >= kLearnt * std::sqrt(l->heldEnergy * e);
  }
  if (!alike) {
    l->heldDiffs = diffs, l->heldEnergy = energy, l->heldOnsetMs = onsetMs, l->held = true;
    return false;
  }
  l->learnt = true;
  l->diffs = diffs, l->energy = energy;
  return true;
}

bool TClickFollower::TTrack::Clean() const { return state == sFound && match >= kClean; }

void TClickFollower::Reset() {
  mic_.fill(0.f);
  count_ = 0;
  zeroMs_ = 0.0;
  lastDelayMs_ = -1.0;
  misses_ = 0;
  lost_ = false;
  gain_ = -1.0;
  sounds_ = {};
  learntAny_ = false;
}

void TClickFollower::Heard(const int16_t* block, int64_t timeMs) {
  // Sample n was taken at zeroMs_ + n / kRate: the block's times are whole
  // milliseconds, so the line is kept and only nudged towards them (it is
  // set anew where they jump, a stream restarted).
  const double zero = double(timeMs) - double(count_ + 127) * 1000.0 / kRate;
  if (count_ == 0 || std::abs(zero - zeroMs_) > 2.0)
    zeroMs_ = zero;
  else
    zeroMs_ += 0.05 * (zero - zeroMs_);
  for (int i = 0; i < 128; ++i) mic_[size_t((count_ + i) % kHistory)] = float(block[i]);
  count_ += 128;
}

double TClickFollower::Match(const float* refDiffs, double refEnergy, const float* heard, double* heardEnergy) {
  double c = 0.0, e = 0.0;
  for (int k = 0; k < kSegment; ++k) {
    const double d = double(heard[k + 1]) - double(heard[k]);
    c += double(refDiffs[k]) * d;
    e += d * d;
  }
  if (heardEnergy) *heardEnergy = e;
  return e > 0.0 && refEnergy > 0.0 ? c / std::sqrt(refEnergy * e) : 0.0;
}

bool TClickFollower::Start(TTrack& t, int64_t dueMs, int velocity, bool oneSound) {
  if (!reference_) {
    // See LearnHeard: the segment learnt, its sound taken to begin at the
    // click's due time (the delay found is where it begins at the
    // microphone, as heard).
    if (!LooksFor(velocity, oneSound)) {
      t.state = TTrack::sNotFound;
      return false;
    }
    const TLearntSound* l = SoundOf(velocity);
    if (!l || !l->learnt) l = SoundOf(kOneSound);
    if (count_ == 0) return false;
    t.refMs = double(dueMs);
    // One phase only: as heard, at the microphone's samples (the others
    // score nothing).
    t.diffs[0] = l->diffs;
    t.energy = {};
    t.energy[0] = l->energy;
    return Search(t, dueMs);
  }
  if (!reference_ || count_ == 0) return false;
  const double from = double(dueMs) - kBeforeDueMs;
  if (double(reference_->RenderedUntilMicros()) < (from + kWindowMs) * 1000.0) return false;  // not yet rendered
  constexpr int kWindow = int(kWindowMs * kRate / 1000);
  // The window with kBeforeSpan samples before it (what rang on before).
  std::array<float, kBeforeSpan + kWindow + 1> w{};
  float loudest = 0.f;
  if (reference_->Read((from - 1000.0 * kBeforeSpan / kRate) * 1000.0, w.data(), int(w.size())))
    for (size_t i = kBeforeSpan; i < w.size(); ++i) loudest = std::max(loudest, std::abs(w[i]));
  if (loudest < kSilent) {
    t.state = TTrack::sNotFound;
    return false;
  }
  std::array<float, kBeforeSpan + kWindow> d{};
  float largest = 0.f;
  for (size_t i = 0; i < d.size(); ++i) {
    d[i] = w[i + 1] - w[i];
    if (i >= kBeforeSpan) largest = std::max(largest, std::abs(d[i]));
  }
  int onset = -1;
  double sharpest = kRise;
  constexpr int kOnsetWithin = int(kOnsetWithinMs * kRate / 1000);
  for (int n = kBeforeSpan; n < kBeforeSpan + kOnsetWithin; ++n) {
    if (std::abs(d[size_t(n)]) < kOnsetShare * largest) continue;
    double after = 0.0, before = 0.0;
    for (int k = 0; k < kRiseSpan; ++k) after += double(d[size_t(n + k)]) * d[size_t(n + k)];
    for (int k = 1; k <= kBeforeSpan; ++k) before += double(d[size_t(n - k)]) * d[size_t(n - k)];
    const double rise = after * kBeforeSpan;
    if (rise >= sharpest * before * kRiseSpan) {
      sharpest = before > 0.0 ? rise / (before * kRiseSpan) : 1e300;
      onset = n - kBeforeSpan;
      if (before <= 0.0) break;  // out of silence: the first is the onset
    }
  }
  if (sharpest >= kSilentRise) {
    // See kAmplitudeBack.
    int n = std::max(0, onset - kAmplitudeBack);
    if (std::abs(w[size_t(kBeforeSpan + n)]) < kOnsetShare * loudest) {
      while (std::abs(w[size_t(kBeforeSpan + n)]) < kOnsetShare * loudest) ++n;
      onset = n;
    }
  }
  if (onset < 0) {
    // The program's notes ring on louder than the click rises: nothing in
    // the segment would tell the click's lag from a period of theirs.
    t.state = TTrack::sNotFound;
    return false;
  }
  onset = std::max(0, onset - kOnsetLead);
  t.refMs = from + double(onset) * 1000.0 / kRate;
  // See kPhases: phase p is the segment from p / kPhases of a sample on.
  for (int p = 0; p < kPhases; ++p) {
    std::array<float, kSegment + 1> r{};
    reference_->Read((t.refMs + double(p) / kPhases * 1000.0 / kRate) * 1000.0, r.data(), kSegment + 1);
    auto& diffs = t.diffs[size_t(p)];
    double& energy = t.energy[size_t(p)];
    energy = 0.0;
    for (int k = 0; k < kSegment; ++k) {
      diffs[size_t(k)] = r[size_t(k + 1)] - r[size_t(k)];
      energy += double(diffs[size_t(k)]) * diffs[size_t(k)];
    }
  }
  return Search(t, dueMs);
}

bool TClickFollower::Search(TTrack& t, int64_t dueMs) {
  // The lags: the delay from the output to the microphone, around the last.
  const bool known = lastDelayMs_ >= 0.0;
  const double lastLatency = lastDelayMs_ - (t.refMs - double(dueMs));
  const double lo = known ? std::max(kFirstFromMs, lastLatency - kFollowMs) : kFirstFromMs;
  const double hi = known ? lastLatency + kFollowMs : kFirstToMs;
  t.firstIndex = int64_t(std::ceil((t.refMs + lo - zeroMs_) * kRate / 1000.0));
  t.lags = int(std::floor((t.refMs + hi - zeroMs_) * kRate / 1000.0) - double(t.firstIndex)) + 1;
  t.expected = known ? int(std::lround((t.refMs + lastLatency - zeroMs_) * kRate / 1000.0) - t.firstIndex) : -1;
  t.done = 0;
  t.best = -1;
  t.bestPhase = 0;
  t.bestScore = 0.0;
  t.state = t.lags > 0 && t.energy[0] > 0.0 ? TTrack::sSearching : TTrack::sNotFound;
  return t.state == TTrack::sSearching;
}

bool TClickFollower::Follow(TTrack& t, int64_t dueMs, int velocity, bool oneSound) {
  if (t.state == TTrack::sNew && !Start(t, dueMs, velocity, oneSound)) return t.state == TTrack::sNotFound;
  if (t.state != TTrack::sSearching) return false;
  if (t.firstIndex + t.done < count_ - kHistory + kSegment) {
    t.state = TTrack::sNotFound;  // its samples are gone
    return true;
  }
  const int upTo = std::min<int64_t>(t.lags, count_ - kSegment - 1 - t.firstIndex);
  std::array<float, kSegment + 1> heard{};
  for (; t.done < upTo; ++t.done) {
    const int64_t start = t.firstIndex + t.done;
    if (start < 0) continue;
    for (int k = 0; k <= kSegment; ++k) heard[size_t(k)] = mic_[size_t((start + k) % kHistory)];
    // See kPhases (the microphone's power is the same at each).
    for (int p = 0; p < kPhases; ++p) {
      double energy = 0.0;
      double score = Match(t.diffs[size_t(p)].data(), t.energy[size_t(p)], heard.data(), &energy);
      // See kFainter.
      if (score > t.bestScore && gain_ > 0.0 && energy < kFainter * gain_ * t.energy[size_t(p)])
        score = std::min(score, kMatch * 0.5);
      if (score > t.bestScore) t.bestScore = score, t.bestHeard = energy, t.best = t.done, t.bestPhase = p;
    }
  }
  const bool all = t.done >= t.lags;
  const bool passed = t.bestScore >= kMatch && t.done > t.best + kPassed;
  if (!all && !passed) return false;
  // See kMovedMatch.
  if (t.bestScore >= kMatch && t.expected >= 0 &&
      !Taken(t.bestScore, double(t.best - t.expected) * 1000.0 / kRate))
    t.bestScore = 0.0;
  // See kMissesToForget.
  if (t.expected < 0 && lost_ && t.bestScore < kMovedMatch) t.bestScore = 0.0;
  if (t.bestScore < kMatch) {
    t.state = TTrack::sNotFound;
    if (++misses_ >= kMissesToForget) lastDelayMs_ = -1.0, misses_ = 0, lost_ = true;
    return true;
  }
  // The segment read bestPhase / kPhases of a sample on matched from the
  // best lag's sample: its start reached the microphone that much before.
  t.state = TTrack::sFound;
  t.match = t.bestScore;
  t.delayMs = TimeOf(t.firstIndex + t.best) - double(t.bestPhase) / kPhases * 1000.0 / kRate - double(dueMs);
  lastDelayMs_ = t.delayMs;
  lost_ = false;
  if (t.match >= kClean) gain_ = t.bestHeard / t.energy[size_t(t.bestPhase)];
  misses_ = 0;
  return true;
}

bool TClickFollower::JudgeAlone(TTrack& t) const {
  if (!reference_ || !t.Found() || t.alone >= 0) return false;
  double riseMs = 0.0, left20 = 0.0, lastThird = 0.0;
  const double within30 = Unexplained(t, kAloneSpan30, &riseMs, nullptr, &lastThird);
  if (within30 < 0.0) {
    // Its samples gone before they were judged: not alone.
    if (t.firstIndex + t.best + kAloneSpan30 + 1 <= count_) t.alone = 0;
    return t.alone == 0;
  }
  const double within20 = Unexplained(t, kAloneSpan20, nullptr, &left20);
  // See kAloneWithin20 and kReverbGrowth.
  const bool explained = within20 < kAloneWithin20 && within30 < kAloneWithin30;
  const bool reverberation = within30 >= kReverbGrowth * within20 && lastThird <= kReverbLastThird;
  // See kLateRiseMs and kOnATail.
  const bool buildsUp = within30 >= kLateRiseGrowth * within20 && riseMs >= kLateRiseMs && lastThird <= kReverbLastThird;
  const double earlier = PowerBefore(t, kBeforeSpan);
  const bool onATail = earlier >= 0.0 && left20 <= kOnATail * earlier;
  t.alone = within20 >= 0.0 && (explained || reverberation || buildsUp || onATail) ? 1 : 0;
  // See kCoveredGrowth, kCoveredLeftInARoom and kCoveredOverBefore.
  const double before = PowerBefore(t), quieterBefore = earlier >= 0.0 ? std::min(before, earlier) : before;
  const bool left = within20 >= kCoveredLeft || (within20 >= kCoveredLeftInARoom && within30 >= kInARoom * within20);
  const bool risesEarly = riseMs < kCoveredRiseMs && within30 < kReverbGrowth * within20;
  t.covered = left && (within30 <= kCoveredGrowth * within20 || risesEarly) && before >= 0.0 &&
                      left20 >= kCoveredOverBefore * quieterBefore
                  ? 1
                  : 0;
  t.coveredFromMs = t.covered == 1 ? riseMs : 0.0;
  return true;
}

double TClickFollower::PowerBefore(const TTrack& t, int back) const {
  const int64_t first = t.firstIndex + t.best - back;
  if (first - kBeforeSpan < std::max<int64_t>(0, count_ - kHistory)) return -1.0;
  double power = 0.0;
  for (int64_t n = first - kBeforeSpan; n < first; ++n) {
    const double d = double(mic_[size_t((n + 1) % kHistory)]) - mic_[size_t(n % kHistory)];
    power += d * d;
  }
  return power / kBeforeSpan;
}

double TClickFollower::Unexplained(const TTrack& t, int span, double* riseMs, double* leftPerSample,
                                   double* lastThird) const {
  // See kAloneTaps: y[n] = sum over k of h[k] x[n + kAloneBefore - k], the
  // microphone's differences y from where the click was found, the
  // output's x from where its sound begins; the normal equations solved by
  // Cholesky's decomposition.
  constexpr int kTaps = kAloneTaps, kMaxSpan = kAloneSpan30;
  const int64_t first = t.firstIndex + t.best;
  if (!reference_ || !t.Found() || span > kMaxSpan || first + span + 1 > count_ || first < count_ - kHistory)
    return -1.0;
  std::array<float, kTaps + kMaxSpan + 1> out{};
  const int lead = kTaps - 1 - kAloneBefore;  // the output's samples read before where its sound begins
  if (!reference_->Read((t.refMs - double(lead) * 1000.0 / kRate) * 1000.0, out.data(), kTaps + span)) return -1.0;
  std::array<double, kTaps + kMaxSpan> x{};
  std::array<double, kMaxSpan> y{};
  for (int i = 0; i + 1 < kTaps + span; ++i) x[size_t(i)] = double(out[size_t(i + 1)]) - out[size_t(i)];
  double power = 0.0;
  for (int n = 0; n < span; ++n) {
    y[size_t(n)] = double(mic_[size_t((first + n + 1) % kHistory)]) - mic_[size_t((first + n) % kHistory)];
    power += y[size_t(n)] * y[size_t(n)];
  }
  if (power <= 0.0) return -1.0;
  // x at tap k for sample n: x[n + kTaps - 1 - k].
  std::array<std::array<double, kTaps>, kTaps> a{};
  std::array<double, kTaps> b{}, h{};
  double trace = 0.0;
  for (int k = 0; k < kTaps; ++k) {
    for (int j = 0; j <= k; ++j) {
      double r = 0.0;
      for (int n = 0; n < span; ++n) r += x[size_t(n + kTaps - 1 - k)] * x[size_t(n + kTaps - 1 - j)];
      a[size_t(k)][size_t(j)] = r;
    }
    double c = 0.0;
    for (int n = 0; n < span; ++n) c += y[size_t(n)] * x[size_t(n + kTaps - 1 - k)];
    b[size_t(k)] = c;
    trace += a[size_t(k)][size_t(k)];
  }
  if (trace <= 0.0) return -1.0;
  // A little on the diagonal: the output silent over some taps (before
  // its sound begins) leaves them undetermined.
  for (int k = 0; k < kTaps; ++k) a[size_t(k)][size_t(k)] += 1e-6 * trace / kTaps;
  for (int i = 0; i < kTaps; ++i)
    for (int j = 0; j <= i; ++j) {
      double sum = a[size_t(i)][size_t(j)];
      for (int k = 0; k < j; ++k) sum -= a[size_t(i)][size_t(k)] * a[size_t(j)][size_t(k)];
      a[size_t(i)][size_t(j)] = i == j ? std::sqrt(std::max(sum, 1e-30)) : sum / a[size_t(j)][size_t(j)];
    }
  for (int i = 0; i < kTaps; ++i) {
    double sum = b[size_t(i)];
    for (int k = 0; k < i; ++k) sum -= a[size_t(i)][size_t(k)] * h[size_t(k)];
    h[size_t(i)] = sum / a[size_t(i)][size_t(i)];
  }
  for (int i = kTaps - 1; i >= 0; --i) {
    double sum = h[size_t(i)];
    for (int k = i + 1; k < kTaps; ++k) sum -= a[size_t(k)][size_t(i)] * h[size_t(k)];
    h[size_t(i)] = sum / a[size_t(i)][size_t(i)];
  }
  std::array<double, kMaxSpan> e{};
  for (int n = 0; n < span; ++n) {
    e[size_t(n)] = y[size_t(n)];
    for (int k = 0; k < kTaps; ++k) e[size_t(n)] -= h[size_t(k)] * x[size_t(n + kTaps - 1 - k)];
  }
  double left = 0.0;
  std::array<double, kMaxSpan / kRiseStretch + 1> stretches{};
  for (int n = 0; n < span; ++n) {
    left += e[size_t(n)] * e[size_t(n)];
    stretches[size_t(n / kRiseStretch)] += e[size_t(n)] * e[size_t(n)];
  }
  if (leftPerSample) *leftPerSample = left / span;
  if (lastThird) {
    double middle = 0.0, last = 0.0;
    for (int n = span / 3; n < 2 * span / 3; ++n) middle += e[size_t(n)] * e[size_t(n)];
    for (int n = 2 * span / 3; n < span; ++n) last += e[size_t(n)] * e[size_t(n)];
    *lastThird = middle > 0.0 ? last / middle : HUGE_VAL;
  }
  if (riseMs) {
    // See kRiseShare.
    const int count = std::max(1, span / kRiseStretch);
    const double loudest = *std::max_element(stretches.begin(), stretches.begin() + count);
    int from = 0;
    while (from + 1 < count && stretches[size_t(from)] < kRiseShare * loudest) ++from;
    *riseMs = double(from * kRiseStretch) * 1000.0 / kRate;
  }
  return left / power;
}
