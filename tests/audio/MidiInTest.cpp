// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI input: the packet reader, held notes, controller switches, remote
// codes and opening one source at a time.
#include "AudioTestSupport.h"

#include "audio/AudioModule.h"
#include "audio/platform/MidiPorts.h"

#include <gtest/gtest.h>

namespace {

// Runs MidiInReadPacket over the whole packet with a fresh poster and returns the posted LParams
// in order, checking that each one is LM_MIDIIN with a zero WParam.
std::vector<int64_t> Read(const std::vector<uint8_t>& packet) {
  TRecordingPoster window;
  MidiInReadPacket(packet.data(), packet.size(), window);
  std::vector<int64_t> l;
  for (const auto& p : window.Posted()) {
    EXPECT_EQ(p.Msg, LM_MIDIIN);
    EXPECT_EQ(p.WParam, 0u);
    l.push_back(p.LParam);
  }
  return l;
}

// The expected LParam packs the status into the low byte, then the first and second data bytes
// above it. For example, 0x90, 60, 100 gives 0x643C90 (100 is 0x64, 60 is 0x3C). Aftertouch (0xA0
// and 0xD0) and pitch bend are skipped along with their data bytes. Data bytes that arrive before
// any status byte are dropped.
TEST(MidiInReadTest, PostsNoteControllerAndProgramMessagesOnly) {
  struct Case {
    std::vector<uint8_t> Packet;
    std::vector<int64_t> Expected;
  } cases[] = {
      {{0x90, 60, 100, 0x80, 60, 0}, {0x643C90, 0x3C80}},
      {{0xF0, 0x90, 60, 100, 0xF7}, {}},  // system exclusive: skipped whole
      {{0xC5, 12}, {0x0CC5}},
      {{0xE0, 0, 64}, {}},                // pitch bend ignored
      {{0xB3, 64, 127}, {0x7F40B3}},
      {{0xA0, 60, 10, 0xD0, 5, 0x91, 61, 1}, {0x13D91}},
      {{60, 100, 0x90, 62, 90}, {0x5A3E90}},  // no running status
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.Packet), c.Expected);
}

// The return value counts the messages posted. With 5 or 4 bytes, the note-off lacks its data, so
// only the note-on counts. A lone status byte, or a program change without its number, posts
// nothing, so the total is 2.
TEST(MidiInReadTest, NeverReadsPastThePacket) {
  // The bytes after the end are there in memory but are not the packet's.
  const std::vector<uint8_t> buffer = {0x90, 60, 100, 0x80, 60, 0x55, 0x66};
  TRecordingPoster window;
  EXPECT_EQ(MidiInReadPacket(buffer.data(), 5, window), 1);
  EXPECT_EQ(MidiInReadPacket(buffer.data(), 4, window), 1);
  EXPECT_EQ(MidiInReadPacket(buffer.data() + 3, 1, window), 0);
  const std::vector<uint8_t> program = {0xC0, 0x10};
  EXPECT_EQ(MidiInReadPacket(program.data(), 1, window), 0);
  EXPECT_EQ(window.Posted().size(), 2u);
}

// Copies the held notes into a vector so that whole sequences can be compared.
std::vector<uint8_t> Held(const TMidiInState& s) { return {s.HeldNotes().begin(), s.HeldNotes().end()}; }

// AddHeldNote keeps duplicates and sorts them ascending. RemoveHeldNote drops one copy of the
// given note, drops the highest note when the given one isn't held, and does nothing when the list
// is empty.
TEST(HeldNotesTest, KeepsNotesAscendingAndRemovesAsDocumented) {
  TMidiInState s;
  for (uint8_t n : {64, 60, 67, 60}) s.AddHeldNote(n);
  EXPECT_EQ(Held(s), (std::vector<uint8_t>{60, 60, 64, 67}));
  s.RemoveHeldNote(60);
  EXPECT_EQ(Held(s), (std::vector<uint8_t>{60, 64, 67}));
  s.RemoveHeldNote(50);  // not held: the highest goes
  EXPECT_EQ(Held(s), (std::vector<uint8_t>{60, 64}));
  s.RemoveHeldNote(64);
  s.RemoveHeldNote(60);
  s.RemoveHeldNote(60);  // nothing held: nothing happens
  EXPECT_TRUE(s.HeldNotes().empty());
}

