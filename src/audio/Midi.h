// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI output and input, the two-track sequencer and note/chord queueing.
//
// Everything the exercises hear as MIDI passes through TMidiOut: immediate
// sends from the main thread, and the sequencer's events from the timer
// thread. The output is either a MIDI destination of the computer or the
// built-in synthesizer (entry 1 of the device table).
//
// The port and synthesizer libraries stay behind the small interfaces of
// platform/MidiPorts.h, so this header is cheap to include.
#pragma once

#include "data/DataAxs_Records.h"
#include "data/HmTypes.h"
#include "data/NonCopyable.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class IMessagePoster;
class IMidiInPort;
class IMidiOutPort;
class ISynthPort;
class TTimerQueue;
struct TMidiPortName;

// ---------------------------------------------------------------------------
// Sequencer
// ---------------------------------------------------------------------------

enum tDataTypes : uint8_t { dtMidi = 0, dtTimer = 1, dtCall = 2 };

// One sequencer event. dtMidi: Value = status | data1 << 8 | data2 << 16.
// dtTimer: Value = wait in time units (milliseconds at tempo 90).
// dtCall: Value = target (LM_PLAYCALL lParam), Param = code (wParam).
struct tPlayBuff {
  int32_t Value = 0;
  uint16_t Param = 0;
  tDataTypes Kind = dtMidi;
};

// Param of a metronome click's note-on on track 2: the click is played where
// no clap is expected (the clap detector learns from it whether the clicks
// reach the microphone).
inline constexpr uint16_t kClickNoClapExpected = 1;

inline constexpr int kPlayTrackSize = 4096;
// Events one sequence can hold per track between two clears (index 1..4095).
inline constexpr int kPlayTrackCapacity = kPlayTrackSize - 1;
inline constexpr int kReferenceTempo = 90;

struct TPlayBuffArray {
  std::array<tPlayBuff, kPlayTrackSize> Track[2];  // Track[0] = track 1
};

// Where the sequencer's MIDI messages go (TMidiOut::RouteMidiMessage).
// TNullMidiSink (NullMidiSink.h) is the sink where there is none.
class IMidiSink {
 public:
  virtual ~IMidiSink() = default;
  virtual void RouteMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) = 0;
  // A sink that places messages at their due time itself (the built-in
  // synthesizer, which sounds them at their due sample) wants them this many
  // microseconds ahead; 0: every message is sent when it is due.
  virtual int64_t LeadMicros() = 0;
  // How far after Play such a sink can sound the first message exactly.
  virtual int64_t StartDelayMicros() = 0;
  // A message due at dueMicros on the program clock (GetMicroseconds).
  virtual void RouteMidiMessageAt(uint8_t status, uint8_t data1, uint8_t data2, int64_t dueMicros) = 0;
  // Timed messages not yet due are dropped (playback was stopped).
  virtual void CancelTimedMessages() = 0;
};

// Two tracks of timed events played by a timer queue. Track 1 carries notes
// and chords, track 2 rhythms and the metronome. All shared state is guarded,
// so Stop, tempo changes and queuing from the main thread are safe while the
// timer thread is in the middle of a step, and a step that was already due
// when playback stopped never runs. A step never runs before it is due; for
// a sink with a lead (the built-in synthesizer) its MIDI messages are handed
// over that much ahead with their due times, while its call events are still
// posted when they are due and playback still ends at the last step.
class TSequencer : private TNonCopyable {
 public:
  explicit TSequencer(TTimerQueue& timer);
  ~TSequencer();

