// Real MIDI ports through a private JACK server: a chord queued on the
// sequencer leaves through our MIDI output and arrives at our MIDI input with
// the right bytes and spacing. Skips (never fails) where jackd can't start.
#include "AudioTestSupport.h"

#include "audio/platform/MidiPorts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <jack/jack.h>

#include <csignal>
#include <sys/prctl.h>

#include <chrono>
#include <thread>

namespace {

struct JackServer {
  QProcess Process;
  bool Up = false;
  std::unique_ptr<RtMidiIn> Sink;  // a destination for our output to open

  JackServer() {
    if (!QFileInfo("/usr/bin/jackd").isExecutable()) return;
    const QString name = QString("hmtest%1").arg(QCoreApplication::applicationPid());
    qputenv("JACK_DEFAULT_SERVER", name.toLocal8Bit());
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");
    qputenv("HARMONAUT_MIDI_API", "jack");
    Process.setProcessChannelMode(QProcess::MergedChannels);
    Process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });  // never outlives the test
    Process.start("/usr/bin/jackd", {"-r", "-n", name, "-d", "dummy", "-r", "48000", "-p", "128"});
    if (!Process.waitForStarted(3000)) return;
    for (int i = 0; i < 50 && !ServerAnswers(); ++i) {
      if (Process.state() != QProcess::Running) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ServerAnswers()) return;
    try {
      auto sink = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "hmtest sink");
      sink->setErrorCallback([](RtMidiError::Type, const std::string&, void*) {}, nullptr);
      sink->openVirtualPort("TestSink");
      if (Lists("hmtest sink:TestSink")) {
        Sink = std::move(sink);
        Up = true;
      }
    } catch (const RtMidiError&) {
    }
  }
  // RtMidi must never see a missing server: it would register a port on no
  // client. Ask libjack first.
  static bool ServerAnswers() {
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    jack_status_t status;
    jack_client_t* c = jack_client_open("hmtest probe", JackNoStartServer, &status);
    if (!c) return false;
    jack_client_close(c);
    return true;
  }
  // Whether the server shows a MIDI input port of that name.
  static bool Lists(const std::string& name) {
    RtMidiOut probe(RtMidi::UNIX_JACK, "hmtest probe");
    probe.setErrorCallback([](RtMidiError::Type, const std::string&, void*) {}, nullptr);
    for (unsigned i = 0; i < probe.getPortCount(); ++i)
      if (probe.getPortName(i) == name) return true;
    return false;
  }
  ~JackServer() {
    Sink.reset();
    if (Process.state() == QProcess::Running) {
      Process.terminate();
      if (!Process.waitForFinished(3000)) Process.kill();
      Process.waitForFinished(1000);
    }
    qunsetenv("HARMONAUT_MIDI_API");
  }
};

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
  out.QueueTones(chord, 0, 2, ArpUp, false);
  out.Play();
  for (int i = 0; i < 300 && seq.Playing(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(seq.Playing());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  std::vector<TPosted> got;
  for (const TPosted& p : window.Posted())
    if (p.Msg == LM_MIDIIN) got.push_back(p);
  ASSERT_EQ(got.size(), 6u);
  const int64_t expected[6] = {0x643C92, 0x3C82, 0x644092, 0x4082, 0x644392, 0x4382};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[size_t(i)].LParam, expected[i]) << i;
  // Each event at its place after the first note-on: the notes start 336 ms
  // apart and each sounds 311 ms (tempo 180). The margin allows for a busy
  // machine; a wrong tempo or a lost wait is off by far more.
  const int64_t t0 = got[0].Time;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(double(got[size_t(2 * i)].Time - t0), 336.0 * i, 60.0) << "note-on " << i;
    EXPECT_NEAR(double(got[size_t(2 * i + 1)].Time - t0), 336.0 * i + 311.0, 60.0) << "note-off " << i;
  }
  for (size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i].Time, got[i - 1].Time);
}

}  // namespace
