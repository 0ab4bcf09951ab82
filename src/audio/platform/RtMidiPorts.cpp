// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI ports of the system: the ALSA sequencer on a desktop (through
// RtMidi), JACK where the ALSA sequencer is missing (input through RtMidi;
// output through a JACK client of our own, which places each timed message
// at its due frame of the JACK cycle: RtMidi's JACK output writes every
// message at the start of the next cycle, up to a period late).
#include "audio/platform/MidiPorts.h"

#include "data/NonCopyable.h"
#include "data/Seams.h"

#include <rtmidi/RtMidi.h>
#ifdef HM_HAVE_JACK
#include <jack/jack.h>
#include <jack/midiport.h>
#endif

#include <QDebug>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <regex>
#include <unistd.h>

namespace {
// RtMidi's JACK layer must not meet a missing server (it would register a
// port on no client); without one there are simply no MIDI devices.
bool JackServerRuns() {
#ifdef HM_HAVE_JACK
  jack_set_error_function([](const char*) {});
  jack_set_info_function([](const char*) {});
  jack_status_t status;
  jack_client_t* c = jack_client_open("Harmonaut probe", JackNoStartServer, &status);
  if (!c) return false;
  jack_client_close(c);
  return true;
#else
  return true;
#endif
}

// False when there is no MIDI system to use.
bool ChooseApi(RtMidi::Api& api) {
  std::string v;
  if (const char* env = std::getenv("HARMONAUT_MIDI_API")) v = env;
  if (v == "none") return false;
  if (v == "alsa" || (v != "jack" && access("/dev/snd/seq", R_OK | W_OK) == 0)) {
    api = RtMidi::LINUX_ALSA;
    return true;
  }
  api = RtMidi::UNIX_JACK;
  return JackServerRuns();
}

// "Client:Port 20:0" -> "Client:Port": the numbers change from run to run.
std::string StableName(const std::string& name) {
  static const std::regex numbers(R"(\s+\d+:\d+$)");
  return std::regex_replace(name, numbers, "");
}

void QuietErrors(RtMidiError::Type type, const std::string& text, void*) {
  if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) qWarning("MIDI: %s", text.c_str());
}

template <class T>
std::vector<TMidiPortName> ListPorts(T* midi) {
  std::vector<TMidiPortName> names;
  if (!midi) return names;
  const unsigned n = midi->getPortCount();
  for (unsigned i = 0; i < n; ++i) names.push_back({StableName(midi->getPortName(i)), {}});
  return names;
}

// The RtMidi client of the chosen MIDI system, quiet about warnings; null
// when there is no system or it would not start.
template <class T>
std::unique_ptr<T> MakeClient(const char* clientName, const char* what) {
  RtMidi::Api api;
  if (!ChooseApi(api)) return nullptr;
  try {
    auto midi = std::make_unique<T>(api, clientName);
    midi->setErrorCallback(&QuietErrors, nullptr);
    return midi;
  } catch (const RtMidiError& e) {
    qWarning("MIDI %s unavailable: %s", what, e.getMessage().c_str());
    return nullptr;
  }
}

// Opens port Index of Midi (Prepare readies it first); false, with the
// reason in Error, without a MIDI system, when the port is gone or when the
// system refuses.
template <class T, class F>
bool OpenPort(T* midi, unsigned index, const char* portName, std::string* error, F&& prepare) {
  if (!midi) {
    if (error) *error = "no MIDI system";
    return false;
  }
  try {
    if (index >= midi->getPortCount()) {
      if (error) *error = "the device is no longer present";
      return false;
    }
    prepare(*midi);
    midi->openPort(index, portName);
  } catch (const RtMidiError& e) {
    if (error) *error = e.getMessage();
    return false;
  }
  return midi->isPortOpen();
}

