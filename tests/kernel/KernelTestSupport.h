// SPDX-License-Identifier: GPL-3.0-or-later
// Test stand-ins for the kernel's surroundings: windows that record every
// control change, devices with scripted microphone tones, small fake
// exercises registered for all twelve numbers, and a fixture that wires them
// to a fresh kernel over a fresh data store.
#pragma once

#include <QDir>
#include <QFile>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataAxs.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExerciseBase.h"
#include "kernel/ExerciseFactory.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/NullKernelDevices.h"
#include "kernel/NullKernelWindows.h"
#include "support/LoadedDataLists.h"
#include "support/TestEnv.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"

namespace kerneltest {

class TestWindows : public TNullKernelWindows {
 public:
  void SetEnabled(tControlId n, bool on) override { EnabledMap[n] = on; }
  void SetVisible(tControlId n, bool on) override { VisibleMap[n] = on; }
  void SetChecked(tControlId n, bool on) override { CheckedMap[n] = on; }
  // Both a missing entry and an entry set to false read as false, so a test that needs "never
  // touched" must look in CheckedMap itself.
  bool Checked(tControlId n) const override {
    auto it = CheckedMap.find(n);
    return it != CheckedMap.end() && it->second;
  }
  bool Enabled(tControlId n) const override {
    auto it = EnabledMap.find(n);
    return it != EnabledMap.end() && it->second;
  }
  void Execute(tControlId n) override { Executed.push_back(n); }
  void SetCaption(tControlId n, const std::string& t) override { Captions[n] = t; }
  std::string Caption(tControlId n) const override {
    auto it = Captions.find(n);
    return it == Captions.end() ? std::string() : it->second;
  }
  // Timers holds one entry per running timer, while TimerStarts counts every start. Starting the
  // same timer twice leaves one running entry and a count of 2, and a single StopTimer then ends
  // it.
  void StartTimer(tControlId n) override { Timers.insert(n), ++TimerStarts[n]; }
  void StopTimer(tControlId n) override { Timers.erase(n); }
  bool TimerRunning(tControlId n) const override { return Timers.count(n) != 0; }
  // Nothing in this class writes TimerTags, so a tag is 0 unless a test fills the map beforehand.
  int TimerTag(tControlId n) const override {
    auto it = TimerTags.find(n);
    return it == TimerTags.end() ? 0 : it->second;
  }
  void SetMainCaption(const std::string& t) override { MainCaption = t; }
  void ShowExerciseScreen(bool in) override { ExerciseScreenShown = in; }
  void ShowStartPanel(bool in) override { StartPanelShown = in; }
  void CommonSetter(tCommonSetter w, int v) override { Setters[w] = v; }
  void SetTempoSpin(int t) override { TempoSpin = t; }
  void SetMetronomeBeat(int beat, int count) override { Beats.push_back({beat, count}); }
  // Only the tone is recorded; the cents argument is dropped.
  void SetPitchMeterReading(int cents, int tone) override { PitchMeter.push_back(tone); }
  void SetWavePeak(int level) override { WavePeak = level; }
  void SetStaffCursor(int number) override { StaffCursor = number; }
  void LightMidiInLed() override { ++LedFlashes; }
  void SettingsTakeMidiInput(int32_t m) override { SettingsMidi.push_back(m); }
  void SettingsPreviewBeat(int32_t v) override { PreviewBeats.push_back(v); }
  bool ChordEditorOpen() const override { return EditorOpen; }
  void ChordEditorMidiIn(int32_t m) override { EditorMidi.push_back(m); }
  void WizardShowClap() override { ++WizardClaps; }
  void WizardShowPitch(int tone, int, double) override { WizardTones.push_back(tone); }
  void WizardSetLevel(int level) override { WizardLevel = level; }
  void TunerReading(int tone, int, double) override { TunerTones.push_back(tone); }
  // Records the tip number and answers with the caller's default, so the kernel proceeds as if the
  // user kept the default.
  bool ShowTip(int number, bool, bool defaultValue) override {
    Tips.push_back(number);
    return defaultValue;
  }
  // Never cancels: counts the call, keeps the caption, and replaces the caller's text with
  // InputBoxAnswer.
  bool InputBox(const std::string& caption, const std::string& prompt, std::string& text) override {
    ++InputBoxes;
    InputBoxCaption = caption;
    text = InputBoxAnswer;
    return true;
  }

