// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <numbers>

const std::array<double, 7> kPitchRatios = {4.0, 5.0, 6.5, 8.0, 11.0, 15.0, 20.0};
const std::array<double, 10> kClapRatios = {1.15, 1.22, 1.3, 1.45, 1.65, 1.9, 2.3, 3.0, 4.2, 6.0};

namespace {
// The share of a frame's clear peaks other sources may hold (OtherSourcesShare).
constexpr double kOtherSourcesShare = 0.12;
// The share one stray line may hold of the clear peaks of a tone that
// explains all the others.
constexpr double kStrayShare = 0.05;
// How far from a whole multiple of the fundamental a partial may lie (a
// share of its frequency): an ensemble's partials are wide, a string's
// upper ones a little sharp; closer where many places lie near each other.
constexpr double kPartialReach = 0.04, kCloseReach = 0.025;
// Two layers of one sound lie under a semitone apart (cents).
constexpr double kLayersApart = 100.0;
// A quarter of a semitone: first partials whose estimates of the
// fundamental differ by more are an ensemble's, unresolved; the fundamental
// is then fitted to the partials up to kFittedPartials.
constexpr double kUnresolvedSpread = 0.0145;
constexpr int kFittedPartials = 8;
// How far an ensemble's partial peak can lie from its place (a share of its
// frequency), and the share of its peak that the bins three away from it
// hold together beyond which a partial is wider than one steady sine.
constexpr double kEnsembleReach = 0.025, kWidePartial = 0.15;
// SeriesFit's coarse steps each way over kEnsembleReach (0.25 % each), and
// the fine steps in each of them (0.05 %, under a cent).
constexpr int kSeriesFitCoarse = 10, kSeriesFitFine = 5;
// The widest vibrato looked for: a trained singer's, up to a semitone each
// way and a little more (a share of the frequency).
constexpr double kWidestVibrato = 0.07;
// The course of each partial is followed over this many stretches of the
// frame, leaving out a sixteenth at each end (where the window has nearly
// silenced the partial and the band's own ringing wraps round).
constexpr int kStretches = 8;
// How far (RMS, in cents, each partial counting alike: the strongest one,
// which weighs most in the common course, must not vouch for itself) the
// partials' courses may lie from their common one: a few cents, or a share
// of its swing (a wide vibrato's steepest parts blur within a stretch).
constexpr double kTogether = 12.0, kTogetherShare = 0.15;
// How far a vibrato's course travels back from its farthest points within
// the frame, beyond its range (a glide travels its range and no further):
// a few cents, or a share of its range (a slow vibrato seen for less than
// a cycle may turn back only a little at each end).
constexpr double kTurnsBack = 15.0, kTurnsBackShare = 0.1;
// A vibrato this wide (peak to peak, in cents, as the stretches see it) or
// wider takes the frame's pitch away from its centre by more than the
// window's middle weighs it back: its centre is the tone's pitch.
constexpr double kWideVibrato = 60.0;
// The share of a vibrato's swing each way (as the stretches see it) its
// partials' peaks may lie beyond: the stretches' means fall short of its
// extremes.
constexpr double kSwingReach = 0.65;
// Round half to even, as the original arithmetic did.
int64_t RoundI(double x) { return static_cast<int64_t>(std::nearbyint(x)); }
}  // namespace

// ---------------------------------------------------------------------------
// FFT

TRadix2Fft::TRadix2Fft(int log2Size) { Resize(log2Size); }

void TRadix2Fft::Resize(int log2Size) {
  log2_ = log2Size;
  n_ = 1 << log2Size;
  rev_.assign(static_cast<size_t>(n_), 0);
  for (int i = 0; i < n_; ++i) {
    int r = 0;
    for (int b = 0; b < log2_; ++b)
      if (i & (1 << b)) r |= 1 << (log2_ - 1 - b);
    rev_[static_cast<size_t>(i)] = r;
  }
}

void TRadix2Fft::Transform(double* re, double* im) const {
  for (int half = 1; half < n_; half *= 2) {
    const int step = 2 * half;
    const double theta = -std::numbers::pi / half;
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s;
    const double wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int m = 0; m < half; ++m) {
      for (int i = m; i < n_; i += step) {
        const int j = i + half;
        const double tr = wr * re[j] - wi * im[j];
        const double ti = wr * im[j] + wi * re[j];
        re[j] = re[i] - tr;
        im[j] = im[i] - ti;
        re[i] += tr;
        im[i] += ti;
      }
      const double t = wr;
      wr += wr * wpr - wi * wpi;
      wi += wi * wpr + t * wpi;
    }
  }
}

void TRadix2Fft::Magnitudes(const double* re, const double* im, double* out) const {
  for (int k = 0; k <= n_ / 2; ++k) out[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
}

// ---------------------------------------------------------------------------
// Pitch detection

TPitchDetector::TPitchDetector() {
  SetAnalysisSize(false, kPitchRatios[kDefaultPitchLevel]);
  SetHarmonicWeights(1.0, 0.75, 0.5, 0.3);
}

void TPitchDetector::SetAnalysisSize(bool highResolution, double pitchThreshold) {
  pitchThreshold_ = pitchThreshold;
  sizeMult_ = highResolution ? 2 : 1;
  lastBin_ = highResolution ? 2047 : 1023;
  const int n = kRecBufSamples * sizeMult_;
  fft_.Resize(highResolution ? 12 : 11);
  window_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    window_[static_cast<size_t>(i)] = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * i / (n - 1));
  re_.assign(static_cast<size_t>(n), 0.0);
  im_.assign(static_cast<size_t>(n), 0.0);
  spectrum_.assign(static_cast<size_t>(n / 2 + 1), 0.0);
  scratch_.reserve(spectrum_.size());
  floor_.assign(spectrum_.size(), 0.0);
  humFrame_.assign(static_cast<size_t>(n), 0.0);
  harmonicSum_.assign(static_cast<size_t>(3 * lastBin_ / 2 + 1), 0.0);
}

void TPitchDetector::SetHarmonicWeights(double w1, double w2, double w3, double w4) {
  const double sum = w1 + w2 + w3 + w4;
  if (sum == 0.0)
    weights_ = {1.0, w2, w3, w4};
  else
    weights_ = {w1 / sum, w2 / sum, w3 / sum, w4 / sum};
}

void TPitchDetector::SetHarmonicsConfig(int config) {
  switch (config) {
    // The third partial weighs a little less than the fundamental: at equal
    // weights a pure tone (a whistle, a flute's upper register) ties with the
    // tone a twelfth below it, whose third partial it would be, and the lower
    // one won.
    case 1: SetHarmonicWeights(1.0, 0.1, 0.85, 0.0); break;
    case 2: SetHarmonicWeights(0.5, 1.0, 0.3, 0.7); break;
    default: SetHarmonicWeights(1.0, 0.7, 0.4, 0.15); break;
  }
}

int TPitchDetector::FreqToMidi(double f, int& cents) const {
  if (!(f > 9.0) || f >= 12500.0) {
    cents = 0;
    return 0;
  }
  const int note = static_cast<int>(RoundI((std::log2(f) - std::log2(concertPitch_) + 5.75) * 12.0));
  const double exact = concertPitch_ * std::pow(1.059463, note - 69);
  if (f > exact)
    cents = static_cast<int>(RoundI(100.0 * (f - exact) / (exact * 0.0594631)));
  else
    cents = static_cast<int>(RoundI(-100.0 * (exact - f) / (exact * 0.0561257)));
  return note;
}

