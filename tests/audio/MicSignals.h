// SPDX-License-Identifier: GPL-3.0-or-later
// Microphone test signals from real instrument sounds and claps: tones of
// the built-in synthesizer rendered at four times the microphone's rate and
// filtered down, with noise; the pitch a tone really has; noise-burst claps
// over background noise. Used by the microphone tests and by the comparison
// program in tools/miccompare.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "MicTestSupport.h"
#include "audio/AudioAnalysis_Mic.h"
#include "audio/platform/FluidSynthEngine.h"
#include "audio/platform/MicStream.h"

namespace micsignals {

constexpr int kRate = 11025;
constexpr int kOversample = 4;
constexpr int kHiRate = kRate * kOversample;

// Windowed-sinc low pass for the 4:1 decimation, cut off at 4.8 kHz.
inline const std::vector<double>& LowPass() {
  static const std::vector<double> taps = [] {
    const int n = 127;
    std::vector<double> t(static_cast<size_t>(n));
    const double fc = 4800.0 / kHiRate;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      const double m = i - (n - 1) / 2.0;
      const double sinc = m == 0 ? 2 * fc : std::sin(2 * M_PI * fc * m) / (M_PI * m);
      const double blackman = 0.42 - 0.5 * std::cos(2 * M_PI * i / (n - 1)) + 0.08 * std::cos(4 * M_PI * i / (n - 1));
      t[size_t(i)] = sinc * blackman;
      sum += t[size_t(i)];
    }
    for (double& v : t) v /= sum;
    return t;
  }();
  return taps;
}

struct TInstrument {
  const char* name;
  int program;
  double minRight;  // share of steady frames named right
};

// One held tone of the synthesizer, mono, at the synthesizer's own level:
// rendered at four times the microphone rate and filtered down, as a sound
// card's converter would (so that no harmonic folds back into the band).
// bendCents: the channel's pitch bend while the note sounds (the
// synthesizer bends by up to two semitones). The release is left to die
// away before the next tone.
inline std::vector<double> RenderFiltered(TFluidSynthEngine& synth, int program, int note, int frames,
                                          double bendCents = 0.0) {
  const int hiFrames = frames * kOversample;
  if (bendCents != 0.0) {
    const int bend = std::clamp(int(std::lround(8192.0 + bendCents / 200.0 * 8192.0)), 0, 16383);
    synth.Send(0xE0, uint8_t(bend & 0x7F), uint8_t(bend >> 7));
  }
  synth.Send(0xC0, uint8_t(program), 0);
  synth.Send(0x90, uint8_t(note), 100);
  std::vector<float> l(static_cast<size_t>(hiFrames)), r(static_cast<size_t>(hiFrames));
  synth.Render(l.data(), r.data(), hiFrames);
  synth.Send(0x80, uint8_t(note), 0);
  std::vector<float> tail(static_cast<size_t>(kHiRate)), tail2(static_cast<size_t>(kHiRate));
  synth.Render(tail.data(), tail2.data(), kHiRate);
  if (bendCents != 0.0) synth.Send(0xE0, 0, 0x40);
  std::vector<double> hi(static_cast<size_t>(hiFrames));
  for (int i = 0; i < hiFrames; ++i) hi[size_t(i)] = 0.5 * (l[size_t(i)] + r[size_t(i)]);
  const std::vector<double>& taps = LowPass();
  const int half = int(taps.size()) / 2;
  std::vector<double> x(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    double v = 0;
    for (int k = 0; k < int(taps.size()); ++k) {
      const int j = i * kOversample + k - half;
      if (j >= 0 && j < hiFrames) v += taps[size_t(k)] * hi[size_t(j)];
    }
    x[size_t(i)] = v;
  }
  return x;
}

// One held tone rendered as 16-bit mono with noise snrDb below its power.
inline std::vector<int16_t> RenderTone(TFluidSynthEngine& synth, int program, int note, int frames, double snrDb,
                                unsigned seed) {
  const std::vector<double> x = RenderFiltered(synth, program, note, frames);
  // Played at a steady level: the held part (after the attack) is brought
  // to an RMS of 4000, as a tone sung or played near the microphone.
  double power = 0;
  const int steady = frames * 15 / 80;
  for (int i = steady; i < frames; ++i) power += x[size_t(i)] * x[size_t(i)];
  power = std::max(power / (frames - steady), 1e-12);
  const double gain = 4000.0 / std::sqrt(power);
  power = 4000.0 * 4000.0;
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, std::sqrt(power / std::pow(10.0, snrDb / 10.0)));
  std::vector<int16_t> out(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    out[size_t(i)] = int16_t(std::clamp(std::lround(x[size_t(i)] * gain + noise(rng)), -32768L, 32767L));
  return out;
}

