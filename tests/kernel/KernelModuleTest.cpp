// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel module: it makes the program's kernel with its devices, and its
// stop closes the MIDI input before the kernel shuts down, so that no packet
// from the keyboard reaches a kernel that is closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/AudioModule.h"
#include "audio/Midi.h"
#include "audio/platform/MidiPorts.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/KernelModule.h"
#include "kernel/NullKernelTutor.h"
#include "kernel/platform/AudioDevices.h"
#include "kernel/platform/ProgramStart.h"
#include "support/ProgramTestSupport.h"

namespace {

using TLog = std::vector<std::string>;

// One source; a packet fed while connected reaches the input's handler.
class TLoggedMidiInPort final : public IMidiInPort {
 public:
  explicit TLoggedMidiInPort(TLog& log) : log_(log) {}
  std::vector<TMidiPortName> ListSources() override { return {{"Keys", {}}}; }
  bool Open(unsigned, TMidiPacketHandler handler, std::string*) override {
    handler_ = std::move(handler);
    return true;
  }
  void Close() override {
    if (handler_) log_.push_back("MIDI input closed");
    handler_ = nullptr;
  }
  bool IsOpen() const override { return bool(handler_); }

 private:
  TLog& log_;
  TMidiPacketHandler handler_;
};

// The kernel's shutdown clears the tutor's lessons.
class TLoggedTutor final : public TNullKernelTutor {
 public:
  explicit TLoggedTutor(TLog& log) : log_(log) {}
  void ClearTutorLessons() override { log_.push_back("kernel shut down"); }

 private:
  TLog& log_;
};

TEST(KernelModule, StopClosesTheMidiInputBeforeTheKernelShutsDown) {
  const hmtest::TProgramEnvironment env("kernel-module-");
  InitProgram();
  TLog log;
  TLoggedTutor tutor(log);
  TAudioDeviceParts parts;
  parts.MidiOutPorts = std::make_unique<TRecordingMidiOutPort>();
  parts.Synth = std::make_unique<TRecordingSynthPort>();
  parts.MidiInPorts = std::make_unique<TLoggedMidiInPort>(log);

  TKernelModule& module = KernelModule();
  tHmtKernel& kernel = module.Init(nullptr, &tutor, false, std::move(parts));
  EXPECT_EQ(module.ProgramKernel(), &kernel);
  EXPECT_EQ(Kernel(), &kernel);
  EXPECT_EQ(&kernel.Devices(), module.Devices());
  EXPECT_EQ(MidiIn(), &module.Devices()->In());
  kernel.Devices().StartMidiInput(1);
  ASSERT_TRUE(MidiIn()->Ready());

  module.Deinit();
  EXPECT_EQ(log, (TLog{"MIDI input closed", "kernel shut down"}));
  EXPECT_EQ(module.ProgramKernel(), nullptr);
  EXPECT_EQ(Kernel(), nullptr);
  EXPECT_EQ(MidiIn(), nullptr);
  EXPECT_EQ(MidiOut(), nullptr);
  EXPECT_EQ(AudioModule().MidiInput().Target, 0);
  module.Deinit();  // a second stop finds nothing
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