void TPitchDetector::ClearToneFilter() {
  crowdHistory_ = 0;
  warmUp_ = 0;
  previousNote_ = 0;
  noteBefore_ = 0;
  previousFrequency_ = 0.0;
  toneHistory_ = {};
  historyIndex_ = 0;
  lastTone_ = 0;
}

int TPitchDetector::FilterDetectedTone(int tone) {
  int near = 0;
  for (int h : toneHistory_)
    if (h == 0 || std::abs(h - tone) <= 4) ++near;
  toneHistory_[static_cast<size_t>(historyIndex_)] = tone;
  historyIndex_ = (historyIndex_ + 1) & 3;
  if (near < 2 && tone > 0) return lastTone_;
  lastTone_ = tone;
  return tone;
}

void TPitchDetector::AnalyseFrame(const int16_t* frame) {
  const int n = FrameSize();
  for (int i = 0; i < n; ++i) {
    const auto r = static_cast<size_t>(fft_.BitReverse(i));
    re_[r] = frame[i] * window_[static_cast<size_t>(i)];
    im_[r] = 0.0;
  }
  fft_.Transform(re_.data(), im_.data());
  fft_.Magnitudes(re_.data(), im_.data(), spectrum_.data());
  humRemoved_ = 0;
  FindNoiseFloor();
  for (double mains : {50.0, 60.0})
    if (RemoveHum(frame, mains)) {
      humRemoved_ = static_cast<int>(mains);
      break;
    }
}

double TPitchDetector::LinePlace(int p) const {
  // The parabola through the logarithms of a peak and its neighbours (the
  // window's main lobe is nearly a Gaussian).
  auto S = [&](int k) { return spectrum_[static_cast<size_t>(k)]; };
  if (p < 1 || p >= lastBin_ || !(S(p - 1) > 0.0) || !(S(p + 1) > 0.0)) return p;
  const double a = std::log(S(p - 1)), b = std::log(S(p)), c = std::log(S(p + 1));
  const double curve = a - 2.0 * b + c;
  return curve < 0.0 ? p + 0.5 * (a - c) / curve : p;
}

bool TPitchDetector::RemoveHum(const int16_t* frame, double mains) {
  // Mains hum: a narrow line at the mains frequency (within 1.5 %, far
  // below the lowest note anyone sings or tunes) standing out of the noise
  // floor, and lines at whole multiples of it, at least one of the second
  // and third. Every line of the comb found (a peak within a third of a bin
  // of its place) is taken out of the frame, so that a voice above the hum
  // is found as if the hum were not there; the hum itself, below the lowest
  // note, is no note.
  auto S = [&](int k) { return spectrum_[static_cast<size_t>(k)]; };
  const double binHz = static_cast<double>(kMicSampleRate) / FrameSize();
  auto lineNear = [&](double place, double reach, double minFloors) {
    int best = -1;
    for (int k = std::max(2, static_cast<int>(std::floor(place - 1.0))); k <= static_cast<int>(std::ceil(place + 1.0)); ++k) {
      if (k < 2 || k >= lastBin_) continue;
      if (S(k) >= S(k - 1) && S(k) >= S(k + 1) && (best < 0 || S(k) > S(best))) best = k;
    }
    if (best < 0 || S(best) < minFloors * FloorAt(best)) return -1.0;
    const double at = LinePlace(best);
    return std::abs(at - place) <= reach ? at : -1.0;
  };
  const double first = lineNear(mains / binHz, 0.015 * mains / binHz + 0.05, 8.0);
  if (first < 0.0) return false;
  double f = first * binHz;
  if (lineNear(2.0 * f / binHz, 0.3, 4.0) < 0.0 && lineNear(3.0 * f / binHz, 0.3, 4.0) < 0.0) return false;
  // The comb's own frequency, from its lines weighted by their number and
  // strength (the higher lines place it more finely).
  std::array<double, kMaxHumLines + 1> lines{};
  double sum = 0.0, weight = 0.0;
  int count = 0;
  for (int h = 1; h <= kMaxHumLines && h * f / binHz < lastBin_ - 3; ++h) {
    const double at = lineNear(h * f / binHz, h == 1 ? 0.3 : 0.35, 2.0);
    lines[static_cast<size_t>(h)] = at;
    if (at < 0.0) continue;
    count = h;
    const double w = h * S(static_cast<int>(std::lround(at)));
    sum += w * at * binHz / h;
    weight += w;
  }
  if (weight > 0.0) f = sum / weight;
  // Each line is taken out of the frame as the steady sinusoid it is: its
  // amplitude and phase measured at its own frequency over the windowed
  // frame, the sinusoid subtracted; then the frame is analysed again.
  const int n = FrameSize();
  double wsum = 0.0;
  for (int i = 0; i < n; ++i) {
    humFrame_[static_cast<size_t>(i)] = frame[i];
    wsum += window_[static_cast<size_t>(i)];
  }
  for (int h = 1; h <= count; ++h) {
    if (lines[static_cast<size_t>(h)] < 0.0) continue;
    const double omega = 2.0 * std::numbers::pi * h * f / kMicSampleRate;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i) {
      const double v = humFrame_[static_cast<size_t>(i)] * window_[static_cast<size_t>(i)];
      re += v * std::cos(omega * i);
      im -= v * std::sin(omega * i);
    }
    const double a = 2.0 * std::hypot(re, im) / wsum, phase = std::atan2(im, re);
    for (int i = 0; i < n; ++i) humFrame_[static_cast<size_t>(i)] -= a * std::cos(omega * i + phase);
  }
  for (int i = 0; i < n; ++i) {
    const auto r = static_cast<size_t>(fft_.BitReverse(i));
    re_[r] = humFrame_[static_cast<size_t>(i)] * window_[static_cast<size_t>(i)];
    im_[r] = 0.0;
  }
  fft_.Transform(re_.data(), im_.data());
  fft_.Magnitudes(re_.data(), im_.data(), spectrum_.data());
  FindNoiseFloor();
  return true;
}

void TPitchDetector::FindHarmonicPeak(double& peak, int& peakBin) {
  const auto& s = spectrum_;
  auto S = [&](int k) { return s[static_cast<size_t>(k)]; };
  const auto [w1, w2, w3, w4] = weights_;
  std::fill(harmonicSum_.begin(), harmonicSum_.begin() + 20, 0.0);
  for (int e = 20; e <= lastBin_; ++e)
    harmonicSum_[static_cast<size_t>(e)] = w1 * S(e / 4) + w2 * S(e / 2) + w3 * S(3 * e / 4) + w4 * S(e);
  for (int e = lastBin_; e <= 3 * lastBin_ / 2; ++e)
    harmonicSum_[static_cast<size_t>(e)] = (w1 + w3) * S(e / 4) + (w2 + w4) * S(e / 2);
  peak = 0.0;
  peakBin = 0;
  for (size_t e = 0; e < harmonicSum_.size(); ++e)
    if (harmonicSum_[e] > peak) {
      peak = harmonicSum_[e];
      peakBin = static_cast<int>(e);
    }
}

