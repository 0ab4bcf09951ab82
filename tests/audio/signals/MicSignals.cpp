// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone tests' signal generators (declared and described in
// MicSignals.h), compiled at the build type's optimisation.
#include "MicSignals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

// Sums sine harmonics at 1/h amplitude below 5,512.5 Hz (half of the 11,025 Hz rate). Sine keeps
// only the first harmonic and Square only the odd ones. The result is scaled so its peak equals
// amp, and Gaussian noise is added snrDb below the signal's mean power. An snrDb of zero or below
// adds no noise. An hz at or above 5,512.5 yields no harmonic, so the output is silent.
std::vector<int16_t> MakeTone(TWave wave, double hz, int count, double amp, double snrDb, unsigned seed) {
  std::vector<double> x(static_cast<size_t>(count));
  const double fs = 11025.0;
  for (int n = 0; n < count; ++n) {
    const double ph = hz * n / fs;
    double v = 0.0;
    // Band-limited by summing harmonics below the Nyquist frequency.
    for (int h = 1; h * hz < fs / 2; ++h) {
      if (wave == TWave::Sine && h > 1) break;
      if (wave == TWave::Square && h % 2 == 0) continue;
      v += std::sin(2.0 * std::numbers::pi * h * ph) / h;
    }
    x[static_cast<size_t>(n)] = v;
  }
  // peak starts above zero so that a silent x never divides by zero.
  double peak = 1e-12, power = 0.0;
  for (double v : x) {
    peak = std::max(peak, std::abs(v));
    power += v * v;
  }
  // Mean power after scaling: the raw mean square times (amp / peak) squared. With snrDb 20 the
  // noise variance becomes power / 100, a deviation of a tenth of the signal's RMS.
  power = power / count * (amp / peak) * (amp / peak);
  std::mt19937 rng(seed);
  // Drawn from only when there is noise to add (a deviation of 0 is no distribution).
  std::normal_distribution<double> noise(0.0, snrDb > 0 ? std::sqrt(power / std::pow(10.0, snrDb / 10.0)) : 1.0);
  std::vector<int16_t> out(static_cast<size_t>(count));
  for (int n = 0; n < count; ++n) {
    const double v = x[static_cast<size_t>(n)] * amp / peak + (snrDb > 0 ? noise(rng) : 0.0);
    // Rounded and clamped to the int16 range before the cast, so loud noise saturates rather than
    // wrapping.
    out[static_cast<size_t>(n)] = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
  }
  return out;
}

namespace micsignals {
// 127 taps of a Blackman-windowed sinc with its cutoff at 4,800 Hz. They are built once on the
// first call and shared by every later call.
const std::vector<double>& LowPass() {
  static const std::vector<double> taps = [] {
    const int n = 127;
    std::vector<double> t(static_cast<size_t>(n));
    // fc is the cutoff as a fraction of the oversampled rate.
    const double fc = 4800.0 / kHiRate;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      // m runs from -63 to 63, centring the filter on tap 63.
      const double m = i - (n - 1) / 2.0;
      // At m = 0 the sinc takes its limit, 2 fc.
      const double sinc = m == 0 ? 2 * fc : std::sin(2 * M_PI * fc * m) / (M_PI * m);
      const double blackman = 0.42 - 0.5 * std::cos(2 * M_PI * i / (n - 1)) + 0.08 * std::cos(4 * M_PI * i / (n - 1));
      t[size_t(i)] = sinc * blackman;
      sum += t[size_t(i)];
    }
    // Dividing by the sum gives a gain of exactly 1 at 0 Hz.
    for (double& v : t) v /= sum;
    return t;
  }();
  return taps;
}

