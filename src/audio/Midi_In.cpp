// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI input: the source table, one connection at a time, the packet reader
// on the port's thread, and the held-note, controller and remote-code helpers
// the kernel's MIDI handler uses on the main thread.
#include "audio/Midi.h"

#include "audio/AudioNotice.h"
#include "audio/WindowMessages.h"
#include "audio/platform/MidiPorts.h"

#include <algorithm>

TMidiIn::TMidiIn(IMessagePoster* window, std::unique_ptr<IMidiInPort> ports)
    : ports_(ports ? std::move(ports) : CreateSystemMidiInPort()),
      window_(window ? window : &MainWindowPoster()) {
  // A failed listing is shown in an error box and leaves the table empty, with the input not
  // ready.
  try {
    ListSources();
  } catch (const std::exception& e) {
    AudioErrorBox("Error listing MIDI-in devices", e.what());
    ready_ = false;
  }
}

TMidiIn::~TMidiIn() {
  if (ports_) ports_->Close();
}

void TMidiIn::ListSources() {
  devices_.clear();
  const std::vector<TMidiPortName> names = ports_->ListSources();
  // At most 49 sources, leaving room for the none entry; each keeps its position in the port's
  // list as EndpointIndex.
  for (size_t i = 0; i < names.size() && devices_.size() < size_t(kMaxMidiDevices - 1); ++i)
    devices_.push_back({uint32_t(i), MidiDeviceName(names[i]), true, false, false});
}

void TMidiIn::AddNoneEntry(const std::string& name) {
  // A full table loses its last source, so the none entry fits as entry 50.
  if (devices_.size() >= size_t(kMaxMidiDevices)) devices_.pop_back();
  devices_.push_back({0, name, false, false, true});
}

bool TMidiIn::ChangeDevice(int index) {
  if (index < 1 || index > Count()) return false;
  const TDeviceElement& dev = Device(index);
  if (dev.IsNoneEntry) {
    // currentIndex_ is left unchanged.
    ready_ = false;  // a source connected before stays connected
    return true;
  }
  // The callback runs on the port's thread and captures only the poster pointer, not this object.
  IMessagePoster* window = window_;
  std::string error;
  ready_ = ports_->Open(
      dev.EndpointIndex,
      [window](const uint8_t* bytes, size_t count) { MidiInReadPacket(bytes, count, *window); },
      &error);
  // On failure currentIndex_ still names the entry chosen before.
  if (ready_)
    currentIndex_ = index;
  else
    AudioErrorBox("MIDI input error",
                  "Could not connect the MIDI input \"" + dev.Name + "\" (" + error + ")");
  return ready_;
}

bool TMidiIn::ChangeDeviceByName(const std::string& name) {
  // An empty name picks entry 1, or fails on an empty table. An unknown name returns false with no
  // fallback, unlike the output.
  if (name.empty()) return Count() > 0 && ChangeDevice(1);
  for (int i = 1; i <= Count(); ++i)
    if (Device(i).Name == name) return ChangeDevice(i);
  return false;
}

// Each status byte is read together with the bytes after it; its data bytes are then skipped by
// the check below. E.g. 0x90 60 100 posts lParam 0x643C90; system and real-time bytes post
// nothing.
int MidiInReadPacket(const uint8_t* bytes, size_t count, IMessagePoster& window) {
  if (count == 0 || bytes[0] == 0xF0) return 0;  // empty or system exclusive
  int posted = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t s = bytes[i];
    if (s < 0x80) continue;  // no running status
    switch (s >> 4) {
      case 0x8:
      case 0x9:
      case 0xB:
        // With count 2 and a note-on at 0, 0 + 2 >= 2 stops here, keeping what was posted before.
        if (i + 2 >= count) return posted;  // cut off by the end of the packet
        window.PostMessage(LM_MIDIIN, 0, int64_t(s) | int64_t(bytes[i + 1]) << 8 | int64_t(bytes[i + 2]) << 16);
        ++posted;
        break;
      case 0xC:
        if (i + 1 >= count) return posted;
        window.PostMessage(LM_MIDIIN, 0, int64_t(s) | int64_t(bytes[i + 1]) << 8);
        ++posted;
        break;
      default:
        break;
    }
  }
  return posted;
}

// Inserts into the sorted array; a note already held is added again, so 60 twice holds two
// entries.
void TMidiInState::AddHeldNote(uint8_t note) {
  if (heldCount_ >= kMaxHeldNotes) return;
  int i = heldCount_;
  while (i > 0 && held_[size_t(i - 1)] > note) {
    held_[size_t(i)] = held_[size_t(i - 1)];
    --i;
  }
  held_[size_t(i)] = note;
  ++heldCount_;
}

// Holding 60, 64, 67: removing 64 leaves 60, 67, and removing 62 leaves 60, 64.
void TMidiInState::RemoveHeldNote(uint8_t note) {
  if (heldCount_ <= 0) return;
  --heldCount_;
  // Among the remaining entries, the first equal one goes; without one the
  // highest held note is the one dropped.
  for (int i = 0; i < heldCount_; ++i)
    if (held_[size_t(i)] == note) {
      for (int j = i; j < heldCount_; ++j) held_[size_t(j)] = held_[size_t(j + 1)];
      return;
    }
}

// Values 127 then 100 return true then false; a value below 64 in between rearms the edge.
bool TMidiInState::ControllerSwitchOn(uint8_t controller, uint8_t value) {
  controller &= 0x7F;
  if (value >= 64) {
    const bool wasOn = switches_.test(controller);
    switches_.set(controller);
    return !wasOn;
  }
  switches_.reset(controller);
  return false;
}

// Each field is clamped first: channel 3, type 1, number 64, switched on gives 0x401023.
void EncodeRemoteCode(uint32_t& code, int channel, int messageType, int number, bool switchedOn) {
  code = uint32_t(std::clamp(channel, 0, 16)) | (switchedOn ? 1u << 5 : 0u) |
         uint32_t(std::clamp(messageType, 0, 2)) << 12 | uint32_t(std::clamp(number, 0, 127)) << 16;
}

void DecodeRemoteCode(uint32_t code, int& channel, int& messageType, int& number,
                      bool& switchedOn) {
  // Out-of-range fields decode to their maximum, and bits 6-11 are ignored.
  channel = std::min(int(code & 0x1F), 16);
  switchedOn = (code >> 5) & 1;
  messageType = std::min(int((code >> 12) & 0xF), 2);
  number = std::min(int((code >> 16) & 0xFF), 127);
}
