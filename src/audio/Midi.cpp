// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI output: the device table, opening a device, immediate sends and the
// routing of every message to a destination or the built-in synthesizer.
#include "audio/Midi.h"

#include "audio/AudioNotice.h"
#include "audio/WindowMessages.h"
#include "audio/platform/MidiPorts.h"

const char* const kBuiltInSynthName = "Built-in synthesizer (FluidSynth)";

// With the default device -1 both return false and leave the volume alone; a device number from 0
// up returns true without doing anything.
bool SetMidiOutVolume(uint16_t, int device) { return device >= 0; }
bool GetMidiOutVolume(uint16_t&, int device) { return device >= 0; }

TMidiOutSettings MidiOutSettingsOf(const TFileSettingsV5& settings) {
  TMidiOutSettings s;
  s.PianoSound = settings.MidiOptions.PianoSound;
  s.GuitarSound = settings.MidiOptions.GuitarSound;
  s.GuitarOctaveTransposing = settings.MidiOptions.GuitarOctaveTransposing != 0;
  s.InstrumentTranspose = settings.InstrumentTranspose;
  s.MidiVolume = settings.MidiOptions.MidiVolume;
  return s;
}

// Model and name are joined only when they differ: model "Synth", name "Port 1" gives "Synth Port
// 1". The 63 limit counts bytes, not characters.
std::string MidiDeviceName(const TMidiPortName& port) {
  std::string name = port.Name;
  if (!port.Model.empty() && port.Model != port.Name) name = port.Model + " " + port.Name;
  if (name.size() > 63) {
    // If byte 63 is a continuation byte, cut steps back to its lead byte: a two-byte character at
    // bytes 62-63 leaves a 62-byte name.
    size_t cut = 63;
    while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    name.resize(cut);
  }
  return name;
}

// A null argument is replaced by the system port, the built-in synthesizer, the program's
// sequencer or the main-window poster. Only a sequencer passed in gets this object as its sink
// here.
TMidiOut::TMidiOut(std::unique_ptr<IMidiOutPort> ports, std::unique_ptr<ISynthPort> synth, TSequencer* sequencer,
                   IMessagePoster* window)
    : ports_(ports ? std::move(ports) : CreateSystemMidiOutPort()),
      synth_(synth ? std::move(synth) : CreateBuiltInSynthPort()),
      seq_(sequencer ? sequencer : &::Sequencer()),
      window_(window ? window : &MainWindowPoster()) {
  if (sequencer) sequencer->SetSink(this);
  // If the port listing throws, the table still holds the built-in synthesizer entry, which
  // ListDestinations adds before asking the port.
  try {
    ListDestinations();
  } catch (const std::exception& e) {
    AudioErrorBox("Error listing MIDI-out devices", e.what());
  }
}

// The play buffer is cleared first so the sequencer stops handing over events. ready_ is cleared
// under the route lock, so a route already inside it finishes before the port closes, and later
// routes return early.
TMidiOut::~TMidiOut() {
  seq_->ClearPlayBuffer();
  // Only a sequencer other than the program's is detached, matching the constructor, which
  // attaches only a sequencer passed in.
  if (seq_ != &::Sequencer()) seq_->SetSink(nullptr);
  std::lock_guard<std::recursive_mutex> g(routeLock_);
  ready_ = false;
  if (ports_) ports_->Close();
}

// Destinations keep their position in the port's list as EndpointIndex and start disabled; entry 1
// is the synthesizer, so at most 49 fit.
void TMidiOut::ListDestinations() {
  devices_.clear();
  // Filled in place: moving a local element in gives GCC 12 a false
  // -Warray-bounds on std::string's short-string copy.
  TDeviceElement& synth = devices_.emplace_back();
  synth.EndpointIndex = kBuiltInSynthEndpoint;
  synth.Name = kBuiltInSynthName;
  synth.Enabled = true;
  const std::vector<TMidiPortName> names = ports_->ListDestinations();
  for (size_t i = 0; i < names.size() && devices_.size() < size_t(kMaxMidiDevices); ++i)
    devices_.push_back({uint32_t(i), MidiDeviceName(names[i]), false, false, false});
}

