// SPDX-License-Identifier: GPL-3.0-or-later
// The clap detector's part that follows the program's own clicks to the
// microphone: where each click reaches it, found in what the microphone
// heard by the click's own samples as the output played them.
#pragma once

#include <array>
#include <cstdint>

class TEchoReference;

// The output hands every block it renders to a TEchoReference (the
// program's sound at the microphone's rate on the program clock). For each
// click due, its first 8.7 ms are taken from there, from where its sound
// begins, and looked for in the microphone's samples by normalized
// correlation of first differences (a loudspeaker's and a room's
// colouring keep the click's sharp start; a clap's noise, a voice, the
// room's hum correlate with it nowhere): from 2 to 450 ms after it while no
// click was found, then within kFollowMs of the last one found (a busy
// machine's output drifts by up to 20 ms from bar to bar, a Bluetooth
// sink's wobbles by a few). The delay is known from the first click heard,
// as the clicks come, and to a tenth of a millisecond. A clap on the click
// lowers its match: the click found then is said to be covered.
//
// Audio thread only; allocates nothing.
class TClickFollower {
 public:
  static constexpr int kRate = 11025;
  static constexpr int kSegment = 96;  // the click's first 8.7 ms, matched
  // The click's sound reaches the microphone between two of its samples:
  // the segment is read from the output at this many phases a sample
  // apart, and each lag scores the best of them (see Follow).
  static constexpr int kPhases = 4;
  // A click's sound is looked for within this many ms either side of the
  // last delay found.
  static constexpr double kFollowMs = 30.0;
  // The search while no delay is known.
  static constexpr double kFirstFromMs = 2.0, kFirstToMs = 450.0;

  // One click's search.
  struct TTrack {
    enum TState : uint8_t { sNew, sSearching, sFound, sNotFound };
    TState state = sNew;
    double refMs = 0.0;         // where its sound begins in the reference (program clock)
    int64_t firstIndex = 0;     // the microphone's sample of the first lag
    int lags = 0, done = 0;     // lags to score, scored
    int best = -1;              // the best lag so far
    int bestPhase = 0;          // and the phase of the output's segment it matched at (see kPhases)
    double bestScore = 0.0;
    double bestHeard = 0.0;     // the microphone's first differences' power at the best lag
    std::array<double, kPhases> energy{};  // of the reference's differences, at each phase
    int expected = -1;          // the lag of the last delay found (-1: none)
    double delayMs = -1.0;      // found: where its sound begins at the microphone, after its due time
    double match = 0.0;         // found: how well (1: the click as played, scaled)
    std::array<std::array<float, kSegment>, kPhases> diffs{};
    // Found, and what the microphone heard over its first 30 ms is the
    // output's sound there through the loudspeaker and the room, nothing
    // added (see kAloneWithin20, kReverbGrowth): 1 yes, 0 no, -1 not yet
    // judged.
    int8_t alone = -1;
    // Judged with alone: a sound of its own came in on the click within its
    // first 20 ms and was heard over them at its loudest (see
    // kCoveredGrowth): 1 yes, 0 no, -1 not yet judged; coveredFromMs: where
    // that sound rose, ms after where the click was found.
    int8_t covered = -1;
    double coveredFromMs = 0.0;
    bool Found() const { return state == sFound; }
    // Found and nothing on it (see kClean).
    bool Clean() const;
  };

