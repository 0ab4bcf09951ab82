// SPDX-License-Identifier: GPL-3.0-or-later
// Dispatch of the messages that the MIDI input, the sequencer and the
// microphone threads post to the main window: MIDI answers and remote
// control, sequencer call events, claps, pitches and input levels.
#include <algorithm>
#include <exception>

#include "data/DataAxs.h"
#include "data/ExerciseTraits.h"
#include "data/MessageBox.h"
#include "exercises/ExerciseBase.h"
#include "kernel/ExerciseFactory.h"
#include "kernel/HmtKernel_unit.h"

namespace {

// Message numbers as the threads post them.
enum : int { kMidiIn = 1025, kPlayCall = 1280, kWaveBuffer = 1281, kClap = 1282, kPeakLevel = 1283 };

// Remote-code kinds (bits 8..13).
enum : uint32_t {
  // Each kind sets bit 0x200 or 0x100, and the controller and program kinds also set 0x1000 or
  // 0x2000. So a note-on and a note-off differ only in bits outside kRcCompare.
  kRcNoteOff = 0x100, kRcNoteOn = 0x200, kRcControlOff = 0x1100, kRcControlOn = 0x1200, kRcProgram = 0x2300
};
// kRcCompare covers the kind bits 0x1000 and 0x2000 and the first data byte as MidiRemoteCode
// places it. The channel nibble, kRcFires and the second data byte lie outside it.
constexpr uint32_t kRcAnyChannel = 0x10, kRcInUse = 0x20, kRcFires = 0x200, kRcCompare = 0x00FFF000;

// Remote entries 0 to 4 run these actions in this order; HandleMidiIn handles entries 5 and 6 on
// their own.
const tControlId kExCtrlActions[5] = {tControlId::Action_ExCtrl_NewQuestion, tControlId::Action_ExCtrl_RepeatQuestion,
                                      tControlId::Action_ExCtrl_Button3, tControlId::Action_ExCtrl_Button4,
                                      tControlId::Action_ExCtrl_Stop};

// Microphone tones below this are "no pitch" (0: no tone at all).
constexpr int kLowestMicTone = 10;

// Runs Body; a failure in it is shown in an error box headed Context, and
// the message's handling ends there.
template <class Body>
void Guarded(const char* context, Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    // The error is reported and swallowed, so the caller carries on after Guarded returns.
    ShowErrorBox(context, e.what());
  } catch (...) {
    ShowErrorBox(context, "unknown error");
  }
}

}  // namespace

uint32_t MidiRemoteCode(int32_t message, bool controllerSwitchedOn) {
  const uint32_t m = uint32_t(message);
  // Keeps the channel in bits 0..3 and moves both data bytes up by one byte, the first to bits
  // 16..23 and the second to bits 24..31; the status nibble is dropped. Example: a note-on of key
  // 60 at velocity 64 on channel 0 is message 0x403C90, which gives 0x403C0000 here and 0x403C0200
  // once the kind is added.
  uint32_t code = (m & 0x0F) | ((m & 0xFFFF00) << 8);
  switch (m & 0xF0) {
    case 0x90: code |= kRcNoteOn; break;
    case 0x80: code |= kRcNoteOff; break;
    // A controller gets the on or off code, depending on the switch state that HandleMidiIn worked
    // out.
    case 0xB0: code |= controllerSwitchedOn ? kRcControlOn : kRcControlOff; break;
    case 0xC0: code |= kRcProgram; break;
    default: break;
  }
  return code;
}

bool RemoteCodeMatches(uint32_t entry, uint32_t code) {
  // An entry without the in-use bit never matches.
  if (!(entry & kRcInUse)) return false;
  if ((entry & kRcCompare) != (code & kRcCompare)) return false;
  // The any-channel bit accepts every channel; otherwise the entry's low nibble must equal the
  // message's channel. Because bit 0x200 is not compared, a note-off matches the same entry as its
  // note-on.
  return (entry & kRcAnyChannel) || (entry & 0x0F) == (code & 0x0F);
}

