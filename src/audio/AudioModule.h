// SPDX-License-Identifier: GPL-3.0-or-later
// The audio layer's module object: the one owner of the layer's long-lived
// services (the output, the scheduler's timer thread, the program's
// sequencer, the built-in synthesizer, the program's MIDI output and input
// with the input's state, the sound-file players' shared state, the main
// window's poster and the error and notice handlers) and of the
// order in which the layer's threads start and stop.
//
// Each service is made at its first use, so code and tests that never start
// the program use them as before. The program calls Init at its start and
// Deinit at its end; a backstop registered with atexit at the first start of
// any thread of the layer runs Deinit for a process that never calls it (a
// test program, an early end), before any static of the layer dies.
//
// The MIDI output and input are opened by the kernel's devices (with the
// ports they are given) and closed by them or by Deinit; the kernel's own
// stop closes the input before the kernel goes.
//
// Stop order (Deinit):
//   1. the MIDI input: its target cleared, then its port closed, so that no
//      packet reaches a kernel that is closing;
//   2. the MIDI output: the sequencer's playing cleared, its port closed;
//   3. the sound reaper and every sound-file player;
//   4. the timer thread, its queue cleared (the sequencer's steps end);
//   5. the built-in synthesizer's SoundFont loader;
//   6. the output stream (or the null driver's thread), last: it renders the
//      players and the synthesizer until here.
// Start order (Init, after a Deinit): the output where it ran, then the
// timer thread. Apart from the MIDI objects (closed and freed), nothing is
// freed by Deinit: a late call finds a stopped service, never a freed one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/AudioNotice.h"
#include "data/NonCopyable.h"

class IMessagePoster;
class IMidiInPort;
class IMidiOutPort;
class ISynthPort;
class TAudioOutput;
class TEchoReference;
class TFluidSynthEngine;
class TMidiIn;
class TMidiInState;
class TMidiOut;
class TQtMessagePoster;
class TSequencer;
class TSoundFiles;
class TTimerThread;

class TAudioModule : private TNonCopyable {
 public:
  TAudioModule();
  ~TAudioModule();

  // The program's start: after an earlier Deinit, what that Deinit stopped
  // runs again (the output where it ran, the timer thread). Creates nothing.
  void Init();
  // The program's end (and the exit's backstop): stops the layer's threads
  // in the order above. Safe to call more than once.
  void Deinit();

  // The services, each made at first use.
  TAudioOutput& Output();
  // What the output plays, as the microphone's echo canceller takes it
  // (AudioAnalysis_Echo.h): made at first use and fed by Output() from then on.
  TEchoReference& OutputReference();
  // Started when made.
  TTimerThread& Timer();
  // On Timer(), routing through MidiOut, posting to the main window.
  TSequencer& Sequencer();
  // On the output; the output's start and the SoundFont load begin in the
  // background. soundFont names a preferred file; it counts only at the
  // first call.
  TFluidSynthEngine& Synth(const std::string& soundFont = {});
  // The synthesizer when it has been made, else null (nothing is created).
  TFluidSynthEngine* SynthIfMade() const;
  // What the sound-file players share (AUUtils.h).
  TSoundFiles& Sounds();
  // The main window's poster (MainWindowPoster()): the layer's threads post
  // their messages through it until the process ends.
  TQtMessagePoster& Poster();

  // --- MIDI
  // Opens the program's MIDI output (the arguments as TMidiOut's: null ports
  // are the real ones, a null sequencer the program's), closing the one
  // before. The program's sequencer plays through it while it is open.
  TMidiOut& OpenMidiOut(std::unique_ptr<IMidiOutPort> ports = nullptr, std::unique_ptr<ISynthPort> synth = nullptr,
                        TSequencer* sequencer = nullptr, IMessagePoster* window = nullptr);
  // Opens the program's MIDI input (as TMidiIn's), closing the one before.
  TMidiIn& OpenMidiIn(IMessagePoster* window = nullptr, std::unique_ptr<IMidiInPort> ports = nullptr);
  // Closes and frees the input (its target cleared first) or the output;
  // nothing happens when none is open.
  void CloseMidiIn();
  void CloseMidiOut();
  // The open output and input, else null.
  TMidiOut* MidiOut() const;
  TMidiIn* MidiIn() const;
  // The input's state on the main thread: target, held notes, controllers.
  TMidiInState& MidiInput();
  // Opens the stored input device when none is ready, then sets the target;
  // stopping clears the target (the source stays connected).
  void StartMidiInput(uint8_t target, const std::string& storedDeviceName);
  void StopMidiInput();
  // Where the layer's error boxes and notices go (AudioNotice.h); an empty
  // handler: the log. Callable from any thread.
  void ReportErrorsTo(TAudioErrorHandler handler);
  void ReportNoticesTo(TAudioNoticeHandler handler);
  TAudioErrorHandler ErrorHandler() const;
  TAudioNoticeHandler NoticeHandler() const;

  // False at start; when true the settings code sends the MIDI volume as
  // controller 7 through TMidiOut::SetVolume, else through SetMidiOutVolume.
  bool MidiVolumeByController = false;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The process's audio module. Never destroyed: the layer's threads may use
// its services until they are stopped.
TAudioModule& AudioModule();

// Registers the exit's backstop (TAudioModule::Deinit with atexit), once; the
// layer calls it at the first start of any of its threads.
void RegisterAudioShutdownAtExit();
