// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI port layer under TMidiOut and TMidiIn: lists the computer's MIDI
// destinations and sources, opens one and moves bytes. The real one is RtMidi
// (RtMidiPorts.h); tests use the recording and scripted ports below. The
// interfaces are pure: the port and the synthesizer where there is none, and
// the base of ports without timing of their own, are in NullMidiPorts.h.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One destination or source as the port layer names it. Name never holds the
// volatile client:port numbers of the system, so it can be stored.
struct TMidiPortName {
  std::string Name;
  std::string Model;  // empty when the system gives none
};

class IMidiOutPort {
 public:
  virtual ~IMidiOutPort() = default;
  virtual std::vector<TMidiPortName> ListDestinations() = 0;
  // Opens destination index (0-based), closing whatever was open.
  virtual bool Open(unsigned index, std::string* error) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // One short message of 1..3 bytes, sent at once.
  virtual void Send(const uint8_t* bytes, size_t count) = 0;
  // A port that delivers messages at their due time (SendAt) wants them
  // LeadMicros ahead, and can deliver one exactly from StartDelayMicros
  // after now; 0: it has no such timing and SendAt sends at once.
  virtual int64_t LeadMicros() = 0;
  virtual int64_t StartDelayMicros() = 0;
  // dueMicros on the program clock (GetMicroseconds).
  virtual void SendAt(const uint8_t* bytes, size_t count, int64_t dueMicros) = 0;
  // Drops the timed messages not yet delivered.
  virtual void CancelTimed() = 0;
};

// Receives the bytes of one packet; called on the port's own thread.
using TMidiPacketHandler = std::function<void(const uint8_t* bytes, size_t count)>;

class IMidiInPort {
 public:
  virtual ~IMidiInPort() = default;
  virtual std::vector<TMidiPortName> ListSources() = 0;
  // Connects source index (0-based), closing the previous connection first.
  virtual bool Open(unsigned index, TMidiPacketHandler handler, std::string* error) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};

// The built-in synthesizer as the MIDI output sees it.
class ISynthPort {
 public:
  virtual ~ISynthPort() = default;
  // Starts the synthesizer and its audio output; true when it runs. Called
  // once, by the first message routed to it.
  virtual bool Start() = 0;
  // Begins starting the synthesizer and its output in the background, so
  // that Start finds them running; returns at once. Called when the
  // synthesizer is chosen (at start-up among others).
  virtual void Prepare() = 0;
  virtual void Send(uint8_t status, uint8_t data1, uint8_t data2) = 0;
  // A synthesizer that sounds messages at their due time (SendAt) wants them
  // LeadMicros ahead, and can sound one exactly from StartDelayMicros after
  // now; 0: it has no such timing and SendAt sends at once.
  virtual int64_t LeadMicros() = 0;
  virtual int64_t StartDelayMicros() = 0;
  // dueMicros on the program clock (GetMicroseconds).
  virtual void SendAt(uint8_t status, uint8_t data1, uint8_t data2, int64_t dueMicros) = 0;
  // Drops the timed messages not yet sounded.
  virtual void CancelTimed() = 0;
};

// --- Null ports -------------------------------------------------------------

// The MIDI output where the computer has none: it lists no destination, so
// nothing opens and nothing is sent. It has no timing of its own (no lead,
// no start delay): SendAt sends at once and there is nothing to cancel.
// Ports without timing of their own build on it.
class TNullMidiOutPort : public IMidiOutPort {
 public:
  std::vector<TMidiPortName> ListDestinations() override { return {}; }
  bool Open(unsigned, std::string* error) override {
    if (error) *error = "no such destination";
    return false;
  }
  void Close() override {}
  bool IsOpen() const override { return false; }
  void Send(const uint8_t*, size_t) override {}
  int64_t LeadMicros() override { return 0; }
  int64_t StartDelayMicros() override { return 0; }
  void SendAt(const uint8_t* bytes, size_t count, int64_t) override { Send(bytes, count); }
  void CancelTimed() override {}
};

// The synthesizer that starts and sounds nothing, with no timing of its
// own and nothing to prepare; synthesizers without timing build on it.
class TNullSynthPort : public ISynthPort {
 public:
  bool Start() override { return true; }
  void Prepare() override {}
  void Send(uint8_t, uint8_t, uint8_t) override {}
  int64_t LeadMicros() override { return 0; }
  int64_t StartDelayMicros() override { return 0; }
  void SendAt(uint8_t status, uint8_t data1, uint8_t data2, int64_t) override { Send(status, data1, data2); }
  void CancelTimed() override {}
};

