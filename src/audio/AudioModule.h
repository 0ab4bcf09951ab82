// SPDX-License-Identifier: GPL-3.0-or-later
// The audio layer's module object: the one owner of the layer's long-lived
// services (the output, the scheduler's timer thread, the program's
// sequencer, the built-in synthesizer) and of the order in which the layer's
// threads start and stop. The sound-file players are stopped here too.
//
// Each service is made at its first use, so code and tests that never start
// the program use them as before. The program calls Init at its start and
// Deinit at its end; a backstop registered with atexit at the first start of
// any thread of the layer runs Deinit for a process that never calls it (a
// test program, an early end), before any static of the layer dies.
//
// Stop order (Deinit):
//   1. the sound reaper and every sound-file player;
//   2. the timer thread, its queue cleared (the sequencer's steps end);
//   3. the built-in synthesizer's SoundFont loader;
//   4. the output stream (or the null driver's thread), last: it renders the
//      players and the synthesizer until here.
// Start order (Init, after a Deinit): the output where it ran, then the
// timer thread. Nothing is freed by Deinit: a late call finds a stopped
// service, never a freed one.
#pragma once

#include <memory>
#include <string>

class TAudioOutput;
class TFluidSynthEngine;
class TSequencer;
class TTimerThread;

class TAudioModule {
 public:
  TAudioModule();
  ~TAudioModule();
  TAudioModule(const TAudioModule&) = delete;
  TAudioModule& operator=(const TAudioModule&) = delete;

  // The program's start: after an earlier Deinit, what that Deinit stopped
  // runs again (the output where it ran, the timer thread). Creates nothing.
  void Init();
  // The program's end (and the exit's backstop): stops the layer's threads
  // in the order above. Safe to call more than once.
  void Deinit();

  // The services, each made at first use.
  TAudioOutput& Output();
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
