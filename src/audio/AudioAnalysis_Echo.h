// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own sound taken out of what the microphone hears, before
// the clap detector sees it. The program knows every sample its output
// plays (the built-in synthesizer's click and notes, the sound files): the
// output hands each block it renders to TEchoReference, which keeps it at
// the microphone's rate on the program clock in a lock-free ring. The
// microphone's thread (TMicEchoCanceller) follows the delay from the
// output to the microphone click by click (it drifts on a busy machine and
// wobbles through a Bluetooth sink), lines the reference up with what the
// microphone heard and subtracts its echo through an adaptive filter (the
// speex echo canceller), so that the clicks and notes that reach the
// microphone through a loudspeaker are mostly gone and a clap on them stays.
//
// Neither side blocks or allocates once made: the ring is written by the
// output's thread only and read by the microphone's thread only.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/platform/AudioOutput.h"

// The program's output as the microphone's rate (11,025 Hz) hears it, on
// the program clock (GetMicroseconds), the last three seconds of it.
class TEchoReference final : public IAudioTap {
 public:
  static constexpr int kRate = 11025;
  static constexpr int kCapacity = 1 << 15;  // 2.97 s

  TEchoReference();
  // The output's thread: the block as it goes to the device (interleaved
  // stereo at `rate`), its first frame rendered at blockStartMicros.
  void OutputRendered(const float* out, int frames, int rate, int64_t blockStartMicros) override;
  // The reader's thread: n samples of the output at the microphone's rate
  // from program time `micros` on (between samples interpolated); silence
  // where nothing was rendered or it is gone from the ring. False when all
  // of it was silence.
  bool Read(double micros, float* dest, int n) const;
  // The output's latest rendered moment (program clock, microseconds);
  // INT64_MIN before the first block.
  int64_t RenderedUntilMicros() const { return renderedUntil_.load(std::memory_order_acquire); }
  // Where the output's clock jumped on (its callback stalled past its
  // buffer, or it paused) nothing was rendered: the reader's thread asks
  // where what was due at `micros` was rendered (the end of the gap it fell
  // in; else `micros` itself), and whether the output started again with
  // sound (a note or a click torn by the gap goes on) within `within` of
  // `micros`.
  int64_t RenderedFrom(int64_t micros) const;
  bool ResumedSoundingNear(int64_t micros, int64_t within) const;

 private:
  // A block beginning more than this far (microseconds) from where the
  // frames before it end on the program clock starts a new segment (a
  // pause, a stall). On a busy machine the output's frame clock moves
  // against the program clock by 2 ms every 40 to 80 ms (through the slow
  // loudspeaker's program test); started again on each, the resampler put
  // half a millisecond of silence into the reference, where the echo
  // canceller then left the echo's sound whole.
  static constexpr int64_t kJumpMicros = 20000;
  void Anchor(int64_t blockStartMicros, int rate);
  // The last kGaps gaps: from where the output's clock was to where it
  // started again, and whether it sounded there (its first block reaching
  // kResumeSounding). Each under its own sequence count (odd while it
  // changes).
  static constexpr int kGaps = 8;
  static constexpr float kResumeSounding = 1e-3f;  // -60 dB of full scale
  struct TGap {
    std::atomic<uint32_t> seq{0};
    std::atomic<int64_t> from{INT64_MIN}, to{INT64_MIN};
    std::atomic<bool> sounding{false};
  };
  std::array<TGap, kGaps> gaps_;
  int nextGap_ = 0;  // the output thread's own
  // The reader's copy of gap k (false: being written, or none).
  bool ReadGap(int k, int64_t& from, int64_t& to, bool& sounding) const;
  void Push(float v);
  std::array<std::atomic<float>, kCapacity> ring_;
  std::atomic<int64_t> written_{0};
  // Where the ring lies on the program clock: sample anchorIndex_ (a
  // fraction) is at anchorMicros_. Written under a sequence count (odd
  // while it changes) so that a reader takes both from one block.
  std::atomic<uint32_t> anchorSeq_{0};
  std::atomic<double> anchorIndex_{0};
  std::atomic<int64_t> anchorMicros_{INT64_MIN};
  std::atomic<int64_t> renderedUntil_{INT64_MIN};
  // The output thread's own: the resampler (a low pass at the output's rate
  // evaluated where each microphone sample falls) and the segment it is in.
  static constexpr int kTaps = 48;
  std::array<float, kTaps> taps_{};
  std::array<float, 2 * 64> history_{};  // the latest 64 input frames, twice over (no wrap when read)
  int historyPos_ = 0;
  int rate_ = 0;
  int64_t segmentInput_ = 0;   // input frames of the segment taken in
  int64_t segmentOutput_ = 0;  // microphone samples of the segment made
  int64_t segmentStartMicros_ = INT64_MIN;
  int64_t segmentFirstIndex_ = 0;
};