// The tone's own pitch, measured over the whole held part: the harmonic
// sum of a DFT scanned in half-cent steps within 40 cents of the note. Sound
// fonts tune their samples a few cents off equal temperament; the detector
// is judged against what sounds, not against the nominal pitch.
inline double MeasuredPitch(const std::vector<int16_t>& sig, int from, int note) {
  const double nominal = MidiToHz(note);
  double best = nominal, bestMag = -1;
  for (double c = -40; c <= 40; c += 0.5) {
    const double f = nominal * std::pow(2.0, c / 1200.0);
    double mag = 0;
    for (int h = 1; h <= 2 && h * f < kRate / 2; ++h) {
      // DFT at h * f by a rotating phasor.
      const std::complex<double> step = std::polar(1.0, -2 * M_PI * h * f / kRate);
      std::complex<double> w = std::polar(1.0, -2 * M_PI * h * f / kRate * from), acc = 0;
      for (int i = from; i < int(sig.size()); ++i, w *= step) acc += double(sig[size_t(i)]) * w;
      mag += std::abs(acc) / h;
    }
    if (mag > bestMag) {
      bestMag = mag;
      best = f;
    }
  }
  return best;
}

// Start of the held part of a rendered tone (the attack is not steady).
inline int HeldStart() { return kRate * 15 / 100; }

inline double FrameRms(const int16_t* x, int n) {
  double p = 0;
  for (int i = 0; i < n; ++i) p += double(x[i]) * x[i];
  return std::sqrt(p / n);
}



// How a detector names the steady frames of one rendered tone, in
// half-overlapping frames. The steady part of a tone starts after its attack
// (HeldStart) and lasts while the tone stays within 10 dB of its loudest
// frame and above the detection level; it ends at the first frame that is
// not. A frame is below the detection level when its harmonic sum does not
// stand out of its noise floor by the pitch threshold: the sensitivity setting's own measure of
// a tone loud enough to be named (a piano tone dies away into it, and from
// there on "no tone" is the right answer). Every instrument, and the other
// detector in tools/mic-compare, is judged on the same part.
struct TSteadyFrames {
  int frames = 0, right = 0;
  std::vector<double> errors;  // cents from the tone's own pitch, right notes only
  int first = -1, last = -1;   // sample range of the steady frames
  // The loudest frame, relative to the tone's loudest, at which the steady
  // part ended because the tone fell below the detection level (dB; -100
  // when it never did).
  double endedBelowLevelDb = -100.0;
  void Add(const TSteadyFrames& o) {
    frames += o.frames;
    right += o.right;
    errors.insert(errors.end(), o.errors.begin(), o.errors.end());
    endedBelowLevelDb = std::max(endedBelowLevelDb, o.endedBelowLevelDb);
  }
  double Median() const {
    std::vector<double> e = errors;
    if (e.empty()) return 0;
    std::nth_element(e.begin(), e.begin() + long(e.size() / 2), e.end());
    return e[e.size() / 2];
  }
};

inline TSteadyFrames AnalyseSteadyFrames(TPitchDetector& p, const std::vector<int16_t>& sig, int note, double truth) {
  TRecordedMicEvents ev;
  TSteadyFrames st;
  const int n = p.FrameSize(), held = HeldStart();
  double loudest = 0;
  for (int s = held; s + n <= int(sig.size()); s += n / 2) loudest = std::max(loudest, FrameRms(sig.data() + s, n));
  for (int s = held; s + n <= int(sig.size()); s += n / 2) {
    const double rms = FrameRms(sig.data() + s, n);
    if (rms < loudest / 3.16) break;
    p.AnalyseFrame(sig.data() + s);
    double peak = 0;
    int peakBin = 0;
    p.FindHarmonicPeak(peak, peakBin);
    p.FindNoiseFloor();
    if (!p.AboveThreshold(peak, peakBin)) {
      st.endedBelowLevelDb = 20.0 * std::log10(rms / loudest);
      break;
    }
    if (st.first < 0) st.first = s;
    st.last = s + n;
    int cents = 0;
    double f = 0;
    const int got = p.GetMidiTone(sig.data() + s, cents, f, ev);
    ++st.frames;
    if (got == note) {
      ++st.right;
      st.errors.push_back(std::abs(1200.0 * std::log2(f / truth)));
    }
  }
  return st;
}