// Unknown message numbers are ignored. kWaveBuffer carries the buffer index in wParam, the others
// use lParam, and kPlayCall uses both.
void tHmtKernel::DispatchMessage(int msg, uint32_t wParam, int64_t lParam) {
  switch (msg) {
    case kMidiIn: HandleMidiIn(int32_t(lParam)); break;
    case kPlayCall: HandlePlaybackEvent(int32_t(lParam), int32_t(wParam)); break;
    case kWaveBuffer: HandleMicPitch(int32_t(wParam)); break;
    case kClap: HandleMicClap(int32_t(lParam)); break;
    case kPeakLevel: HandleMicLevel(int32_t(lParam)); break;
    default: break;
  }
}

void tHmtKernel::HandleMidiIn(int32_t message) {
  const int kind = message & 0xF0;
  // Only channel messages from note-off (0x80) to pitch bend (0xE0) go on; anything else returns
  // before the LED is lit.
  if (kind < 0x80 || kind > 0xE0) return;
  IKernelDevices& d = Devices();
  IKernelWindows& w = Windows();
  bool switchedOn = false;
  bool converted = false;
  Guarded("Error converting MIDI in data", [&] {
    const int channel = message & 0x0F;
    int data1 = (message >> 8) & 0x7F;
    const int data2 = (message >> 16) & 0x7F;
    int status = message & 0xFF;
    // A note-on with velocity 0 is treated as a note-off on the same channel, both for the held
    // notes and for everything after.
    if (kind == 0x90 && data2 == 0) status = 0x80 | channel;
    if ((status & 0xF0) == 0x90 || (status & 0xF0) == 0x80) {
      const auto& m = ProgramSettingsRec.MidiOptions;
      // The key after transposition, kept within 0..127. For example, key 60 with MidiInTranspose
      // 2 and InstrumentTranspose -3 becomes 60 + 2 + 3 = 65.
      data1 = std::clamp(data1 + m.MidiInTranspose - ProgramSettingsRec.InstrumentTranspose, 0, 127);
      if ((status & 0xF0) == 0x90)
        d.AddHeldNote(uint8_t(data1));
      else
        d.RemoveHeldNote(uint8_t(data1));
    } else if (kind == 0xB0) {
      // Only controllers change the switch state; the result picks the on or off remote code
      // below.
      switchedOn = d.ControllerSwitchOn(uint8_t(data1), uint8_t(data2));
    }
    // The message is rebuilt from the normalized status and the transposed key, so remote codes,
    // exercises and dialogs all see the same values.
    message = status | (data1 << 8) | (data2 << 16);
    converted = true;
  });

  // If the conversion threw, the message is not used, but the LED is still lit.
  if (converted) {
    Guarded("Error using MIDI in data", [&] {
      const int target = d.MidiInTarget();
      if (target >= 1 && target <= 12) {
        TExerciseBaseClass* ex = Exercise(target);
        bool consumed = false;
        const auto& m = ProgramSettingsRec.MidiOptions;
        if (m.MidiRemoteOn) {
          const uint32_t code = MidiRemoteCode(message, switchedOn);
          for (int entry = 0; entry <= 6 && !consumed; ++entry) {
            if (!RemoteCodeMatches(m.RemoteMessages[entry], code)) continue;
            // A matching entry consumes the message even when its kind does not fire (note-off,
            // controller off). The release of a remote key therefore never reaches the exercise as
            // an answer.
            consumed = true;
            if (!(code & kRcFires)) break;
            // Entries 0 to 4 run the exercise-control actions, entry 5 undoes a step, and entry 6
            // inserts the pending answer tone where the exercise has one.
            if (entry <= 4) {
              w.Execute(kExCtrlActions[entry]);
            } else if (entry == 5) {
              if (ex) ex->Undo();
            } else if (ex && ExTraits(target).PendingAnswerTone) {
              const tExerciseClassEntry* cls = ExerciseClassOf(target);
              if (cls && cls->InsertPendingTone) cls->InsertPendingTone(*ex);
            }
          }
        }
        // An unconsumed message reaches the exercise only while MIDI answer input is checked.
        if (!consumed && ex && w.Checked(tControlId::Action_AnswerInput_MidiIn)) ex->MidiInput(message);
      } else if (target == kTargetSettingsDialog) {
        if (SettingsDialogOpen) w.SettingsTakeMidiInput(message);
      } else if (target == kTargetChordEditor) {
        if (w.ChordEditorOpen()) w.ChordEditorMidiIn(message);
      }
    });
  }
  w.LightMidiInLed();
}

