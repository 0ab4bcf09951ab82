// MIDI ports through RtMidi: the ALSA sequencer on a desktop, JACK where the
// ALSA sequencer is missing.
#include "audio/platform/MidiPorts.h"

#include <rtmidi/RtMidi.h>
#ifdef HM_HAVE_JACK
#include <jack/jack.h>
#endif

#include <QDebug>
#include <cstdlib>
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
  if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
    qWarning("MIDI: %s", text.c_str());
}

template <class T>
std::vector<TMidiPortName> ListPorts(T* midi) {
  std::vector<TMidiPortName> names;
  if (!midi) return names;
  const unsigned n = midi->getPortCount();
  for (unsigned i = 0; i < n; ++i) names.push_back({StableName(midi->getPortName(i)), {}});
  return names;
}

class TRtMidiOutPort final : public IMidiOutPort {
 public:
  TRtMidiOutPort() {
    RtMidi::Api api;
    if (!ChooseApi(api)) return;
    try {
      out_ = std::make_unique<RtMidiOut>(api, "Harmonaut out");
      out_->setErrorCallback(&QuietErrors, nullptr);
    } catch (const RtMidiError& e) {
      qWarning("MIDI output unavailable: %s", e.getMessage().c_str());
    }
  }
  std::vector<TMidiPortName> ListDestinations() override { return ListPorts(out_.get()); }
  bool Open(unsigned index, std::string* error) override {
    Close();
    if (!out_) {
      if (error) *error = "no MIDI system";
      return false;
    }
    try {
      if (index >= out_->getPortCount()) {
        if (error) *error = "the device is no longer present";
        return false;
      }
      out_->openPort(index, "HmtMIDIOut");
    } catch (const RtMidiError& e) {
      if (error) *error = e.getMessage();
      return false;
    }
    return out_->isPortOpen();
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
    }
  }

 private:
  std::unique_ptr<RtMidiOut> out_;
};

class TRtMidiInPort final : public IMidiInPort {
 public:
  TRtMidiInPort() {
    RtMidi::Api api;
    if (!ChooseApi(api)) return;
    try {
      in_ = std::make_unique<RtMidiIn>(api, "Harmonaut in");
      in_->setErrorCallback(&QuietErrors, nullptr);
    } catch (const RtMidiError& e) {
      qWarning("MIDI input unavailable: %s", e.getMessage().c_str());
    }
  }
  ~TRtMidiInPort() override { Close(); }
  std::vector<TMidiPortName> ListSources() override { return ListPorts(in_.get()); }
  bool Open(unsigned index, TMidiPacketHandler handler, std::string* error) override {
    Close();
    if (!in_) {
      if (error) *error = "no MIDI system";
      return false;
    }
    handler_ = std::move(handler);
    try {
      if (index >= in_->getPortCount()) {
        if (error) *error = "the device is no longer present";
        return false;
      }
      in_->setCallback(&TRtMidiInPort::OnMessage, this);
      in_->ignoreTypes(true, true, true);
      in_->openPort(index, "HmtMIDIIn");
    } catch (const RtMidiError& e) {
      if (error) *error = e.getMessage();
      return false;
    }
    return in_->isPortOpen();
  }
  void Close() override {
    if (!in_) return;
    if (in_->isPortOpen()) in_->closePort();
    try {
      in_->cancelCallback();
    } catch (const RtMidiError&) {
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

std::unique_ptr<IMidiOutPort> CreateSystemMidiOutPort() { return std::make_unique<TRtMidiOutPort>(); }
std::unique_ptr<IMidiInPort> CreateSystemMidiInPort() { return std::make_unique<TRtMidiInPort>(); }
