// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_Echo.h"

#include <speex/speex_echo.h>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// The reference: the output's blocks at the microphone's rate.

TEchoReference::TEchoReference() {
  for (auto& v : ring_) v.store(0.f, std::memory_order_relaxed);
}

void TEchoReference::Anchor(int64_t blockStartMicros, int rate) {
  if (rate != rate_) {
    // A low pass at the output's rate that keeps what the microphone's rate
    // can hold (to 4.8 kHz), Hann-windowed.
    rate_ = rate;
    const double fc = 4800.0 / rate;
    double sum = 0;
    for (int k = 0; k < kTaps; ++k) {
      const double m = k - (kTaps - 1) / 2.0;
      const double sinc = std::abs(m) < 1e-9 ? 2 * fc : std::sin(2 * M_PI * fc * m) / (M_PI * m);
      const double w = 0.5 - 0.5 * std::cos(2 * M_PI * (k + 0.5) / kTaps);
      taps_[size_t(k)] = float(sinc * w);
      sum += sinc * w;
    }
    for (float& t : taps_) t = float(t / sum);
  }
  history_.fill(0.f);
  historyPos_ = 0;
  segmentInput_ = 0;
  segmentOutput_ = 0;
  segmentStartMicros_ = blockStartMicros;
  segmentFirstIndex_ = written_.load(std::memory_order_relaxed);
}

void TEchoReference::OutputRendered(const float* out, int frames, int rate, int64_t blockStartMicros) {
  if (rate <= 0 || frames <= 0) return;
  // A new segment where the output starts, changes its rate, or its frame
  // clock jumps (a pause, a stall): the ring's place on the clock starts again.
  // The frame clock's smaller corrections are followed block by block and the
  // resampler runs on (see kJumpMicros).
  const int64_t expected = segmentStartMicros_ == INT64_MIN
                               ? INT64_MIN
                               : segmentStartMicros_ + segmentInput_ * 1000000 / rate_;
  if (rate != rate_ || expected == INT64_MIN || std::llabs(blockStartMicros - expected) > kJumpMicros) {
    if (rate == rate_ && expected != INT64_MIN && blockStartMicros > expected) {
      // The output's clock jumped on (a stall, a pause): nothing sounded in
      // between. Silence goes into the ring up to where this block begins,
      // so that what was rendered before stays at its own time.
      const double at = anchorIndex_.load(std::memory_order_relaxed) +
                        double(blockStartMicros - anchorMicros_.load(std::memory_order_relaxed)) * kRate / 1e6;
      int64_t w = written_.load(std::memory_order_relaxed);
      const int64_t until = std::min(int64_t(std::llround(at)), w + kCapacity);
      for (; w < until; ++w) ring_[size_t(w % kCapacity)].store(0.f, std::memory_order_relaxed);
      written_.store(w, std::memory_order_release);
      float loudest = 0.f;
      for (int i = 0; i < 2 * frames; ++i) loudest = std::max(loudest, std::abs(out[i]));
      TGap& g = gaps_[size_t(nextGap_)];
      nextGap_ = (nextGap_ + 1) % kGaps;
      g.seq.fetch_add(1, std::memory_order_acq_rel);
      g.from.store(expected, std::memory_order_relaxed);
      g.to.store(blockStartMicros, std::memory_order_relaxed);
      g.sounding.store(loudest >= kResumeSounding, std::memory_order_relaxed);
      g.seq.fetch_add(1, std::memory_order_release);
    }
    Anchor(blockStartMicros, rate);
  } else
    segmentStartMicros_ += blockStartMicros - expected;
  // The ring's place on the clock follows the output's frame clock (which
  // follows the device slowly): this block's first frame is here.
  const double index = double(segmentFirstIndex_) + double(segmentInput_) * kRate / rate;
  anchorSeq_.fetch_add(1, std::memory_order_acq_rel);
  anchorIndex_.store(index, std::memory_order_relaxed);
  anchorMicros_.store(blockStartMicros, std::memory_order_relaxed);
  anchorSeq_.fetch_add(1, std::memory_order_release);

  int64_t w = written_.load(std::memory_order_relaxed);
  constexpr int kHalf = kTaps / 2;
  constexpr int kHist = int(std::tuple_size<decltype(history_)>::value) / 2;
  for (int i = 0; i < frames; ++i) {
    const float x = 0.5f * (out[2 * i] + out[2 * i + 1]);
    history_[size_t(historyPos_)] = history_[size_t(historyPos_ + kHist)] = x;
    historyPos_ = (historyPos_ + 1) % kHist;
    const int64_t newest = segmentInput_++;
    // Every microphone sample whose filter now has its input: the filter's
    // value between two input frames, interpolated.
    for (;;) {
      const double p = double(segmentOutput_) * rate / kRate - 0.5;
      const int64_t j = int64_t(std::floor(p));
      if (j + kHalf + 1 > newest) break;
      const double f = p - double(j);
      auto fir = [&](int64_t at) {
        // Input frame `at - kHalf + 1` is history slot ((that) mod kHist);
        // the doubled history holds the whole span without a wrap.
        const int64_t first = at - kHalf + 1;
        if (first < 0) return 0.0;
        const int slot = int(first % kHist);
        double v = 0;
        for (int k = 0; k < kTaps; ++k) v += double(taps_[size_t(k)]) * history_[size_t(slot + k)];
        return v;
      };
      const double v = (1 - f) * fir(j) + f * fir(j + 1);
      ring_[size_t(w % kCapacity)].store(float(v), std::memory_order_relaxed);
      ++w;
      ++segmentOutput_;
    }
  }
  written_.store(w, std::memory_order_release);
  renderedUntil_.store(blockStartMicros + int64_t(frames) * 1000000 / rate, std::memory_order_release);
}