bool TMidiOut::ChangeDevice(int index) {
  // Count() can be below 50, so index 5 fails on a table of four entries.
  if (index < 1 || index > kMaxMidiDevices || index > Count()) return false;
  const TDeviceElement& dev = Device(index);
  bool openedDestination = false;
  std::string error;
  {
    // The sequencer's lock is never taken while this one is held: the timer
    // thread takes them in the other order.
    std::lock_guard<std::recursive_mutex> g(routeLock_);
    currentIndex_ = index;
    if (dev.EndpointIndex == kBuiltInSynthEndpoint) {
      // The synthesizer and its output start now in the background; the
      // first message routed to it finds them running.
      if (destinationOpen_) ports_->Close();
      destinationOpen_ = false;
      synthSelected_ = true;
      ready_ = true;
      // Prepare runs only until a start has been tried; after a failed start, choosing the
      // synthesizer again leaves it silent.
      if (!synthStartTried_) synth_->Prepare();
    } else {
      synthSelected_ = false;
      // On failure Open fills error, which the box below shows.
      destinationOpen_ = ports_->Open(dev.EndpointIndex, &error);
      ready_ = destinationOpen_;
      openedDestination = destinationOpen_;
    }
  }
  // The box is shown after the lock is released; choosing the synthesizer never shows it, since
  // that branch sets ready_.
  if (!ready_)
    AudioErrorBox("MIDI output error", "Could not open the MIDI output \"" + dev.Name + "\" (" + error + ")");
  // The sequencer is reset only for a newly opened destination, and outside routeLock_ to keep the
  // lock order.
  if (openedDestination) seq_->InitPlayBuffer(window_);
  if (ready_) seq_->ResetCallDelay();
  return ready_;
}

bool TMidiOut::ChangeDeviceByName(const std::string& name) {
  if (name.empty()) return ChangeDevice(1);
  // Names must match exactly; the first equal entry is chosen.
  for (int i = 1; i <= Count(); ++i)
    if (Device(i).Name == name) return ChangeDevice(i);
  AudioNotice("The MIDI output \"" + name + "\" is not available; playing through the built-in synthesizer.");
  // The fallback's own result is ignored: false comes back even when the synthesizer opens.
  ChangeDevice(1);
  return false;
}

namespace {
// The bytes of a short message as a port takes them: program change and
// channel pressure have one data byte.
size_t MessageLength(uint8_t status) { return status >= 0xC0 && status <= 0xDF ? 2 : 3; }
}  // namespace

// Callers hold routeLock_. There is no ready_ check: messages are dropped while the selected
// synthesizer has not started or no destination is open.
void TMidiOut::SendRawLocked(uint8_t status, uint8_t data1, uint8_t data2) {
  if (synthSelected_) {
    if (synthStarted_) synth_->Send(status, data1, data2);
    return;
  }
  if (!destinationOpen_) return;
  const uint8_t bytes[3] = {status, data1, data2};
  ports_->Send(bytes, MessageLength(status));
}

// A start is tried once per object, triggered by the first message that reaches the selected
// synthesizer.
bool TMidiOut::StartSynthLocked(uint8_t firstStatus) {
  if (synthStarted_) return true;
  if (synthStartTried_) return false;  // a synthesizer that failed to start stays silent
  synthStartTried_ = true;
  synthStarted_ = synth_->Start();
  if (!synthStarted_) {
    AudioNotice("The built-in synthesizer could not be started; MIDI output is silent.");
    return false;
  }
  // The stored volume first, unless the first message sets a controller.
  // A sequence already playing goes on.
  if ((firstStatus & 0xF0) != 0xB0) {
    const uint16_t v = Settings.MidiVolume;
    volume_ = v;
    // Controller 7 takes the top seven bits: the default 0xF000 gives 120.
    for (uint8_t ch = 0; ch < 16; ++ch) SendRawLocked(uint8_t(0xB0 + ch), 7, uint8_t((v >> 9) & 127));
  }
  return true;
}

// Destinations go straight to SendRawLocked; the synthesizer is started on demand, and a failed
// start drops the message.
void TMidiOut::RouteLocked(uint8_t status, uint8_t data1, uint8_t data2) {
  if (synthSelected_ && !StartSynthLocked(status)) return;
  SendRawLocked(status, data1, data2);
}

int64_t TMidiOut::LeadMicros() {
  // The lock keeps the answer consistent with a device switch on the main thread; a closed
  // destination has no lead.
  std::lock_guard<std::recursive_mutex> g(routeLock_);
  if (!ready_) return 0;
  if (synthSelected_) return synth_->LeadMicros();
  return destinationOpen_ ? ports_->LeadMicros() : 0;
}