  std::map<tControlId, bool> EnabledMap, VisibleMap, CheckedMap;
  std::map<tControlId, std::string> Captions;
  std::vector<tControlId> Executed;
  std::set<tControlId> Timers;
  std::map<tControlId, int> TimerStarts, TimerTags;
  std::map<tCommonSetter, int> Setters;
  std::string MainCaption;
  bool ExerciseScreenShown = false, StartPanelShown = false, EditorOpen = false;
  // Starting at -1 lets a test tell a call with 0 apart from no call at all.
  int StaffCursor = -1;
  int TempoSpin = 0, WavePeak = -1, LedFlashes = 0, WizardClaps = 0, WizardLevel = -1, InputBoxes = 0;
  std::vector<std::pair<int, int>> Beats;
  std::vector<int> PitchMeter, WizardTones, TunerTones, Tips;
  std::vector<int32_t> SettingsMidi, PreviewBeats, EditorMidi;
  std::string InputBoxAnswer = "Typed Name";
  std::string InputBoxCaption;
};

class TestDevices : public TNullKernelDevices {
 public:
  void StopPlayback() override { ++Stops; }
  void SetPlayTempo(int t) override { Tempo = t; }
  void AddHeldNote(uint8_t n) override { Held.insert(n); }
  void RemoveHeldNote(uint8_t n) override { Held.erase(n); }
  // The first argument is ignored. When FailTone is set, nothing is written and the throw reaches
  // the kernel. Otherwise the result is cents 7, frequency 440 and the tone NextTone.
  int GetMidiTone(int, int32_t& cents, double& f) override {
    if (FailTone) throw std::runtime_error("buffer lost");
    cents = 7;
    f = 440;
    return NextTone;
  }
  // Write the base class's midiTarget_ and micMode_ directly, without going through the start
  // calls.
  void SetTarget(int t) { midiTarget_ = t; }
  void SetMicMode(int m) { micMode_ = m; }
  int Stops = 0, Tempo = 0, NextTone = 0;
  bool FailTone = false;  // GetMidiTone throws
  std::set<uint8_t> Held;
};

// A fake exercise that records what the kernel asks of it.
class FakeExercise : public tClapExercise {
 public:
  void AutoNewQuestion() override {}
  void MidiInput(int32_t m) override {
    // Throwing an int means only a catch-all handler in the kernel stops it.
    if (FailMidi) throw 1;  // not a std::exception
    Midi.push_back(m);
  }
  void HandleMessage(int32_t c) override { Calls.push_back(c); }
  void PlayQuestion() override {}
  void PlayAnswer() override {}
  void CheckAnswer() override {}
  void StopPlaying(bool u, bool a) override { ++StopPlays; }
  void Undo() override { ++Undos; }
  // Every reset is counted. Only a clearing reset zeroes the question count, score sum and timing
  // fields; a plain reset keeps them.
  void ResetExercise(bool clear) override {
    ++Resets;
    if (clear) Questions = 0, ScoreSum = 0, FirstStartTime = 0, AnswerTime = 0;
  }
  void ClapDown(bool silent, int32_t time, uint8_t velocity) override { Claps.push_back({silent, time}); }
  // The call is counted and the base still runs, so the real settings load happens as usual.
  void LoadSettings() override {
    ++SettingsLoads;
    tClapExercise::LoadSettings();
  }

  // Answers Count questions, Correct of them right (percent 100 / 0 for the
  // non-item exercises).
  void Answer(int count, int correct, double start = 46000.25) {
    // The start time is set only while it is still below 1.0, that is, on the first answer after a
    // clearing reset.
    if (FirstStartTime < 1.0) FirstStartTime = start;
    Questions += count;
    // Example: Answer(5, 3) adds 5 questions and 3 to ScoreSum when the exercise scores correct
    // answers, and 300 when it does not.
    ScoreSum += ExTraits(ExNo).ScoresCorrectAnswers ? correct : correct * 100;
  }