// Adding 127 down to 0 fills all 128 slots and still comes out sorted 0 to 127. The extra note is
// refused, and one removal per note then empties the list.
TEST(HeldNotesTest, A129thNoteIsIgnoredWithoutOverflow) {
  TMidiInState s;
  for (int i = 0; i < 128; ++i) s.AddHeldNote(uint8_t(127 - i));
  ASSERT_EQ(s.HeldNotes().size(), 128u);
  s.AddHeldNote(0);
  EXPECT_EQ(s.HeldNotes().size(), 128u);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(s.HeldNotes()[size_t(i)], i);
  for (int i = 0; i < 128; ++i) s.RemoveHeldNote(uint8_t(i));
  EXPECT_TRUE(s.HeldNotes().empty());
}

// A switch turns on only when a value of 64 or more follows an off state. 100 after 127 is not an
// edge, and 0 turns it off. Each controller number keeps its own state until
// ClearControllerSwitches.
TEST(ControllerSwitchTest, OnlyARisingEdgeSwitchesOn) {
  TMidiInState s;
  EXPECT_TRUE(s.ControllerSwitchOn(64, 127));
  EXPECT_FALSE(s.ControllerSwitchOn(64, 100));
  EXPECT_FALSE(s.ControllerSwitchOn(64, 0));
  EXPECT_TRUE(s.ControllerSwitchOn(64, 64));
  EXPECT_TRUE(s.ControllerSwitchOn(1, 64));  // each controller on its own
  EXPECT_FALSE(s.ControllerSwitchOn(1, 63));
  s.ClearControllerSwitches();
  EXPECT_TRUE(s.ControllerSwitchOn(64, 127));
}

