// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI output with recording ports: device table, routing, immediate sends,
// and the events queued for each playing style.
#include "AudioTestSupport.h"

#include "audio/AudioModule.h"
#include "audio/AudioNotice.h"
#include "audio/platform/MidiPorts.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own virtual clock, timer queue, sequencer and window recorder, and an output
// wired to recording ports. Timer is declared before Seq because Seq is built from it, and members
// are initialised in declaration order.
struct MidiOutFixture : ::testing::Test {
  TVirtualTime Time;
  TTimerQueue Timer;
  TSequencer Seq{Timer};
  TRecordingPoster Window;
  // Ports and Synth are views into objects that Out owns; they stay valid only until Make or
  // TearDown resets Out.
  TRecordingMidiOutPort* Ports = nullptr;
  TRecordingSynthPort* Synth = nullptr;
  std::unique_ptr<TMidiOut> Out;
  // Filled by the notice callback that Make installs.
  std::vector<std::string> Notices;

  void SetUp() override { Make({}); }
  // Out is destroyed while the notice callback still points at this fixture, and then the callback
  // is cleared so no later notice writes into a destroyed Notices.
  void TearDown() override {
    Out.reset();
    AudioModule().ReportNoticesTo(nullptr);
  }
  void Make(std::vector<TMidiPortName> destinations) {
    // The old output and its ports go first; Ports and Synth are repointed below at the new pair.
    Out.reset();
    auto ports = std::make_unique<TRecordingMidiOutPort>();
    ports->Destinations = std::move(destinations);
    auto synth = std::make_unique<TRecordingSynthPort>();
    // The raw pointers are taken before the std::move calls, because the unique_ptrs are empty
    // after ownership passes to TMidiOut.
    Ports = ports.get();
    Synth = synth.get();
    Out = std::make_unique<TMidiOut>(std::move(ports), std::move(synth), &Seq, &Window);
    AudioModule().ReportNoticesTo([this](const std::string& t) { Notices.push_back(t); });
  }
  // Keeps only the bytes of each message the synthesizer got and drops their timing, so
  // expectations compare byte lists.
  std::vector<std::vector<uint8_t>> SynthBytes() const {
    std::vector<std::vector<uint8_t>> v;
    for (const auto& m : Synth->Sent()) v.push_back(m.Bytes);
    return v;
  }
  std::vector<std::vector<uint8_t>> PortBytes() const {
    std::vector<std::vector<uint8_t>> v;
    for (const auto& m : Ports->Sent()) v.push_back(m.Bytes);
    return v;
  }
  // Track 1 (or 2) as (kind, value) pairs.
  std::vector<std::pair<int, int32_t>> Track(int t = 1) const {
    // Works on a copy of the play buffer. Slot 0 of each track holds the number of events written,
    // and the events themselves sit at slots 1 to that count.
    TPlayBuffArray copy;
    Seq.CopyPlayBuffer(copy);
    std::vector<std::pair<int, int32_t>> v;
    for (int i = 1; i <= copy.Track[t - 1][0].Value; ++i)
      v.push_back({copy.Track[t - 1][size_t(i)].Kind, copy.Track[t - 1][size_t(i)].Value});
    return v;
  }
};

// Builds n destinations "Port 0" to "Port n-1", each with an empty model name.
std::vector<TMidiPortName> Named(int n) {
  std::vector<TMidiPortName> v;
  for (int i = 0; i < n; ++i) v.push_back({"Port " + std::to_string(i), {}});
  return v;
}

using MidiOutDevices = MidiOutFixture;

// Devices are numbered from 1, with the synthesizer always first. With 60 destinations the table
// keeps 1 + 49 ports, so device 50 is "Port 48" and ports 49 to 59 are left out. Device 2 maps to
// endpoint 0 and starts disabled.
TEST_F(MidiOutDevices, TableHoldsTheSynthesizerFirstAndAtMostFiftyEntries) {
  ASSERT_EQ(Out->Count(), 1);
  EXPECT_EQ(Out->Device(1).Name, "Built-in synthesizer (FluidSynth)");
  EXPECT_EQ(Out->Device(1).EndpointIndex, kBuiltInSynthEndpoint);
  EXPECT_TRUE(Out->Device(1).Enabled);

  Make(Named(60));
  ASSERT_EQ(Out->Count(), 50);
  EXPECT_EQ(Out->Device(2).Name, "Port 0");
  EXPECT_EQ(Out->Device(2).EndpointIndex, 0u);
  EXPECT_FALSE(Out->Device(2).Enabled);
  EXPECT_EQ(Out->Device(50).Name, "Port 48");
}