class TRtMidiOutPort final : public TNullMidiOutPort {
 public:
  TRtMidiOutPort() : out_(MakeClient<RtMidiOut>("Harmonaut out", "output")) {}
  std::vector<TMidiPortName> ListDestinations() override { return ListPorts(out_.get()); }
  bool Open(unsigned index, std::string* error) override {
    Close();
    return OpenPort(out_.get(), index, "HmtMIDIOut", error, [](RtMidiOut&) {});
  }
  void Close() override {
    if (out_ && out_->isPortOpen()) out_->closePort();
  }
  bool IsOpen() const override { return out_ && out_->isPortOpen(); }
  void Send(const uint8_t* bytes, size_t count) override {
    if (!out_ || !out_->isPortOpen()) return;
    try {
      out_->sendMessage(bytes, count);
    } catch (const RtMidiError&) {
      // QuietErrors has reported it; a lost message must not stop the playing.
    }
  }

 private:
  std::unique_ptr<RtMidiOut> out_;
};

#ifdef HM_HAVE_JACK
// The MIDI output as a JACK client ("Harmonaut out", port "HmtMIDIOut",
// the names RtMidi's JACK output used). Messages wait in a list until the
// cycle that covers their due time, then go out at their frame in it; a
// message sent at once, or due already, goes out at the first frame of the
// next cycle. The process callback holds the list's lock only to take the
// due messages out, and allocates nothing.
class TJackMidiOutPort final : public IMidiOutPort, private TNonCopyable {
 public:
  TJackMidiOutPort() {
    if (!JackServerRuns()) return;
    jack_status_t status;
    client_ = jack_client_open("Harmonaut out", JackNoStartServer, &status);
    if (!client_) return;
    port_ = jack_port_register(client_, "HmtMIDIOut", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    timed_.reserve(kMaxTimed);
    due_.reserve(kMaxTimed);
    jack_set_process_callback(client_, &TJackMidiOutPort::Process, this);
    if (!port_) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~TJackMidiOutPort() override {
    if (!client_) return;
    Close();
    jack_client_close(client_);
  }

  std::vector<TMidiPortName> ListDestinations() override {
    std::vector<TMidiPortName> names;
    for (const std::string& n : Destinations()) names.push_back({n, {}});
    return names;
  }
  bool Open(unsigned index, std::string* error) override {
    Close();
    if (!client_) {
      if (error) *error = "no MIDI system";
      return false;
    }
    const std::vector<std::string> names = Destinations();
    if (index >= names.size()) {
      if (error) *error = "the device is no longer present";
      return false;
    }
    // The client runs (its thread woken every JACK cycle) only while a
    // destination is open: the built-in synthesizer chosen, it sleeps.
    if (jack_activate(client_) != 0) {
      if (error) *error = "JACK did not start our MIDI output";
      return false;
    }
    active_ = true;
    const int rc = jack_connect(client_, jack_port_name(port_), names[index].c_str());
    if (rc != 0 && rc != EEXIST) {
      if (error) *error = "JACK refused the connection to " + names[index];
      Close();
      return false;
    }
    open_ = true;
    return true;
  }
  void Close() override {
    if (!client_) return;
    if (open_) jack_port_disconnect(client_, port_);
    open_ = false;
    CancelTimed();
    if (active_) jack_deactivate(client_);
    active_ = false;
  }
  bool IsOpen() const override { return open_; }
  void Send(const uint8_t* bytes, size_t count) override { Queue(bytes, count, INT64_MIN); }
  // Two periods and a margin for the sequencer's wake-up: a message must be
  // in the list before the cycle that covers its due time begins.
  int64_t LeadMicros() override {
    if (!client_) return 0;
    const double period = 1e6 * double(jack_get_buffer_size(client_)) / double(jack_get_sample_rate(client_));
    return int64_t(2 * period) + 3000;
  }
  int64_t StartDelayMicros() override { return LeadMicros(); }
  void SendAt(const uint8_t* bytes, size_t count, int64_t dueMicros) override {
    // The program clock and JACK's may differ in origin: the due time moves
    // onto JACK's clock as the message is queued.
    Queue(bytes, count, dueMicros - GetMicroseconds() + int64_t(jack_get_time()));
  }
  void CancelTimed() override {
    std::lock_guard<std::mutex> g(lock_);
    timed_.erase(std::remove_if(timed_.begin(), timed_.end(), [](const TMessage& m) { return m.Due != INT64_MIN; }),
                 timed_.end());
  }

 private:
  static constexpr size_t kMaxTimed = 4096;
  struct TMessage {
    int64_t Due;     // JACK's clock, microseconds; INT64_MIN: at once
    uint32_t Order;  // equal due times keep the order they came in
    uint8_t Count;
    uint8_t Bytes[3];
  };

  std::vector<std::string> Destinations() const {
    std::vector<std::string> names;
    if (!client_) return names;
    if (const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
      for (const char** p = ports; *p; ++p) names.emplace_back(*p);
      jack_free(ports);
    }
    return names;
  }

  void Queue(const uint8_t* bytes, size_t count, int64_t due) {
    if (!client_ || !open_ || count == 0 || count > 3) return;
    TMessage m{due, 0, uint8_t(count), {}};
    std::memcpy(m.Bytes, bytes, count);
    std::lock_guard<std::mutex> g(lock_);
    m.Order = order_++;
    if (timed_.size() < kMaxTimed) timed_.push_back(m);  // beyond that (never in use): dropped
  }

  static int Process(jack_nframes_t frames, void* arg) {
    auto& self = *static_cast<TJackMidiOutPort*>(arg);
    void* buffer = jack_port_get_buffer(self.port_, frames);
    jack_midi_clear_buffer(buffer);
    jack_nframes_t first = 0;
    jack_time_t start = 0, next = 0;
    float periodUsecs = 0;
    if (jack_get_cycle_times(self.client_, &first, &start, &next, &periodUsecs) != 0 || next <= start) {
      start = jack_get_time();
      next = start + jack_time_t(periodUsecs > 0 ? periodUsecs : 1000);
    }
    self.due_.clear();
    TakeDueMessages(self.lock_, self.timed_, self.due_, [next](const TMessage& m) { return m.Due < int64_t(next); });
    const double framesPerUsec = double(frames) / double(next - start);
    jack_nframes_t at = 0;
    for (const TMessage& m : self.due_) {
      if (m.Due > int64_t(start))
        at = std::max(at, std::min(frames - 1, jack_nframes_t(double(m.Due - int64_t(start)) * framesPerUsec)));
      jack_midi_event_write(buffer, at, m.Bytes, m.Count);
    }
    return 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::atomic<bool> open_{false};
  bool active_ = false;
  std::mutex lock_;
  std::vector<TMessage> timed_;
  std::vector<TMessage> due_;  // the process callback's only
  uint32_t order_ = 0;
};
#endif

class TRtMidiInPort final : public IMidiInPort {
 public:
  TRtMidiInPort() : in_(MakeClient<RtMidiIn>("Harmonaut in", "input")) {}
  ~TRtMidiInPort() override { Close(); }
  std::vector<TMidiPortName> ListSources() override { return ListPorts(in_.get()); }
  bool Open(unsigned index, TMidiPacketHandler handler, std::string* error) override {
    Close();
    if (in_) handler_ = std::move(handler);
    return OpenPort(in_.get(), index, "HmtMIDIIn", error, [this](RtMidiIn& in) {
      in.setCallback(&TRtMidiInPort::OnMessage, this);
      in.ignoreTypes(true, true, true);
    });
  }
  void Close() override {
    if (!in_) return;
    if (in_->isPortOpen()) in_->closePort();
    try {
      in_->cancelCallback();
    } catch (const RtMidiError&) {
      // No callback left to cancel: the port is closed all the same.
    }
  }
  bool IsOpen() const override { return in_ && in_->isPortOpen(); }

 private:
  static void OnMessage(double, std::vector<unsigned char>* message, void* self) {
    auto* port = static_cast<TRtMidiInPort*>(self);
    if (message && port->handler_) port->handler_(message->data(), message->size());
  }
  std::unique_ptr<RtMidiIn> in_;
  TMidiPacketHandler handler_;
};
}  // namespace

std::unique_ptr<IMidiOutPort> CreateSystemMidiOutPort() {
#ifdef HM_HAVE_JACK
  RtMidi::Api api;
  if (ChooseApi(api) && api == RtMidi::UNIX_JACK) return std::make_unique<TJackMidiOutPort>();
#endif
  return std::make_unique<TRtMidiOutPort>();
}
std::unique_ptr<IMidiInPort> CreateSystemMidiInPort() { return std::make_unique<TRtMidiInPort>(); }
