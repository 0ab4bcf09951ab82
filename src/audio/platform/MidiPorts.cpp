// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/platform/MidiPorts.h"

#include "data/Seams.h"

// Fails when the index is outside Destinations or when that destination's Name exactly matches an
// entry of FailOpen; on success only the index is remembered, for IsOpen and OpenIndex.
bool TRecordingMidiOutPort::Open(unsigned index, std::string* error) {
  if (index >= Destinations.size()) {
    if (error) *error = "no such destination";
    return false;
  }
  for (const auto& n : FailOpen)
    if (n == Destinations[index].Name) {
      if (error) *error = "the destination refused the connection";
      return false;
    }
  open_ = int(index);
  return true;
}

// The arrival time is taken inside the lock, so entries added from different threads stay in the
// order they were appended.
void TMidiLog::Add(std::vector<uint8_t> bytes, int64_t dueMicros) {
  std::lock_guard<std::mutex> g(lock_);
  sent_.push_back({GetMilliseconds(), std::move(bytes), dueMicros});
}

// Returns a copy made under the lock, so a test can read it while another thread keeps adding.
std::vector<TRecordedMidi> TMidiLog::Sent() const {
  std::lock_guard<std::mutex> g(lock_);
  return sent_;
}

void TMidiLog::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  sent_.clear();
}

void TRecordingMidiOutPort::Send(const uint8_t* bytes, size_t count) {
  log_.Add(std::vector<uint8_t>(bytes, bytes + count));
}

// With Lead at 0 or below it acts as a port without timing and records the message as Send does,
// with DueMicros left at INT64_MIN.
void TRecordingMidiOutPort::SendAt(const uint8_t* bytes, size_t count, int64_t dueMicros) {
  if (Lead <= 0) return Send(bytes, count);
  log_.Add(std::vector<uint8_t>(bytes, bytes + count), dueMicros);
}

// Counts every call, whatever the answer, and answers StartResult.
bool TRecordingSynthPort::Start() {
  ++starts_;
  return StartResult;
}

void TRecordingSynthPort::Send(uint8_t status, uint8_t data1, uint8_t data2) { log_.Add({status, data1, data2}); }

// Close runs first, so reopening never counts two open connections; a refused index leaves the
// port closed.
bool TScriptedMidiInPort::Open(unsigned index, TMidiPacketHandler handler, std::string* error) {
  Close();
  if (index >= Sources.size()) {
    if (error) *error = "no such source";
    return false;
  }
  open_ = int(index);
  handler_ = std::move(handler);
  ++connections_;
  return true;
}

// Does nothing when nothing is open, so the Close at the start of Open changes the counters only
// when a connection really ends.
void TScriptedMidiInPort::Close() {
  if (open_ < 0) return;
  open_ = -1;
  handler_ = nullptr;
  --connections_;
  ++closes_;
}

// Calls the handler at once, on the caller's thread.
bool TScriptedMidiInPort::Feed(const std::vector<uint8_t>& packet) {
  if (open_ < 0 || !handler_) return false;
  handler_(packet.data(), packet.size());
  return true;
}
