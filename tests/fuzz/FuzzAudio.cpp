// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz targets of the audio layer's readers.
#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include <string>

#include "audio/AUUtils.h"
#include "audio/Midi.h"
#include "audio/WindowMessages.h"
#include "audio/platform/AudioOutput.h"

namespace hmfuzz {
namespace {
// Drops every posted message, so the MIDI reader can run without a window to receive its messages.
class TNullPoster final : public IMessagePoster {
 public:
  void PostMessage(int, uint32_t, int64_t) override {}
};
}  // namespace

void MidiPacket(const uint8_t* data, size_t size) {
  TNullPoster poster;
  MidiInReadPacket(data, size, poster);
}

void WaveFile(const uint8_t* data, size_t size) {
  // The static initializer starts the audio output once per process, at 44100 Hz, before the first
  // wave file is opened.
  static const bool started = [] {
    TAudioOutput::Instance().StartManual(44100);
    return true;
  }();
  (void)started;
  // The input bytes become a wave file under the scratch root, which the player then opens.
  const std::string path = Root() + "/fuzz.wav";
  Put(path, data, size);
  TAudioFile player(path);
  player.Open();
}

}  // namespace hmfuzz
