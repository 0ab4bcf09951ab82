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
// snrDb below the signal's power (no noise when snrDb <= 0). Built with the
// other generators, optimised (signals/MicSignals.cpp).
std::vector<int16_t> MakeTone(TWave wave, double hz, int count, double amp, double snrDb, unsigned seed = 1);