void TPitchDetector::FindNoiseFloor() {
  // Bands of 16 bins (32 at high resolution) up to bin 64, then a quarter
  // of their start wide: narrow enough that pink noise or a room's rumble is
  // nearly level within a band, wide enough that a tone's partials fill
  // less than half of one, so that its median is the noise between them.
  const int minWidth = 16 * sizeMult_;
  int start = 5;
  while (start <= lastBin_) {
    const int end = std::min(lastBin_ + 1, start + std::max(minWidth, start / 4));
    scratch_.assign(spectrum_.begin() + start, spectrum_.begin() + end);
    auto mid = scratch_.begin() + static_cast<std::ptrdiff_t>(scratch_.size() / 2);
    std::nth_element(scratch_.begin(), mid, scratch_.end());
    std::fill(floor_.begin() + start, floor_.begin() + end, *mid);
    start = end;
  }
  std::fill(floor_.begin(), floor_.begin() + 5, floor_[5]);
  std::fill(floor_.begin() + lastBin_ + 1, floor_.end(), floor_[static_cast<size_t>(lastBin_)]);
}

double TPitchDetector::Salience(double peak, int e) const {
  const auto [w1, w2, w3, w4] = weights_;
  auto F = [&](int k) { return floor_[static_cast<size_t>(k)]; };
  const double under = e <= lastBin_ ? w1 * F(e / 4) + w2 * F(e / 2) + w3 * F(3 * e / 4) + w4 * F(e)
                                     : (w1 + w3) * F(e / 4) + (w2 + w4) * F(e / 2);
  // The floor of an input that is digitally silent between its partials is
  // taken as that of the quietest microphone's hiss.
  return peak / std::max(under, 16.0 * sizeMult_);
}

// Below this harmonic sum (at the normal resolution) a frame is silence
// whatever the setting: about the harmonic sum of a tone at -66 dBFS.
constexpr double kSilentHarmonicSum = 5000.0;

bool TPitchDetector::AboveThreshold(double peak, int peakBin) const {
  if (!(peak > kSilentHarmonicSum * sizeMult_)) return false;
  return Salience(peak, peakBin) > pitchThreshold_;
}

double TPitchDetector::SpectrumLevel() const {
  double sum = 0.0;
  for (int k = 5; k <= lastBin_; ++k) sum += spectrum_[static_cast<size_t>(k)];
  return sum / (lastBin_ - 5);
}

double TPitchDetector::NoiseFloor() const {
  auto first = spectrum_.begin() + 5, last = spectrum_.begin() + lastBin_ + 1;
  scratch_.assign(first, last);  // capacity kept from SetAnalysisSize: no allocation
  auto mid = scratch_.begin() + static_cast<std::ptrdiff_t>(scratch_.size() / 2);
  std::nth_element(scratch_.begin(), mid, scratch_.end());
  return *mid;
}

double TPitchDetector::PeakCentroid(int p) const {
  // A peak's place between bins. At a local maximum, the parabola through
  // the logarithms of it and its neighbours: the analysis window's main lobe
  // is nearly a Gaussian, whose logarithm that parabola fits. Elsewhere the
  // centroid of the bins around it no weaker than a sixteenth of it, within
  // the main lobe (two bins each way): beyond it lie only the noise's bins,
  // which in a noisy frame would pull the place off.
  auto S = [&](int k) { return spectrum_[static_cast<size_t>(k)]; };
  if (p > 1 && p < lastBin_ && S(p) >= S(p - 1) && S(p) >= S(p + 1) && S(p - 1) > 0.0 && S(p + 1) > 0.0) {
    const double a = std::log(S(p - 1)), b = std::log(S(p)), c = std::log(S(p + 1));
    const double curve = a - 2.0 * b + c;
    if (curve < 0.0) return p + 0.5 * (a - c) / curve;
  }
  constexpr int kMainLobe = 2;
  const double floor = S(p) / 16.0;
  double sum = p * S(p), weight = S(p);
  for (int k = p - 1; k > 0 && k >= p - kMainLobe && S(k) > floor; --k) {
    sum += k * S(k);
    weight += S(k);
  }
  for (int k = p + 1; k < lastBin_ && k <= p + kMainLobe && S(k) > floor; ++k) {
    sum += k * S(k);
    weight += S(k);
  }
  return weight > 0.0 ? sum / weight : p;
}