  void SetSink(IMidiSink* sink);
  // Resets both tracks and stops playback; window receives LM_PLAYCALL.
  void InitPlayBuffer(IMessagePoster* window);
  // Appends an event to track 1 or 2. False when the track is full (the
  // event is dropped, counted in Overflows() and logged) or the track number
  // is wrong.
  bool AddPlayEvent(int track, int32_t value, uint16_t param, tDataTypes kind);
  void StartPlayBuffer();
  void ClearPlayBuffer();
  // Takes effect at once: the part of the current wait already played keeps
  // its length, the rest is stretched by old tempo / new tempo.
  void SetPlayTempo(int tempo);
  int PlayTempo() const;
  void SetMetronomeSound(bool on);
  bool MetronomeSound() const;
  // Told of every click the metronome track sounds and every note-on of the
  // note track, as each is handed to the sink, with its due time (ms, the
  // program clock) and velocity: the clap detector, which must not take the
  // program's own sounds for claps. A click is ClickAlone when played where
  // no clap is expected (its note-on's Param has kClickNoClapExpected: a
  // count-in, a rhythm played to the student); a silent metronome's clicks
  // are not told. Called on the thread that plays the step, under the
  // sequencer's lock; null: none.
  enum class TDueSound { Click, ClickAlone, Note };
  using TSoundListener = void (*)(void* context, int64_t dueMs, int velocity, TDueSound sound);
  void SetSoundListener(TSoundListener listener, void* context);
  void ResetCallDelay();
  bool Playing() const;
  // Both tracks whole; Value of event 0 of each = its Write index.
  void CopyPlayBuffer(TPlayBuffArray& target) const;
  int Overflows() const { return overflows_.load(); }

 private:
  struct TPlayPointer {
    int64_t Due = 0;  // tenths of a millisecond since StartTime
    uint32_t Read = 1;
    uint32_t Write = 0;
  };
  // A call event (or the end of playback) waiting for its due time.
  struct TPendingCall {
    int64_t Due = 0;  // program clock, microseconds
    int32_t Value = 0;
    uint16_t Param = 0;
    bool End = false;
  };
  static constexpr int kPendingCalls = 256;
  static void TimerCallback(void* context, int64_t param);
  static void CallTimerCallback(void* context, int64_t param);
  bool Empty(int track) const;
  int64_t DueMicros(int track) const;
  void TickLocked(int track);
  void ScheduleLocked(int64_t dueMicros, int track);
  void ScheduleCallsLocked();
  void FlushCallsLocked(int64_t nowMicros);
  void DropTimedLocked();

  TTimerQueue& timer_;
  mutable std::mutex lock_;
  IMidiSink* sink_ = nullptr;
  IMessagePoster* window_ = nullptr;
  std::unique_ptr<TPlayBuffArray> tracks_;
  TPlayPointer ptr_[2];
  bool playing_ = false;
  int64_t startTime_ = 0;  // program clock, microseconds
  int64_t lead_ = 0;       // the sink's lead for this run, microseconds
  std::array<TPendingCall, kPendingCalls> calls_{};
  int callHead_ = 0, callCount_ = 0;
  uint64_t callToken_ = 0;  // call-flush entries of older runs are stale
  int tempo_ = kReferenceTempo;
  bool metronome_ = false;
  TSoundListener soundListener_ = nullptr;
  void* soundContext_ = nullptr;
  int nextTrack_ = 1;
  uint64_t token_ = 0;  // the step that may run next; older timer entries are stale
  bool overflowReported_ = false;
  std::atomic<int> overflows_{0};
};

// The program's sequencer on TimerThread(), routing through MidiOut.
TSequencer& Sequencer();
void InitPlayBuffer(IMessagePoster* window);
bool AddPlayEvent(int track, int32_t value, uint16_t param, tDataTypes kind);
void StartPlayBuffer();
void ClearPlayBuffer();
void SetPlayTempo(int tempo);
int PlayTempo();
void SetMetronomeSound(bool on);
void ResetCallDelay();
void CopyPlayBuffer(TPlayBuffArray& target);

// ---------------------------------------------------------------------------
// MIDI output
// ---------------------------------------------------------------------------

inline constexpr int kMaxMidiDevices = 50;
inline constexpr uint32_t kBuiltInSynthEndpoint = 0xFFFFFFFF;
extern const char* const kBuiltInSynthName;  // "Built-in synthesizer (FluidSynth)"

struct TDeviceElement {
  uint32_t EndpointIndex = 0;
  std::string Name;
  bool Enabled = false;
  bool Reserved = false;
  bool IsNoneEntry = false;
};

// Listed name of a port: model + " " + name when the model is given and
// differs from the name, cut to 63 characters.
std::string MidiDeviceName(const TMidiPortName& port);

enum TPlayType : uint8_t {
  Simul = 0,
  ArpUp = 1,
  ArpDown = 2,
  Omv = 3,
  Melodic = 4,
  ArpUpKling = 5,
  ArpDownKling = 6
};

