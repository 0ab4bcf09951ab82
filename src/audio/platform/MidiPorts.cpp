// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/platform/MidiPorts.h"

#include "data/Seams.h"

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

void TRecordingMidiOutPort::Send(const uint8_t* bytes, size_t count) {
  std::lock_guard<std::mutex> g(lock_);
  sent_.push_back({GetMilliseconds(), std::vector<uint8_t>(bytes, bytes + count)});
}

void TRecordingMidiOutPort::SendAt(const uint8_t* bytes, size_t count, int64_t dueMicros) {
  if (Lead <= 0) return Send(bytes, count);
  std::lock_guard<std::mutex> g(lock_);
  sent_.push_back({GetMilliseconds(), std::vector<uint8_t>(bytes, bytes + count), dueMicros});
}

std::vector<TRecordedMidi> TRecordingMidiOutPort::Sent() const {
  std::lock_guard<std::mutex> g(lock_);
  return sent_;
}

void TRecordingMidiOutPort::ClearSent() {
  std::lock_guard<std::mutex> g(lock_);
  sent_.clear();
}

bool TRecordingSynthPort::Start() {
  ++starts_;
  return StartResult;
}

void TRecordingSynthPort::Send(uint8_t status, uint8_t data1, uint8_t data2) {
  std::lock_guard<std::mutex> g(lock_);
  sent_.push_back({GetMilliseconds(), {status, data1, data2}});
}

std::vector<TRecordedMidi> TRecordingSynthPort::Sent() const {
  std::lock_guard<std::mutex> g(lock_);
  return sent_;
}

void TRecordingSynthPort::ClearSent() {
  std::lock_guard<std::mutex> g(lock_);
  sent_.clear();
}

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

void TScriptedMidiInPort::Close() {
  if (open_ < 0) return;
  open_ = -1;
  handler_ = nullptr;
  --connections_;
  ++closes_;
}

bool TScriptedMidiInPort::Feed(const std::vector<uint8_t>& packet) {
  if (open_ < 0 || !handler_) return false;
  handler_(packet.data(), packet.size());
  return true;
}