double TPitchDetector::FundamentalFrequency(int peakBin) const {
  // A harmonic-sum peak at bin e stands for a fundamental at bin e / 4. Each
  // harmonic h that is present is found near h times that bin; its centroid
  // divided by h estimates the fundamental, and the estimates are averaged
  // by the harmonics' strength.
  auto S = [&](int k) { return spectrum_[static_cast<size_t>(k)]; };
  auto localPeak = [&](double centre) {
    int best = std::clamp(static_cast<int>(std::lround(centre)), 1, lastBin_ - 1);
    const int lo = std::max(1, best - 1), hi = std::min(lastBin_ - 1, best + 1);
    for (int k = lo; k <= hi; ++k)
      if (S(k) > S(best)) best = k;
    return best;
  };
  // The peak nearest to where a partial is expected: uphill from there, no
  // further than 1 % of its frequency (at least one bin). A string's
  // partials are not exactly harmonic (the upper ones lie a little sharp), so
  // a partial expected from another one can lie a few bins from that place.
  auto nearestPeak = [&](double centre) {
    const double reach = std::max(1.0, centre / 100.0);
    int k = std::clamp(static_cast<int>(std::lround(centre)), 1, lastBin_ - 1);
    for (;;) {
      if (k + 1 < lastBin_ && S(k + 1) > S(k) && S(k + 1) >= S(k - 1) && k + 1 - centre <= reach)
        ++k;
      else if (k - 1 > 0 && S(k - 1) > S(k) && centre - (k - 1) <= reach)
        --k;
      else
        break;
    }
    return k;
  };
  double place = peakBin / 4.0;  // where the harmonic sum puts the fundamental
  int k1 = localPeak(place);
  // A tone whose lowest partials are weak wins the harmonic sum at one of
  // its harmonics: a piano in its upper register, whose fundamental dies away
  // faster than its octave, an octave too high; a brass tone, whose
  // fundamental and octave are weaker than its third harmonic, a twelfth too
  // high. The tone is taken at a d-th (d = 2, 3) of the winner when that bin
  // holds a peak of its own (no more than 48 dB under the winner) that stands
  // out of the noise, and one of the lower tone's partials between it and
  // twice the winner that is not a partial of the winner (for d = 2 the
  // third, at one and a half times the winner; for d = 3 the second, fourth
  // or fifth) is a clear peak no weaker than a sixteenth of the winner. An
  // octave below, a fundamental no weaker than a sixteenth of the winner and
  // well above the noise floor near it (FindNoiseFloor: pink noise or a
  // room's rumble rise towards the low bins) is enough on its own; a
  // twelfth below it is not (a piano's body resonates down there). A pure or
  // harmonic tone at the winner has only noise at those places.
  auto isPeak = [&](int k) { return k > 1 && k < lastBin_ - 1 && S(k) >= S(k - 1) && S(k) >= S(k + 1); };
  // An ensemble's partials are wide (its voices' detunings and vibratos: the
  // bins three away from the peak, beyond the window's main lobe, still hold
  // a good share of it), and its voices' beating pulls each partial's peak
  // off its place by more than the 1 % that a string's partials need. Below
  // such a winner, where no peak lies that near, the strongest one within
  // kEnsembleReach is the lower tone's, and it is taken only with the lower
  // tone's other partial (a talker's partial can lie that near as well).
  auto wide = [&](int k) { return k > 3 && k < lastBin_ - 3 && S(k - 3) + S(k + 3) > kWidePartial * S(k); };
  auto strongestPeakNear = [&](double at) {  // 0: none
    const double reach = kEnsembleReach * at;
    const int hi = std::min(lastBin_ - 2, static_cast<int>(std::floor(at + reach)));
    int best = 0;
    for (int k = std::max(2, static_cast<int>(std::ceil(at - reach))); k <= hi; ++k)
      if (isPeak(k) && (best == 0 || S(k) > S(best))) best = k;
    return best;
  };
  auto lowerTone = [&](int d) {
    if (k1 < 6 * d) return 0;
    const double below = static_cast<double>(k1) / d;
    int kl = nearestPeak(below);
    const bool onPlace = isPeak(kl);
    if (!onPlace && wide(k1)) kl = strongestPeakNear(below);
    if (!isPeak(kl) || S(kl) < S(k1) / 256.0) return 0;
    if (d == 2 && onPlace && S(kl) >= S(k1) / 16.0 && S(kl) >= 6.0 * FloorAt(kl)) return kl;
    if (S(kl) < 2.0 * FloorAt(kl)) return 0;
    // The clearer the lower tone's own peak, the less its other partial
    // needs to stand out of the noise.
    const double partialFloors = S(kl) >= 3.0 * FloorAt(kl) ? 3.0 : 5.0;
    const double c = PeakCentroid(k1);
    for (int m = 2; m < 2 * d; ++m) {
      if (m % d == 0) continue;
      const double at = m * c / d;
      if (at + at / 100.0 + 1.0 >= lastBin_ - 1) break;
      const int km = nearestPeak(at);
      if (isPeak(km) && S(km) >= partialFloors * FloorAt(km) && S(km) >= S(k1) / 16.0) return kl;
    }
    return 0;
  };
  // A bright tone can win at its sixth partial, which is the third of its
  // octave: a second step down is taken when the first one found a tone
  // that is itself the octave or twelfth of a lower one.
  for (int step = 0; step < 2; ++step) {
    bool lower = false;
    for (int d : {3, 2}) {
      if (const int kl = lowerTone(d)) {
        place = PeakCentroid(k1) / d;  // measured on the winner, the tone's d-th partial
        if (step > 0) place = (place + PeakCentroid(kl)) / 2.0;
        k1 = kl;
        lower = true;
        break;
      }
    }
    if (!lower) break;
  }
  // A choir, or a low voice on an open vowel, can win the harmonic sum at
  // whichever partial lies in the vowel's first resonance (near 700 Hz: a
  // fifth or seventh partial), its fundamental weak or hidden in noise. A
  // tone at a d-th of the winner (d up to 8, no lower than the lowest note)
  // has partials between the winner's own multiples, which a tone at the
  // winner does not. The tone is the lowest one (the largest d) for which
  // three in four of those places up to twice the winner (four at least
  // where the band reaches, never fewer than three) hold a clear partial: a peak three times the noise floor, no
  // weaker than a 16th of the winner (an 8th for d = 2 and 3, whose few
  // places a voice or talker under the tone could fill by chance). An
  // ensemble's partials are wide (its voices' detunings and vibratos), so a
  // partial is looked for within 2.5 % of its place.
  {
    const double c = PeakCentroid(k1);
    const double lowest = concertPitch_ * std::pow(2.0, (kLowestMicNote - 69.5) / 12.0) * FrameSize() / kMicSampleRate;
    double least = 0.0;
    auto clear = [&](double at) {
      const double reach = std::max(1.0, kEnsembleReach * at);
      const int lo = std::max(2, static_cast<int>(std::floor(at - reach)));
      const int hi = std::min(lastBin_ - 2, static_cast<int>(std::ceil(at + reach)));
      for (int k = lo; k <= hi; ++k)
        if (isPeak(k) && S(k) >= 3.0 * FloorAt(k) && S(k) >= least) return true;
      return false;
    };
    for (int d = 8; d >= 2; --d) {
      const double f = c / d;
      if (f < lowest || f < 4.0) continue;
      least = S(k1) / (d <= 3 ? 8.0 : 16.0);
      int places = 0, found = 0;
      for (int m = 1; (m < 2 * d || places < 4) && m * f < lastBin_ - 3; ++m) {
        if (m % d == 0) continue;
        ++places;
        found += clear(m * f);
      }
      if (places >= 3 && found * 4 >= places * 3) {
        place = f;
        k1 = localPeak(f);
        break;
      }
    }
  }
  // The other way round: a harmonic sum that weighs the second partial
  // above the first (the even-harmonics model) can win an octave below the
  // tone. A tone with nothing at that place nor at three times it, whose
  // sound all lies at its even multiples, repeats at twice its frequency:
  // it is the tone an octave up.
  {
    const int up = nearestPeak(2.0 * place);
    auto absent = [&](double at) {
      const int k = nearestPeak(at);
      return !(isPeak(k) && S(k) >= 4.0 * FloorAt(k)) || S(k) < S(up) / 64.0;
    };
    if (2.0 * place < lastBin_ - 2 && isPeak(up) && S(up) >= 8.0 * FloorAt(up) && absent(place) &&
        (3.0 * place >= lastBin_ - 2 || absent(3.0 * place))) {
      k1 = up;
      place = PeakCentroid(up);
    }
  }
  // The tone's first four partials, looked for near whole multiples of the
  // fundamental's place. The fundamental is the reference while it is no
  // weaker than an eighth of the strongest partial; once it has faded towards
  // the noise it is no measure, and the strongest partial, divided by its
  // number, is the reference. The partials are then taken again near
  // multiples of the reference, and every one no weaker than an eighth of
  // the strongest and within half a bin of the reference (divided by its
  // number) takes part, weighted by its strength.
  auto partialPlaces = [&](double f, std::array<int, 5>& bins) {
    bins = {};
    bins[1] = k1;
    int strongest = 1;
    for (int h = 2; h <= 4; ++h) {
      if (h * f >= lastBin_ - 2) break;
      bins[static_cast<size_t>(h)] = localPeak(h * f);
      if (S(bins[static_cast<size_t>(h)]) > S(bins[static_cast<size_t>(strongest)])) strongest = h;
    }
    return strongest;
  };
  std::array<int, 5> bins{};
  int strongest = partialPlaces(place, bins);
  const int refNo = S(k1) >= S(bins[static_cast<size_t>(strongest)]) / 8.0 ? 1 : strongest;
  const double ref = PeakCentroid(bins[static_cast<size_t>(refNo)]) / refNo;
  strongest = partialPlaces(ref, bins);
  const double top = S(bins[static_cast<size_t>(strongest)]);
  double sum = 0.0, weight = 0.0, lowest = 0.0, highest = 0.0;
  for (int h = 1; h <= 4; ++h) {
    const int k = bins[static_cast<size_t>(h)];
    if (k == 0 || S(k) < top / 8.0) continue;
    const double est = PeakCentroid(k) / h;
    if (std::abs(est - ref) > 0.5) continue;  // not this tone's harmonic
    lowest = weight > 0.0 ? std::min(lowest, est) : est;
    highest = std::max(highest, est);
    sum += est * S(k);
    weight += S(k);
  }
  double bin = weight > 0.0 ? sum / weight : ref;
  // One voice's or instrument's first partials agree on the fundamental
  // within a few cents (a string's inharmonicity is far smaller down
  // there). An ensemble's do not: its voices' detuned partials lie within a
  // bin of each other there, and their beating pulls the single peak they
  // make off its place, by up to half a semitone. Where the estimates differ
  // by more than a quarter of a semitone, the fundamental is fitted to the
  // partials up to the eighth instead, each partial's place weighing by its
  // number as well as its strength: the higher partials place it more
  // finely. Twice, the first time over the first four partials only: the
  // partials are looked for near multiples of the estimate (within 3 %, as
  // wide as an ensemble's partials), which the first fit brings closer.
  if (weight > 0.0 && highest - lowest > kUnresolvedSpread * bin) {
    for (int most : {4, kFittedPartials}) {
      std::array<int, kFittedPartials + 1> at{};
      double loudest = 0.0;
      for (int h = 1; h <= most; ++h) {
        const double centre = h * bin;
        const int lo = std::max(2, static_cast<int>(std::ceil(centre * 0.97)));
        const int hi = static_cast<int>(std::floor(centre * 1.03));
        if (hi >= lastBin_ - 2) break;
        int& best = at[static_cast<size_t>(h)];
        for (int k = lo; k <= hi; ++k)
          if (isPeak(k) && (best == 0 || S(k) > S(best))) best = k;
        if (best != 0) loudest = std::max(loudest, S(best));
      }
      double moment = 0.0, spread = 0.0;
      for (int h = 1; h <= most; ++h) {
        const int k = at[static_cast<size_t>(h)];
        if (k == 0 || S(k) < loudest / 8.0) continue;
        moment += S(k) * h * PeakCentroid(k);
        spread += S(k) * h * h;
      }
      if (spread > 0.0) bin = moment / spread;
    }
  }
  // A wide vibrato (a trained singer's) spreads each partial over its swing,
  // its strongest bins near the extremes, where the frame's partial peaks
  // follow whichever extreme the window's middle falls on: the centre of
  // the partials' course through the frame is the pitch heard.
  if (const TVibrato v = Vibrato(bin); v.swing >= kWideVibrato) bin = v.centre;
  return bin * kMicSampleRate / FrameSize();
}

