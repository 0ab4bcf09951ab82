// SPDX-License-Identifier: GPL-3.0-or-later
// The audio module's MIDI objects: the program's output and input are the
// module's while open, and its stop closes the input (its target cleared
// first) before the output, so that no packet arrives while the rest goes.
#include "AudioTestSupport.h"

#include "audio/AudioModule.h"
#include "audio/Midi.h"
#include "audio/ThreadTimer.h"
#include "audio/platform/MidiPorts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TLog = std::vector<std::string>;

class TLoggedMidiOutPort final : public TNullMidiOutPort {
 public:
  explicit TLoggedMidiOutPort(TLog& log) : log_(log) {}
  void Close() override { log_.push_back("output closed"); }

 private:
  TLog& log_;
};

// One source; its closing is logged with the input's target at that moment.
class TLoggedMidiInPort final : public IMidiInPort {
 public:
  TLoggedMidiInPort(TLog& log, TAudioModule& audio) : log_(log), audio_(audio) {}
  std::vector<TMidiPortName> ListSources() override { return {{"Keys", {}}}; }
  bool Open(unsigned, TMidiPacketHandler handler, std::string*) override {
    handler_ = std::move(handler);
    return true;
  }
  void Close() override {
    if (!handler_) return;
    handler_ = nullptr;
    log_.push_back("input closed, target " + std::to_string(audio_.MidiInput().Target));
  }
  bool IsOpen() const override { return bool(handler_); }

 private:
  TLog& log_;
  TAudioModule& audio_;
  TMidiPacketHandler handler_;
};

struct AudioModuleMidi : ::testing::Test {
  TLog Log;
  TTimerQueue Timer;
  TSequencer Seq{Timer};
  TRecordingPoster Window;
  TAudioModule Audio;  // after the sequencer: its stop still finds it

  void Open() {
    Audio.OpenMidiOut(std::make_unique<TLoggedMidiOutPort>(Log), std::make_unique<TNullSynthPort>(), &Seq, &Window);
    Audio.OpenMidiIn(&Window, std::make_unique<TLoggedMidiInPort>(Log, Audio));
    Audio.StartMidiInput(5, "Keys");
    ASSERT_TRUE(Audio.MidiIn()->Ready());
    ASSERT_EQ(Audio.MidiInput().Target, 5);
  }
};

TEST_F(AudioModuleMidi, StopClosesTheInputBeforeTheOutput) {
  Open();
  Audio.Deinit();
  EXPECT_EQ(Log, (TLog{"input closed, target 0", "output closed"}));
  EXPECT_EQ(Audio.MidiIn(), nullptr);
  EXPECT_EQ(Audio.MidiOut(), nullptr);
  Audio.Deinit();  // a second stop finds nothing to close
  EXPECT_EQ(Log.size(), 2u);
}

TEST_F(AudioModuleMidi, OpeningAgainClosesTheOneBefore) {
  Open();
  Audio.OpenMidiIn(&Window, std::make_unique<TLoggedMidiInPort>(Log, Audio));
  ASSERT_NE(Audio.MidiIn(), nullptr);
  Audio.OpenMidiOut(std::make_unique<TLoggedMidiOutPort>(Log), std::make_unique<TNullSynthPort>(), &Seq, &Window);
  EXPECT_EQ(Log, (TLog{"input closed, target 0", "output closed"}));
  Log.clear();
  Audio.CloseMidiOut();
  Audio.CloseMidiIn();  // never connected: its port has nothing to close
  EXPECT_EQ(Log, (TLog{"output closed"}));
}

}  // namespace