// A sung-like tone: a fundamental with harmonics falling off by 6 dB an
// octave and a bump near 3 kHz (the singer's brightness), vibrato of
// +-vibratoCents at 5.5 Hz, a 60 ms swell and fade, breath noise snrDb below,
// at an RMS of `rms` (4000 is a singer at arm's length from the microphone).
inline std::vector<int16_t> SungTone(double note, int frames, double rms = 4000.0, double vibratoCents = 25.0,
                                     double snrDb = 25.0, unsigned seed = 5) {
  const double f0 = MidiToHz(note);
  std::vector<double> x(static_cast<size_t>(frames));
  double phase = 0, power = 0;
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const double f = f0 * std::pow(2.0, vibratoCents / 1200.0 * std::sin(2 * M_PI * 5.5 * t));
    phase += 2 * M_PI * f / kRate;
    double v = 0;
    for (int h = 1; h * f < kRate / 2 - 200; ++h) {
      const double fh = h * f;
      const double formant = 1.0 + 1.5 * std::exp(-std::pow((fh - 3000.0) / 600.0, 2));
      v += formant / h * std::sin(h * phase);
    }
    const double env = std::min({1.0, t / 0.06, (double(frames - i) / kRate) / 0.06});
    x[size_t(i)] = v * env;
    power += x[size_t(i)] * x[size_t(i)];
  }
  const double gain = rms / std::sqrt(std::max(power / frames, 1e-12));
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, rms / std::pow(10.0, snrDb / 20.0));
  std::vector<int16_t> out(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    out[size_t(i)] = int16_t(std::clamp(std::lround(x[size_t(i)] * gain + noise(rng)), -32768L, 32767L));
  return out;
}

// Claps (sharp noise bursts dying away in about 15 ms) starting at the given
// sample positions, over a room's background noise, in a track of `total`
// samples.
inline std::vector<int16_t> ClapsAt(const std::vector<int>& starts, int total, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<double> x(static_cast<size_t>(total));
  for (double& v : x) v = 120.0 * gauss(rng);
  for (int at : starts)
    for (int i = 0; i < kRate / 10 && at + i < total; ++i) {
      const double t = double(i) / kRate;
      const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.015);
      x[size_t(at + i)] += 15000.0 * env * gauss(rng);
    }
  std::vector<int16_t> sig(x.size());
  for (size_t i = 0; i < x.size(); ++i) sig[i] = int16_t(std::clamp(std::lround(x[i]), -32768L, 32767L));
  return sig;
}

// A track of claps 0.3 to 0.8 s apart; the claps' starts in ms go to OnsetsMs.
inline std::vector<int16_t> ClapTrack(int seconds, unsigned seed, std::vector<double>& OnsetsMs) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> gap(kRate * 3 / 10, kRate * 8 / 10);
  const int total = kRate * seconds;
  std::vector<int> starts;
  OnsetsMs.clear();
  for (int at = kRate / 2; at + kRate / 10 < total; at += gap(rng)) {
    starts.push_back(at);
    OnsetsMs.push_back(at * 1000.0 / kRate);
  }
  return ClapsAt(starts, total, seed);
}

// Claps brought to `peak` (an amplitude) at their loudest sample, over a
// tone as long as they are that sounds under them from the start.
inline std::vector<double> ClapsOverTone(const std::vector<int16_t>& claps, double peak,
                                         const std::vector<int16_t>& tone) {
  int top = 1;
  for (int16_t v : claps) top = std::max(top, std::abs(int(v)));
  std::vector<double> x(claps.size());
  for (size_t i = 0; i < x.size(); ++i) x[i] = claps[i] * peak / top + tone[i];
  return x;
}

// A clap: a noise burst rising in 2 ms and dying away in about 15 ms, peak 1
// (kRate / 10 samples: an even count, so a normal distribution shared by
// several claps draws the same as one made for each).
inline std::vector<double> ClapShape(std::mt19937& rng) {
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<double> c(size_t(kRate / 10));
  double peak = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const double t = double(i) / kRate;
    c[i] = std::min(1.0, t / 0.002) * std::exp(-t / 0.015) * g(rng);
    peak = std::max(peak, std::abs(c[i]));
  }
  for (double& v : c) v /= peak;
  return c;
}

// Levels in dBFS: 0 dBFS is an amplitude (or RMS) of 32768.
constexpr double kFullScale = 32768.0;
inline double DbToAmp(double db) { return kFullScale * std::pow(10.0, db / 20.0); }

