// Pitch detection on real instrument sounds: the built-in synthesizer renders
// a voice, a flute and a piano at MIDI 40..84 at the microphone's rate, white
// noise 20 dB below the tone is added, and every steady frame is analysed as
// the microphone would hand it over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "MicTestSupport.h"
#include "audio/platform/FluidSynthEngine.h"

namespace {

constexpr int kRate = 11025;
constexpr int kOversample = 4;
constexpr int kHiRate = kRate * kOversample;

// Windowed-sinc low pass for the 4:1 decimation, cut off at 4.8 kHz.
const std::vector<double>& LowPass() {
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

// One held tone rendered as 16-bit mono with noise snrDb below its power.
std::vector<int16_t> RenderTone(TFluidSynthEngine& synth, int program, int note, int frames, double snrDb,
                                unsigned seed) {
  // Rendered at four times the microphone rate and filtered down, as a sound
  // card's converter would (so that no harmonic folds back into the band).
  const int hiFrames = frames * kOversample;
  synth.Send(0xC0, uint8_t(program), 0);
  synth.Send(0x90, uint8_t(note), 100);
  std::vector<float> l(static_cast<size_t>(hiFrames)), r(static_cast<size_t>(hiFrames));
  synth.Render(l.data(), r.data(), hiFrames);
  synth.Send(0x80, uint8_t(note), 0);
  // Let the release die away before the next tone.
  std::vector<float> tail(static_cast<size_t>(kHiRate)), tail2(static_cast<size_t>(kHiRate));
  synth.Render(tail.data(), tail2.data(), kHiRate);
  std::vector<double> hi(static_cast<size_t>(hiFrames));
  for (int i = 0; i < hiFrames; ++i) hi[size_t(i)] = 0.5 * (l[size_t(i)] + r[size_t(i)]);
  const std::vector<double>& taps = LowPass();
  const int half = int(taps.size()) / 2;
  // Played at a steady level: the held part (after the attack) is brought
  // to an RMS of 4000, as a tone sung or played near the microphone.
  std::vector<double> x(static_cast<size_t>(frames));
  double power = 0;
  const int steady = frames * 15 / 80;
  for (int i = 0; i < frames; ++i) {
    double v = 0;
    for (int k = 0; k < int(taps.size()); ++k) {
      const int j = i * kOversample + k - half;
      if (j >= 0 && j < hiFrames) v += taps[size_t(k)] * hi[size_t(j)];
    }
    x[size_t(i)] = v;
    if (i >= steady) power += x[size_t(i)] * x[size_t(i)];
  }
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
double MeasuredPitch(const std::vector<int16_t>& sig, int from, int note) {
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

double FrameRms(const int16_t* x, int n) {
  double p = 0;
  for (int i = 0; i < n; ++i) p += double(x[i]) * x[i];
  return std::sqrt(p / n);
}

}  // namespace

TEST(PitchDetectionOnInstruments, VoiceFluteAndPianoAcrossTheSingingRange) {
  const std::string sf = TFluidSynthEngine::FindSoundFont();
  if (sf.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  TFluidSynthEngine synth(kHiRate);
  ASSERT_TRUE(synth.LoadNow(sf));
  // The piano's upper strings lose their fundamental within half a second
  // while the octave rings on; a few late frames are heard an octave high.
  const TInstrument instruments[] = {{"voice", 53, 0.99}, {"flute", 73, 0.99}, {"piano", 0, 0.98}};
  for (const TInstrument& ins : instruments) {
    for (bool highResolution : {false, true}) {
      TPitchDetector p;
      p.SetAnalysisSize(highResolution, kPitchThresholds[1] * 65536.0);
      TRecordedMicEvents ev;
      const int n = p.FrameSize();
      int frames = 0, right = 0;
      std::vector<double> errors;
      unsigned seed = 11;
      for (int note = 40; note <= 84; ++note) {
        // 0.8 s held; the first 0.15 s (the attack) is not a steady frame.
        const auto sig = RenderTone(synth, ins.program, note, kRate * 8 / 10, 20.0, seed++);
        const int held = kRate * 15 / 100;
        const double truth = MeasuredPitch(sig, held, note);
        // Steady frames: the held part while it stays within 10 dB of its
        // loudest frame (a piano tone dies away into the noise).
        double loudest = 0;
        for (int start = held; start + n <= int(sig.size()); start += n / 2)
          loudest = std::max(loudest, FrameRms(sig.data() + start, n));
        for (int start = held; start + n <= int(sig.size()); start += n / 2) {
          if (FrameRms(sig.data() + start, n) < loudest / 3.16) continue;
          int cents = 0;
          double f = 0;
          const int got = p.GetMidiTone(sig.data() + start, cents, f, ev);
          ++frames;
          if (got == note) {
            ++right;
            errors.push_back(std::abs(1200.0 * std::log2(f / truth)));
          }
        }
      }
      ASSERT_FALSE(errors.empty()) << ins.name;
      std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
      const double rate = double(right) / frames, median = errors[errors.size() / 2];
      RecordProperty(std::string(ins.name) + (highResolution ? "_hr" : "") + "_right_permille",
                     int(rate * 1000));
      RecordProperty(std::string(ins.name) + (highResolution ? "_hr" : "") + "_median_centicents",
                     int(median * 100));
      EXPECT_GE(rate, ins.minRight) << ins.name << " high resolution " << highResolution << ": " << right << "/" << frames;
      EXPECT_LT(median, 5.0) << ins.name << " high resolution " << highResolution;
    }
  }
}
