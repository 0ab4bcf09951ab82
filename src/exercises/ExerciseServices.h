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

// One voice of the settings' MIDI sounds (channel 0..15, program, velocity, note).
struct tSoundVoice {
  int Channel = 9;
  int Program = 0;
  int Velocity = 110;
  int Note = 39;
};

// The kernel (and, through it, the loaded user settings and texts).
class IExerciseKernel {
 public:
  virtual ~IExerciseKernel() = default;
  // Current exercise number (0 = start dialog) and its object (nullptr for 0).
  virtual int CurrentExercise() const { return 0; }
  virtual TExerciseBaseClass* CurrentExerciseObject() const { return nullptr; }
  virtual bool TutorMode() const { return false; }
  // Answer time limit in seconds, 0 = none.
  virtual int AnswerTimeLimitSeconds() const { return 0; }
  // Tutor kind of the current user: 0 standard, 1 jazz, 2 custom.
  virtual int CurrentTutorKind() const { return 0; }
  // True when the running lesson ended with this answer (the exercise then
  // does nothing more for it).
  virtual bool CheckTutorLessonEnd() { return false; }
  virtual void ShowLessonInfo() {}
  virtual void UpdateLimitLabels() {}
  virtual void UpdateNoteInputActions() {}
  virtual void UpdateNoteCursor() {}
  // Language text by number; empty until a language file is loaded.
  virtual std::string LanguageText(int Number) const;
  virtual void ShowErrorBox(const std::string& Caption, const std::string& Message);

  // From the user's settings record (the defaults read ProgramSettingsRec).
  virtual int PassThreshold() const;
  virtual bool FeedbackSoundsOn() const;
  virtual std::string FeedbackSoundName(bool Right) const;
  // Clef choice of group 1 (item exercises), 2 (melodic dictation), 3 (progressions).
  virtual int ClefChoice(int Group) const { return 1; }
  // Sound-card delay compensation in ms; nonzero = the clap is a wave file.
  virtual int SoundCardDelay() const;
  // Wave file of the clap of kind 0 or 1 (empty = the MIDI clap voice).
  virtual std::string ClapSoundFileName(int Kind) const;
  virtual bool SendProgramChangeOn() const;
  virtual tSoundVoice ClapVoice(int Kind) const;
  virtual tSoundVoice RhythmVoice() const;
  // Rhythm options of the main window's menu.
  virtual bool PlayRhythmWithMetronome() const;
  virtual bool ClapRhythmWithMetronome() const;
  virtual bool PlayLeadIn() const;
  virtual bool AutoShowRhythm() const;
  virtual bool EvaluateNoteLength() const;
  // Sound of the piano (interval comparison).
  virtual tSoundVoice PianoVoice() const;
  // The program's "Media" folder, ending in a separator.
  virtual std::string MediaFolder() const;
  // Spacing of drawn rhythms (the user's setting: 0 time-proportional,
  // 1, 2, 3 fixed space).
  virtual int RhythmSpacing() const;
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
  virtual void AddPlayEvent(int Track, int32_t Value, uint16_t Param, uint8_t Kind) {}
  virtual void Play() {}
  virtual void Stop() {}
  virtual void SendProgramChange(int Program, int Channel) {}
  virtual void SendNoteOn(int Channel, int Note, int Velocity) {}
  virtual void SendNoteOff(int Channel, int Note) {}
  // Queue Tones[First..Last] on track 1 in a playing style (the sequencer's
  // numbering: 0 simultaneous, 1 up, 2 down, 4 melodic, 5/6 up/down held)
  // with Sound; and one metronome click on track 2 (CallValue 0 = none).
  virtual void QueueTones(std::span<const tNoteEx> Tones, int First, int Last, uint8_t PlayStyle,
                          const tSoundVoice& Sound) {}
  virtual void QueueRhythmNote(uint16_t Duration, uint8_t AccentSteps, bool IsRest, const tSoundVoice& Sound,
                               uint16_t CallValue) {}
  // Plays a file through its cached player; false when it can't.
  virtual bool PlayCachedSound(const std::string& FileName) { return false; }
  // Stops every sound player (the one-shot players are freed).
  virtual void StopOneShotSounds() {}
  // A player of one's own for a file (nullptr when it can't be made).
  virtual std::unique_ptr<IWavePlayer> CreatePlayer(const std::string& FileName) { return nullptr; }
};

// Named pictures; the default is the program's picture registry, which fails
// loudly: a missing name throws.
class IPictureSource {
 public:
  virtual ~IPictureSource() = default;
  virtual QImage Picture(const std::string& Name);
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