// For a port or synthesizer that times messages itself: moves the queued
// messages that Take accepts (it may rewrite the copy it is given, which is
// what moves) from Timed to Due, under Lock, then orders Due by due time
// and, within a time, by queuing order.
template <typename TMessage, typename F>
void TakeDueMessages(std::mutex& lock, std::vector<TMessage>& timed, std::vector<TMessage>& due, F&& take) {
  {
    std::lock_guard<std::mutex> g(lock);
    for (size_t i = 0; i < timed.size();) {
      TMessage m = timed[i];
      if (take(m)) {
        due.push_back(m);
        timed[i] = timed.back();
        timed.pop_back();
      } else {
        ++i;
      }
    }
  }
  std::sort(due.begin(), due.end(),
            [](const TMessage& a, const TMessage& b) { return a.Due != b.Due ? a.Due < b.Due : a.Order < b.Order; });
}

// --- Test ports -----------------------------------------------------------

// Records every message sent, with the program clock's time.
struct TRecordedMidi {
  int64_t Time = 0;
  std::vector<uint8_t> Bytes;
  int64_t DueMicros = INT64_MIN;  // handed ahead with this due time (SendAt of a timed port)
};

// The recording ports' log: messages appended from any thread, each with
// the program clock's time of its arrival.
class TMidiLog {
 public:
  void Add(std::vector<uint8_t> bytes, int64_t dueMicros = INT64_MIN);
  std::vector<TRecordedMidi> Sent() const;
  void Clear();

 private:
  mutable std::mutex lock_;
  std::vector<TRecordedMidi> sent_;
};

class TRecordingMidiOutPort final : public IMidiOutPort {
 public:
  std::vector<TMidiPortName> Destinations;
  std::vector<std::string> FailOpen;  // names whose opening fails
  int64_t Lead = 0;                   // above 0: a port that times messages itself (SendAt)

  std::vector<TMidiPortName> ListDestinations() override { return Destinations; }
  bool Open(unsigned index, std::string* error) override;
  void Close() override { open_ = -1; }
  bool IsOpen() const override { return open_ >= 0; }
  void Send(const uint8_t* bytes, size_t count) override;
  int64_t LeadMicros() override { return Lead; }
  int64_t StartDelayMicros() override { return Lead; }
  void SendAt(const uint8_t* bytes, size_t count, int64_t dueMicros) override;
  void CancelTimed() override { ++cancels_; }

  int OpenIndex() const { return open_; }
  int Cancels() const { return cancels_; }
  std::vector<TRecordedMidi> Sent() const { return log_.Sent(); }
  void ClearSent() { log_.Clear(); }

 private:
  TMidiLog log_;
  int open_ = -1;
  std::atomic<int> cancels_{0};
};

class TRecordingSynthPort final : public TNullSynthPort {
 public:
  bool StartResult = true;
  bool Start() override;
  void Send(uint8_t status, uint8_t data1, uint8_t data2) override;
  int Starts() const { return starts_; }
  std::vector<TRecordedMidi> Sent() const { return log_.Sent(); }
  void ClearSent() { log_.Clear(); }

 private:
  TMidiLog log_;
  int starts_ = 0;
};

// A source list and a way to feed packets into whatever is connected.
class TScriptedMidiInPort final : public IMidiInPort {
 public:
  std::vector<TMidiPortName> Sources;

  std::vector<TMidiPortName> ListSources() override { return Sources; }
  bool Open(unsigned index, TMidiPacketHandler handler, std::string* error) override;
  void Close() override;
  bool IsOpen() const override { return open_ >= 0; }

  // Delivers one packet as the port thread would; false when nothing is open.
  bool Feed(const std::vector<uint8_t>& packet);
  int OpenIndex() const { return open_; }
  int OpenConnections() const { return connections_; }  // ports open now
  int Closes() const { return closes_; }

 private:
  TMidiPacketHandler handler_;
  int open_ = -1;
  int connections_ = 0;
  int closes_ = 0;
};

// --- Real ports -------------------------------------------------------------

// RtMidi on the ALSA sequencer, or on JACK where there is no ALSA sequencer
// (HARMONAUT_MIDI_API=alsa|jack chooses). Never null: a port layer whose
// system is missing lists nothing.
std::unique_ptr<IMidiOutPort> CreateSystemMidiOutPort();
std::unique_ptr<IMidiInPort> CreateSystemMidiInPort();
// The FluidSynth engine of the program's audio output (FluidSynthEngine.h).
std::unique_ptr<ISynthPort> CreateBuiltInSynthPort();
