// Real MIDI ports through a private JACK server: a chord queued on the
// sequencer leaves through our MIDI output and arrives at our MIDI input with
// the right bytes and spacing. Skips (never fails) where jackd can't start.
#include "AudioTestSupport.h"

#include "audio/platform/MidiPorts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <jack/jack.h>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace {

// jackd is started with fork and exec, not QProcess: Qt starts children
// sharing the parent's memory until exec, which leaves ThreadSanitizer blind
// to every lock the parent takes afterwards (`make tsan` runs this test).
pid_t StartJackd(const std::string& name) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
  if (getppid() != parent) _exit(127);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  const char* argv[] = {"jackd", "-r", "-n", name.c_str(), "-d", "dummy", "-r", "48000", "-p", "128", nullptr};
  execv("/usr/bin/jackd", const_cast<char* const*>(argv));
  _exit(127);
}

struct JackServer {
  pid_t Pid = -1;
  bool Up = false;
  std::unique_ptr<RtMidiIn> Sink;  // a destination for our output to open

  JackServer() {
    if (!QFileInfo("/usr/bin/jackd").isExecutable()) return;
    const QString name = QString("hmtest%1").arg(QCoreApplication::applicationPid());
    qputenv("JACK_DEFAULT_SERVER", name.toLocal8Bit());
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");
    qputenv("HARMONAUT_MIDI_API", "jack");
    Pid = StartJackd(name.toStdString());
    if (Pid < 0) return;
    for (int i = 0; i < 50 && !ServerAnswers(); ++i) {
      if (!Running()) return;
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
  // Whether jackd still runs (reaped once it has ended).
  bool Running() {
    if (Pid <= 0) return false;
    if (waitpid(Pid, nullptr, WNOHANG) == 0) return true;
    Pid = -1;
    return false;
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
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      for (int i = 0; i < 30 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (Pid > 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
      }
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

}  // namespace