  std::vector<int32_t> Midi, Calls;
  std::vector<std::pair<bool, int32_t>> Claps;
  std::vector<int> MicTones;
  // PendingInserts is raised by the InsertPendingTone callback registered for the fakes, not by
  // the exercise itself.
  int StopPlays = 0, Undos = 0, Resets = 0, PendingInserts = 0, SettingsLoads = 0;
  bool FailMidi = false;  // MidiInput throws
  // The registered Items callback hands these back as the exercise's item counts, and BuiltIn as
  // its built-in count.
  std::vector<tExerciseItemCount> ItemCounts;
  int BuiltIn = 0;
};

// Registers the same fake entry under exercise numbers 1 to 12. The Items, MicrophoneTone and
// InsertPendingTone callbacks cast to FakeExercise, which holds only because Create builds
// FakeExercise objects. TearDown clears these registrations again.
inline void RegisterFakeExercises(std::vector<int>* creationLog = nullptr) {
  for (int n = 1; n <= 12; ++n) {
    tExerciseClassEntry e;
    // n is captured by value, so each entry logs its own exercise number on creation.
    e.Create = [n, creationLog]() -> std::unique_ptr<TExerciseBaseClass> {
      if (creationLog) creationLog->push_back(n);
      return std::make_unique<FakeExercise>();
    };
    e.Items = [](const TExerciseBaseClass& ex, int& builtIn) {
      const auto& f = static_cast<const FakeExercise&>(ex);
      builtIn = f.BuiltIn;
      return f.ItemCounts;
    };
    e.MicrophoneTone = [](TExerciseBaseClass& ex, int tone) { static_cast<FakeExercise&>(ex).MicTones.push_back(tone); };
    e.InsertPendingTone = [](TExerciseBaseClass& ex) { ++static_cast<FakeExercise&>(ex).PendingInserts; };
    RegisterExerciseClass(n, e);
  }
}

// A kernel with fake exercises, test windows and devices over a fresh data
// store. The kernel is created but not started.
class KernelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared folder points at a directory named after the running test, so each test gets its
    // own data files.
    const QString root = hmtest::FreshDir(QString("kernel-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    qputenv("HARMONAUT_SHARED", root.toLocal8Bit());
    InitDataPaths();
    // The start-up loads the language: the delivered English file.
    QDir().mkpath(QString::fromStdString(LanguageFolder));
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(QString::fromStdString(LanguageFolder) + "English.lan");
    QFile::copy(hmtest::SourceDir() + "/resources/Language/English.lan",
                QString::fromStdString(LanguageFolder) + "English.lan");
    hmtest::ForgetLoadedDataLists();
    ProgramSettingsRec = DefaultSettings();
    RegisterFakeExercises();
    // The kernel is created only after the fake classes are registered and the settings reset. It
    // is given the fixture's own windows and devices.
    kernel = std::make_unique<tHmtKernel>();
    kernel->SetWindows(&windows);
    kernel->SetDevices(&devices);
    // A test can change systemLogin or systemFull before start-up to choose which login and full
    // name the kernel sees.
    kernel->SystemUserName = [this](bool full) { return full ? systemFull : systemLogin; };
  }
  void TearDown() override {
    // The kernel is released first, so it gives up its exercises before the class registry and the
    // global lists are cleared.
    kernel.reset();
    ClearExerciseClasses();
    ClearLanguageTexts();
    ResetNoteLanguageTables();
    ResetStringTunings();
    SetDataWriteFault(nullptr);
    CurrentUser.reset();
    SelectedUser.reset();
    UserList.reset();
    ResultList.reset();
  }

  // Creates the objects and a current user without the rest of start-up.
  void CreateObjects() {
    ASSERT_TRUE(kernel->CreateExerciseObjects());
    kernel->currentExercise = 0;
  }
  // Valid only after CreateObjects, because the cast relies on the fake classes having built
  // exercise n.
  FakeExercise& Fake(int n) { return static_cast<FakeExercise&>(*kernel->Exercise(n)); }

  std::string systemLogin = "anna", systemFull = "Anna Berg";
  // Message boxes shown during a test collect here, in its Shown list.
  TScriptedMessageBoxes boxes;
  TestWindows windows;
  TestDevices devices;
  std::unique_ptr<tHmtKernel> kernel;
};

}  // namespace kerneltest