// A model name is put in front only when it differs from the port name. Names are cut to 63
// characters: 70 'n' become 63, and a 60-character model plus a space leaves room for only "Po".
TEST(MidiDeviceNameTest, ModelPrefixesADifferentName) {
  struct Case {
    TMidiPortName Port;
    std::string Expected;
  } cases[] = {
      {{"Out 1", "Keys 61"}, "Keys 61 Out 1"},
      {{"Keys 61", "Keys 61"}, "Keys 61"},
      {{"Out 1", ""}, "Out 1"},
      {{std::string(70, 'n'), ""}, std::string(63, 'n')},
      {{"Port", std::string(60, 'm')}, std::string(60, 'm') + " Po"},
  };
  for (const Case& c : cases) EXPECT_EQ(MidiDeviceName(c.Port), c.Expected);
}

// Two ports make three devices, so 4 is past the end, just as 0, 51 and -1 are. A refused change
// must leave endpoint 0 open and device 2 current.
TEST_F(MidiOutDevices, OutOfRangeIndexChangesNothing) {
  Make(Named(2));
  ASSERT_TRUE(Out->ChangeDevice(2));
  for (int bad : {0, 4, 51, -1}) {
    EXPECT_FALSE(Out->ChangeDevice(bad)) << bad;
    EXPECT_TRUE(Out->Ready());
    EXPECT_EQ(Out->CurrentIndex(), 2);
    EXPECT_EQ(Ports->OpenIndex(), 0);
  }
}

// "Port 1" is device 3, after the synthesizer and "Port 0". An empty name selects the synthesizer
// without raising a notice.
TEST_F(MidiOutDevices, ByNameEmptyOpensSynthAndNamesMatchExactly) {
  Make(Named(2));
  EXPECT_TRUE(Out->ChangeDeviceByName("Port 1"));
  EXPECT_EQ(Out->CurrentIndex(), 3);
  EXPECT_FALSE(Out->SynthSelected());
  EXPECT_TRUE(Out->ChangeDeviceByName(""));
  EXPECT_TRUE(Out->SynthSelected());
  EXPECT_TRUE(Notices.empty());
}

// Name matching is case-sensitive, so the lookup fails. Output falls back to the synthesizer at
// index 1 and posts exactly one notice that quotes the requested name.
TEST_F(MidiOutDevices, VanishedStoredDeviceFallsBackToSynthAndSaysSo) {
  Make(Named(2));
  ASSERT_TRUE(Out->ChangeDevice(2));
  EXPECT_FALSE(Out->ChangeDeviceByName("port 1"));  // differs in case only
  EXPECT_TRUE(Out->Ready());
  EXPECT_TRUE(Out->SynthSelected());
  EXPECT_EQ(Out->CurrentIndex(), 1);
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_NE(Notices[0].find("port 1"), std::string::npos);
}

// FailOpen makes opening "Port 0" fail. The error callback must see one report, and a later
// note-on must reach no port.
TEST_F(MidiOutDevices, FailedOpenIsReportedAndLeavesOutputNotReady) {
  Make(Named(1));
  Ports->FailOpen = {"Port 0"};
  std::vector<std::string> errors;
  AudioModule().ReportErrorsTo([&](const std::string& c, const std::string&) { errors.push_back(c); });
  EXPECT_FALSE(Out->ChangeDevice(2));
  EXPECT_FALSE(Out->Ready());
  EXPECT_EQ(errors.size(), 1u);
  AudioModule().ReportErrorsTo(nullptr);
  Out->SendNoteOn({0, 0, 100, 60});
  EXPECT_TRUE(Ports->Sent().empty());
}

