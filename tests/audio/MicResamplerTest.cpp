// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "MicTestSupport.h"
#include "audio/AudioAnalysis.h"
#include "audio/platform/MicStream.h"

namespace {

// A device that only runs at 44.1 or 48 kHz still gives 11,025 samples per
// second of the right pitch, whatever its callback sizes.
TEST(MicResampler, DeviceRateToAnalysisRateKeepsPitchAndCount) {
  for (double rate : {44100.0, 48000.0, 22050.0}) {
    SCOPED_TRACE(rate);
    TMicResampler r;
    r.SetRates(rate, 11025.0);
    const int seconds = 1;
    std::vector<int16_t> in(static_cast<size_t>(rate * seconds));
    for (size_t n = 0; n < in.size(); ++n)
      in[n] = static_cast<int16_t>(10000 * std::sin(2 * std::numbers::pi * 330.0 * n / rate));
    std::vector<int16_t> out, chunk(4096);
    for (size_t pos = 0; pos < in.size(); pos += 377) {
      const int n = static_cast<int>(std::min<size_t>(377, in.size() - pos));
      const int got = r.Process(in.data() + pos, n, chunk.data(), static_cast<int>(chunk.size()));
      out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    }
    EXPECT_NEAR(static_cast<double>(out.size()), 11025.0 * seconds, 2.0);
    TPitchDetector p;
    p.SetAnalysisSize(false, kPitchRatios[kDefaultPitchLevel]);
    TRecordedMicEvents ev;
    int cents = 0;
    double f = 0;
    ASSERT_GE(out.size(), 6000u);
    EXPECT_EQ(p.GetMidiTone(out.data() + 3000, cents, f, ev), 64);  // 330 Hz = E4 - 2 cents
    EXPECT_NEAR(f, 330.0, 1.0);
  }
}

}  // namespace
