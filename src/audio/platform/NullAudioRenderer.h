// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer that adds no sound. A block's time is of no use to it, so
// the timed form renders as the plain one; renderers without timed events
// of their own (the sound-file mixer, the tests' probes) build on it.
#pragma once

#include <cstdint>

#include "audio/platform/AudioOutput.h"

class TNullAudioRenderer : public IAudioRenderer {
 public:
  void RenderAdd(float*, int) override {}
  void RenderAddAt(float* out, int frames, int64_t) override { RenderAdd(out, frames); }
};
