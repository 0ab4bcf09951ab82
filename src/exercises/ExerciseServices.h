// SPDX-License-Identifier: GPL-3.0-or-later
// What the exercises need of the layers above them, as small interfaces the
// kernel, the common module and the sound layer implement and hand down at
// start-up: the kernel's services and the user's settings, the sequencer and
// the sound players, the picture registry, and the shared exercise screen.
// Every service has a harmless default (nothing shown, nothing sounds; texts,
// error boxes and the media folder from the data layer), so an exercise never
// dereferences nothing before start-up has wired it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <QImage>

#include "data/HmTypes.h"

class TExerciseBaseClass;
class tClapExercise;

// Sequencer event kinds (the sequencer's own numbering).
enum : uint8_t { kPlayEventMidi = 0, kPlayEventTimer = 1, kPlayEventCall = 2 };
// Param of a metronome click's note-on: played where no clap is expected (a
// count-in, a rhythm played to the student); the microphone learns from
// such clicks whether the clicks reach it.
inline constexpr uint16_t kPlayParamNoClapExpected = 1;

// One voice of the settings' MIDI sounds (channel 0..15, program, velocity, note).
struct tSoundVoice {
  int Channel = 9;
  int Program = 0;
  int Velocity = 110;
  int Note = 39;
};

// The kernel's state as the exercises see it: the current exercise, the
// tutor and the time limit, the labels and note input it keeps in line, its
// texts and error boxes.
class IExerciseKernelState {
 public:
  virtual ~IExerciseKernelState() = default;
  // Current exercise number (0 = start dialog) and its object (nullptr for 0).
  virtual int CurrentExercise() const = 0;
  virtual TExerciseBaseClass* CurrentExerciseObject() const = 0;
  virtual bool TutorMode() const = 0;
  // Answer time limit in seconds, 0 = none.
  virtual int AnswerTimeLimitSeconds() const = 0;
  // The longest a clap for exercise ExNo arrives after its onset, in ms:
  // the microphone's delay while it is the exercise's clap input, else 0
  // (the screen's pad, the keys and MIDI clap as they are pressed).
  virtual int ClapReportDelay(int ExNo) const = 0;
  // How long after its due time the student hears the program's sound (a
  // click of the metronome), in ms: the output's latency, or where the
  // clicks reach the microphone the delay measured there; 0 where not known.
  virtual int HeardDelayMs() const = 0;
  // Tutor kind of the current user: 0 standard, 1 jazz, 2 custom.
  virtual int CurrentTutorKind() const = 0;
  // True when the running lesson ended with this answer (the exercise then
  // does nothing more for it).
  virtual bool CheckTutorLessonEnd() = 0;
  virtual void ShowLessonInfo() = 0;
  virtual void UpdateLimitLabels() = 0;
  virtual void UpdateNoteInputActions() = 0;
  virtual void UpdateNoteCursor() = 0;
  // Language text by number; empty until a language file is loaded.
  virtual std::string LanguageText(int Number) const = 0;
  virtual void ShowErrorBox(const std::string& Caption, const std::string& Message) = 0;
};

// The user's exercise options.
class IExerciseOptions {
 public:
  virtual ~IExerciseOptions() = default;
  virtual int PassThreshold() const = 0;
  // Clef choice of group 1 (item exercises), 2 (melodic dictation), 3 (progressions).
  virtual int ClefChoice(int Group) const = 0;
  // Rhythm options of the main window's menu.
  virtual bool PlayRhythmWithMetronome() const = 0;
  virtual bool ClapRhythmWithMetronome() const = 0;
  virtual bool PlayLeadIn() const = 0;
  virtual bool AutoShowRhythm() const = 0;
  virtual bool EvaluateNoteLength() const = 0;
  // Spacing of drawn rhythms (the user's setting: 0 time-proportional,
  // 1, 2, 3 fixed space).
  virtual int RhythmSpacing() const = 0;
};

// The user's sound settings.
class IExerciseSoundSettings {
 public:
  virtual ~IExerciseSoundSettings() = default;
  virtual bool FeedbackSoundsOn() const = 0;
  virtual std::string FeedbackSoundName(bool Right) const = 0;
  // Sound-card delay compensation in ms; nonzero = the clap is a wave file.
  virtual int SoundCardDelay() const = 0;
  // Wave file of the clap of kind 0 or 1 (empty = the MIDI clap voice).
  virtual std::string ClapSoundFileName(int Kind) const = 0;
  virtual bool SendProgramChangeOn() const = 0;
  virtual tSoundVoice ClapVoice(int Kind) const = 0;
  virtual tSoundVoice RhythmVoice() const = 0;
  // Sound of the piano (interval comparison).
  virtual tSoundVoice PianoVoice() const = 0;
  // The program's "Media" folder, ending in a separator.
  virtual std::string MediaFolder() const = 0;
};

// The kernel (and, through it, the loaded user settings and texts).
class IExerciseKernel : public IExerciseKernelState, public IExerciseOptions, public IExerciseSoundSettings {};

// The few words the info line adds when "show first tone" is on but the
// tone is held back, because in this set-up it would tell the item.
std::string FirstToneHeldBackNote(const IExerciseKernelState& Kernel);