  // The reference to follow by (nullptr: nothing is followed). Set before
  // the microphone opens.
  void Use(const TEchoReference* reference) { reference_ = reference; }
  // Followed by the output's reference, or by the clicks as the
  // microphone heard them (see LearnHeard).
  bool Following() const { return reference_ != nullptr || learntAny_; }
  // Followed by the output's reference.
  bool Referenced() const { return reference_ != nullptr; }
  const TEchoReference* Reference() const { return reference_; }
  // Without the output's reference: a click of `velocity` heard clean, its
  // sound beginning at onsetMs (the program clock), delayMs after it was
  // due. Once two such clicks' first kSegment samples match each other at
  // kLearnt or better, that segment is what the clicks of that velocity
  // are looked for by from then on, as the reference's would be (see
  // kLearnt). True when it was learnt by this call.
  // oneSound: the velocity is one the program knows is one sound scaled
  // with others (see TClapClicks::KnowClickLevels): those share a segment
  // learnt from any of them, each looked for by it until one is learnt
  // from its own clicks.
  bool LearnHeard(double onsetMs, double delayMs, int velocity, bool oneSound);
  // The clicks of this velocity are looked for: by the reference, or by a
  // segment learnt (see LearnHeard).
  bool LooksFor(int velocity, bool oneSound) const;
  // Without the output's reference: an onset's crack, the microphone's
  // first differences over the segment LearnHeard would take at an onset
  // heard at onsetMs, with kCrackShift samples more either side (each onset
  // is placed to a sample or two). Taken as the onset is held back, it
  // outlasts the microphone's samples kept here (0.74 s). False: not all
  // heard yet, or gone.
  static constexpr int kCrackShift = 3;
  using TCrack = std::array<float, kSegment + 2 * kCrackShift>;
  bool HeardCrack(double onsetMs, TCrack& out) const;
  // Two onsets' cracks match as two clicks LearnHeard learns from do: at
  // kLearnt or better, at a shift of up to kCrackShift samples.
  static bool CracksAlike(const TCrack& a, const TCrack& b);
  // Without the output's reference: an onset's crack (heard delayMs after
  // its click was due) matched another's, and both were the click; the
  // clicks of `velocity` are looked for by it from now on where none is
  // learnt for it (ownToo: the other was told at this velocity too), and
  // with oneSound (see LearnHeard) the velocities known one sound share it
  // where none is learnt for them. True when anything was learnt.
  bool LearnCrack(const TCrack& crack, double delayMs, int velocity, bool oneSound, bool ownToo);
  // A new stream: the samples and the delay found are forgotten.
  void Reset();
  // A block of 128 samples heard, its last sample taken at timeMs (the
  // program clock's milliseconds, as the claps' times).
  void Heard(const int16_t* block, int64_t timeMs);
  // The click due at dueMs (program clock): its search goes on with the
  // samples heard so far. True when it was decided by this call (Found or
  // not).
  // Without the reference, by the segment learnt at the click's velocity
  // (none learnt: not found).
  bool Follow(TTrack& t, int64_t dueMs, int velocity = -1, bool oneSound = false);
  // A click found, once its first 30 ms are heard: whether nothing was
  // heard on it (t.alone). True when it was judged by this call.
  bool JudgeAlone(TTrack& t) const;
  // What of the microphone's first differences over `span` samples from
  // where the click was found a short filter from the output's (fitted to
  // them by least squares) leaves unexplained, over their power (negative:
  // those samples not heard yet, or gone).
  // riseMs: where what is left first comes within kRiseShare of its
  // loudest stretch, ms from where the click was found; leftPerSample: what
  // is left, per sample; lastThird: what is left over the span's last third
  // against what is left over its middle third.
  double Unexplained(const TTrack& t, int span, double* riseMs = nullptr, double* leftPerSample = nullptr,
                     double* lastThird = nullptr) const;
  // A click played alone was heard delayMs after its due time: a delay
  // found more than kFollowMs from there was the loudspeaker's faint sound
  // matching by chance (nothing found clean yet, see kFainter), and the
  // clicks are looked for from there on. Through a sink adding 200 ms (the
  // slow loudspeaker's program test) the count-in's second click was found
  // 10 to 32 ms after it was due and heard at 175 to 183 ms; the clicks
  // after it were looked for near the first and missed, four in a row
  // before the next search over the whole range.
  void HeardAloneAt(double delayMs);
  // The latest delay found (ms after the due time; negative: none yet).
  double LastDelayMs() const { return lastDelayMs_; }

  // A click's best match, msFromLast from where the last was found
  // (see kMovedMatch): taken as where it reached the microphone.
  static bool Taken(double match, double msFromLast);
  // A segment's match at one lag: the normalized correlation of the two
  // first differences (exposed for the tests).
  static double Match(const float* refDiffs, double refEnergy, const float* heard, double* heardEnergy = nullptr);

 private:
  bool Start(TTrack& t, int64_t dueMs, int velocity, bool oneSound);
  // The lags to score for t, its segment taken (see Start).
  bool Search(TTrack& t, int64_t dueMs);
  // The microphone's first differences' power per sample over the
  // kBeforeSpan samples before where the click was found, or `back`
  // samples before that (negative: gone).
  double PowerBefore(const TTrack& t, int back = 0) const;
  double TimeOf(int64_t index) const { return zeroMs_ + double(index) * 1000.0 / kRate; }
  static constexpr int kHistory = 1 << 13;  // the microphone's last 0.74 s
  const TEchoReference* reference_ = nullptr;
  // See LearnHeard: for a few velocities, the segment looked for (once
  // learnt), and the last click heard clean it was not yet learnt from.
  struct TLearntSound {
    int sound = -1;
    bool learnt = false, held = false;
    std::array<float, kSegment> diffs{}, heldDiffs{};
    double energy = 0.0, heldEnergy = 0.0, heldOnsetMs = 0.0;
  };
  static constexpr int kLearntSounds = 4;
  std::array<TLearntSound, kLearntSounds> sounds_{};
  bool learntAny_ = false;
  const TLearntSound* SoundOf(int sound) const;
  // The sound's record, taken from the free ones if it has none (nullptr:
  // none free).
  TLearntSound* SoundToLearn(int sound);
  // One velocity's (or the shared, kOneSound) learning (see LearnHeard).
  static constexpr int kOneSound = 128;
  bool LearnSound(double onsetMs, int sound);
  // The microphone's first differences over kSegment samples from the
  // sample heard at timeMs (false: not heard, or gone).
  bool HeardDiffs(double timeMs, std::array<float, kSegment>& out, double& energy) const;
  std::array<float, kHistory> mic_{};
  int64_t count_ = 0;     // samples heard
  // The power of the microphone's first differences over the output's at
  // the last click found (negative: none; see kFainter).
  double gain_ = -1.0;
  double zeroMs_ = 0.0;   // the time of sample 0 (see Heard)
  double lastDelayMs_ = -1.0;
  int misses_ = 0;
  bool lost_ = false;  // the delay forgotten after misses (see kMissesToForget)
};