bool TEchoReference::ReadGap(int k, int64_t& from, int64_t& to, bool& sounding) const {
  const TGap& g = gaps_[size_t(k)];
  const uint32_t s = g.seq.load(std::memory_order_acquire);
  if (s & 1u) return false;
  from = g.from.load(std::memory_order_relaxed);
  to = g.to.load(std::memory_order_relaxed);
  sounding = g.sounding.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  return g.seq.load(std::memory_order_relaxed) == s && from != INT64_MIN;
}

int64_t TEchoReference::RenderedFrom(int64_t micros) const {
  for (int k = 0; k < kGaps; ++k) {
    int64_t from = 0, to = 0;
    bool sounding = false;
    if (ReadGap(k, from, to, sounding) && micros >= from && micros < to) return to;
  }
  return micros;
}

bool TEchoReference::ResumedSoundingNear(int64_t micros, int64_t within) const {
  for (int k = 0; k < kGaps; ++k) {
    int64_t from = 0, to = 0;
    bool sounding = false;
    if (ReadGap(k, from, to, sounding) && sounding && std::llabs(micros - to) <= within) return true;
  }
  return false;
}

bool TEchoReference::Read(double micros, float* dest, int n) const {
  std::fill(dest, dest + n, 0.f);
  double index = 0;
  int64_t at = INT64_MIN;
  for (int tries = 0;; ++tries) {
    if (tries == 8) return false;  // the output keeps moving it: silence this once
    const uint32_t s = anchorSeq_.load(std::memory_order_acquire);
    if (s & 1u) continue;
    index = anchorIndex_.load(std::memory_order_relaxed);
    at = anchorMicros_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (anchorSeq_.load(std::memory_order_relaxed) == s) break;
  }
  if (at == INT64_MIN) return false;
  const int64_t w = written_.load(std::memory_order_acquire);
  // Kept clear of the part the output may be writing over meanwhile.
  const int64_t oldest = std::max<int64_t>(0, w - kCapacity + 1024);
  const double pos = index + (micros - double(at)) * kRate / 1e6;
  bool sound = false;
  // Between samples a cubic through the four around (a straight line would
  // dull 2 kHz by a fifth half-way between two samples).
  auto sample = [&](int64_t i) { return double(ring_[size_t(i % kCapacity)].load(std::memory_order_relaxed)); };
  for (int k = 0; k < n; ++k) {
    const double x = pos + k;
    const int64_t i0 = int64_t(std::floor(x));
    if (i0 - 1 < oldest || i0 + 2 >= w) continue;
    const double f = x - double(i0);
    const double a = sample(i0 - 1), b = sample(i0), c = sample(i0 + 1), d = sample(i0 + 2);
    const float v = float(b + 0.5 * f * (c - a + f * (2 * a - 5 * b + 4 * c - d + f * (3 * (b - c) + d - a))));
    dest[k] = v;
    sound = sound || v != 0.f;
  }
  return sound;
}

// ---------------------------------------------------------------------------
// The microphone's side.