double TPitchDetector::SeriesFit(double fundamental) const {
  // The spectrum near x, smoothed over the window's main lobe (two bins
  // each way, weighted by a smooth bump): a sine's peak then sums highest at
  // its own place, between the bins, and an ensemble's wide partial at its
  // middle.
  auto at = [&](double x) {
    const int k0 = static_cast<int>(std::floor(x));
    if (k0 < 2 || k0 + 3 >= lastBin_) return 0.0;
    double sum = 0.0;
    for (int k = k0 - 1; k <= k0 + 2; ++k) {
      const double d = (x - k) / 2.0, bump = 1.0 - d * d;
      if (bump > 0.0) sum += spectrum_[static_cast<size_t>(k)] * bump * bump;
    }
    return sum;
  };
  auto series = [&](double f) { return at(f) + at(2.0 * f) + at(3.0 * f) + at(4.0 * f); };
  // Over the whole reach in coarse steps, then finely around the best of
  // them. A coarse step moves the fourth partial by a hundredth of its place:
  // no further than the bump reaches (two bins) up to C6 at the normal frame
  // size; above, it can pass over that partial, and the first three lead.
  double best = fundamental, bestSum = -1.0;
  auto search = [&](double from, double step, int steps) {
    for (int i = 0; i <= steps; ++i) {
      const double f = from + step * i, sum = series(f);
      if (sum > bestSum) {
        bestSum = sum;
        best = f;
      }
    }
  };
  const double coarse = fundamental * kEnsembleReach / kSeriesFitCoarse;
  search(fundamental - kSeriesFitCoarse * coarse, coarse, 2 * kSeriesFitCoarse);
  const double fine = coarse / kSeriesFitFine;
  search(best - coarse, fine, 2 * kSeriesFitFine);
  return best;
}

TPitchDetector::TVibrato TPitchDetector::Vibrato(double fundamental) const {
  TVibrato v;
  if (!(fundamental > 4.0)) return v;
  // The window's main lobe and the vibrato's own side lines (its rate, about
  // a bin) reach beyond the widest pitch.
  const double lobe = 2.0 + sizeMult_;
  // Each partial's band is moved down to 0 Hz and transformed back with
  // kBandSamples points: the frame's every (FrameSize() / kBandSamples)-th
  // sample of the partial alone, as an analytic signal turning at its
  // offset from the band's middle bin (less than half a turn a sample).
  const int m = kBandSamples;
  std::array<std::array<double, kStretches>, 5> course{};
  std::array<double, 5> power{}, mean{};
  int partials = 0;
  double strongest = 0.0;
  const int from = m / 16, to = m - m / 16, stretch = (to - from) / kStretches;
  for (int h = 1; h <= 4; ++h) {
    const double at = h * fundamental, half = kWidestVibrato * at + lobe;
    if (half > fundamental / 2.0 || at + half >= lastBin_ || half >= m / 2 - 1) break;
    const int middle = static_cast<int>(std::lround(at));
    const int lo = std::max(1, static_cast<int>(std::ceil(at - half)));
    const int hi = static_cast<int>(std::floor(at + half));
    // The inverse transform by the forward one, on the conjugate.
    bandRe_.fill(0.0);
    bandIm_.fill(0.0);
    double p = 0.0;
    for (int k = lo; k <= hi; ++k) {
      const auto r = static_cast<size_t>(bandFft_.BitReverse((k - middle + m) % m));
      bandRe_[r] = re_[static_cast<size_t>(k)];
      bandIm_[r] = -im_[static_cast<size_t>(k)];
      p += spectrum_[static_cast<size_t>(k)] * spectrum_[static_cast<size_t>(k)];
    }
    bandFft_.Transform(bandRe_.data(), bandIm_.data());
    // The phase the partial turns through in each stretch (the signal's
    // conjugate: its turns are counted backwards), the middle bin's own
    // turns added: its mean frequency there, in bins.
    double total = 0.0;
    for (int s = 0; s < kStretches; ++s) {
      double turn = 0.0;
      for (int i = from + s * stretch; i < from + (s + 1) * stretch; ++i) {
        const auto a = static_cast<size_t>(i), b = static_cast<size_t>(i + 1);
        turn -= std::atan2(bandIm_[b] * bandRe_[a] - bandRe_[b] * bandIm_[a],
                           bandRe_[b] * bandRe_[a] + bandIm_[b] * bandIm_[a]);
      }
      const double bins = middle + turn * m / (2.0 * std::numbers::pi * stretch);
      course[static_cast<size_t>(h)][static_cast<size_t>(s)] = bins / h;
      total += bins;
    }
    mean[static_cast<size_t>(h)] = total / (kStretches * h);
    power[static_cast<size_t>(h)] = p;
    strongest = std::max(strongest, p);
    partials = h;
  }
  if (partials == 0) return v;
  // The partials that take part: no weaker than a 64th of the strongest in
  // power, each weighing by its power and number (the higher ones place the
  // fundamental more finely). Moving together takes two of them at least:
  // one alone (a voice's fundamental at a multiple of a lower place) says
  // nothing of a series.
  double sum = 0.0, weight = 0.0;
  int taking = 0;
  std::array<double, kStretches> together{};
  for (int h = 1; h <= partials; ++h) {
    const auto i = static_cast<size_t>(h);
    if (power[i] < strongest / 64.0) continue;
    ++taking;
    const double w = power[i] * h;
    sum += w * mean[i];
    weight += w;
    for (int s = 0; s < kStretches; ++s) together[static_cast<size_t>(s)] += w * course[i][static_cast<size_t>(s)];
  }
  v.centre = sum / weight;
  if (taking < 2) return v;
  double highest = -1e9, lowest = 1e9, travel = 0.0, apart = 0.0;
  for (int s = 0; s < kStretches; ++s) {
    const double c = 1200.0 * std::log2(together[static_cast<size_t>(s)] / weight / v.centre);
    if (s > 0) travel += std::abs(c - 1200.0 * std::log2(together[static_cast<size_t>(s - 1)] / weight / v.centre));
    highest = std::max(highest, c);
    lowest = std::min(lowest, c);
    for (int h = 1; h <= partials; ++h) {
      const auto i = static_cast<size_t>(h);
      if (power[i] < strongest / 64.0) continue;
      const double d = 1200.0 * std::log2(course[i][static_cast<size_t>(s)] / v.centre) - c;
      apart += d * d;
    }
  }
  apart = std::sqrt(apart / (taking * kStretches));
  // One source's partials move together: they lie apart from their common
  // course by little against its swing. A vibrato turns back within the
  // frame (a glide goes one way).
  const double range = highest - lowest;
  if (apart <= std::max(kTogether, kTogetherShare * range) &&
      travel >= range + std::max(kTurnsBack, kTurnsBackShare * range))
    v.swing = range;
  return v;
}

