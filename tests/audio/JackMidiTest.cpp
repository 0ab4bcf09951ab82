// SPDX-License-Identifier: GPL-3.0-or-later
// Real MIDI ports through a private JACK server: a chord queued on the
// sequencer leaves through our MIDI output and arrives at our MIDI input with
// the right bytes and spacing, and timed messages arrive at their due frame.
// Skips (never fails) where jackd can't start.
#include "AudioTestSupport.h"
#include "JackServerFixture.h"

#include "audio/platform/MidiPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>

namespace {
using hmjack::JackReceiver;
using hmjack::JackServer;

TEST(JackMidiTest, QueuedChordArrivesAtOurInputWithBytesAndSpacing) {
  JackServer jack;
  if (!jack.Up) GTEST_SKIP() << "a private JACK server (jackd -d dummy) could not be started";

  TTimerThread timer;
  timer.Start();
  TSequencer seq(timer);
  TRecordingPoster window;
  TMidiOut out(CreateSystemMidiOutPort(), std::make_unique<TRecordingSynthPort>(), &seq, &window);
  ASSERT_TRUE(out.ChangeDeviceByName("hmtest sink:TestSink"));
  ASSERT_FALSE(out.SynthSelected());

  TMidiIn in(&window, CreateSystemMidiInPort());
  ASSERT_TRUE(in.ChangeDeviceByName("Harmonaut out:HmtMIDIOut"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // connections settle

  std::vector<tNoteEx> chord(3);
  const int pitches[3] = {60, 64, 67};
  for (int i = 0; i < 3; ++i) chord[size_t(i)].Note.Tone = int8_t(pitches[i]);
  out.Settings.PianoSound = {2, 0, 100, 60};
  out.Settings.InstrumentTranspose = 0;
  seq.SetPlayTempo(180);  // 622 + 50 units last 336 ms

  // The bytes must be right every time. The spacing is measured on a real
  // clock on a machine that may be busy with other tests, so a late wake-up
  // can push one event past the margin: the timing may take up to three
  // playings, while a wrong tempo or a lost wait fails all three.
  std::string lastTiming;
  bool timingOk = false;
  for (int attempt = 0; attempt < 3 && !timingOk; ++attempt) {
    window.Clear();
    seq.ClearPlayBuffer();  // a retry plays the chord alone, not after the last one
    out.QueueTones(chord, 0, 2, ArpUp, false);
    out.Play();
    for (int i = 0; i < 300 && seq.Playing(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(seq.Playing());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::vector<TPosted> got;
    for (const TPosted& p : window.Posted())
      if (p.Msg == LM_MIDIIN) got.push_back(p);
    ASSERT_EQ(got.size(), 6u);
    const int64_t expected[6] = {0x643C92, 0x3C82, 0x644092, 0x4082, 0x644392, 0x4382};
    for (int i = 0; i < 6; ++i) ASSERT_EQ(got[size_t(i)].LParam, expected[i]) << i;
    for (size_t i = 1; i < got.size(); ++i) ASSERT_GE(got[i].Time, got[i - 1].Time);
    // Each event at its place after the first note-on: the notes start 336 ms
    // apart and each sounds 311 ms (tempo 180).
    const int64_t t0 = got[0].Time;
    timingOk = true;
    lastTiming.clear();
    for (int i = 0; i < 3; ++i) {
      const double on = double(got[size_t(2 * i)].Time - t0), off = double(got[size_t(2 * i + 1)].Time - t0);
      lastTiming += " on" + std::to_string(i) + "=" + std::to_string(int(on)) + " off" + std::to_string(i) + "=" +
                    std::to_string(int(off));
      if (std::abs(on - 336.0 * i) > 60.0 || std::abs(off - (336.0 * i + 311.0)) > 60.0) timingOk = false;
    }
  }
  EXPECT_TRUE(timingOk) << "event times (ms after the first note-on):" << lastTiming;
}

// Our clock against JACK's, read between two readings of ours that lie
// close together (a thread put aside between the two readings would shift
// every note by as long as it waited).
int64_t JackClockOffset() {
  int64_t best = 0, spread = INT64_MAX;
  for (int i = 0; i < 1000 && spread > 20; ++i) {
    const int64_t before = GetMicroseconds(), jack = int64_t(jack_get_time()), after = GetMicroseconds();
    if (after - before < spread) spread = after - before, best = before + (after - before) / 2 - jack;
  }
  return best;
}

// Messages handed to the output ahead of time arrive at their due time (the
// JACK cycle is 2.7 ms; a message at the start of the next cycle, as
// RtMidi's JACK output sends them, would be up to that late).
TEST(JackMidiTest, TimedMessagesArriveAtTheirDueFrame) {
  JackServer jack;
  if (!jack.Up) GTEST_SKIP() << "a private JACK server (jackd -d dummy) could not be started";
  JackReceiver receiver;
  ASSERT_NE(receiver.Port, nullptr);
  std::unique_ptr<IMidiOutPort> port = CreateSystemMidiOutPort();
  // Another client sees the receiver's new port once the server has told it
  // of the port: on a busy machine that can take a moment after activation.
  const auto isReceiver = [](const TMidiPortName& n) { return n.Name == "hmtest recv:In"; };
  auto names = port->ListDestinations();
  for (int i = 0; i < 100 && std::none_of(names.begin(), names.end(), isReceiver); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    names = port->ListDestinations();
  }
  const auto at = std::find_if(names.begin(), names.end(), isReceiver);
  ASSERT_NE(at, names.end());
  ASSERT_TRUE(port->Open(unsigned(at - names.begin()), nullptr));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // connections settle
  ASSERT_GT(port->LeadMicros(), 0);

  // 60 notes 7.313 ms apart (their due times fall on every part of a cycle),
  // and one sent at once before them. The bytes and order must be right every
  // time. Each note is judged in the cycle it came in: one due in that cycle
  // at its due time; one due before it at its first frame, and only where
  // the server skipped the time it was due in (jackd without realtime
  // priority on a busy machine runs a cycle late now and then and goes on
  // from where the clock stands). What is placed by a real clock may still
  // be moved by this thread waiting on a busy machine between reading the
  // two clocks as a note is handed over: it may take up to three rounds,
  // while notes put at the start of the next cycle (up to 2.7 ms late) fail
  // all three.
  constexpr int kNotes = 60;
  int64_t worst = 0;
  std::string lateNotes;
  for (int round = 0; round < 3; ++round) {
    const size_t base = receiver.Count.load();
    const int64_t first = GetMicroseconds() + port->LeadMicros() + 20000;
    const uint8_t now[3] = {0xB0, 7, 100};
    port->Send(now, 3);
    for (int k = 0; k < kNotes; ++k) {
      const uint8_t on[3] = {0x90, uint8_t(40 + k), 100};
      port->SendAt(on, 3, first + k * 7313);
    }
    const int64_t last = first + kNotes * 7313;
    // Until every note came, however late the server runs.
    while (receiver.Count.load() - base < size_t(kNotes + 1) && GetMicroseconds() < last + 10000000)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int64_t offset = JackClockOffset();  // JACK's clock to ours

    ASSERT_EQ(receiver.Count.load() - base, size_t(kNotes + 1));
    EXPECT_EQ(receiver.Got[base].Status, 0xB0);  // the one sent at once: first
    worst = 0;
    lateNotes.clear();
    for (int k = 0; k < kNotes; ++k) {
      const auto& a = receiver.Got[base + size_t(k + 1)];
      ASSERT_EQ(a.Status, 0x90);
      ASSERT_EQ(a.Data1, 40 + k);
      const int64_t due = first + k * 7313 - offset;  // on JACK's clock
      // Due before its cycle began (by more than the two clients' rounding):
      // at the cycle's first frame, the time it was due in never run.
      const bool skipped = due < a.CycleMicros - 50;
      const int64_t lateness = skipped ? a.JackMicros - a.CycleMicros : a.JackMicros - due;
      const bool heldBack = skipped && due < a.LastCycleEndMicros - 50;
      worst = std::max(worst, std::abs(lateness));
      if (std::abs(lateness) > 500 || heldBack)
        lateNotes += " " + std::to_string(k) + ":" + std::to_string(a.JackMicros - due) + "us" +
                     (heldBack ? "(a cycle after it was due)" : "");
    }
    if (lateNotes.empty()) break;
  }
  EXPECT_TRUE(lateNotes.empty()) << "notes more than 0.5 ms off their due time in the last round:" << lateNotes;
  RecordProperty("worst_lateness_us", int(worst));
}
}  // namespace