// Pink noise (-3 dB per octave) of unit RMS.
inline std::vector<double> PinkNoise(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<double> x(static_cast<size_t>(count));
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, p = 0;
  for (int i = 0; i < count; ++i) {
    const double w = g(rng);
    b0 = 0.99886 * b0 + w * 0.0555179;
    b1 = 0.99332 * b1 + w * 0.0750759;
    b2 = 0.96900 * b2 + w * 0.1538520;
    b3 = 0.86650 * b3 + w * 0.3104856;
    b4 = 0.55000 * b4 + w * 0.5329522;
    b5 = -0.7616 * b5 - w * 0.0168980;
    x[size_t(i)] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
    b6 = w * 0.115926;
    p += x[size_t(i)] * x[size_t(i)];
  }
  const double r = std::sqrt(p / count);
  for (double& v : x) v /= r;
  return x;
}

inline std::vector<double> WhiteNoise(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<double> x(static_cast<size_t>(count));
  for (double& v : x) v = g(rng);
  return x;
}

// Sounds that are neither a clear tone nor a clap, all of unit RMS over
// their whole length (scale them to a level with DbToAmp).

namespace detail {
inline void ToUnitRms(std::vector<double>& x) {
  double p = 0;
  for (double v : x) p += v * v;
  const double g = 1.0 / std::sqrt(std::max(p / double(std::max<size_t>(x.size(), 1)), 1e-20));
  for (double& v : x) v *= g;
}

// A vowel's resonances (centre, bandwidth in Hz, gain) over a source whose
// partials fall by 6 dB an octave: the amplitude of a partial at f Hz.
struct TVowel {
  double f1, f2, f3;
};
inline const TVowel kVowels[] = {{730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240},
                                 {530, 1840, 2480}, {570, 840, 2410},  {440, 1020, 2240}};
inline double VowelGain(const TVowel& v, double f) {
  auto res = [f](double c, double b) { return 1.0 / (1.0 + ((f - c) / b) * ((f - c) / b)); };
  return 0.05 + res(v.f1, 90) + 0.7 * res(v.f2, 110) + 0.4 * res(v.f3, 160) + 0.5 * res(3000.0, 500.0);
}

// A two-pole resonator over white noise (a fricative, a breath).
struct TResonator {
  double a1 = 0, a2 = 0, y1 = 0, y2 = 0, g = 1;
  TResonator(double centre, double bandwidth) {
    const double r = std::exp(-M_PI * bandwidth / kRate);
    a1 = 2 * r * std::cos(2 * M_PI * centre / kRate);
    a2 = -r * r;
    g = 1 - r;
  }
  double operator()(double x) {
    const double y = g * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};
}  // namespace detail

// A sung line: notes of 0.25 to 0.7 s between lowNote and highNote, joined
// by a glide of 40 to 80 ms or, now and then, by a breath (the voice falls
// 25 dB for 60 to 120 ms and swells again); each note with its own vowel
// and a vibrato of 4.8 to 6.5 Hz, 20 to 60 cents, that sets in after 150 ms;
// breath noise 30 dB under the voice.
inline std::vector<double> SungLine(int frames, double lowNote, double highNote, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> g(0.0, 1.0);
  struct TNote {
    int start, length;
    double note, rate, depth, glide;
    int vowel;
    bool breath;
  };
  std::vector<TNote> notes;
  double note = std::round(lowNote + u(rng) * (highNote - lowNote));
  for (int at = 0; at < frames;) {
    const int length = int(kRate * (0.25 + 0.45 * u(rng)));
    notes.push_back({at, length, note, 4.8 + 1.7 * u(rng), 20.0 + 40.0 * u(rng), 0.04 + 0.04 * u(rng),
                     int(u(rng) * 6) % 6, u(rng) < 0.3});
    at += length;
    double next = note;
    while (next == note || next < lowNote || next > highNote) next = note + std::round(10.0 * u(rng) - 5.0);
    note = next;
  }
  std::vector<double> x(static_cast<size_t>(frames));
  double phase = 0;
  size_t k = 0;
  for (int i = 0; i < frames; ++i) {
    while (k + 1 < notes.size() && i >= notes[k + 1].start) ++k;
    const TNote& n = notes[k];
    const double t = double(i - n.start) / kRate, left = double(n.start + n.length - i) / kRate;
    double pitch = n.note;
    if (k > 0 && !n.breath && t < n.glide) pitch = notes[k - 1].note + (n.note - notes[k - 1].note) * t / n.glide;
    const double vib = n.depth / 100.0 * std::min(1.0, std::max(0.0, (t - 0.15) / 0.2));
    pitch += vib * std::sin(2 * M_PI * n.rate * t);
    double env = 1.0;
    if (n.breath) env = std::min(env, std::max(0.056, std::min(1.0, (t - 0.06) / 0.05)));
    if (k + 1 < notes.size() && notes[k + 1].breath) env = std::min(env, std::max(0.056, std::min(1.0, left / 0.04)));
    env *= std::min({1.0, double(i) / (0.06 * kRate), double(frames - i) / (0.06 * kRate)});
    const double f0 = MidiToHz(pitch);
    phase = std::fmod(phase + 2 * M_PI * f0 / kRate, 2 * M_PI);
    const detail::TVowel& vowel = detail::kVowels[n.vowel];
    double v = 0;
    for (int h = 1; h * f0 < kRate / 2 - 200; ++h) v += detail::VowelGain(vowel, h * f0) / h * std::sin(h * phase);
    x[size_t(i)] = env * v;
  }
  detail::ToUnitRms(x);
  for (double& v : x) v += 0.0316 * g(rng);  // breath, 30 dB under
  detail::ToUnitRms(x);
  return x;
}

// An organ-like tone: a steady note (no vibrato, no change in level once
// it has sounded for 80 ms) whose partials fall off slowly, up to the top of
// the band, as a principal with a mixture.
inline std::vector<double> OrganTone(double note, int frames) {
  const double f0 = MidiToHz(note);
  std::vector<double> x(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    double v = 0;
    for (int h = 1; h * f0 < kRate / 2 - 200; ++h) {
      const double a = std::pow(double(h), -0.8) * ((h == 2 || h == 4 || h == 8) ? 1.6 : 1.0);
      v += a * std::sin(2 * M_PI * h * f0 * t + 0.7 * h * h);
    }
    x[size_t(i)] = v * std::min({1.0, t / 0.08, double(frames - i) / (0.08 * kRate)});
  }
  detail::ToUnitRms(x);
  return x;
}

// Babble: `talkers` voices at about the same level, half of them low
// (100 to 140 Hz) and half high (180 to 250 Hz), each speaking phrases of 1
// to 2.5 s with pauses of 0.15 to 0.6 s; a phrase is syllables of 120 to
// 300 ms, each a vowel on a falling or rising pitch, opened by a fricative
// (a band of noise), a plosive (a short burst) or nothing.
inline std::vector<double> Babble(int frames, int talkers, unsigned seed) {
  std::vector<double> sum(static_cast<size_t>(frames), 0.0);
  for (int who = 0; who < talkers; ++who) {
    std::mt19937 rng(seed * 31 + unsigned(who));
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> g(0.0, 1.0);
    const double base = who % 2 ? 180.0 + 70.0 * u(rng) : 100.0 + 40.0 * u(rng);
    std::vector<double> x(static_cast<size_t>(frames), 0.0);
    int at = int(u(rng) * 0.5 * kRate);
    double phase = 0;
    while (at < frames) {
      const int phraseEnd = std::min(frames, at + int(kRate * (1.0 + 1.5 * u(rng))));
      double declination = 1.15;
      while (at < phraseEnd) {
        const int length = int(kRate * (0.12 + 0.18 * u(rng)));
        const int kind = int(u(rng) * 3);  // 0 fricative, 1 plosive, 2 none
        const int onset = kind == 0 ? int(kRate * (0.05 + 0.05 * u(rng))) : kind == 1 ? int(kRate * 0.03) : 0;
        detail::TResonator fricative(3000.0 + 2000.0 * u(rng), 1500.0), burst(1500.0 + 2000.0 * u(rng), 2500.0);
        const detail::TVowel vowel = detail::kVowels[int(u(rng) * 6) % 6];
        const double f0a = base * declination * std::pow(2.0, (u(rng) - 0.5) / 3.0);
        const double f0b = f0a * std::pow(2.0, (u(rng) - 0.6) / 4.0);
        declination *= 0.97;
        const int end = std::min(length, frames - at);
        // The vowel first (also where it runs past the end, to know its
        // level), then the consonant before it, about 12 dB under the vowel
        // as in speech (the noise's own level, before its rise or decay, a
        // quarter of the vowel's RMS).
        double vowelPower = 0;
        for (int i = onset; i < length; ++i) {
          const double tv = double(i - onset) / kRate, len = double(length - onset) / kRate;
          const double f0 = f0a + (f0b - f0a) * tv / len;
          phase = std::fmod(phase + 2 * M_PI * f0 / kRate, 2 * M_PI);
          double s = 0;
          for (int h = 1; h * f0 < kRate / 2 - 200; ++h)
            s += detail::VowelGain(vowel, h * f0) / std::pow(double(h), 1.2) * std::sin(h * phase);
          vowelPower += s * s;
          if (i < end) x[size_t(at + i)] = s * std::min({1.0, tv / 0.03, (len - tv) / 0.05});
        }
        double noisePower = 0;
        for (int i = 0; i < std::min(onset, end); ++i) {
          const double t = double(i) / kRate;
          const double n = kind == 0 ? fricative(g(rng)) : burst(g(rng));
          noisePower += n * n;
          x[size_t(at + i)] = n * (kind == 0 ? std::min(1.0, t / 0.015) : std::min(1.0, t / 0.001) * std::exp(-t / 0.008));
        }
        if (std::min(onset, end) > 0 && length > onset && noisePower > 0) {
          const double gain = 0.25 * std::sqrt((vowelPower / (length - onset)) / (noisePower / std::min(onset, end)));
          for (int i = 0; i < std::min(onset, end); ++i) x[size_t(at + i)] *= gain;
        }
        at += length;
      }
      at += int(kRate * (0.15 + 0.45 * u(rng)));
    }
    detail::ToUnitRms(x);
    for (size_t i = 0; i < x.size(); ++i) sum[i] += x[i];
  }
  detail::ToUnitRms(sum);
  return sum;
}

// Mains hum: `mains` Hz (50 or 60) and its harmonics up to the twelfth, as
// a transformer or a ground loop puts it into a microphone's input: steady,
// each partial a narrow line.
inline std::vector<double> Hum(double mains, int frames, unsigned seed) {
  static const double amps[] = {1.0, 0.6, 0.45, 0.25, 0.3, 0.15, 0.2, 0.1, 0.12, 0.08, 0.08, 0.05};
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 2 * M_PI);
  double phases[12];
  for (double& p : phases) p = u(rng);
  std::vector<double> x(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    double v = 0;
    for (int h = 1; h <= 12; ++h) v += amps[h - 1] * std::sin(2 * M_PI * h * mains * t + phases[h - 1]);
    x[size_t(i)] = v;
  }
  detail::ToUnitRms(x);
  return x;
}