// The values of the user's settings record that MIDI output reads; the kernel
// keeps them up to date.
struct TMidiOutSettings {
  tInstrumentSound PianoSound{0, 0, 95, 60};   // the sound for questions
  tInstrumentSound GuitarSound{1, 24, 95, 60};
  bool GuitarOctaveTransposing = true;
  int8_t InstrumentTranspose = 0;  // semitones added to every queued tone
  uint16_t MidiVolume = 0xF000;    // sent when the synthesizer first starts
};

// The MIDI values of a user's settings record.
TMidiOutSettings MidiOutSettingsOf(const TFileSettingsV5& settings);

class TMidiOut final : public IMidiSink, private TNonCopyable {
 public:
  // Null ports mean the real ones (RtMidi, FluidSynth); a null sequencer the
  // program's. The object routes the sequencer's messages while it lives.
  explicit TMidiOut(std::unique_ptr<IMidiOutPort> ports = nullptr,
                    std::unique_ptr<ISynthPort> synth = nullptr, TSequencer* sequencer = nullptr,
                    IMessagePoster* window = nullptr);
  ~TMidiOut() override;

  // Device table: entry 1 is the built-in synthesizer, then up to 49
  // destinations of the computer.
  void ListDestinations();
  int Count() const { return int(devices_.size()); }
  const TDeviceElement& Device(int index) const { return devices_.at(size_t(index - 1)); }
  int CurrentIndex() const { return currentIndex_; }
  bool Ready() const { return ready_.load(); }
  bool SynthSelected() const { return synthSelected_.load(); }

  // Opens entry index (1-based); false and nothing changed when out of range.
  bool ChangeDevice(int index);
  // Empty name: the built-in synthesizer. A stored name that is no longer
  // present falls back to the built-in synthesizer, says so, and returns false.
  bool ChangeDeviceByName(const std::string& name);

  void SendNoteOn(const tInstrumentSound& sound);
  // Goes to the channel the note was started on.
  void SendNoteOff(uint8_t note);
  void AllNotesOff();
  void ResetAllControllers();
  // Stored even while not ready; sends controller 7 = volume >> 9 on 16 channels.
  void SetVolume(uint16_t volume);
  uint16_t Volume() const { return volume_.load(); }
  void SetStoredVolume(uint16_t volume) { volume_.store(volume); }
  void SendProgramChange(uint8_t program, uint8_t channel);

  void Play();
  void Stop();

  // Queueing on the sequencer (main thread, after Stop, before Play).
  void QueueTones(std::span<const tNoteEx> tones, int first, int last, TPlayType playType,
                  bool useGuitarSound);
  void QueueNote(uint8_t channel, uint8_t note, int velocity, int program, int duration,
                 bool stopFirst, bool playNow);
  void QueueRhythmNote(uint16_t duration, uint8_t accentSteps, bool isRest,
                       const tInstrumentSound& sound, uint16_t callValue);
  void QueueProgramChange(uint8_t program, uint8_t channel);

  void RouteMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) override;
  // The built-in synthesizer takes the sequencer's messages ahead with their
  // due times; a destination gets each when it is due.
  int64_t LeadMicros() override;
  int64_t StartDelayMicros() override;
  void RouteMidiMessageAt(uint8_t status, uint8_t data1, uint8_t data2, int64_t dueMicros) override;
  void CancelTimedMessages() override;

  TSequencer& Sequencer() { return *seq_; }
  TMidiOutSettings Settings;

 private:
  bool StartSynthLocked(uint8_t firstStatus);
  void RouteLocked(uint8_t status, uint8_t data1, uint8_t data2);
  void SendRawLocked(uint8_t status, uint8_t data1, uint8_t data2);

  std::unique_ptr<IMidiOutPort> ports_;
  std::unique_ptr<ISynthPort> synth_;
  TSequencer* seq_;
  IMessagePoster* window_;
  std::vector<TDeviceElement> devices_;
  std::recursive_mutex routeLock_;  // ports and synthesizer are used by two threads
  std::atomic<bool> ready_{false};
  std::atomic<bool> synthSelected_{false};
  bool synthStarted_ = false;
  bool synthStartTried_ = false;
  bool destinationOpen_ = false;
  int currentIndex_ = 0;
  uint8_t lastChannel_ = 0;
  std::array<uint8_t, 128> noteChannel_{};  // channel + 1 of the note's note-on; 0 none
  std::atomic<uint16_t> volume_{0};
};

// The program's MIDI output: the audio module's (AudioModule().MidiOut()),
// null while none is open.
TMidiOut* MidiOut();