int64_t TMidiOut::StartDelayMicros() {
  std::lock_guard<std::recursive_mutex> g(routeLock_);
  if (!ready_) return 0;
  if (synthSelected_) return synth_->StartDelayMicros();
  return destinationOpen_ ? ports_->StartDelayMicros() : 0;
}

// A destination gets the bytes with their due time for the port to place; the synthesizer may be
// started by its first timed message.
void TMidiOut::RouteMidiMessageAt(uint8_t status, uint8_t data1, uint8_t data2, int64_t dueMicros) {
  std::lock_guard<std::recursive_mutex> g(routeLock_);
  if (!ready_) return;
  if (!synthSelected_) {
    if (!destinationOpen_) return;
    const uint8_t bytes[3] = {status, data1, data2};
    ports_->SendAt(bytes, MessageLength(status), dueMicros);
    return;
  }
  if (StartSynthLocked(status)) synth_->SendAt(status, data1, data2, dueMicros);
}

void TMidiOut::CancelTimedMessages() {
  std::lock_guard<std::recursive_mutex> g(routeLock_);
  // Neither ready_ nor the current selection is consulted: a started synthesizer and an open
  // destination are each told.
  if (synthStarted_) synth_->CancelTimed();
  if (destinationOpen_) ports_->CancelTimed();
}

void TMidiOut::RouteMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) {
  std::lock_guard<std::recursive_mutex> g(routeLock_);
  if (!ready_) return;
  RouteLocked(status, data1, data2);
}

void TMidiOut::SendNoteOn(const tInstrumentSound& sound) {
  if (!ready_) return;
  const uint8_t ch = uint8_t(sound.Channel & 0x0F);
  const uint8_t note = uint8_t(sound.Tone & 0x7F);
  {
    std::lock_guard<std::recursive_mutex> g(routeLock_);
    lastChannel_ = ch;
    // The note's channel is stored as channel + 1 so 0 can mean none: channel 2, note 60 stores 3,
    // and the later note-off goes out as 0x82.
    noteChannel_[note] = uint8_t(ch + 1);
  }
  RouteMidiMessage(uint8_t(0x90 + ch), note, uint8_t(sound.Velocity & 0x7F));
}

void TMidiOut::SendNoteOff(uint8_t note) {
  if (!ready_) return;
  note &= 0x7F;
  uint8_t ch;
  {
    std::lock_guard<std::recursive_mutex> g(routeLock_);
    // A note with no recorded note-on goes to the latest note-on's channel; clearing the entry
    // makes a second note-off fall back too.
    ch = noteChannel_[note] ? uint8_t(noteChannel_[note] - 1) : lastChannel_;
    noteChannel_[note] = 0;
  }
  RouteMidiMessage(uint8_t(0x80 + ch), note, 0);
}

void TMidiOut::AllNotesOff() {
  // Controller 123 is all notes off; 121 below resets all controllers.
  for (uint8_t ch = 0; ch < 16; ++ch) RouteMidiMessage(uint8_t(0xB0 + ch), 123, 0);
}

void TMidiOut::ResetAllControllers() {
  for (uint8_t ch = 0; ch < 16; ++ch) RouteMidiMessage(uint8_t(0xB0 + ch), 121, 0);
}

void TMidiOut::SetVolume(uint16_t volume) {
  volume_ = volume;
  if (!ready_) return;
  // The top seven bits: 0x8000 gives 64 on each channel.
  for (uint8_t ch = 0; ch < 16; ++ch) RouteMidiMessage(uint8_t(0xB0 + ch), 7, uint8_t((volume >> 9) & 127));
}

void TMidiOut::SendProgramChange(uint8_t program, uint8_t channel) {
  // Program and channel are masked to 7 and 4 bits; the zero third byte is not sent, since
  // MessageLength gives 2 for 0xC0-0xDF.
  RouteMidiMessage(uint8_t(0xC0 + (channel & 0x0F)), uint8_t(program & 0x7F), 0);
}

void TMidiOut::Play() {
  if (ready_) seq_->StartPlayBuffer();
}

void TMidiOut::Stop() {
  if (!ready_) return;
  // The buffer is cleared before the all-notes-off burst, so no queued step of the sequencer
  // follows it.
  seq_->ClearPlayBuffer();
  AllNotesOff();
}