// Program change (0xCn) and channel pressure (0xDn) carry one data byte, so they go out as two
// bytes; note-on and pitch bend keep three. Because a port is selected, the synthesizer is never
// started.
TEST_F(MidiOutDevices, DestinationGetsTwoBytesForProgramChangeAndPressure) {
  Make(Named(1));
  ASSERT_TRUE(Out->ChangeDevice(2));
  Out->RouteMidiMessage(0xC3, 24, 0);
  Out->RouteMidiMessage(0xD0, 90, 0);
  Out->RouteMidiMessage(0x91, 60, 100);
  Out->RouteMidiMessage(0xE0, 0, 64);
  EXPECT_EQ(PortBytes(), (std::vector<std::vector<uint8_t>>{
                             {0xC3, 24}, {0xD0, 90}, {0x91, 60, 100}, {0xE0, 0, 64}}));
  EXPECT_EQ(Synth->Starts(), 0);
}

// Opening the synthesizer starts nothing. The first note-on starts it once and is preceded by
// controller 7 on all 16 channels. 0xF000 is 61440, and 61440 / 512 = 120 = 0x78. That gives 16
// volume messages plus 2 note-ons = 18, and channel 2 turns the note-on status into 0x92.
TEST_F(MidiOutDevices, FirstNoteStartsSynthAfterTheStoredVolume) {
  Out->Settings.MidiVolume = 0xF000;
  ASSERT_TRUE(Out->ChangeDevice(1));
  EXPECT_EQ(Synth->Starts(), 0);  // opening starts nothing
  Out->SendNoteOn({2, 0, 90, 64});
  Out->SendNoteOn({2, 0, 90, 67});
  EXPECT_EQ(Synth->Starts(), 1);
  const auto bytes = SynthBytes();
  ASSERT_EQ(bytes.size(), 18u);
  for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(bytes[size_t(ch)], (std::vector<uint8_t>{uint8_t(0xB0 + ch), 7, 0x78}));
  EXPECT_EQ(bytes[16], (std::vector<uint8_t>{0x92, 64, 90}));
  EXPECT_EQ(Out->Volume(), 0xF000);
}

// A controller as the first message still reaches the synthesizer, but without the volume
// preamble.
TEST_F(MidiOutDevices, FirstMessageAControllerSendsNoVolume) {
  ASSERT_TRUE(Out->ChangeDevice(1));
  Out->RouteMidiMessage(0xB0, 10, 64);
  EXPECT_EQ(SynthBytes(), (std::vector<std::vector<uint8_t>>{{0xB0, 10, 64}}));
}

// Playback through the sequencer also starts the synthesizer. Two tones give two note-ons and two
// note-offs after the 16 volume messages, the last being the note-off of 64 as 0x80 64 0.
TEST_F(MidiOutDevices, FirstSynthMessageFromSequencerKeepsTheSequencePlaying) {
  ASSERT_TRUE(Out->ChangeDevice(1));
  std::vector<tNoteEx> tones(2);
  tones[0].Note.Tone = 60;
  tones[1].Note.Tone = 64;
  Out->QueueTones(tones, 0, 1, ArpUp, false);
  Out->Play();
  Time.Drain(Timer, Seq);
  const auto bytes = SynthBytes();
  ASSERT_EQ(bytes.size(), 16u + 4u);  // volume, then every note event
  EXPECT_EQ(bytes[16][0], 0x90);
  EXPECT_EQ(bytes[19], (std::vector<uint8_t>{0x80, 64, 0}));
}