namespace {
// The harmonic sum of the tone at `fundamental` (in bins) over the same sum
// of the noise between its partials: each of the first four partials counts
// with its strongest bin within reach(at) of its place `at`; the noise near
// it is the median of the bins within half a spacing of it that lie further
// than own(place) from every partial's place (the band's floor where none
// do). `between` is work space.
template <class Reach, class Own>
double SalienceBetweenPartials(const TPitchDetector& p, double fundamental, Reach reach, Own own,
                               std::vector<double>& between) {
  const auto& s = p.Spectrum();
  auto S = [&](int k) { return s[static_cast<size_t>(k)]; };
  const auto& weights = p.HarmonicWeights();
  double sum = 0.0, under = 0.0;
  for (int h = 1; h <= 4; ++h) {
    const double at = h * fundamental, r = reach(at);
    if (at + fundamental / 2.0 >= p.LastBin()) break;
    double strongest = 0.0;
    const int last = static_cast<int>(std::ceil(at + r));
    for (int k = std::max(1, static_cast<int>(std::floor(at - r))); k <= last; ++k)
      strongest = std::max(strongest, S(k));
    between.clear();
    for (int k = std::max(5, static_cast<int>(std::ceil(at - fundamental / 2.0)));
         k <= static_cast<int>(std::floor(at + fundamental / 2.0)); ++k) {
      const double m = std::max(1.0, std::round(k / fundamental));
      if (std::abs(k - m * fundamental) > own(m * fundamental)) between.push_back(S(k));
    }
    double floor = p.FloorAt(static_cast<int>(std::lround(at)));
    if (!between.empty()) {
      auto mid = between.begin() + static_cast<std::ptrdiff_t>(between.size() / 2);
      std::nth_element(between.begin(), mid, between.end());
      floor = *mid;
    }
    sum += weights[static_cast<size_t>(h - 1)] * strongest;
    under += weights[static_cast<size_t>(h - 1)] * floor;
  }
  return sum / std::max(under, 16.0 * p.SizeMult());
}
}  // namespace

bool TPitchDetector::VibratoAboveThreshold(double fundamental) const {
  // A wide vibrato spreads each partial over its swing: its strongest bin
  // is lower than a held partial's, and its skirts fill much of the band
  // the noise floor is the median of (FindNoiseFloor), so that the harmonic
  // sum stands out of that floor by less than the tone does. The tone is
  // judged instead on its partials' strongest bins within their swing, over
  // the noise between the swings, weighted as the harmonic sum weighs them;
  // only when its partials move together as a vibrato's do.
  const TVibrato v = Vibrato(fundamental);
  if (!(v.swing >= kWideVibrato)) return false;
  const double swing = std::exp2(kSwingReach * v.swing / 1200.0) - 1.0, lobe = 2.0 + sizeMult_;
  auto inSwing = [&](double at) { return swing * at + lobe; };
  return SalienceBetweenPartials(*this, v.centre, inSwing, inSwing, scratch_) > pitchThreshold_;
}

inline bool TPitchDetector::ClearPeak(int k, double top) const {
  const double s = spectrum_[static_cast<size_t>(k)];
  return s >= spectrum_[static_cast<size_t>(k - 1)] && s > spectrum_[static_cast<size_t>(k + 1)] && s >= top / 10.0 &&
         s >= 4.0 * FloorAt(k);
}

double TPitchDetector::OtherSourcesShare(double frequency, int& peaks, double reach, bool* fundamentalHeard) const {
  // The clear peaks: local maxima no weaker than a tenth of the strongest
  // and four times the noise floor near them (a noise's bins hardly ever
  // reach that). A partial of the tone lies within `reach` of a whole
  // multiple of its fundamental (a share of its frequency, at least a bin
  // and a half).
  auto S = [&](int k) { return spectrum_[static_cast<size_t>(k)]; };
  peaks = 0;
  const double fundamental = frequency * FrameSize() / kMicSampleRate;
  if (!(fundamental > 1.0)) return 0.0;
  double top = 0.0;
  for (int k = 5; k < lastBin_; ++k) top = std::max(top, S(k));
  // A vibrato spreads each partial over its swing (and the window's main
  // lobe and the vibrato's side lines a little beyond): the peaks within it
  // are the tone's own (high up, where the swings of neighbouring partials
  // meet, every peak is). The swing is measured once a peak lies beyond the
  // partials' own reach.
  double swing = -1.0;
  double all = 0.0, other = 0.0;
  for (int k = 5; k < lastBin_; ++k) {
    if (!ClearPeak(k, top)) continue;
    const double power = S(k) * S(k);
    all += power;
    const double h = std::max(1.0, std::round(k / fundamental));
    const double off = std::abs(k - h * fundamental);
    if (off <= std::max(1.5 * sizeMult_, reach * k)) {
      if (h == 1.0 && fundamentalHeard) *fundamentalHeard = true;
      continue;
    }
    if (swing < 0.0) {
      const TVibrato v = Vibrato(fundamental);
      swing = v.swing > 0.0 ? std::exp2(kSwingReach * v.swing / 1200.0) - 1.0 : 0.0;
    }
    if (!(swing > 0.0 && off <= swing * k + 2.0 + sizeMult_)) {
      other += power;
      ++peaks;
    }
  }
  return all > 0.0 ? other / all : 0.0;
}