// The microphone's side: blocks of 128 samples go in, the same blocks come
// out a fixed few blocks later with the program's sound taken out (while
// the program plays; at once and untouched while it has been silent).
class TMicEchoCanceller {
 public:
  static constexpr int kBlock = 128;
  // How many blocks a block is held so that the click in it can be found
  // in the reference before the block is cleaned (35 ms).
  static constexpr int kLookBlocks = 3;

  explicit TMicEchoCanceller(const TEchoReference& reference);
  ~TMicEchoCanceller();
  TMicEchoCanceller(const TMicEchoCanceller&) = delete;
  TMicEchoCanceller& operator=(const TMicEchoCanceller&) = delete;

  // A new stream: everything followed so far is forgotten.
  void Reset();
  // A block of the microphone whose first sample was taken at firstMicros
  // (program clock). Returns how many blocks are ready (0 .. kLookBlocks
  // + 1), oldest first: Ready(k) and ReadyMicros(k) until the next Push.
  int Push(const int16_t* block, double firstMicros);
  const int16_t* Ready(int k) const;
  double ReadyMicros(int k) const;

  // The delay from the output's rendering to the microphone as followed
  // (ms); negative while none was found.
  double DelayMs() const { return delayMicros_ / 1000.0; }

 private:
  struct TSpeex;
  // The longest search (2 to 450 ms) in microphone samples.
  static constexpr int kMaxLags = 4970;
  // An onset of the reference whose echo is being looked for: the scores
  // of the lags so far, the best of them.
  struct TPending {
    double refMicros = 0;  // the onset's segment start in the reference
    int lagFrom = 0, lagTo = 0, lagDone = -1;
    int bestLag = -1;
    double best = 0;
    bool used = false;
    std::array<float, kMaxLags> score{};
  };
  static constexpr int kHistory = 1 << 14;  // the microphone's last 1.5 s
  static constexpr int kSegment = 96;       // the click's first 8.7 ms, matched
  static constexpr int kChunk = 64;         // the reference is searched for onsets in chunks
  void ScanReference(double upToMicros);
  void Measure(TPending& p);
  void Clean(int16_t* block, double firstMicros);
  double MicMicros(int64_t index) const { return micZeroMicros_ + double(index) * 1e6 / kRate; }
  static constexpr int kRate = TEchoReference::kRate;

  const TEchoReference& reference_;
  std::unique_ptr<TSpeex> speex_;
  std::array<float, kHistory> mic_{};
  int64_t micCount_ = 0;
  double micZeroMicros_ = 0;
  std::array<std::array<int16_t, kBlock>, kLookBlocks + 1> queue_{};
  std::array<double, kLookBlocks + 1> queueMicros_{};
  int queued_ = 0;
  std::array<std::array<int16_t, kBlock>, kLookBlocks + 1> ready_{};
  std::array<double, kLookBlocks + 1> readyMicros_{};
  std::array<TPending, 4> pending_{};
  double scannedMicros_ = -1;      // the reference searched for onsets up to here
  std::array<double, 4> chunkEnergy_{};
  double delayMicros_ = -1000;     // negative: none found yet
  int misses_ = 0;
  double lastSoundMicros_ = -1e18; // the reference last held sound (program clock)
  double lastOnsetMicros_ = -1e18;
  // The left-over's suppression (see Clean).
  double envelope_ = 0, envelopeMax_ = 0, prevEnvLast_ = 0;
  double leftOver_ = -1;  // negative: not learnt yet
  double lastGain_ = 1;
  bool active_ = false;
};