void tHmtKernel::HandlePlaybackEvent(int32_t target, int32_t value) {
  if (target >= 1 && target <= 12) {
    // A call of an exercise that is no longer current is dropped.
    if (target == currentExercise)
      if (TExerciseBaseClass* ex = Exercise(target)) ex->HandleMessage(value);
  } else if (target == kCallSettingsDelayLoop) {
    if (SettingsDialogOpen) InputWindows().SettingsPreviewBeat(value);
  } else if (target == kCallMetronome) {
    // The value's low nibble and its bits 8..15 go to the metronome as two separate numbers.
    InputWindows().SetMetronomeBeat(value & 0x0F, (value >> 8) & 0xFF);
  }
}

int tHmtKernel::ClapReportDelay(int ExNo) const {
  // The microphone's claps go to the exercise it listens for (HandleMicClap).
  const int mode = Devices().MicInputMode();
  // Returns the devices' delay only when the microphone listens for ExNo and that exercise answers
  // with claps; otherwise returns 0.
  return mode == ExNo && ExTraits(mode).ClapsAnswer ? Devices().ClapReportDelay() : 0;
}

int tHmtKernel::HeardDelayMs() const { return Devices().HeardDelayMs(); }

void tHmtKernel::HandleMicClap(int32_t time) {
  Guarded("Error using Microphone claps", [&] {
    const int mode = Devices().MicInputMode();
    if (ExTraits(mode).ClapsAnswer) {
      // An exercise of another class gets no clap, but the clap animation timer still starts.
      if (auto* clap = dynamic_cast<tClapExercise*>(Exercise(mode))) clap->ClapDown(true, time, 0);
      Controls().StartTimer(tControlId::Timer_ClapAni);
    } else if (mode == 21) {
      InputWindows().WizardShowClap();
    }
  });
}

void tHmtKernel::HandleMicPitch(int32_t bufferIndex) {
  Guarded("Error using Microphone pitches", [&] {
    IKernelDevices& d = Devices();
    int32_t cents = 0;
    double frequency = 0;
    // GetMidiTone fills cents and frequency through its reference arguments. Example of the shift
    // below: with MicTranspose 0 and InstrumentTranspose 12, tone 60 becomes 48, and tone 15
    // becomes 3, which is raised to 10.
    int tone = d.GetMidiTone(bufferIndex, cents, frequency);
    // A real tone stays real and "no pitch" stays "no pitch" whatever the
    // transpositions: only tones at or above the lowest detectable one move,
    // and never below it.
    if (tone >= kLowestMicTone)
      tone = std::clamp(tone + ProgramSettingsRec.Wave.MicTranspose - ProgramSettingsRec.InstrumentTranspose,
                        kLowestMicTone, 127);
    const int mode = d.MicInputMode();
    if (ExTraits(mode).PendingAnswerTone) {
      if (TExerciseBaseClass* ex = Exercise(mode)) {
        const tExerciseClassEntry* cls = ExerciseClassOf(mode);
        if (cls && cls->MicrophoneTone) cls->MicrophoneTone(*ex, tone);
      }
    } else if (mode == 20) {
      InputWindows().WizardShowPitch(tone, cents, frequency);
    } else if (mode == 22) {
      InputWindows().TunerReading(tone, cents, frequency);
    }
    // Whenever a mode is set, the pitch meter gets every reading, after the mode's own handler.
    if (mode > 0) InputWindows().SetPitchMeterReading(cents, tone);
  });
}

void tHmtKernel::HandleMicLevel(int32_t level) {
  Guarded("Error using Microphone peakmeter data", [&] {
    const int mode = Devices().MicInputMode();
    // Modes 20 and 21 send the level to the wizard instead of the peak meter; a mode of 0 or below
    // drops it.
    if (mode == 20 || mode == 21)
      InputWindows().WizardSetLevel(level);
    else if (mode > 0)
      InputWindows().SetWavePeak(level);
  });
}