// Per these cases, the number sits in bits 16 to 23, the type in bits 12 to 15, the on flag at
// 0x20, and the channel in the low bits. Each field is clamped to 0..16, 0..2 and 0..127. So 20,
// 5, 200, on gives 0x7F0000 + 0x2000 + 0x20 + 16, which is 0x7F2030. Encoding overwrites all the
// earlier bits.
TEST(RemoteCodeTest, EncodesClampedFieldsAndDecodesBack) {
  struct Case {
    int Channel, Type, Number;
    bool On;
    uint32_t Code;
    int DChannel, DType, DNumber;
  } cases[] = {
      {20, 5, 200, true, 0x7F2030, 16, 2, 127},
      {0, 0, 60, false, 0x3C0000, 0, 0, 60},
      {9, 1, 64, true, 0x401029, 9, 1, 64},
      {-3, -1, -5, false, 0x000000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t code = 0xFFFFFFFF;
    EncodeRemoteCode(code, c.Channel, c.Type, c.Number, c.On);
    EXPECT_EQ(code, c.Code);
    int ch, type, number;
    bool on;
    DecodeRemoteCode(code, ch, type, number, on);
    EXPECT_EQ(ch, c.DChannel);
    EXPECT_EQ(type, c.DType);
    EXPECT_EQ(number, c.DNumber);
    EXPECT_EQ(on, c.On);
  }
  int ch, type, number;
  bool on;
  // Decoding clamps too: 0xFF becomes 127, type 0xF becomes 2, channel 31 becomes 16, and bit 5 is
  // clear, so the code is off.
  DecodeRemoteCode(0x00FFF01F, ch, type, number, on);  // out-of-range fields from a file
  EXPECT_EQ(ch, 16);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(number, 127);
  EXPECT_FALSE(on);
}

// Port keeps a raw pointer into the scripted port, which TMidiIn owns after the move. "Keys" with
// "Stage" is listed as "Stage Keys".
struct MidiInDevices : ::testing::Test {
  TRecordingPoster Window;
  TScriptedMidiInPort* Port = nullptr;
  std::unique_ptr<TMidiIn> In;
  void SetUp() override {
    auto port = std::make_unique<TScriptedMidiInPort>();
    port->Sources = {{"Keys", "Stage"}, {"Pads", {}}};
    Port = port.get();
    In = std::make_unique<TMidiIn>(&Window, std::move(port));
    In->AddNoneEntry("(none)");
  }
};

// Device indices start at 1: both sources, then the none entry at 3.
TEST_F(MidiInDevices, TableListsSourcesThenTheNoneEntry) {
  ASSERT_EQ(In->Count(), 3);
  EXPECT_EQ(In->Device(1).Name, "Stage Keys");
  EXPECT_TRUE(In->Device(1).Enabled);
  EXPECT_EQ(In->Device(3).Name, "(none)");
  EXPECT_TRUE(In->Device(3).IsNoneEntry);
}

// OpenIndex is the port's 0-based index, so device 2 opens port 1. Indices 0 and 4 lie outside
// 1..Count and fail.
TEST_F(MidiInDevices, OpensOnePortAtATimeAndClosesTheOldOne) {
  ASSERT_TRUE(In->ChangeDevice(1));
  ASSERT_TRUE(In->ChangeDevice(2));
  EXPECT_EQ(Port->OpenConnections(), 1);
  EXPECT_EQ(Port->Closes(), 1);
  EXPECT_EQ(Port->OpenIndex(), 1);
  EXPECT_TRUE(Port->Feed({0x90, 60, 100}));
  ASSERT_EQ(Window.Posted().size(), 1u);
  EXPECT_EQ(Window.Posted()[0].LParam, 0x643C90);
  EXPECT_FALSE(In->ChangeDevice(0));
  EXPECT_FALSE(In->ChangeDevice(4));
}

// Choosing the none entry leaves the port open, so the fed note-off is still posted. Name lookup
// is case-sensitive, and an empty name picks the first entry, port 0.
TEST_F(MidiInDevices, NoneEntryClearsReadyButKeepsTheSource) {
  ASSERT_TRUE(In->ChangeDeviceByName("Pads"));
  EXPECT_TRUE(In->ChangeDeviceByName("(none)"));
  EXPECT_FALSE(In->Ready());
  EXPECT_TRUE(Port->Feed({0x80, 60, 0}));
  EXPECT_EQ(Window.Posted().size(), 1u);
  EXPECT_FALSE(In->ChangeDeviceByName("pads"));
  EXPECT_TRUE(In->ChangeDeviceByName(""));  // the first entry
  EXPECT_EQ(Port->OpenIndex(), 0);
}

// StartMidiInput always sets the target but opens by name only when not Ready. StopMidiInput
// zeroes the target and leaves the port open.
TEST(MidiInModule, StartAndStopInputSetTheTarget) {
  TAudioModule audio;
  TRecordingPoster window;
  auto port = std::make_unique<TScriptedMidiInPort>();
  port->Sources = {{"Keys", "Stage"}, {"Pads", {}}};
  TScriptedMidiInPort* p = port.get();
  TMidiIn& in = audio.OpenMidiIn(&window, std::move(port));
  EXPECT_EQ(audio.MidiIn(), &in);
  audio.StartMidiInput(3, "Pads");
  EXPECT_TRUE(in.Ready());
  EXPECT_EQ(p->OpenIndex(), 1);
  EXPECT_EQ(audio.MidiInput().Target, 3);
  audio.StartMidiInput(15, "Keys");  // already ready: stays on its source
  EXPECT_EQ(p->OpenIndex(), 1);
  EXPECT_EQ(audio.MidiInput().Target, 15);
  audio.StopMidiInput();
  EXPECT_EQ(audio.MidiInput().Target, 0);
  EXPECT_TRUE(p->IsOpen());
  audio.StartMidiInput(2, "Pads");
  audio.CloseMidiIn();  // the target first, then the port
  EXPECT_EQ(audio.MidiInput().Target, 0);
  EXPECT_EQ(audio.MidiIn(), nullptr);
}

}  // namespace