namespace {

// Renders a note on a channel at four times the microphone rate and
// filters it down; the release is left to die away afterwards.
std::vector<double> RenderNote(TFluidSynthEngine& synth, int channel, int note, int velocity, int frames) {
  // The note's held part starts at once. A second of release is rendered and dropped before the
  // mono mix is filtered to one output frame per kOversample input frames.
  const int hiFrames = frames * kOversample;
  synth.Send(uint8_t(0x90 | channel), uint8_t(note), uint8_t(velocity));
  std::vector<float> l(static_cast<size_t>(hiFrames)), r(static_cast<size_t>(hiFrames));
  synth.Render(l.data(), r.data(), hiFrames);
  synth.Send(uint8_t(0x80 | channel), uint8_t(note), 0);
  std::vector<float> tail(static_cast<size_t>(kHiRate)), tail2(static_cast<size_t>(kHiRate));
  // The dropped second lets the release die away before the synth plays its next note.
  synth.Render(tail.data(), tail2.data(), kHiRate);
  std::vector<double> hi(static_cast<size_t>(hiFrames));
  for (int i = 0; i < hiFrames; ++i) hi[size_t(i)] = 0.5 * (l[size_t(i)] + r[size_t(i)]);
  const std::vector<double>& taps = LowPass();
  // half is 63, so output frame i uses the filter centred on high-rate sample i * kOversample,
  // with no delay. Taps that reach outside the buffer count as zero.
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

}  // namespace

std::vector<double> RenderFiltered(TFluidSynthEngine& synth, int program, int note, int frames, double bendCents) {
  if (bendCents != 0.0) {
    // The bend value is 14 bits centred on 8192 and scaled for a range of 200 cents. For example,
    // +100 cents gives 12288, sent as low 7 bits 0 and high 7 bits 96.
    const int bend = std::clamp(int(std::lround(8192.0 + bendCents / 200.0 * 8192.0)), 0, 16383);
    synth.Send(0xE0, uint8_t(bend & 0x7F), uint8_t(bend >> 7));
  }
  synth.Send(0xC0, uint8_t(program), 0);
  std::vector<double> x = RenderNote(synth, 0, note, 100, frames);
  // Resets the bend to centre (0x40 << 7 = 8192), and only when it was moved.
  if (bendCents != 0.0) synth.Send(0xE0, 0, 0x40);
  return x;
}

std::vector<double> RenderDrum(TFluidSynthEngine& synth, int note, int velocity, int frames) {
  // Channel 9 is the General MIDI percussion channel, where the note number picks the drum.
  return RenderNote(synth, 9, note, velocity, frames);
}

std::vector<int16_t> RenderTone(TFluidSynthEngine& synth, int program, int note, int frames, double snrDb,
                                unsigned seed) {
  const std::vector<double> x = RenderFiltered(synth, program, note, frames);
  // Played at a steady level: the held part (after the attack) is brought
  // to an RMS of 4000, as a tone sung or played near the microphone.
  double power = 0;
  // The first 15/80 of the frames are taken as the attack. For 8,000 frames, the RMS is measured
  // over frames 1,500 to 7,999.
  const int steady = frames * 15 / 80;
  for (int i = steady; i < frames; ++i) power += x[size_t(i)] * x[size_t(i)];
  // The floor keeps the gain finite when the render is silent.
  power = std::max(power / (frames - steady), 1e-12);
  const double gain = 4000.0 / std::sqrt(power);
  // The noise is set against the target RMS of 4000, so snrDb 20 gives a deviation of 400. Unlike
  // MakeTone, noise is drawn for every frame whatever snrDb is.
  power = 4000.0 * 4000.0;
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, std::sqrt(power / std::pow(10.0, snrDb / 10.0)));
  std::vector<int16_t> out(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    out[size_t(i)] = int16_t(std::clamp(std::lround(x[size_t(i)] * gain + noise(rng)), -32768L, 32767L));
  return out;
}

// Tries 161 frequencies, from 40 cents below to 40 above the nominal note, in half-cent steps.
// Each is scored by the DFT magnitude of sig from from onward at that frequency, plus half the
// magnitude at its second harmonic, and the highest score wins. Ties keep the lower frequency
// because the comparison is strict.
double MeasuredPitch(const std::vector<int16_t>& sig, int from, int note) {
  const double nominal = MidiToHz(note);
  double best = nominal, bestMag = -1;
  for (double c = -40; c <= 40; c += 0.5) {
    const double f = nominal * std::pow(2.0, c / 1200.0);
    double mag = 0;
    // A second harmonic at or above half of kRate is skipped.
    for (int h = 1; h <= 2 && h * f < kRate / 2; ++h) {
      // DFT at h * f by a rotating phasor.
      const std::complex<double> step = std::polar(1.0, -2 * M_PI * h * f / kRate);
      // The phasor starts at the phase of sample from and turns by step each sample, so each
      // harmonic needs one polar call rather than one per sample.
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

// n must be positive; zero gives 0/0, which is NaN.
double FrameRms(const int16_t* x, int n) {
  double p = 0;
  for (int i = 0; i < n; ++i) p += double(x[i]) * x[i];
  return std::sqrt(p / n);
}

// Steps through sig in frames of the detector's size, with half-frame hops, from HeldStart(). It
// counts the frames analysed and those where GetMidiTone returns note. For each right frame it
// records the pitch error in cents against truth.
TSteadyFrames AnalyseSteadyFrames(TPitchDetector& p, const std::vector<int16_t>& sig, int note, double truth) {
  TRecordedMicEvents ev;
  TSteadyFrames st;
  const int n = p.FrameSize(), held = HeldStart();
  double loudest = 0;
  // First pass: the loudest frame RMS over the held part, which is the reference for both stop
  // rules below.
  for (int s = held; s + n <= int(sig.size()); s += n / 2) loudest = std::max(loudest, FrameRms(sig.data() + s, n));
  for (int s = held; s + n <= int(sig.size()); s += n / 2) {
    const double rms = FrameRms(sig.data() + s, n);
    // Stops once a frame is 10 dB under the loudest (3.16 is about 10 to the power 0.5).
    if (rms < loudest / 3.16) break;
    p.AnalyseFrame(sig.data() + s);
    double peak = 0;
    int peakBin = 0;
    // On each frame the detector's calls run in this order: AnalyseFrame, FindHarmonicPeak,
    // FindNoiseFloor, then AboveThreshold with the peak just found.
    p.FindHarmonicPeak(peak, peakBin);
    p.FindNoiseFloor();
    if (!p.AboveThreshold(peak, peakBin)) {
      // Records how far below the loudest frame, in dB, the detector stopped hearing the tone. An
      // RMS of a fifth of the loudest gives about -14 dB.
      st.endedBelowLevelDb = 20.0 * std::log10(rms / loudest);
      break;
    }
    // first stays negative until a frame passes both checks; last is the end of the latest such
    // frame.
    if (st.first < 0) st.first = s;
    st.last = s + n;
    int cents = 0;
    double f = 0;
    const int got = p.GetMidiTone(sig.data() + s, cents, f, ev);
    ++st.frames;
    if (got == note) {
      ++st.right;
      // For example, 441 Hz measured against a truth of 440 Hz gives about 3.9 cents.
      st.errors.push_back(std::abs(1200.0 * std::log2(f / truth)));
    }
  }
  return st;
}

std::vector<int16_t> SungTone(double note, int frames, double rms, double vibratoCents, double snrDb, unsigned seed) {
  const double f0 = MidiToHz(note);
  std::vector<double> x(static_cast<size_t>(frames));
  double phase = 0, power = 0;
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    // Vibrato at 5.5 Hz swings vibratoCents either way around f0.
    const double f = f0 * std::pow(2.0, vibratoCents / 1200.0 * std::sin(2 * M_PI * 5.5 * t));
    // Accumulating the phase keeps the wave continuous while its frequency changes.
    phase += 2 * M_PI * f / kRate;
    double v = 0;
    // Partials stop 200 Hz short of the Nyquist frequency.
    for (int h = 1; h * f < kRate / 2 - 200; ++h) {
      const double fh = h * f;
      // A gain bump centred on 3,000 Hz: 2.5 there, falling to about 1.55 at 600 Hz either side.
      const double formant = 1.0 + 1.5 * std::exp(-std::pow((fh - 3000.0) / 600.0, 2));
      v += formant / h * std::sin(h * phase);
    }
    // Linear 60 ms fades at both ends.
    const double env = std::min({1.0, t / 0.06, (double(frames - i) / kRate) / 0.06});
    x[size_t(i)] = v * env;
    power += x[size_t(i)] * x[size_t(i)];
  }
  const double gain = rms / std::sqrt(std::max(power / frames, 1e-12));
  std::mt19937 rng(seed);
  // snrDb is taken as an amplitude ratio: rms 4000 with snrDb 20 gives a noise deviation of 400.
  std::normal_distribution<double> noise(0.0, rms / std::pow(10.0, snrDb / 20.0));
  std::vector<int16_t> out(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    out[size_t(i)] = int16_t(std::clamp(std::lround(x[size_t(i)] * gain + noise(rng)), -32768L, 32767L));
  return out;
}

// Background noise at a deviation of 120. Each start adds a 100 ms noise burst that rises over 2
// ms and then decays with a 15 ms time constant. A burst near the end is cut at total, and
// overlapping bursts add.
std::vector<int16_t> ClapsAt(const std::vector<int>& starts, int total, unsigned seed) {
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

std::vector<int16_t> ClapTrack(int seconds, unsigned seed, std::vector<double>& OnsetsMs) {
  std::mt19937 rng(seed);
  // Gaps are whole samples drawn uniformly between 0.3 and 0.8 s.
  std::uniform_int_distribution<int> gap(kRate * 3 / 10, kRate * 8 / 10);
  const int total = kRate * seconds;
  std::vector<int> starts;
  OnsetsMs.clear();
  // The first clap is at 0.5 s. A clap is placed only if its 100 ms fits before total.
  for (int at = kRate / 2; at + kRate / 10 < total; at += gap(rng)) {
    starts.push_back(at);
    OnsetsMs.push_back(at * 1000.0 / kRate);
  }
  // ClapsAt builds its own generator from the same seed, so its noise does not depend on how many
  // gaps were drawn.
  return ClapsAt(starts, total, seed);
}

// Scales claps so that its largest magnitude becomes peak, then adds tone sample by sample. tone
// needs at least as many samples as claps.
std::vector<double> ClapsOverTone(const std::vector<int16_t>& claps, double peak, const std::vector<int16_t>& tone) {
  // top starts at 1 so that silent claps never divide by zero. Converting to int before abs keeps
  // -32768 in range.
  int top = 1;
  for (int16_t v : claps) top = std::max(top, std::abs(int(v)));
  std::vector<double> x(claps.size());
  for (size_t i = 0; i < x.size(); ++i) x[i] = claps[i] * peak / top + tone[i];
  return x;
}

// One 100 ms clap with the same envelope as in ClapsAt, normalised to a peak magnitude of 1. It
// takes kRate/10 draws from the caller's generator.
std::vector<double> ClapShape(std::mt19937& rng) {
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

// Six first-order recursive filters with different poles, a delayed term b6 and a direct term all
// take the same white sample. Their sum is scaled to unit RMS over the whole output.
std::vector<double> PinkNoise(int count, unsigned seed) {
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
    // b6 is updated after it is used, so each output holds the previous sample's contribution.
    b6 = w * 0.115926;
    p += x[size_t(i)] * x[size_t(i)];
  }
  const double r = std::sqrt(p / count);
  for (double& v : x) v /= r;
  return x;
}

std::vector<double> WhiteNoise(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<double> x(static_cast<size_t>(count));
  for (double& v : x) v = g(rng);
  return x;
}

namespace detail {
// An empty x stays empty, since the divisor is at least 1. An all-zero x stays zero because the
// power floor of 1e-20 keeps the gain finite.
void ToUnitRms(std::vector<double>& x) {
  double p = 0;
  for (double v : x) p += v * v;
  const double g = 1.0 / std::sqrt(std::max(p / double(std::max<size_t>(x.size(), 1)), 1e-20));
  for (double& v : x) v *= g;
}

}  // namespace detail
// Builds a random melody of notes in the given range, each with its own vibrato, glide, vowel and
// optional breath before it. It renders one continuous phase through them and returns the result
// at unit RMS with faint noise.
std::vector<double> SungLine(int frames, double lowNote, double highNote, unsigned seed) {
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
    // Each note lasts 0.25 to 0.7 s, with vibrato rate 4.8–6.5 Hz, depth 20–60 cents, a 40–80 ms
    // glide and one of six vowels. About 30% of notes follow a breath.
    notes.push_back({at, length, note, 4.8 + 1.7 * u(rng), 20.0 + 40.0 * u(rng), 0.04 + 0.04 * u(rng),
                     int(u(rng) * 6) % 6, u(rng) < 0.3});
    at += length;
    // Redraws until the next note is a different whole step, at most five semitones away and
    // inside the range, so the range must allow one.
    double next = note;
    while (next == note || next < lowNote || next > highNote) next = note + std::round(10.0 * u(rng) - 5.0);
    note = next;
  }
  std::vector<double> x(static_cast<size_t>(frames));
  double phase = 0;
  size_t k = 0;
  for (int i = 0; i < frames; ++i) {
    while (k + 1 < notes.size() && i >= notes[k + 1].start) ++k;
    // Notes are in start order, so k only ever moves forward.
    const TNote& n = notes[k];
    const double t = double(i - n.start) / kRate, left = double(n.start + n.length - i) / kRate;
    double pitch = n.note;
    // Without a breath, the pitch glides linearly from the previous note over glide seconds.
    if (k > 0 && !n.breath && t < n.glide) pitch = notes[k - 1].note + (n.note - notes[k - 1].note) * t / n.glide;
    // Pitch is in MIDI notes, so depth in cents is divided by 100. The vibrato fades in between
    // 0.15 and 0.35 s into the note.
    const double vib = n.depth / 100.0 * std::min(1.0, std::max(0.0, (t - 0.15) / 0.2));
    pitch += vib * std::sin(2 * M_PI * n.rate * t);
    double env = 1.0;
    // After a breath the note holds at 0.056 (about -25 dB) for 60 ms, then rises over 50 ms.
    if (n.breath) env = std::min(env, std::max(0.056, std::min(1.0, (t - 0.06) / 0.05)));
    // The note before a breath drops to the same floor over its last 40 ms.
    if (k + 1 < notes.size() && notes[k + 1].breath) env = std::min(env, std::max(0.056, std::min(1.0, left / 0.04)));
    env *= std::min({1.0, double(i) / (0.06 * kRate), double(frames - i) / (0.06 * kRate)});
    const double f0 = MidiToHz(pitch);
    // Wrapping keeps the phase small, so its precision does not fall as the signal runs on.
    phase = std::fmod(phase + 2 * M_PI * f0 / kRate, 2 * M_PI);
    const detail::TVowel& vowel = detail::kVowels[n.vowel];
    double v = 0;
    for (int h = 1; h * f0 < kRate / 2 - 200; ++h) v += detail::VowelGain(vowel, h * f0) / h * std::sin(h * phase);
    x[size_t(i)] = env * v;
  }
  // The breath noise is set against a unit-RMS voice, and the sum is normalised again afterwards.
  detail::ToUnitRms(x);
  for (double& v : x) v += 0.0316 * g(rng);  // breath, 30 dB under
  detail::ToUnitRms(x);
  return x;
}

std::vector<double> OrganTone(double note, int frames) {
  const double f0 = MidiToHz(note);
  std::vector<double> x(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    double v = 0;
    for (int h = 1; h * f0 < kRate / 2 - 200; ++h) {
      // Partial amplitudes fall as h to the power -0.8, with partials 2, 4 and 8 raised by 1.6.
      const double a = std::pow(double(h), -0.8) * ((h == 2 || h == 4 || h == 8) ? 1.6 : 1.0);
      // The offset 0.7 h² gives each partial its own fixed starting phase.
      v += a * std::sin(2 * M_PI * h * f0 * t + 0.7 * h * h);
    }
    // Linear 80 ms fades at both ends.
    x[size_t(i)] = v * std::min({1.0, t / 0.08, double(frames - i) / (0.08 * kRate)});
  }
  detail::ToUnitRms(x);
  return x;
}

namespace {
// h^1.2, a voice's partials falling off in babble: looked up for the usual
// partials (the same values as computing them, without a pow per partial
// per sample).
double PartialFall(int h) {
  static const std::vector<double> table = [] {
    std::vector<double> t(256);
    for (size_t k = 0; k < t.size(); ++k) t[k] = std::pow(double(k), 1.2);
    return t;
  }();
  return size_t(h) < table.size() ? table[size_t(h)] : std::pow(double(h), 1.2);
}
}  // namespace

// Sums talkers, each made of phrases of syllables: an optional noise consonant followed by a
// gliding voiced vowel. Each talker is set to unit RMS before the sum, so all talkers are equally
// loud, and the sum is normalised again.
std::vector<double> Babble(int frames, int talkers, unsigned seed) {
  std::vector<double> sum(static_cast<size_t>(frames), 0.0);
  for (int who = 0; who < talkers; ++who) {
    // Each talker has its own generator, so adding talkers leaves the earlier ones unchanged.
    std::mt19937 rng(seed * 31 + unsigned(who));
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> g(0.0, 1.0);
    // Odd talkers pitch between 180 and 250 Hz, even talkers between 100 and 140 Hz.
    const double base = who % 2 ? 180.0 + 70.0 * u(rng) : 100.0 + 40.0 * u(rng);
    std::vector<double> x(static_cast<size_t>(frames), 0.0);
    int at = int(u(rng) * 0.5 * kRate);
    double phase = 0;
    while (at < frames) {
      // Phrases last 1 to 2.5 s. Pitch starts 15% above base and falls 3% per syllable.
      const int phraseEnd = std::min(frames, at + int(kRate * (1.0 + 1.5 * u(rng))));
      double declination = 1.15;
      while (at < phraseEnd) {
        const int length = int(kRate * (0.12 + 0.18 * u(rng)));
        const int kind = int(u(rng) * 3);  // 0 fricative, 1 plosive, 2 none
        // The consonant takes 50–100 ms for a fricative, 30 ms for a plosive, and none otherwise.
        const int onset = kind == 0 ? int(kRate * (0.05 + 0.05 * u(rng))) : kind == 1 ? int(kRate * 0.03) : 0;
        detail::TResonator fricative(3000.0 + 2000.0 * u(rng), 1500.0), burst(1500.0 + 2000.0 * u(rng), 2500.0);
        const detail::TVowel vowel = detail::kVowels[int(u(rng) * 6) % 6];
        // f0a lies within a sixth of an octave of the declined base. f0b departs from it by
        // between -0.15 and +0.1 octave.
        const double f0a = base * declination * std::pow(2.0, (u(rng) - 0.5) / 3.0);
        const double f0b = f0a * std::pow(2.0, (u(rng) - 0.6) / 4.0);
        declination *= 0.97;
        // end is the part of the syllable that lies inside the signal.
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
            s += detail::VowelGain(vowel, h * f0) / PartialFall(h) * std::sin(h * phase);
          vowelPower += s * s;
          if (i < end) x[size_t(at + i)] = s * std::min({1.0, tv / 0.03, (len - tv) / 0.05});
        }
        double noisePower = 0;
        for (int i = 0; i < std::min(onset, end); ++i) {
          const double t = double(i) / kRate;
          const double n = kind == 0 ? fricative(g(rng)) : burst(g(rng));
          noisePower += n * n;
          x[size_t(at + i)] =
              n * (kind == 0 ? std::min(1.0, t / 0.015) : std::min(1.0, t / 0.001) * std::exp(-t / 0.008));
        }
        // Scaling needs a consonant inside the signal, a vowel part to measure, and noise that is
        // not silent.
        if (std::min(onset, end) > 0 && length > onset && noisePower > 0) {
          // For example, a vowel mean square of 0.16 (RMS 0.4) against a noise mean square of 1
          // gives a gain of 0.25 × 0.4 = 0.1.
          const double gain = 0.25 * std::sqrt((vowelPower / (length - onset)) / (noisePower / std::min(onset, end)));
          for (int i = 0; i < std::min(onset, end); ++i) x[size_t(at + i)] *= gain;
        }
        // phase carries over, so consecutive vowels join without a jump.
        at += length;
      }
      // A pause of 0.15 to 0.6 s follows each phrase.
      at += int(kRate * (0.15 + 0.45 * u(rng)));
    }
    detail::ToUnitRms(x);
    for (size_t i = 0; i < x.size(); ++i) sum[i] += x[i];
  }
  detail::ToUnitRms(sum);
  return sum;
}

std::vector<double> Hum(double mains, int frames, unsigned seed) {
  // Weights for harmonics 1 to 12 of the mains frequency, each given a random starting phase.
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

// Only rounds and clamps, with no scaling, so a unit-RMS input would give samples of only about
// ±1.
std::vector<int16_t> ToPcm(const std::vector<double>& x) {
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i) out[i] = int16_t(std::clamp(std::lround(x[i]), -32768L, 32767L));
  return out;
}

}  // namespace micsignals
namespace micsignals {
// Sums voices singing the same note on the first vowel, each with its own detune, vibrato, slow
// wander, level and partial phases. The sum is faded, set to unit RMS, and given breath noise.
std::vector<double> Ensemble(double note, int frames, int voices, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> g(0.0, 1.0);
  const detail::TVowel& ah = detail::kVowels[0];
  std::vector<double> x(static_cast<size_t>(frames), 0.0);
  for (int v = 0; v < voices; ++v) {
    // Each voice has a detune within ±12 cents, vibrato at 4.5–6.5 Hz of 10–30 cents, and a level
    // of 0.7–1.3.
    const double detune = 24.0 * (u(rng) - 0.5), rate = 4.5 + 2.0 * u(rng), depth = 10.0 + 20.0 * u(rng);
    // A slow wander at 0.3–0.7 Hz of ±4 cents keeps the voices drifting against each other.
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
      // Keeping h below 64 keeps the index inside partialPhase.
      double s = 0;
      for (int h = 1; h < 64 && h * f0 < kRate / 2 - 200; ++h)
        s += detail::VowelGain(ah, h * f0) / h * std::sin(h * phase + partialPhase[size_t(h)]);
      x[size_t(i)] += level * s;
    }
  }
  // Linear 80 ms fades at both ends of the mix.
  for (int i = 0; i < frames; ++i)
    x[size_t(i)] *= std::min({1.0, double(i) / (0.08 * kRate), double(frames - i) / (0.08 * kRate)});
  detail::ToUnitRms(x);
  for (double& v : x) v += 0.0316 * g(rng);  // breath, 30 dB under
  detail::ToUnitRms(x);
  return x;
}

}  // namespace micsignals
namespace micsignals {
namespace detail {
// In-place iterative radix-2 transform; a.size() must be a power of two. The inverse is not
// scaled, so the caller divides by n.
void Fft(std::vector<std::complex<double>>& a, bool inverse) {
  const size_t n = a.size();
  // Reorders a by bit-reversed index, so the butterflies can combine neighbouring blocks.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass merges blocks of len / 2 into blocks of len, using twiddle factors at angle steps of
  // 2π/len.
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
// Linear convolution via FFT. The output keeps x's length, so any tail of the response past x's
// end is dropped.
std::vector<double> Convolve(const std::vector<double>& x, const std::vector<double>& h) {
  // n is the first power of two at or above the two lengths' sum, so the circular product does not
  // wrap. For example, 1,000 and 300 samples give n = 2048.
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
  // The division by n undoes the unscaled inverse transform.
  for (size_t i = 0; i < y.size(); ++i) y[i] = a[i].real() / double(n);
  return y;
}

// Builds an impulse response: a direct sound of 1, a filtered noise tail that decays by 60 dB over
// rt60, and five early reflections. The tail's energy is set drrDb under the direct sound.
std::vector<double> RoomResponse(double rt60, double drrDb, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // The response runs 1.2 × rt60, so it ends past the 60 dB point.
  const int length = int(rt60 * 1.2 * kRate);
  std::vector<double> h(size_t(length), 0.0);
  const int start = kRate * 3 / 1000;
  double low = 0;
  for (int i = start; i < length; ++i) {
    const double t = double(i) / kRate;
    // A one-pole low pass closing as the tail dies (high frequencies die first).
    const double a = std::min(0.8, 0.6 * t / rt60);
    low = (1 - a) * g(rng) + a * low;
    // 6.91 is ln 1000, so the amplitude falls by a factor of 1000 (60 dB) after rt60 seconds.
    h[size_t(i)] = low * std::exp(-6.91 * t / rt60);
  }
  for (int r = 0; r < 5; ++r) {
    // Reflections land within 15 ms after the tail's start, with random sign and a size of 2–5
    // times the tail's decay at that point.
    const int at = start + int(u(rng) * 0.015 * kRate);
    h[size_t(at)] += (u(rng) < 0.5 ? -1 : 1) * (2.0 + 3.0 * u(rng)) * std::exp(-6.91 * at / kRate / rt60);
  }
  double tail = 0;
  for (double v : h) tail += v * v;
  // Scales the whole tail to an energy of 10^(-drrDb/10) against the direct sound's 1, so drrDb 10
  // gives 0.1.
  const double gain = std::sqrt(std::pow(10.0, -drrDb / 10.0) / tail);
  for (double& v : h) v *= gain;
  // h[0] is set after scaling, so the direct sound stays exactly 1.
  h[0] = 1.0;
  return h;
}

std::vector<double> ThroughSmallSpeaker(const std::vector<double>& x) {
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
  // Two identical 400 Hz high-passes in series, then a +6 dB peak at 2,500 Hz.
  TBiquad h1 = highPass(400, 0.7), h2 = highPass(400, 0.7), p = peak(2500, 1.5, 6.0);
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) y[i] = p(h2(h1(x[i])));
  return y;
}

std::vector<double> StickClick(unsigned seed) {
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

// Each note's partials are stretched sharp and decay faster as h rises. After a hammer noise is
// added, the chord is divided by the RMS of its first half second, not by that of the whole
// signal.
std::vector<double> PianoChord(const std::vector<double>& notes, int frames, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::uniform_real_distribution<double> u(0.0, 2 * M_PI);
  std::vector<double> x(size_t(frames), 0.0);
  for (double note : notes) {
    const double f0 = MidiToHz(note);
    for (int h = 1; h <= 16; ++h) {
      // Stretching by sqrt(1 + 0.0004 h²) puts partial 10 about 2% above 10 f0. The loop stops at
      // the first partial within 200 Hz of Nyquist.
      const double f = h * f0 * std::sqrt(1 + 0.0004 * h * h);
      if (f > kRate / 2 - 200) break;
      // Amplitude is 1/h, and the decay time is 2.5/√h seconds: 2.5 s for the fundamental, 1.25 s
      // for partial 4.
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
  // The hammer noise spans 20 ms at 0.3 of the chord's RMS and decays with a 4 ms time constant.
  // It is added after the RMS is measured.
  for (int i = 0; i < std::min(frames, kRate / 50); ++i)
    x[size_t(i)] += 0.3 * rms * std::exp(-double(i) / kRate / 0.004) * g(rng);
  for (double& v : x) v /= rms;
  return x;
}

std::vector<double> HeldChord(const std::vector<double>& notes, int frames) {
  std::vector<double> x(size_t(frames), 0.0);
  for (double note : notes) {
    const auto t = OrganTone(note, frames);
    for (size_t i = 0; i < x.size(); ++i) x[i] += t[i];
  }
  // A 60 ms fade-in over the organs' own 80 ms one.
  for (int i = 0; i < frames; ++i) x[size_t(i)] *= std::min(1.0, double(i) / (0.06 * kRate));
  detail::ToUnitRms(x);
  return x;
}

// Band-limits x to 200 Hz–4 kHz, adds hiss, then applies an automatic gain. The gain starts at
// maxGainDb and drops quickly when the held peak would exceed the target. After a drop it waits
// holdMs, then climbs at releaseDbPerS, never past maxGainDb or the wanted gain.
std::vector<double> ThroughLaptopGainControl(const std::vector<double>& x, unsigned seed, const TLaptopMic& mic) {
  auto h1 = detail::TBiquad::HighPass(200, 0.7), l1 = detail::TBiquad::LowPass(4000, 0.7),
       l2 = detail::TBiquad::LowPass(4000, 0.7);
  const std::vector<double> hiss = WhiteNoise(int(x.size()), seed);
  const double hissAmp = DbToAmp(mic.hissDb), target = DbToAmp(mic.targetDb);
  // attack is a per-sample step with an attackMs time constant: about 63% of the gap closes after
  // attackMs. up is the rise in dB per sample.
  const double attack = 1.0 - std::exp(-1000.0 / (mic.attackMs * kRate)), up = mic.releaseDbPerS / kRate;
  const int hold = int(mic.holdMs * kRate / 1000);
  double gainDb = mic.maxGainDb;  // the room was quiet before
  double env = 0.0;
  // fall decays the held peak with an envelopeMs time constant; the peak itself follows any louder
  // sample at once.
  const double fall = std::exp(-1000.0 / (mic.envelopeMs * kRate));
  int held = 0;
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double v = l2(l1(h1(x[i]))) + hissAmp * hiss[i];
    // The band's peak, held and let fall.
    env = std::max(std::abs(v), env * fall);
    // The gain that would bring that peak to the target.
    const double want = env > 0.0 ? 20.0 * std::log10(target / env) : mic.maxGainDb;
    // Each drop restarts the hold count, so the gain climbs only after holdMs with no further
    // drop.
    if (want < gainDb) {
      gainDb += attack * (want - gainDb);
      held = hold;
    } else if (held > 0) {
      --held;
    } else {
      gainDb = std::min({gainDb + up, mic.maxGainDb, want});
    }
    // Clamped to the full-scale range, one step short at the top as with 16-bit samples.
    y[i] = std::clamp(v * std::pow(10.0, gainDb / 20.0), -kFullScale, kFullScale - 1);
  }
  return y;
}
}  // namespace micsignals
