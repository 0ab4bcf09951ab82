// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_ClapSound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/AudioAnalysis.h"

namespace {
// A sound is tonal (its prediction worth taking out) once the predictor
// has raised a noise in the band by kTonalGain for kTonalBlocks blocks in
// a row (93 ms): a held or ringing tone, a sung line, a piano playing, and
// talkers' babble too (speech falls steeply over the band), not a struck
// block's or a click's short ringing, nor a room's noise. It
// stays tonal until the gain has stayed under kToneGone as long (a piano
// between its notes, a singer's breath), so that the analysis does not go
// back and forth while a tone's gain wavers. Measured on the test scenes'
// sung tones, piano, babble and rooms: babble over 2 in most of its blocks.
// With a piano 12 dB under the claps, 87 -> 95 % of the claps found once
// tonal sounds are analysed so, its strikes no claps.
constexpr double kTonalGain = 2.0, kToneGone = 1.3;
constexpr int kTonalBlocks = 8;
// Someone counting aloud says a word on every beat, each with a vowel
// (a tonal sound, see kTonalGain), the slowest a beat in 2 s: a voice may
// be about while a tonal sound was heard within kVoiceAbout samples.
constexpr int64_t kVoiceAbout = 2 * kMicSampleRate;
constexpr int kBins = 26;  // the band's bins 5..30 of a 64-point transform
}  // namespace

TClapSound::TClapSound() {
  for (int m = 0; m <= kPredictorOrder; ++m) {
    double c = 0.0;
    for (int k = 5; k <= 30; ++k) c += std::cos(2.0 * std::numbers::pi * k * m / 64.0);
    bandCosine_[static_cast<size_t>(m)] = c / kBins;
  }
  for (int i = 0; i < kPredictorSpan; ++i)
    predictorWindow_[static_cast<size_t>(i)] = std::sin(std::numbers::pi * (i + 0.5) / kPredictorSpan);
}

void TClapSound::Keep(const int16_t* block) {
  for (int i = 0; i < 128; ++i) history_[static_cast<size_t>((samplesIn_ + i) % kHistory)] = block[i];
  samplesIn_ += 128;
}

void TClapSound::Learn() {
  errorPredictor_ = nextErrorPredictor_;
  gainBefore_ = gain_;
  const double gain = LearnPredictor();
  gain_ = gain;
  // Blocks in a row that tell the other way.
  tonalRun_ = (tonal_ ? gain < kToneGone : gain >= kTonalGain) ? tonalRun_ + 1 : 0;
  if (tonalRun_ >= kTonalBlocks) {
    tonal_ = !tonal_;
    tonalRun_ = 0;
    if (tonal_) tonalSince_ = samplesIn_;
  }
  if (tonal_) tonalHeardAt_ = samplesIn_;
}

int64_t TClapSound::SampleTime(int64_t timeMs, int index) {
  // Rounded half to even.
  return timeMs - static_cast<int64_t>(std::nearbyint((127 - index) * 1000.0 / kMicSampleRate));
}

bool TClapSound::VoiceAbout() const { return samplesIn_ - tonalHeardAt_ <= kVoiceAbout; }

double TClapSound::LearnPredictor() {
  // A held tone's partials, a sung vowel's and their reverberation in a
  // room change little over 23 ms: a predictor learnt from the last 256
  // samples (this block among them, so that a note struck in it is learnt
  // at once) predicts them closely. A clap's noise is new in every sample:
  // nothing predicts it, and it stays in the error whole, where under a
  // loud tone it was no more than the tone's swing.
  constexpr int p = kPredictorOrder, span = kPredictorSpan;
  std::array<double, p + span> x{}, w{};  // p zeros, then the samples
  const int64_t first = samplesIn_ - span;
  for (int i = 0; i < span; ++i)
    if (first + i >= 0) x[static_cast<size_t>(p + i)] = At(first + i);
  // Autocorrelation of the samples under a sine window (a window's edges
  // would otherwise add a broadband error of their own).
  for (int i = 0; i < span; ++i)
    w[static_cast<size_t>(p + i)] = x[static_cast<size_t>(p + i)] * predictorWindow_[static_cast<size_t>(i)];
  std::array<double, p + 1> r{};
  for (int k = 0; k <= p; ++k) {
    // Four sums at once (the additions need not wait on each other).
    const double* u = w.data() + p;
    const double* v = u - k;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int i = 0; i < span; i += 4) {
      s0 += u[i] * v[i];
      s1 += u[i + 1] * v[i + 1];
      s2 += u[i + 2] * v[i + 2];
      s3 += u[i + 3] * v[i + 3];
    }
    r[static_cast<size_t>(k)] = (s0 + s1) + (s2 + s3);
  }
  // A floor of a quiet room's hiss (about 2 of the samples' steps) and a
  // trace of white noise keep a silent or pure input well conditioned.
  r[0] = r[0] * (1.0 + 1e-4) + span * 4.0;
  // Levinson-Durbin: a[0] = 1, the error e[n] = sum a[j] x[n - j].
  std::array<double, p + 1> a{}, before{};
  a[0] = 1.0;
  double err = r[0];
  for (int i = 1; i <= p; ++i) {
    double acc = r[static_cast<size_t>(i)];
    for (int j = 1; j < i; ++j) acc += a[static_cast<size_t>(j)] * r[static_cast<size_t>(i - j)];
    const double k = -acc / err;
    before = a;
    for (int j = 1; j < i; ++j) a[static_cast<size_t>(j)] += k * before[static_cast<size_t>(i - j)];
    a[static_cast<size_t>(i)] = k;
    err *= 1.0 - k * k;
    if (i == kErrorOrder) std::copy_n(a.begin(), kErrorOrder + 1, nextErrorPredictor_.begin());
  }
  // The whole prediction taken out would raise what lies between a loud
  // tone's partials by the predictor's gain on a noise in the band, G (the
  // band's mean |A|^2): a hammer's knock, a breath, the first moment of a
  // new note would stand out as a clap does. A share of 1/sqrt(G) of it is
  // taken out: a noise keeps its power within a factor of two, a tone
  // loses (1 - 1/sqrt(G)) of its amplitude, and a clap stands out of a
  // loud tone by 4 to 9 dB more than it did.
  // G: the coefficients' own autocorrelation weighed by the band's mean
  // cosine at each lag.
  double gain = 0.0;
  for (int m = 0; m <= p; ++m) {
    double acc = 0.0;
    for (int j = 0; j + m <= p; ++j) acc += a[static_cast<size_t>(j)] * a[static_cast<size_t>(j + m)];
    gain += (m == 0 ? 1.0 : 2.0) * bandCosine_[static_cast<size_t>(m)] * acc;
  }
  gain = std::max(gain, 1.0);
  const double share = 1.0 / std::sqrt(gain);
  for (int j = 1; j <= p; ++j) a[static_cast<size_t>(j)] *= share;
  predictor_ = a;
  return gain;
}