// The kernel before one is handed down: no exercise, no tutor, no limit,
// nothing to update; texts and error boxes of the data layer; options and
// sounds from the loaded settings record (ProgramSettingsRec). The kernel
// builds on it for the settings it takes from that record.
class TSettingsExerciseKernel : public IExerciseKernel {
 public:
  int CurrentExercise() const override { return 0; }
  TExerciseBaseClass* CurrentExerciseObject() const override { return nullptr; }
  bool TutorMode() const override { return false; }
  int AnswerTimeLimitSeconds() const override { return 0; }
  int ClapReportDelay(int) const override { return 0; }
  int HeardDelayMs() const override { return 0; }
  int CurrentTutorKind() const override { return 0; }
  bool CheckTutorLessonEnd() override { return false; }
  void ShowLessonInfo() override {}
  void UpdateLimitLabels() override {}
  void UpdateNoteInputActions() override {}
  void UpdateNoteCursor() override {}
  std::string LanguageText(int Number) const override;
  void ShowErrorBox(const std::string& Caption, const std::string& Message) override;

  int PassThreshold() const override;
  int ClefChoice(int Group) const override { return 1; }
  bool PlayRhythmWithMetronome() const override;
  bool ClapRhythmWithMetronome() const override;
  bool PlayLeadIn() const override;
  bool AutoShowRhythm() const override;
  bool EvaluateNoteLength() const override;
  int RhythmSpacing() const override;

  bool FeedbackSoundsOn() const override;
  std::string FeedbackSoundName(bool Right) const override;
  int SoundCardDelay() const override;
  std::string ClapSoundFileName(int Kind) const override;
  bool SendProgramChangeOn() const override;
  tSoundVoice ClapVoice(int Kind) const override;
  tSoundVoice RhythmVoice() const override;
  tSoundVoice PianoVoice() const override;
  std::string MediaFolder() const override;
};

// A loaded sound file that can be started and stopped.
class IWavePlayer {
 public:
  virtual ~IWavePlayer() = default;
  virtual bool Play() = 0;
  virtual void Stop() = 0;
  virtual std::string FileName() const = 0;
};

// The sequencer, the MIDI output and the sound players.
class IExerciseSound {
 public:
  virtual ~IExerciseSound() = default;
  // Queue one event on track 1 (notes, chords) or 2 (rhythm, metronome).
  virtual void AddPlayEvent(int Track, int32_t Value, uint16_t Param, uint8_t Kind) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void SendProgramChange(int Program, int Channel) = 0;
  virtual void SendNoteOn(int Channel, int Note, int Velocity) = 0;
  virtual void SendNoteOff(int Channel, int Note) = 0;
  // Queue Tones[First..Last] on track 1 in a playing style (the sequencer's
  // numbering: 0 simultaneous, 1 up, 2 down, 4 melodic, 5/6 up/down held)
  // with Sound; and one metronome click on track 2 (CallValue 0 = none).
  virtual void QueueTones(std::span<const tNoteEx> Tones, int First, int Last, uint8_t PlayStyle,
                          const tSoundVoice& Sound) = 0;
  virtual void QueueRhythmNote(uint16_t Duration, uint8_t AccentSteps, bool IsRest, const tSoundVoice& Sound,
                               uint16_t CallValue) = 0;
  // Plays a file through its cached player; false when it can't.
  virtual bool PlayCachedSound(const std::string& FileName) = 0;
  // Stops every sound player (the one-shot players are freed).
  virtual void StopOneShotSounds() = 0;
  // A player of one's own for a file (nullptr when it can't be made).
  virtual std::unique_ptr<IWavePlayer> CreatePlayer(const std::string& FileName) = 0;
};

// The sound where there is none: nothing sounds, no file plays, no player
// can be made.
class TNullExerciseSound : public IExerciseSound {
 public:
  void AddPlayEvent(int, int32_t, uint16_t, uint8_t) override {}
  void Play() override {}
  void Stop() override {}
  void SendProgramChange(int, int) override {}
  void SendNoteOn(int, int, int) override {}
  void SendNoteOff(int, int) override {}
  void QueueTones(std::span<const tNoteEx>, int, int, uint8_t, const tSoundVoice&) override {}
  void QueueRhythmNote(uint16_t, uint8_t, bool, const tSoundVoice&, uint16_t) override {}
  bool PlayCachedSound(const std::string&) override { return false; }
  void StopOneShotSounds() override {}
  std::unique_ptr<IWavePlayer> CreatePlayer(const std::string&) override { return nullptr; }
};

// Named pictures; the default is the program's picture registry.
class IPictureSource {
 public:
  virtual ~IPictureSource() = default;
  virtual QImage Picture(const std::string& Name) = 0;
};

// The program's picture registry, which fails loudly: a missing name throws.
class TRegistryPictures final : public IPictureSource {
 public:
  QImage Picture(const std::string& Name) override;
};

// Wiring done once at start-up; nullptr restores the harmless default.
// The caller keeps ownership.
void SetExerciseKernel(IExerciseKernel* Kernel);
void SetExerciseSound(IExerciseSound* Sound);
void SetPictureSource(IPictureSource* Pictures);
IExerciseKernel& ExKernel();
IExerciseSound& ExSound();
IPictureSource& ExPictures();

// "Format" of a language text with integer arguments: %d, %u, %s, %x with
// an optional index ("%1:d"), "-" and a width; "%%" is a percent sign. A
// placeholder without an argument, or anything else, is copied as it stands,
// so a text from a file can never read past the arguments.
std::string FormatText(const std::string& Format, std::initializer_list<long long> Args);

// The program's date-time (days since 1899-12-30) as the exercises read
// it: anchored to the wall clock once and then moved by GetMilliseconds.
double ExerciseNow();
// Re-anchor: ExerciseNow() is Date when GetMilliseconds() is Ms.
void SetExerciseDateAnchor(double Date, int64_t Ms);