inline std::vector<int16_t> ToPcm(const std::vector<double>& x) {
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i) out[i] = int16_t(std::clamp(std::lround(x[i]), -32768L, 32767L));
  return out;
}

// The program's microphone (TMicInput) on a test stream, at the given
// levels and harmonics model (-1: the one it opens with): every sample goes
// through the capture's callback in blocks of 128, as PortAudio's would, and
// the clock is the samples fed.
struct TMicOnTestStream {
  TTestMicStream stream;
  TRecordedMicEvents ev;
  TMicInput mic{stream, ev};
  int64_t fed = 0;
  TMicOnTestStream(int mode, int clapLevel, int pitchLevel, int model = -1) {
    mic.Wave().SetClock([this] { return int64_t(std::llround(fed * 1000.0 / kRate)); });
    mic.StartMicInput(mode, clapLevel, pitchLevel, false);
    if (model >= 0) mic.SetHarmonicsConfig(model);
  }
  // Feeds the signal in blocks of 128; for each announced record buffer the
  // detected note and frequency with the sample where the buffer started.
  struct TFrame {
    int start, note;
    double hz, salience;
  };
  std::vector<TFrame> Feed(const std::vector<int16_t>& s) {
    std::vector<TFrame> out;
    size_t seen = ev.buffers.size();
    for (size_t i = 0; i + 128 <= s.size(); i += 128) {
      fed += 128;
      stream.Feed(s.data() + i, 128);
      while (seen < ev.buffers.size()) {
        int cents = 0;
        double hz = 0;
        const int note = mic.GetMidiTone(ev.buffers[seen++], cents, hz);
        // The buffer announced with this block ended 2048 samples before it.
        out.push_back({int(i) - kRecBufSamples, note, hz, mic.Pitch().LastSalience()});
      }
    }
    return out;
  }
};

}  // namespace micsignals