// A destination that times messages itself (JACK) gets the sequence ahead,
// each message with its due time, never more than its lead before; Stop
// drops what it holds and silences the notes.
TEST_F(MidiOutDevices, TimedDestinationGetsTheSequenceAheadWithDueTimes) {
  // Lead is 20000 µs: the port accepts messages up to 20 ms before their due time.
  Make(Named(2));
  Ports->Lead = 20000;
  ASSERT_TRUE(Out->ChangeDevice(2));
  std::vector<tNoteEx> tones(3);
  for (int i = 0; i < 3; ++i) tones[size_t(i)].Note.Tone = int8_t(60 + 4 * i);
  Out->QueueTones(tones, 0, 2, ArpUp, false);
  const int64_t start = GetMicroseconds();
  Out->Play();
  Time.Drain(Timer, Seq);
  const auto sent = Ports->Sent();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_GE(sent[0].DueMicros, start + 20000);  // the first note exact too: playback starts a lead later
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(sent[i].DueMicros, INT64_MIN);  // every message timed, none sent at once
    // The due time is never earlier than the sequencer's millisecond time, and never more than the
    // lead plus 1 ms of rounding after it.
    EXPECT_GE(sent[i].DueMicros, sent[i].Time * 1000);
    EXPECT_LE(sent[i].DueMicros - sent[i].Time * 1000, 20000 + 1000);
    if (i > 0) {
      EXPECT_GE(sent[i].DueMicros, sent[i - 1].DueMicros);
    }
  }
  // The arpeggio's notes 672 ms apart at the default tempo, each sounding 622 ms.
  for (int i = 0; i < 3; ++i) {
    // Velocity is taken from the sent bytes; only status and pitch are checked. The tones rise by
    // 4 from 60: 60, 64, 68.
    EXPECT_EQ(sent[size_t(2 * i)].Bytes,
              (std::vector<uint8_t>{0x90, uint8_t(60 + 4 * i), sent[size_t(2 * i)].Bytes[2]}));
    EXPECT_EQ(sent[size_t(2 * i)].DueMicros - sent[0].DueMicros, 672000 * i);
    EXPECT_EQ(sent[size_t(2 * i + 1)].DueMicros - sent[size_t(2 * i)].DueMicros, 622000);
  }

  // The second run stops 5 ms in. Stop must cancel what the port holds exactly once, then send
  // all-notes-off untimed; INT64_MIN marks a message sent at once. The last message is on channel
  // 16 (0xBF).
  Ports->ClearSent();
  Out->QueueTones(tones, 0, 2, ArpUp, false);
  Out->Play();
  Time.Run(Timer, 5);
  const int before = Ports->Cancels();
  Out->Stop();
  EXPECT_EQ(Ports->Cancels(), before + 1);
  const auto afterStop = Ports->Sent();
  ASSERT_FALSE(afterStop.empty());
  EXPECT_EQ(afterStop.back().Bytes, (std::vector<uint8_t>{0xBF, 123, 0}));  // all notes off, at once
  EXPECT_EQ(afterStop.back().DueMicros, INT64_MIN);
}

// A synthesizer that fails to start is tried only once. It gets no messages, and one notice is
// posted for both note-ons.
TEST_F(MidiOutDevices, FailedSynthStartIsSaidOnceAndSilent) {
  Synth->StartResult = false;
  ASSERT_TRUE(Out->ChangeDevice(1));
  Out->SendNoteOn({0, 0, 90, 60});
  Out->SendNoteOn({0, 0, 90, 62});
  EXPECT_EQ(Synth->Starts(), 1);
  EXPECT_TRUE(Synth->Sent().empty());
  EXPECT_EQ(Notices.size(), 1u);
}

// The controller 7 value is the 16-bit volume divided by 512: 65535 gives 127, 511 gives 0, 512
// gives 1 and 0xF000 gives 120. Each setting sends exactly 16 messages, one per channel.
TEST_F(MidiOutDevices, SetVolumeSendsControllerSevenOnAllChannels) {
  Out->SetVolume(40000);  // not ready: stored only
  EXPECT_EQ(Out->Volume(), 40000);
  Make(Named(1));
  ASSERT_TRUE(Out->ChangeDevice(2));
  for (auto [volume, value] : {std::pair<uint16_t, uint8_t>{65535, 127}, {511, 0}, {512, 1}, {0xF000, 120}}) {
    Ports->ClearSent();
    Out->SetVolume(volume);
    const auto bytes = PortBytes();
    ASSERT_EQ(bytes.size(), 16u);
    for (int ch = 0; ch < 16; ++ch)
      EXPECT_EQ(bytes[size_t(ch)], (std::vector<uint8_t>{uint8_t(0xB0 + ch), 7, value}));
  }
}

// All-notes-off (controller 123) goes to channels 0xB0 to 0xBF first, then reset-all-controllers
// (121) in the same channel order.
TEST_F(MidiOutDevices, AllNotesOffAndResetControllersCoverSixteenChannels) {
  Make(Named(1));
  ASSERT_TRUE(Out->ChangeDevice(2));
  Out->AllNotesOff();
  Out->ResetAllControllers();
  const auto bytes = PortBytes();
  ASSERT_EQ(bytes.size(), 32u);
  for (int ch = 0; ch < 16; ++ch) {
    EXPECT_EQ(bytes[size_t(ch)], (std::vector<uint8_t>{uint8_t(0xB0 + ch), 123, 0}));
    EXPECT_EQ(bytes[size_t(16 + ch)], (std::vector<uint8_t>{uint8_t(0xB0 + ch), 121, 0}));
  }
}

