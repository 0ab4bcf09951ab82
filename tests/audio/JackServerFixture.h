// SPDX-License-Identifier: GPL-3.0-or-later
// A private JACK server (jackd with the dummy driver) for the MIDI tests and
// the timing benchmark, and a JACK client that notes when each MIDI message
// arrives. Where jackd can't start, JackServer::Up stays false.
#pragma once

#include <QFileInfo>
#include <QString>
#include <QtGlobal>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <rtmidi/RtMidi.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

namespace hmjack {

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
    const QString name = QString("hmtest%1").arg(qint64(getpid()));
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

// A JACK client with one MIDI input that notes when each message arrives:
// the frame it came at, turned into JACK's clock, and the cycle it came in
// (where the cycle began, and where the cycle before it that the receiver
// ran ended: a server running late skips cycles, and a message due in the
// gap can only come at the first frame after it).
struct JackReceiver {
  struct Arrival {
    int64_t JackMicros;
    uint8_t Status, Data1;
    int64_t CycleMicros = 0, LastCycleEndMicros = 0;
  };
  jack_client_t* Client = nullptr;
  jack_port_t* Port = nullptr;
  std::array<Arrival, 4096> Got{};
  std::atomic<size_t> Count{0};

  JackReceiver() {
    jack_status_t status;
    Client = jack_client_open("hmtest recv", JackNoStartServer, &status);
    if (!Client) return;
    Port = jack_port_register(Client, "In", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(Client, &JackReceiver::Process, this);
    jack_activate(Client);
  }
  ~JackReceiver() {
    if (!Client) return;
    jack_deactivate(Client);
    jack_client_close(Client);
  }
  static int Process(jack_nframes_t frames, void* arg) {
    auto& self = *static_cast<JackReceiver*>(arg);
    void* buffer = jack_port_get_buffer(self.Port, frames);
    const jack_nframes_t cycle = jack_last_frame_time(self.Client);
    const int64_t begins = int64_t(jack_frames_to_time(self.Client, cycle));
    for (uint32_t i = 0, n = jack_midi_get_event_count(buffer); i < n; ++i) {
      jack_midi_event_t e;
      if (jack_midi_event_get(&e, buffer, i) != 0 || e.size < 2) continue;
      const size_t k = self.Count.load();
      if (k >= self.Got.size()) break;
      self.Got[k] = {int64_t(jack_frames_to_time(self.Client, cycle + e.time)), e.buffer[0], e.buffer[1], begins,
                     self.lastEnd_};
      self.Count.store(k + 1);
    }
    self.lastEnd_ = int64_t(jack_frames_to_time(self.Client, cycle + frames));
    return 0;
  }

 private:
  int64_t lastEnd_ = 0;  // the process callback's only
};

}  // namespace hmjack
