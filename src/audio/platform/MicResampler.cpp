// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>

#include "audio/platform/MicStream.h"

void TMicResampler::SetRates(double from, double to) {
  step_ = from / to;
  // Averaging over one output period keeps most of what lies above the new
  // Nyquist frequency out of the result.
  taps_ = std::clamp(static_cast<int>(std::floor(step_)), 1, kMaxTaps);
  pos_ = 0.0;
  last_ = 0.0;
  history_.fill(0);
  histPos_ = filled_ = 0;
}

int TMicResampler::Process(const int16_t* in, int frames, int16_t* out, int capacity) {
  int count = 0;
  for (int i = 0; i < frames; ++i) {
    history_[static_cast<size_t>(histPos_)] = in[i];
    histPos_ = (histPos_ + 1) % kMaxTaps;
    filled_ = std::min(filled_ + 1, kMaxTaps);
    const int n = std::min(taps_, filled_);
    double acc = 0.0;
    for (int k = 1; k <= n; ++k) acc += history_[static_cast<size_t>((histPos_ - k + kMaxTaps) % kMaxTaps)];
    const double smoothed = acc / n;
    // Output samples between the previous smoothed input and this one.
    while (pos_ <= 1.0 && count < capacity) {
      const double v = last_ + (smoothed - last_) * pos_;
      out[count++] = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
      pos_ += step_;
    }
    pos_ -= 1.0;
    last_ = smoothed;
  }
  return count;
}
