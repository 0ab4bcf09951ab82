// SPDX-License-Identifier: GPL-3.0-or-later
// Signals and a recording event sink for the microphone tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/AudioAnalysis.h"

struct TRecordedMicEvents final : IMicEvents {
  std::vector<int> buffers;
  std::vector<int32_t> claps;
  std::vector<std::pair<int, int32_t>> levels;
  std::vector<std::string> errors;
  void WaveBuffer(int index) override { buffers.push_back(index); }
  void Clap(int32_t t) override { claps.push_back(t); }
  void PeakLevel(int source, int32_t level) override { levels.emplace_back(source, level); }
  void AnalysisError(const char* where, const char* what) override {
    errors.push_back(std::string(where) + ": " + what);
  }
};

enum class TWave { Sine, Sawtooth, Square };

inline double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A tone of `count` samples at 11,025 Hz with peak `amp`, plus white noise
// snrDb below the signal's power (no noise when snrDb <= 0).
inline std::vector<int16_t> MakeTone(TWave wave, double hz, int count, double amp, double snrDb,
                                     unsigned seed = 1) {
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
  double peak = 1e-12, power = 0.0;
  for (double v : x) {
    peak = std::max(peak, std::abs(v));
    power += v * v;
  }
  power = power / count * (amp / peak) * (amp / peak);
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, snrDb > 0 ? std::sqrt(power / std::pow(10.0, snrDb / 10.0)) : 0.0);
  std::vector<int16_t> out(static_cast<size_t>(count));
  for (int n = 0; n < count; ++n) {
    const double v = x[static_cast<size_t>(n)] * amp / peak + (snrDb > 0 ? noise(rng) : 0.0);
    out[static_cast<size_t>(n)] = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
  }
  return out;
}
