// SPDX-License-Identifier: GPL-3.0-or-later
// The band every part of the clap detector measures: bins 5..30 of its half
// blocks' spectrum (861 Hz to 5.2 kHz at 11,025 Hz), one count for them all.
#pragma once

#include <array>

inline constexpr int kClapBins = 26;
using TClapBins = std::array<double, kClapBins>;