// The first two bytes lists are the note-ons. Each note-off is 0x8n with velocity 0 on the channel
// its note started on. Tone 70 was never started, so it takes channel 5, the last one used.
TEST_F(MidiOutDevices, NoteOffGoesToTheChannelItsNoteStartedOn) {
  Make(Named(1));
  ASSERT_TRUE(Out->ChangeDevice(2));
  Out->SendNoteOn({3, 0, 100, 60});
  Out->SendNoteOn({5, 0, 100, 64});
  Out->SendNoteOff(60);
  Out->SendNoteOff(64);
  Out->SendNoteOff(70);  // never started: the last channel used
  const auto bytes = PortBytes();
  ASSERT_EQ(bytes.size(), 5u);
  EXPECT_EQ(bytes[2], (std::vector<uint8_t>{0x83, 60, 0}));
  EXPECT_EQ(bytes[3], (std::vector<uint8_t>{0x85, 64, 0}));
  EXPECT_EQ(bytes[4], (std::vector<uint8_t>{0x85, 70, 0}));
}

// The note-on is out within 10 ms. Stop drops the note-off queued for 1000 ms, so even after 2000
// ms only 16 all-notes-off follow, and the sequencer is no longer playing.
TEST_F(MidiOutDevices, StopClearsTheSequenceAndSilencesEveryChannel) {
  Make(Named(1));
  ASSERT_TRUE(Out->ChangeDevice(2));
  Out->QueueNote(0, 60, 100, -1, 1000, false, true);
  Time.Run(Timer, 10);
  Out->Stop();
  Time.Run(Timer, 2000);
  const auto bytes = PortBytes();
  ASSERT_EQ(bytes.size(), 17u);  // the note-on and 16 all-notes-off
  EXPECT_EQ(bytes[0], (std::vector<uint8_t>{0x90, 60, 100}));
  EXPECT_EQ(bytes[1], (std::vector<uint8_t>{0xB0, 123, 0}));
  EXPECT_FALSE(Seq.Playing());
}

// --- Queueing ----------------------------------------------------------------

struct MidiOutQueue : MidiOutFixture {
  // Three tones, 60, 64 and 67, each at weight 3, which the velocity cases show keeps the sound's
  // own velocity.
  std::vector<tNoteEx> Triad;
  void SetUp() override {
    MidiOutFixture::SetUp();
    Out->Settings.PianoSound = {0, 0, 100, 60};
    ASSERT_TRUE(Out->ChangeDevice(1));
    for (int t : {60, 64, 67}) {
      tNoteEx n;
      n.Note.Tone = int8_t(t);
      n.Weight = 3;
      Triad.push_back(n);
    }
  }
  // Builders for expected (kind, value) pairs: On and Off are packed MIDI messages, and W is a
  // wait in sequencer units.
  static std::pair<int, int32_t> On(int p, int v = 100, int ch = 0) {
    return {dtMidi, int32_t(Msg(0x90 + ch, p, v))};
  }
  static std::pair<int, int32_t> Off(int p, int ch = 0) { return {dtMidi, int32_t(Msg(0x80 + ch, p))}; }
  static std::pair<int, int32_t> W(int units) { return {dtTimer, units}; }
};

// At tempo 90 a Simul chord holds for 1344. Each arpeggio step is 622 sounding plus a 50 gap, 672
// in all, which is half of 1344. Omv queues nothing. The Kling styles keep earlier notes sounding,
// add one more 622 after the last note-on, and then release all notes together.
TEST_F(MidiOutQueue, EachPlayingStyleQueuesItsEvents) {
  using Ev = std::vector<std::pair<int, int32_t>>;
  struct Case {
    TPlayType Type;
    Ev Expected;
  } cases[] = {
      {Simul, {On(60), On(64), On(67), W(1344), Off(60), Off(64), Off(67)}},
      {ArpUp, {On(60), W(622), Off(60), W(50), On(64), W(622), Off(64), W(50), On(67), W(622), Off(67), W(50)}},
      {ArpDown, {On(67), W(622), Off(67), W(50), On(64), W(622), Off(64), W(50), On(60), W(622), Off(60), W(50)}},
      {Omv, {}},
      {ArpUpKling, {On(60), W(622), On(64), W(622), On(67), W(622), W(622), Off(60), Off(64), Off(67)}},
      {ArpDownKling, {On(67), W(622), On(64), W(622), On(60), W(622), W(622), Off(60), Off(64), Off(67)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Type));
    Seq.ClearPlayBuffer();
    Out->QueueTones(Triad, 0, 2, c.Type, false);
    EXPECT_EQ(Track(), c.Expected);
  }
}