// ---------------------------------------------------------------------------
// A choir section on one note (pitch detection's ensemble test signal).

namespace micsignals {

// `voices` singers on the same note, as a choir section sings it: each voice
// a little off the note (within +-12 cents) with its own vibrato (4.5 to
// 6.5 Hz, 10 to 30 cents, its own phase) and a slow wander of a few cents,
// all on an open "ah" (partials falling by 6 dB an octave through the
// vowel's resonances, so that a low note's fundamental is weak and its
// partials near 700 Hz lead); an 80 ms swell; breath noise 30 dB under.
// Unit RMS over the whole length.
inline std::vector<double> Ensemble(double note, int frames, int voices, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> g(0.0, 1.0);
  const detail::TVowel& ah = detail::kVowels[0];
  std::vector<double> x(static_cast<size_t>(frames), 0.0);
  for (int v = 0; v < voices; ++v) {
    const double detune = 24.0 * (u(rng) - 0.5), rate = 4.5 + 2.0 * u(rng), depth = 10.0 + 20.0 * u(rng);
    const double vibPhase = 2 * M_PI * u(rng), wanderRate = 0.3 + 0.4 * u(rng), wanderPhase = 2 * M_PI * u(rng);
    const double level = 0.7 + 0.6 * u(rng);
    std::vector<double> partialPhase(64);
    for (double& p : partialPhase) p = 2 * M_PI * u(rng);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
      const double t = double(i) / kRate;
      const double cents = detune + depth * std::sin(2 * M_PI * rate * t + vibPhase) +
                           4.0 * std::sin(2 * M_PI * wanderRate * t + wanderPhase);
      const double f0 = MidiToHz(note + cents / 100.0);
      phase = std::fmod(phase + 2 * M_PI * f0 / kRate, 2 * M_PI);
      double s = 0;
      for (int h = 1; h < 64 && h * f0 < kRate / 2 - 200; ++h)
        s += detail::VowelGain(ah, h * f0) / h * std::sin(h * phase + partialPhase[size_t(h)]);
      x[size_t(i)] += level * s;
    }
  }
  for (int i = 0; i < frames; ++i)
    x[size_t(i)] *= std::min({1.0, double(i) / (0.08 * kRate), double(frames - i) / (0.08 * kRate)});
  detail::ToUnitRms(x);
  for (double& v : x) v += 0.0316 * g(rng);  // breath, 30 dB under
  detail::ToUnitRms(x);
  return x;
}

}  // namespace micsignals