bool TPitchDetector::OneSource(double& frequency) const {
  // Other sources' clear peaks (two at least: another series, not a stray
  // line) holding more than an eighth of the clear peaks' power make the
  // frame several sources, whichever voice leads it. Unless those peaks are
  // the tone's own other partials: a choir, whose fundamental is weak, can
  // win at its octave or double octave, and a clarinet, some of whose upper
  // partials are as strong as its fundamental, at its fifth or seventh
  // partial. The tone that many times below, every clear peak its partial
  // but for one stray line (a twentieth of their power at most), is the one
  // heard. Below the octave, a partial's places lie a third of the winner
  // apart or closer, and two voices a little over a fourth apart (near 11:8)
  // would fit them within 4 %: there the partials must lie closer to them.
  // There the fundamental itself must sound, too (only a choir's is weak,
  // and it wins at the octave or double octave): two talkers a fifth apart
  // are exactly the partials of a tone a twelfth under the upper one, which
  // nobody sang.
  int otherPeaks = 0;
  if (!(OtherSourcesShare(frequency, otherPeaks, kPartialReach) > kOtherSourcesShare && otherPeaks >= 2)) return true;
  for (int d : {2, 3, 4, 5, 6, 7, 8}) {
    const double reach = d == 2 ? kPartialReach : kCloseReach;
    bool heard = false;
    if (OtherSourcesShare(frequency / d, otherPeaks, reach, &heard) > kStrayShare || otherPeaks > 1) continue;
    if (d != 2 && d != 4 && !heard) continue;
    frequency /= d;
    return true;
  }
  // Two layers of one sound, at the tone or (a choir's weak fundamental) an
  // octave under it.
  for (int d : {1, 2}) {
    if (const double layers = LayersPitch(frequency / d * FrameSize() / kMicSampleRate); layers > 0.0) {
      frequency = layers;
      return true;
    }
  }
  return false;
}

double TPitchDetector::LayersPitch(double fundamental) const {
  // The other layer is placed by the strongest clear peak that is no
  // partial of the first (within the closer reach): its partial of the
  // nearest number. Each layer weighs by the power of the clear peaks that
  // are its partials alone; a peak both could be (the low partials, where
  // the layers are not apart by a bin) weighs for neither.
  if (!(fundamental > 1.0)) return 0.0;
  double top = 0.0;
  for (int k = 5; k < lastBin_; ++k) top = std::max(top, spectrum_[static_cast<size_t>(k)]);
  auto partialOf = [&](double k, double f) {
    return std::abs(k - std::max(1.0, std::round(k / f)) * f) <= std::max(1.5 * sizeMult_, kCloseReach * k);
  };
  int strongest = 0;
  for (int k = 5; k < lastBin_; ++k)
    if (ClearPeak(k, top) && !partialOf(k, fundamental) &&
        (strongest == 0 || spectrum_[static_cast<size_t>(k)] > spectrum_[static_cast<size_t>(strongest)]))
      strongest = k;
  if (strongest == 0) return 0.0;
  const double at = PeakCentroid(strongest);
  const double other = at / std::max(1.0, std::round(at / fundamental));
  if (!(std::abs(std::log2(other / fundamental)) <= kLayersApart / 1200.0)) return 0.0;
  double first = 0.0, second = 0.0, neither = 0.0, all = 0.0;
  for (int k = 5; k < lastBin_; ++k) {
    if (!ClearPeak(k, top)) continue;
    const double power = spectrum_[static_cast<size_t>(k)] * spectrum_[static_cast<size_t>(k)];
    const bool a = partialOf(k, fundamental), b = partialOf(k, other);
    all += power;
    if (a && !b) first += power;
    if (b && !a) second += power;
    if (!a && !b) neither += power;
  }
  if (neither > kStrayShare * all || !(first > 0.0) || !(second > 0.0)) return 0.0;
  const double mean = std::exp2((first * std::log2(fundamental) + second * std::log2(other)) / (first + second));
  return mean * kMicSampleRate / FrameSize();
}

bool TPitchDetector::FindSpectrumPeak(double& frequency) const {
  int best = 5;
  for (int k = 6; k <= lastBin_; ++k)
    if (spectrum_[static_cast<size_t>(k)] > spectrum_[static_cast<size_t>(best)]) best = k;
  if (!(spectrum_[static_cast<size_t>(best)] > pitchThreshold_)) return false;
  // Whole hertz on purpose: a bin is several hertz wide, so the fraction
  // would carry no information.
  frequency = static_cast<double>((best * kMicSampleRate) / FrameSize());  // NOLINT(bugprone-integer-division)
  return true;
}

void TPitchDetector::ClearBelowLevel(double a, double b) {
  const double level = a / b;
  for (int k = 5; k <= lastBin_; ++k)
    if (spectrum_[static_cast<size_t>(k)] < level) spectrum_[static_cast<size_t>(k)] = 0.0;
}

double TPitchDetector::PhaseFrequencyEstimate(int bin) {
  const double pi = std::numbers::pi;
  double total = 0.0;
  for (int k = bin - 1; k <= bin + 1; ++k) {
    const double p = std::atan2(im_[static_cast<size_t>(k)], re_[static_cast<size_t>(k)]);
    double d = p - storedPhase_;
    storedPhase_ = p;
    d -= k * pi;
    auto m = static_cast<int64_t>(std::trunc(d / pi));
    if (m % 2 != 0) m += m > 0 ? 1 : -1;
    d -= static_cast<double>(m) * pi;
    total += (k + d / pi) * kMicSampleRate / FrameSize();
  }
  return total / 3.0;
}

namespace {
// A harmonic sum that falls short of the threshold is looked at again
// (SeriesSalience): among talkers, when it falls short by no more than a
// fifth; no further, as a talker alone in a crowd for a moment stands out of
// the noise between its partials as well, and its harmonic sum falls further
// short. In a quiet room, when it reaches half the threshold: a low choir
// section whose partials beat and split, or a tone still swelling in, spreads
// its sum over its partials' wide skirts, and stands out between them.
constexpr double kNearThreshold = 0.8, kNearThresholdQuiet = 0.5;
// A frame short of the threshold whose harmonic sum still reaches this
// share of it is voiced enough to be a talker (a trace of a crowd when its
// peaks are several sources).
constexpr double kVoicedSalience = 0.3;
// How far a partial of the series may lie from its place (a share of its
// frequency: an ensemble's partials are wide) and how many bins each way of
// it the window's main lobe spreads it further.
constexpr double kSeriesReach = 0.03;
constexpr int kMainLobeBins = 2;

// The harmonic sum of the tone at `fundamental` (in bins) over the same sum
// of the noise between its partials. The band median under a low note's
// partials (FindNoiseFloor) lands on their skirts when they are wide (an
// ensemble's detuned voices, a tone still swelling) and a partial and its
// skirts fill much of a band; the bins within half a spacing of each partial
// that lie outside every partial's main lobe are the noise the series
// stands out of. Each partial counts with its strongest bin near its place.
double SeriesSalience(const TPitchDetector& p, double fundamental) {
  std::vector<double> between;
  return SalienceBetweenPartials(
      p, fundamental, [](double at) { return std::max(1.0, kSeriesReach * at); },
      [](double place) { return std::max(1.0, kSeriesReach * place) + kMainLobeBins; }, between);
}
}  // namespace