// A tone sounds for its duration minus 50, never less than 0, and then waits the 50 gap. So 672
// gives 622, and 30 and 50 both give 0.
TEST_F(MidiOutQueue, MelodicUsesDurationsAndNeverAWaitBelowZero) {
  Triad[0].Duration = 672;
  Triad[1].Duration = 30;
  Triad[2].Duration = 50;
  Out->QueueTones(Triad, 0, 2, Melodic, false);
  EXPECT_EQ(Track(), (std::vector<std::pair<int, int32_t>>{On(60), W(622), Off(60), W(50), On(64), W(0), Off(64),
                                                          W(50), On(67), W(0), Off(67), W(50)}));
}

// 16 volume messages plus 3 note-ons and 3 note-offs. The last note-off goes out 1344 ms after the
// first note-on, since wait units equal milliseconds at tempo 90.
TEST_F(MidiOutQueue, SimulChordSounds1344MsAtTempo90) {
  Out->QueueTones(Triad, 0, 2, Simul, false);
  Out->Play();
  Time.Drain(Timer, Seq);
  const auto sent = Synth->Sent();
  ASSERT_EQ(sent.size(), 16u + 6u);
  EXPECT_EQ(sent[16].Time, 0);
  EXPECT_EQ(sent[21].Time, 1344);
}

// Weight 3 keeps the sound's velocity; in these cases weight 5 gives 120 and weight 1 gives 80
// from 100. Results stay in 1 to 127: 127 at weight 15 stays 127, 5 at weight 3 comes out 15, and
// 15 at weight 0 comes out 1.
TEST_F(MidiOutQueue, VelocityFollowsLoudnessAndStaysWithinOneTo127) {
  struct Case {
    uint16_t SoundVelocity;
    uint8_t Weight;
    int Expected;
  } cases[] = {{100, 3, 100}, {5, 3, 15}, {100, 5, 120}, {127, 15, 127}, {15, 0, 1}, {100, 1, 80}};
  for (const Case& c : cases) {
    Seq.ClearPlayBuffer();
    Out->Settings.PianoSound.Velocity = c.SoundVelocity;
    Triad[0].Weight = c.Weight;
    Out->QueueTones(Triad, 0, 0, Simul, false);
    EXPECT_EQ(Track().at(0), On(60, c.Expected)) << c.SoundVelocity << " " << int(c.Weight);
  }
}

// The guitar sound plays on channel 1 at velocity 90 and, with octave transposing, an octave down:
// 64 becomes 52, or 54 with a transpose of 2. On the piano, 64 + 2 = 66. 126 + 5 is clamped to 127
// and 5 - 12 to 1. For one Simul tone the note-off is the third event.
TEST_F(MidiOutQueue, GuitarSoundOctaveAndTranspositionAreClamped) {
  Out->Settings.GuitarSound = {1, 24, 90, 60};
  Out->Settings.GuitarOctaveTransposing = true;
  struct Case {
    int Tone;
    int8_t Transpose;
    bool Guitar;
    int Expected;
  } cases[] = {{64, 0, true, 52}, {64, 2, true, 54}, {64, 2, false, 66}, {126, 5, false, 127}, {5, -12, false, 1}};
  for (const Case& c : cases) {
    Seq.ClearPlayBuffer();
    Out->Settings.InstrumentTranspose = c.Transpose;
    Triad[0].Note.Tone = int8_t(c.Tone);
    Out->QueueTones(Triad, 0, 0, Simul, c.Guitar);
    const int ch = c.Guitar ? 1 : 0;
    const int vel = c.Guitar ? 90 : 100;
    EXPECT_EQ(Track().at(0), On(c.Expected, vel, ch)) << c.Tone;
    EXPECT_EQ(Track().at(2), Off(c.Expected, ch));
  }
}