// ---------------------------------------------------------------------------
// Rooms, loudspeakers, chords and the metronome's click (the clap detector's
// test signals).

namespace micsignals {

namespace detail {
// In-place radix-2 FFT of a power-of-two length (inverse: conjugate twiddles,
// no scaling).
inline void Fft(std::vector<std::complex<double>>& a, bool inverse) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = 2 * M_PI / double(len) * (inverse ? 1 : -1);
    for (size_t i = 0; i < n; i += len)
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> w = std::polar(1.0, ang * double(k));
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
  }
}
}  // namespace detail

// x convolved with h, as long as x.
inline std::vector<double> Convolve(const std::vector<double>& x, const std::vector<double>& h) {
  size_t n = 1;
  while (n < x.size() + h.size()) n <<= 1;
  std::vector<std::complex<double>> a(n), b(n);
  for (size_t i = 0; i < x.size(); ++i) a[i] = x[i];
  for (size_t i = 0; i < h.size(); ++i) b[i] = h[i];
  detail::Fft(a, false);
  detail::Fft(b, false);
  for (size_t i = 0; i < n; ++i) a[i] *= b[i];
  detail::Fft(a, true);
  std::vector<double> y(x.size());
  for (size_t i = 0; i < y.size(); ++i) y[i] = a[i].real() / double(n);
  return y;
}

// A room's impulse response: the direct sound, a few early reflections and
// a diffuse tail (noise dying away by 60 dB in rt60 seconds, duller as it
// dies), the reflections and tail together drrDb under the direct sound's
// energy (negative: over it, far from the source in a live room).
inline std::vector<double> RoomResponse(double rt60, double drrDb, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int length = int(rt60 * 1.2 * kRate);
  std::vector<double> h(size_t(length), 0.0);
  const int start = kRate * 3 / 1000;
  double low = 0;
  for (int i = start; i < length; ++i) {
    const double t = double(i) / kRate;
    // A one-pole low pass closing as the tail dies (high frequencies die first).
    const double a = std::min(0.8, 0.6 * t / rt60);
    low = (1 - a) * g(rng) + a * low;
    h[size_t(i)] = low * std::exp(-6.91 * t / rt60);
  }
  for (int r = 0; r < 5; ++r) {
    const int at = start + int(u(rng) * 0.015 * kRate);
    h[size_t(at)] += (u(rng) < 0.5 ? -1 : 1) * (2.0 + 3.0 * u(rng)) * std::exp(-6.91 * at / kRate / rt60);
  }
  double tail = 0;
  for (double v : h) tail += v * v;
  const double gain = std::sqrt(std::pow(10.0, -drrDb / 10.0) / tail);
  for (double& v : h) v *= gain;
  h[0] = 1.0;
  return h;
}