void TClapSound::Whiten(std::array<int16_t, 128>& out) const {
  // The error of the block just received: e[n] = sum a[j] x[n - j] over the
  // block and the kPredictorOrder samples before it (none before the first).
  constexpr int p = kPredictorOrder;
  std::array<double, p + 128> x{};
  const int64_t first = samplesIn_ - 128 - p;
  for (int i = 0; i < p + 128; ++i)
    if (first + i >= 0) x[static_cast<size_t>(i)] = At(first + i);
  std::array<double, 128> e{};
  for (int j = 0; j <= p; ++j) {
    const double aj = predictor_[static_cast<size_t>(j)];
    const double* from = x.data() + p - j;
    for (int n = 0; n < 128; ++n) e[static_cast<size_t>(n)] += aj * from[n];
  }
  for (int n = 0; n < 128; ++n)
    out[static_cast<size_t>(n)] =
        static_cast<int16_t>(std::clamp(std::lround(e[static_cast<size_t>(n)]), -32768L, 32767L));
}

double TClapSound::Periodicity(int64_t from, bool flat) const {
  // The samples as heard from two before `from` on, as far as the longest
  // lag reaches (or has been heard).
  constexpr int w = kPeriodWindow, span = kPeriodWindow + kPeriodTo + 2;
  const int longest = static_cast<int>(std::min<int64_t>(kPeriodTo, samplesIn_ - from - w));
  if (longest < kPeriodFrom || samplesIn_ - (from - 2) > kHistory) return 0.0;
  const int n = w + longest + 2;
  std::array<double, span> x{};
  for (int i = 0; i < n; ++i) {
    const int64_t at = from - 2 + i;
    x[static_cast<size_t>(i)] = at >= 0 ? At(at) : 0.0;
  }
  if (flat) {
    // What a second-order predictor learnt on these samples leaves of them.
    double r0 = 0.0, r1 = 0.0, r2 = 0.0;
    for (int i = 0; i < n; ++i) {
      r0 += x[static_cast<size_t>(i)] * x[static_cast<size_t>(i)];
      if (i >= 1) r1 += x[static_cast<size_t>(i)] * x[static_cast<size_t>(i - 1)];
      if (i >= 2) r2 += x[static_cast<size_t>(i)] * x[static_cast<size_t>(i - 2)];
    }
    r0 = r0 * (1.0 + 1e-4) + n * 4.0;
    const double k1 = -r1 / r0, k2 = -(r2 + k1 * r1) / (r0 * (1.0 - k1 * k1));
    const double a1 = k1 * (1.0 + k2), a2 = k2;
    for (int i = n - 1; i >= 2; --i)
      x[static_cast<size_t>(i)] += a1 * x[static_cast<size_t>(i - 1)] + a2 * x[static_cast<size_t>(i - 2)];
  }
  const double* y = x.data() + 2;
  double e0 = 0.0, e1 = 0.0;
  for (int i = 0; i < w; ++i) e0 += y[i] * y[i];
  for (int i = 0; i < w; ++i) e1 += y[i + kPeriodFrom] * y[i + kPeriodFrom];
  double best = 0.0;
  for (int lag = kPeriodFrom; lag <= longest; ++lag) {
    double c = 0.0;
    for (int i = 0; i < w; ++i) c += y[i] * y[i + lag];
    best = std::max(best, c / std::sqrt(std::max(e0 * e1, 1.0)));
    if (lag < longest) e1 += y[lag + w] * y[lag + w] - y[lag] * y[lag];
  }
  return best;
}