namespace {
// The echo's filter: 93 ms of the loudspeaker's and the room's response
// after the delay followed; the reference leads the delay by 3 ms so that
// a delay found a little late still falls inside it.
constexpr int kFilterLength = 1024;
constexpr double kLeadMicros = 3000;
// A delay is searched within 25 ms either side of the last (a busy
// machine's output drifts by up to 20 ms from bar to bar; a Bluetooth
// sink's wobbles by a few ms), and from 2 to 450 ms while none is known.
constexpr double kFollowMicros = 25000, kFirstFromMicros = 2000, kFirstToMicros = 450000;
// The reference's onset and the microphone match at least this well
// (normalized correlation of their first differences) for a delay to count.
constexpr double kOnsetMatch = 0.45;
// Four onsets in a row that match nowhere near: the delay is searched anew.
constexpr int kMissesToSearchAnew = 4;
// The program's sound in the reference (mean square, full scale 1) and an
// onset: a chunk this many times louder than the four before it.
constexpr double kSoundFloor = 1e-8, kOnsetRise = 6.0;
// One sound's rise counts once: a later chunk of it (its ringing, still
// rising) would be matched against the wrong part of the echo.
constexpr double kOnsetGapMicros = 60000;
// The echo's left-over after the filter: taken out with a margin (twice
// what is expected of it), never below -30 dB; the room's tail as the
// reference's energy dying by 0.3 dB a sub-block (about 60 dB in 0.3 s),
// the strongest echo of late by 0.02 dB.
constexpr double kOverSubtract = 2.0, kFloorGain = 0.03, kTailPerSub = 0.933, kPeakPerSub = 0.9954;
// Held while the program sounded this recently (its echo and the room's
// tail have died well before).
constexpr double kActiveMicros = 3e6;
}  // namespace