// A crowd around the microphone: talkers whose voices this detector found
// as several sources at once (no note, or voiced frames short of a note) on
// at least kCrowdEvidence of the last kCrowdMemory buffers (3 s). Among
// talkers one of them is now and then alone on a vowel for a buffer or two,
// a short tone in every way; there a note is named only once three buffers
// in a row agree on it (372 ms later than in a quiet room), or two whose
// pitches lie within kSteadyCents of each other: a held note's two do, from
// one buffer to the next, far more often than a talker's voice, which glides
// through each syllable. A singer or a player alone is hardly ever heard as
// two sources twice within 3 s, even on a line that glides from note to
// note (a sung line with glides and breaths: one buffer in 500 held back).
constexpr int kCrowdMemory = 16, kCrowdEvidence = 2;
constexpr double kSteadyCents = 8.0;

// Until the microphone has heard kCrowdMemory buffers since it opened, the
// detector does not know whether it is among talkers (a classroom), and
// judges as among them. In the program the microphone is opened when the
// user chooses it, and stays open from question to question; only a note
// sung in its first 3 s comes one buffer later.
void TPitchDetector::MicrophoneOpened() {
  ClearToneFilter();
  warmUp_ = kCrowdMemory;
}

int TPitchDetector::GetMidiTone(const int16_t* frame, int& cents, double& frequency, IMicEvents& ev) {
  auto crowdHeard = [this] { return std::popcount(crowdHistory_) >= kCrowdEvidence; };
  severalSources_ = false;
  int c = 0;
  double f = 0.0;
  const int note = FrameTone(frame, crowdHeard() || warmUp_ > 0, c, f, ev);
  crowdHistory_ = ((crowdHistory_ << 1) | (severalSources_ ? 1u : 0u)) & ((1u << kCrowdMemory) - 1u);
  // Right after the microphone opened, as among talkers, but two buffers
  // are enough: a note sung at once comes one buffer later, not two.
  const bool heard = crowdHeard(), crowd = heard || warmUp_ > 0;
  if (warmUp_ > 0) --warmUp_;
  const int previous = previousNote_, before = noteBefore_;
  const double previousHz = previousFrequency_;
  noteBefore_ = previous;
  previousNote_ = note;
  previousFrequency_ = note != 0 ? f : 0.0;
  if (note == 0 || (crowd && note != previous)) return 0;
  if (heard && note != before && !(std::abs(1200.0 * std::log2(f / previousHz)) <= kSteadyCents)) return 0;
  cents = c;
  frequency = f;
  return note;
}

int TPitchDetector::FrameTone(const int16_t* frame, bool amongTalkers, int& cents, double& frequency, IMicEvents& ev) {
  try {
    AnalyseFrame(frame);
    double peak = 0.0;
    int peakBin = 0;
    FindHarmonicPeak(peak, peakBin);
    const double lv = std::max(SpectrumLevel(), 1934.0);
    ev.PeakLevel(1, static_cast<int32_t>(RoundI(12.0 * std::log2(lv) - 130.0)));
    FindNoiseFloor();
    lastSalience_ = peak > 0.0 ? Salience(peak, peakBin) : 0.0;
    // A frame whose harmonic sum falls a little short of the threshold is
    // still a held note when the tone, alone in the frame, stands out of the
    // noise between its partials by the threshold (see the end).
    const bool above = AboveThreshold(peak, peakBin);
    if (!above && !(peak > kSilentHarmonicSum * sizeMult_)) return 0;
    double f = FundamentalFrequency(peakBin);
    const bool clear = above || VibratoAboveThreshold(f * FrameSize() / kMicSampleRate);
    if (!clear && !(lastSalience_ > (amongTalkers ? kNearThreshold : kNearThresholdQuiet) * pitchThreshold_)) {
      // No note, but still a trace of a crowd: talkers' gliding voices
      // together seldom reach the threshold, yet their partials stand out.
      double heard = f;
      if (lastSalience_ >= kVoicedSalience * pitchThreshold_ && !OneSource(heard)) severalSources_ = true;
      return 0;
    }
    int c = 0;
    int note = FreqToMidi(f, c);
    // Nothing below the lowest note an exercise or the tuner uses is a note.
    if (note < kLowestMicNote) return 0;
    // Talkers in a crowd: each voice a series of partials of its own, on its
    // own gliding pitch (OneSource). The source may be heard elsewhere than
    // the tone found (some times lower, or between two layers); below the
    // lowest note it is no note, and the frame counts as several sources.
    double source = f;
    if (!OneSource(source)) {
      severalSources_ = true;
      return 0;
    }
    if (source != f) {
      f = source;
      note = FreqToMidi(f, c);
      if (note < kLowestMicNote) {
        severalSources_ = true;
        return 0;
      }
    }
    // Short of the threshold: a wide-partialled low note (an ensemble, a
    // tone swelling in), whose own skirts lift the band median under it.
    // Judged on the noise between its partials, and only while no other
    // source's clear peak is in the frame: a talker in a crowd, alone for a
    // moment, stands out of the noise between its partials as well.
    if (!clear) {
      int otherPeaks = 0;
      if (OtherSourcesShare(f, otherPeaks, kPartialReach) > 0.0) return 0;
      if (!(SeriesSalience(*this, f * FrameSize() / kMicSampleRate) > pitchThreshold_)) return 0;
    }
    // An ensemble's beating can pull its first partials' peaks off their
    // places, the fundamental's by up to half a semitone, and the estimate
    // above with them (a split fundamental taken as the reference, the upper
    // partials looked for near its multiples). The series as a whole still
    // lies at the note sung: where it lies over a quarter of a semitone from
    // the estimate, it names the note. Only here, once the octave is settled:
    // fitted before, an estimate an octave high would move onto the octave's
    // own partials and pass the other-sources test that brings it down. Not
    // on a wide vibrato, whose partials' peaks lie at its extremes: the
    // estimate is its centre, the note heard.
    const double estimate = f * FrameSize() / kMicSampleRate, fitted = SeriesFit(estimate);
    if (std::abs(fitted - estimate) > kUnresolvedSpread * estimate && Vibrato(estimate).swing < kWideVibrato) {
      f = fitted * kMicSampleRate / FrameSize();
      note = FreqToMidi(f, c);
      if (note < kLowestMicNote) return 0;
    }
    cents = c;
    frequency = f;
    return note;
  } catch (const std::exception&) {
    ev.AnalysisError("GetMidiTone", "Error in FFT or FreqToMidi");
    return 0;
  }
}