// A device-level MIDI volume is not supported: the device number is -1, so
// SetMidiOutVolume and GetMidiOutVolume change nothing and return false.
inline constexpr int MidiOutVolumeDevice = -1;
bool SetMidiOutVolume(uint16_t volume, int device = MidiOutVolumeDevice);
bool GetMidiOutVolume(uint16_t& volume, int device = MidiOutVolumeDevice);

// Test chord: progression 11, 13 or 15 of the built-in item library voiced
// around refPitch in C major (progression voicing 2, bass added). Fills the
// tones and the start index of each step (steps + 1 entries). Without a
// voicing given, the built-in item library and BuildVoicing; tests give
// their own.
using TTestChordVoicing = std::function<bool(int progression, int refPitch,
                                             std::vector<tNoteEx>& tones,
                                             std::vector<int>& stepStart)>;
void PlayTestChord(TMidiOut& out, const TTestChordVoicing& voicing = {});
void PlayTestChord();  // on MidiOut()

// ---------------------------------------------------------------------------
// MIDI input
// ---------------------------------------------------------------------------

class TMidiIn final : private TNonCopyable {
 public:
  // window receives LM_MIDIIN from the port thread; null = the main window.
  explicit TMidiIn(IMessagePoster* window = nullptr, std::unique_ptr<IMidiInPort> ports = nullptr);
  ~TMidiIn();

  void ListSources();
  // Appends the no-device entry (the language's text for "none").
  void AddNoneEntry(const std::string& name);
  int Count() const { return int(devices_.size()); }
  const TDeviceElement& Device(int index) const { return devices_.at(size_t(index - 1)); }
  bool Ready() const { return ready_; }
  int CurrentIndex() const { return currentIndex_; }

  // Connects entry index (1..Count), closing the previous connection; the
  // no-device entry only clears Ready and returns true.
  bool ChangeDevice(int index);
  bool ChangeDeviceByName(const std::string& name);

 private:
  std::unique_ptr<IMidiInPort> ports_;
  IMessagePoster* window_;
  std::vector<TDeviceElement> devices_;
  bool ready_ = false;
  int currentIndex_ = 0;
};

// The program's MIDI input: the audio module's (AudioModule().MidiIn()),
// null while none is open.
TMidiIn* MidiIn();
// Nobody gets incoming notes any more (AudioModule().StopMidiInput()); the
// source stays connected.
void StopMidiInput();

// Posts LM_MIDIIN for every note-off, note-on, controller and program change
// in one packet. Never reads past count; a message cut off by the end of the
// packet is dropped. Returns the number of messages posted.
int MidiInReadPacket(const uint8_t* bytes, size_t count, IMessagePoster& window);

inline constexpr int kMaxHeldNotes = 128;

// What the kernel's MIDI handler keeps of the input on the main thread: who
// gets incoming notes, the notes held on the keyboard and the controllers
// switched on. The program's is the audio module's (AudioModule().MidiInput()).
class TMidiInState {
 public:
  // Who gets incoming notes: 0 nobody, 1..12 that exercise, 15 the program
  // settings dialog, 16 the chord editor.
  int Target = 0;

  // The notes held, ascending. With 128 notes held a further note-on is
  // ignored.
  void AddHeldNote(uint8_t note);
  void RemoveHeldNote(uint8_t note);
  void ClearHeldNotes() { heldCount_ = 0; }
  std::span<const uint8_t> HeldNotes() const { return {held_.data(), size_t(heldCount_)}; }

  // value >= 64 switches the controller on and returns true on a rising
  // edge only; value < 64 switches it off and returns false.
  bool ControllerSwitchOn(uint8_t controller, uint8_t value);
  void ClearControllerSwitches() { switches_.reset(); }

 private:
  std::array<uint8_t, kMaxHeldNotes> held_{};
  int heldCount_ = 0;
  std::bitset<128> switches_;
};

// Remote-control codes: bits 0-4 channel (16 = any), bit 5 switched on,
// bits 12-15 message type (0 note, 1 controller, 2 program change),
// bits 16-23 number.
void EncodeRemoteCode(uint32_t& code, int channel, int messageType, int number, bool switchedOn);
void DecodeRemoteCode(uint32_t code, int& channel, int& messageType, int& number,
                      bool& switchedOn);