// Tone 0 in the first entry stops all queueing, even with valid tones after it. Ranges with start
// after end, past the list or negative queue nothing. Range 1 to 9 is cut to 1 to 2, giving 2
// note-ons, 1 wait and 2 note-offs = 5 events.
TEST_F(MidiOutQueue, NothingIsQueuedWithoutAFirstToneOrARange) {
  Triad[0].Note.Tone = 0;
  Out->QueueTones(Triad, 0, 2, Simul, false);  // later tones don't count
  EXPECT_TRUE(Track().empty());
  Triad[0].Note.Tone = 60;
  Out->QueueTones(Triad, 2, 1, Simul, false);
  Out->QueueTones(Triad, 5, 6, Simul, false);
  Out->QueueTones(Triad, -1, 1, Simul, false);
  EXPECT_TRUE(Track().empty());
  Out->QueueTones(Triad, 1, 9, Simul, false);  // the end is cut to the list
  EXPECT_EQ(Track().size(), 5u);
}

// The empty error callback keeps the failed open quiet. With the output not ready, neither track
// receives anything from any of the three queue calls.
TEST_F(MidiOutQueue, NotReadyQueuesNothing) {
  Make(Named(1));
  Ports->FailOpen = {"Port 0"};
  AudioModule().ReportErrorsTo([](const std::string&, const std::string&) {});
  Out->ChangeDevice(2);
  AudioModule().ReportErrorsTo(nullptr);
  Out->QueueTones(Triad, 0, 2, Simul, false);
  Out->QueueNote(0, 60, 100, 5, 100, false, false);
  Out->QueueRhythmNote(100, 0, false, {9, 0, 110, 37}, 1);
  EXPECT_TRUE(Track(1).empty());
  EXPECT_TRUE(Track(2).empty());
}

// Rhythm notes go to track 2. The click at velocity 100 with level 2 sounds at 80 on channel 9.
// Level 11 with a nonzero parameter puts a call event (value 255, that parameter) first, followed
// by a note-on at velocity 0. A rest queues only its wait.
TEST_F(MidiOutQueue, RhythmNoteAccentCallAndRest) {
  const tInstrumentSound click{9, 0, 100, 37};
  Out->QueueRhythmNote(336, 2, false, click, 0);
  EXPECT_EQ(Track(2), (std::vector<std::pair<int, int32_t>>{On(37, 80, 9), W(336), Off(37, 9)}));
  Seq.ClearPlayBuffer();
  Out->QueueRhythmNote(336, 11, false, click, 0x0102);
  TPlayBuffArray copy;
  Seq.CopyPlayBuffer(copy);
  EXPECT_EQ(copy.Track[1][1].Kind, dtCall);
  EXPECT_EQ(copy.Track[1][1].Value, 255);
  EXPECT_EQ(copy.Track[1][1].Param, 0x0102);
  EXPECT_EQ(copy.Track[1][2].Value, int32_t(Msg(0x99, 37, 0)));
  Seq.ClearPlayBuffer();
  Out->QueueRhythmNote(672, 0, true, click, 0);
  EXPECT_EQ(Track(2), (std::vector<std::pair<int, int32_t>>{W(672)}));
}

// Programs -1 and 128 add no program change, while 24 puts 0xC2 24 in front of the note. Passing
// true for the sixth argument clears the buffer, leaving only the new note's 3 events.
// QueueProgramChange appends 0xC4 33 on channel 4.
TEST_F(MidiOutQueue, SingleNoteWithOptionalProgramChange) {
  for (int program : {-1, 128}) {
    Seq.ClearPlayBuffer();
    Out->QueueNote(2, 60, 90, program, 500, false, false);
    EXPECT_EQ(Track(), (std::vector<std::pair<int, int32_t>>{On(60, 90, 2), W(500), Off(60, 2)}));
  }
  Seq.ClearPlayBuffer();
  Out->QueueNote(2, 60, 90, 24, 500, false, false);
  EXPECT_EQ(Track().at(0), (std::pair<int, int32_t>{dtMidi, int32_t(Msg(0xC2, 24))}));
  Out->QueueNote(2, 62, 90, -1, 500, true, false);  // stop first: only the new note
  EXPECT_EQ(Track().size(), 3u);
  Out->QueueProgramChange(33, 4);
  EXPECT_EQ(Track().back(), (std::pair<int, int32_t>{dtMidi, int32_t(Msg(0xC4, 33))}));
}