struct TMicEchoCanceller::TSpeex {
  SpeexEchoState* state = nullptr;
  TSpeex() {
    state = speex_echo_state_init(kBlock, kFilterLength);
    int rate = kRate;
    if (state) speex_echo_ctl(state, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
  }
  ~TSpeex() {
    if (state) speex_echo_state_destroy(state);
  }
};

TMicEchoCanceller::TMicEchoCanceller(const TEchoReference& reference)
    : reference_(reference), speex_(std::make_unique<TSpeex>()) {}

TMicEchoCanceller::~TMicEchoCanceller() = default;

void TMicEchoCanceller::Reset() {
  if (speex_->state) speex_echo_state_reset(speex_->state);
  mic_.fill(0.f);
  micCount_ = 0;
  queued_ = 0;
  for (TPending& p : pending_) p.used = false;
  scannedMicros_ = -1;
  chunkEnergy_.fill(0.0);
  delayMicros_ = -1000;
  misses_ = 0;
  lastSoundMicros_ = -1e18;
  lastOnsetMicros_ = -1e18;
  active_ = false;
  envelope_ = envelopeMax_ = prevEnvLast_ = 0;
  leftOver_ = -1;
  lastGain_ = 1;
}

void TMicEchoCanceller::ScanReference(double upToMicros) {
  constexpr double kChunkMicros = kChunk * 1e6 / kRate;
  if (scannedMicros_ < 0 || upToMicros - scannedMicros_ > 1e6) scannedMicros_ = upToMicros - kChunkMicros;
  std::array<float, kChunk> c{};
  while (scannedMicros_ + kChunkMicros <= upToMicros) {
    const double t = scannedMicros_;
    scannedMicros_ += kChunkMicros;
    double e = 0;
    if (reference_.Read(t, c.data(), kChunk))
      for (float v : c) e += double(v) * v;
    e /= kChunk;
    double before = 0;
    for (double b : chunkEnergy_) before += b;
    before /= double(chunkEnergy_.size());
    std::rotate(chunkEnergy_.begin(), chunkEnergy_.begin() + 1, chunkEnergy_.end());
    chunkEnergy_.back() = e;
    if (e < kSoundFloor) continue;
    lastSoundMicros_ = t;
    if (e < kOnsetRise * before || t - lastOnsetMicros_ < kOnsetGapMicros) continue;
    lastOnsetMicros_ = t;
    // An onset in this chunk: its echo is looked for in the microphone.
    for (TPending& p : pending_) {
      if (p.used) continue;
      p.used = true;
      p.best = 0;
      p.bestLag = -1;
      p.refMicros = t - 2000;
      const bool known = delayMicros_ >= 0;
      const double from = known ? std::max(kFirstFromMicros, delayMicros_ - kFollowMicros) : kFirstFromMicros;
      const double to = known ? delayMicros_ + kFollowMicros : kFirstToMicros;
      p.lagFrom = int(from * kRate / 1e6);
      p.lagTo = std::min(int(to * kRate / 1e6), p.lagFrom + kMaxLags - 1);
      p.lagDone = p.lagFrom - 1;
      break;
    }
  }
}

void TMicEchoCanceller::Measure(TPending& p) {
  // Lag L: microphone sample baseIndex + L heard the reference's segment
  // read at that sample's own time, baseIndex being the microphone's sample
  // at (or just before) the segment's start: the delay is L samples.
  const int64_t baseIndex = int64_t(std::floor((p.refMicros - micZeroMicros_) * kRate / 1e6));
  const int64_t oldest = micCount_ - kHistory + 1;
  if (baseIndex + p.lagDone < oldest) {
    p.used = false;  // gone from the history
    return;
  }
  const int available = int(micCount_ - baseIndex - kSegment - 1);
  const int upTo = std::min(p.lagTo, available);
  if (upTo > p.lagDone) {
    std::array<float, kSegment + 1> r{};
    reference_.Read(MicMicros(baseIndex), r.data(), kSegment + 1);
    std::array<double, kSegment> dr{};
    double er = 0;
    for (int k = 0; k < kSegment; ++k) {
      dr[size_t(k)] = double(r[size_t(k + 1)]) - r[size_t(k)];
      er += dr[size_t(k)] * dr[size_t(k)];
    }
    if (er <= 0) {
      p.used = false;
      return;
    }
    for (int lag = p.lagDone + 1; lag <= upTo; ++lag) {
      const int64_t start = baseIndex + lag;
      double c = 0, em = 0;
      float last = mic_[size_t(start % kHistory)];
      for (int k = 0; k < kSegment; ++k) {
        const float v = mic_[size_t((start + k + 1) % kHistory)];
        const double d = double(v) - last;
        last = v;
        c += dr[size_t(k)] * d;
        em += d * d;
      }
      const double score = em > 0 ? c / std::sqrt(er * em) : 0.0;
      p.score[size_t(lag - p.lagFrom)] = float(score);
      if (score > p.best) p.best = score, p.bestLag = lag;
    }
    p.lagDone = upTo;
  }
  // Decided when every lag is scored, or a match has been passed by 3 ms
  // (a click's ringing matches itself a period of its resonance later,
  // nearly as well).
  const bool done = p.lagDone >= p.lagTo;
  const bool passed = p.best >= kOnsetMatch && p.lagDone >= p.bestLag + 3 * kRate / 1000;
  if (!done && !passed) return;
  p.used = false;
  if (p.best < kOnsetMatch) {
    if (++misses_ >= kMissesToSearchAnew) delayMicros_ = -1000, misses_ = 0;
    return;
  }
  misses_ = 0;
  // The peak's fraction from its neighbours (a parabola through three).
  double fraction = 0;
  if (p.bestLag > p.lagFrom && p.bestLag < p.lagDone) {
    const double l = p.score[size_t(p.bestLag - 1 - p.lagFrom)], r = p.score[size_t(p.bestLag + 1 - p.lagFrom)];
    const double denom = l - 2 * p.best + r;
    if (denom < 0) fraction = std::clamp(0.5 * (l - r) / denom, -0.5, 0.5);
  }
  delayMicros_ = (p.bestLag + fraction) * 1e6 / kRate;
}

void TMicEchoCanceller::Clean(int16_t* block, double firstMicros) {
  if (delayMicros_ < 0 || !speex_->state) return;
  std::array<float, kBlock> ref{}, heard{};
  std::array<spx_int16_t, kBlock> play{}, out{};
  reference_.Read(firstMicros - delayMicros_ + kLeadMicros, ref.data(), kBlock);
  for (int i = 0; i < kBlock; ++i)
    play[size_t(i)] = spx_int16_t(std::clamp(std::lround(ref[size_t(i)] * 32767.0f), -32768L, 32767L));
  speex_echo_cancellation(speex_->state, block, play.data(), out.data());
  // What the filter leaves of the echo (it learns slowly from sparse
  // clicks, and a room's tail outlasts it) is taken down further where the
  // reference says the echo is: per 1.45 ms, the share of the energy that
  // the echo's left-over would make is removed (a clap on a click keeps
  // what is its own). The left-over's size against the reference is
  // learnt where the echo is strong, quickly down and slowly up (a clap on
  // a click only nudges it).
  reference_.Read(firstMicros - delayMicros_, heard.data(), kBlock);
  constexpr int kSub = 16;
  double outSum = 0, envSum = 0;
  std::array<double, kBlock / kSub> env{}, outE{};
  for (int b = 0; b < kBlock / kSub; ++b) {
    double e = 0, o = 0;
    for (int i = b * kSub; i < (b + 1) * kSub; ++i) {
      e += double(heard[size_t(i)]) * heard[size_t(i)];
      o += double(out[size_t(i)]) * out[size_t(i)];
    }
    // The room rings on after the reference has stopped.
    envelope_ = std::max(e / kSub, envelope_ * kTailPerSub);
    envelopeMax_ = std::max(envelope_, envelopeMax_ * kPeakPerSub);
    env[size_t(b)] = envelope_;
    outE[size_t(b)] = o / kSub;
    if (envelope_ > 0.25 * envelopeMax_ && envelope_ > 0) outSum += o / kSub, envSum += envelope_;
  }
  if (envSum > 0) {
    const double ratio = outSum / envSum;
    leftOver_ = leftOver_ < 0 ? ratio : ratio < leftOver_ ? 0.5 * (leftOver_ + ratio) : 0.95 * leftOver_ + 0.05 * ratio;
  }
  double gain = lastGain_;
  for (int b = 0; b < kBlock / kSub; ++b) {
    // Spread by a sub-block either way: the delay is known to a fraction
    // of a millisecond, the echo's shape less well.
    const double e = std::max({env[size_t(b)], b > 0 ? env[size_t(b - 1)] : prevEnvLast_,
                               b + 1 < kBlock / kSub ? env[size_t(b + 1)] : env[size_t(b)]});
    const double expected = leftOver_ > 0 ? kOverSubtract * leftOver_ * e : 0.0;
    const double o = outE[size_t(b)];
    const double target = o > 0 ? std::clamp(std::sqrt(std::max(0.0, 1.0 - expected / o)), kFloorGain, 1.0) : 1.0;
    for (int i = b * kSub; i < (b + 1) * kSub; ++i) {
      gain += (target - gain) / kSub * 2;  // glides within half a sub-block
      gain = std::clamp(gain, kFloorGain, 1.0);
      block[i] = spx_int16_t(std::lround(out[size_t(i)] * gain));
    }
  }
  prevEnvLast_ = env[size_t(kBlock / kSub - 1)];
  lastGain_ = gain;
}

int TMicEchoCanceller::Push(const int16_t* block, double firstMicros) {
  micZeroMicros_ = firstMicros - double(micCount_) * 1e6 / kRate;
  for (int i = 0; i < kBlock; ++i) mic_[size_t((micCount_ + i) % kHistory)] = block[i];
  micCount_ += kBlock;
  const double now = MicMicros(micCount_);
  ScanReference(now);
  for (TPending& p : pending_)
    if (p.used) Measure(p);
  std::copy_n(block, kBlock, queue_[size_t(queued_)].begin());
  queueMicros_[size_t(queued_)] = firstMicros;
  ++queued_;
  const bool sounding = now - lastSoundMicros_ < kActiveMicros;
  if (sounding && !active_) active_ = true;  // from here on blocks are held
  int ready = 0;
  auto handOn = [&](int k) {
    ready_[size_t(ready)] = queue_[size_t(k)];
    readyMicros_[size_t(ready)] = queueMicros_[size_t(k)];
    if (active_) Clean(ready_[size_t(ready)].data(), readyMicros_[size_t(ready)]);
    ++ready;
  };
  if (!active_) {
    for (int k = 0; k < queued_; ++k) handOn(k);
    queued_ = 0;
  } else if (queued_ > kLookBlocks) {
    handOn(0);
    std::rotate(queue_.begin(), queue_.begin() + 1, queue_.begin() + queued_);
    std::rotate(queueMicros_.begin(), queueMicros_.begin() + 1, queueMicros_.begin() + queued_);
    --queued_;
  }
  if (active_ && !sounding) {
    // Silent long enough: what is held goes now and blocks pass at once.
    for (int k = 0; k < queued_; ++k) handOn(k);
    queued_ = 0;
    active_ = false;
  }
  return ready;
}

const int16_t* TMicEchoCanceller::Ready(int k) const { return ready_[size_t(k)].data(); }
double TMicEchoCanceller::ReadyMicros(int k) const { return readyMicros_[size_t(k)]; }