// What a small loudspeaker (a laptop's, a monitor's) makes of a sound:
// nothing much below 400 Hz (two second-order high passes) and a resonance
// near 2.5 kHz (+6 dB).
inline std::vector<double> ThroughSmallSpeaker(const std::vector<double>& x) {
  struct TBiquad {
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double v) {
      const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = v, y2 = y1, y1 = y;
      return y;
    }
  };
  auto highPass = [](double f, double q) {
    const double w = 2 * M_PI * f / kRate, al = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + al;
    return TBiquad{(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - al) / a0};
  };
  auto peak = [](double f, double q, double db) {
    const double A = std::pow(10.0, db / 40.0), w = 2 * M_PI * f / kRate, al = std::sin(w) / (2 * q);
    const double c = std::cos(w), a0 = 1 + al / A;
    return TBiquad{(1 + al * A) / a0, -2 * c / a0, (1 - al * A) / a0, -2 * c / a0, (1 - al / A) / a0};
  };
  TBiquad h1 = highPass(400, 0.7), h2 = highPass(400, 0.7), p = peak(2500, 1.5, 6.0);
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) y[i] = p(h2(h1(x[i])));
  return y;
}

// The metronome's click as the synthesizer sounds it (a side stick): a
// crack of noise for a millisecond, then the wood's few resonances ringing
// for 10 to 40 ms. Peak 1.
inline std::vector<double> StickClick(unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  struct TMode {
    double f, decay, amp;
  } modes[] = {{420, 0.040, 1.0}, {1180, 0.022, 0.8}, {2050, 0.015, 0.6}, {3350, 0.010, 0.5}, {4300, 0.008, 0.3}};
  std::vector<double> c(size_t(kRate / 10), 0.0);
  double peak = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const double t = double(i) / kRate;
    double v = 1.2 * std::exp(-t / 0.0012) * g(rng);
    for (const TMode& m : modes) v += m.amp * std::exp(-t / m.decay) * std::sin(2 * M_PI * m.f * t);
    c[i] = v * std::min(1.0, t / 0.0003);
    peak = std::max(peak, std::abs(c[i]));
  }
  for (double& v : c) v /= peak;
  return c;
}

// A piano-like chord: each note's partials (stretched a little, as a
// string's are) struck at once and dying away over seconds, the upper ones
// sooner, with the hammer's thump; unit RMS over its first half second.
inline std::vector<double> PianoChord(const std::vector<double>& notes, int frames, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::uniform_real_distribution<double> u(0.0, 2 * M_PI);
  std::vector<double> x(size_t(frames), 0.0);
  for (double note : notes) {
    const double f0 = MidiToHz(note);
    for (int h = 1; h <= 16; ++h) {
      const double f = h * f0 * std::sqrt(1 + 0.0004 * h * h);
      if (f > kRate / 2 - 200) break;
      const double amp = 1.0 / h, decay = 2.5 / std::sqrt(double(h)), ph = u(rng);
      for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        x[size_t(i)] += amp * std::exp(-t / decay) * std::min(1.0, t / 0.002) * std::sin(2 * M_PI * f * t + ph);
      }
    }
  }
  double power = 0;
  for (int i = 0; i < std::min(frames, kRate / 2); ++i) power += x[size_t(i)] * x[size_t(i)];
  const double rms = std::sqrt(power / std::min(frames, kRate / 2));
  for (int i = 0; i < std::min(frames, kRate / 50); ++i)
    x[size_t(i)] += 0.3 * rms * std::exp(-double(i) / kRate / 0.004) * g(rng);
  for (double& v : x) v /= rms;
  return x;
}

// A chord that swells in over 60 ms and is held (strings, an organ, a choir):
// organ-like notes together; unit RMS.
inline std::vector<double> HeldChord(const std::vector<double>& notes, int frames) {
  std::vector<double> x(size_t(frames), 0.0);
  for (double note : notes) {
    const auto t = OrganTone(note, frames);
    for (size_t i = 0; i < x.size(); ++i) x[i] += t[i];
  }
  for (int i = 0; i < frames; ++i) x[size_t(i)] *= std::min(1.0, double(i) / (0.06 * kRate));
  detail::ToUnitRms(x);
  return x;
}

}  // namespace micsignals