// Hands out the scripted answers in order, each reduced modulo n, and 0 once they run out.
class TScriptedRandom final : public IRandomSource {
 public:
  std::vector<int> Answers;
  int Next(int n) override {
    const int a = Answers.empty() ? 0 : Answers.front();
    if (!Answers.empty()) Answers.erase(Answers.begin());
    return a % n;
  }
};

// The voicing callback returns 5 tones with starts {0, 3, 5}, which split them into chords of 3
// and 2 tones: 5 note-ons and 5 note-offs make 10 note messages. At tempo 150 a wait of 1344 lasts
// 1344 × 90 / 150 = 806.4 ms.
TEST_F(MidiOutQueue, TestChordPlaysEachStepAsAChordAtTempo150) {
  TScriptedRandom random;
  random.Answers = {2, 7};  // progression 15, reference pitch 67
  SetRandomSource(&random);
  int gotProgression = 0, gotRef = 0;
  const auto voicing = [&](int k, int ref, std::vector<tNoteEx>& tones, std::vector<int>& start) {
    gotProgression = k;
    gotRef = ref;
    tones.assign(5, tNoteEx{});
    const int pitches[5] = {48, 64, 67, 53, 65};
    for (int i = 0; i < 5; ++i) tones[size_t(i)].Note.Tone = int8_t(pitches[i]);
    start = {0, 3, 5};
    return true;
  };
  PlayTestChord(*Out, voicing);
  SetRandomSource(nullptr);
  EXPECT_EQ(gotProgression, 15);
  EXPECT_EQ(gotRef, 67);
  EXPECT_EQ(Seq.PlayTempo(), 150);
  EXPECT_TRUE(Seq.Playing());
  Time.Drain(Timer, Seq);
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> notes;
  // Masking with 0xE0 keeps only 0x8n and 0x9n status bytes, which drops the 16 volume
  // controllers.
  for (const auto& m : Synth->Sent())
    if ((m.Bytes[0] & 0xE0) == 0x80) notes.push_back({m.Time, m.Bytes});
  ASSERT_EQ(notes.size(), 10u);
  EXPECT_EQ(notes[0].second, (std::vector<uint8_t>{0x90, 48, 100}));
  // The first chord ends at 806.4 ms: sent at the first millisecond step
  // after it, never before.
  EXPECT_EQ(notes[3].first, 807);
  // Indices 3 to 5 are the first chord's note-offs, so index 6 is the second chord's first
  // note-on.
  EXPECT_EQ(notes[6].second, (std::vector<uint8_t>{0x90, 53, 100}));
  EXPECT_EQ(notes[9].first, 1613);  // 1612.8 ms
}

// Each scripted first answer picks a built-in progression. The event list must then parse as
// complete chords: at least two note-ons, one W(1344), and as many note-offs.
TEST_F(MidiOutQueue, TestChordVoicesABuiltInProgressionStepByStep) {
  for (int pick = 0; pick < 3; ++pick) {
    SCOPED_TRACE(pick);
    TScriptedRandom random;
    random.Answers = {pick, 10};
    SetRandomSource(&random);
    PlayTestChord(*Out);
    SetRandomSource(nullptr);
    ASSERT_TRUE(Seq.Playing());
    // Every step is one Simul chord: note-ons, a wait of 1344, note-offs.
    const auto events = Track();
    int chords = 0;
    size_t i = 0;
    while (i < events.size()) {
      size_t ons = 0;
      while (i < events.size() && events[i].first == dtMidi && (events[i].second & 0xF0) == 0x90) ++ons, ++i;
      ASSERT_GE(ons, 2u);
      ASSERT_LT(i, events.size());
      EXPECT_EQ(events[i], W(1344));
      ++i;
      for (size_t k = 0; k < ons; ++k, ++i) {
        ASSERT_LT(i, events.size());
        EXPECT_EQ(events[i].second & 0xF0, 0x80);
      }
      ++chords;
    }
    EXPECT_GE(chords, 2);
    EXPECT_LE(chords, 8);
    // Stopping before the next round clears the buffer, so each round's Track() holds only its own
    // progression.
    Out->Stop();
  }
}

}  // namespace
