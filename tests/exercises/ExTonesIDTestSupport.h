// SPDX-License-Identifier: GPL-3.0-or-later
// Test stand-ins for the tone exercises: a sound layer that records queued
// tones beside the raw events and drains a playback in virtual time, and
// scripted or seeded random numbers.
#pragma once

#include <deque>
#include <vector>

#include "ExerciseTestSupport.h"
#include "data/Seams.h"
#include "exercises/ExTonesID.h"

namespace tonetest {

inline constexpr uint8_t kQueuedTones = 100;  // Kind of a QueueTones record

struct ToneEvent {
  int Track;
  int32_t Value;
  uint16_t Param;
  uint8_t Kind;
  std::vector<int> Pitches;  // QueueTones
  uint8_t Style = 0;
};

class ToneSound : public exercisetest::TestSound {
 public:
  void AddPlayEvent(int Track, int32_t Value, uint16_t Param, uint8_t Kind) override {
    exercisetest::TestSound::AddPlayEvent(Track, Value, Param, Kind);
    Events.push_back({Track, Value, Param, Kind, {}, 0});
  }
  void Stop() override {
    exercisetest::TestSound::Stop();
    Events.clear();
  }
  void QueueTones(std::span<const tNoteEx> Tones, int First, int Last, uint8_t Style,
                  const tSoundVoice&) override {
    ToneEvent e{1, 0, 0, kQueuedTones, {}, Style};
    for (int i = First; i <= Last; ++i) e.Pitches.push_back(Tones[size_t(i)].Note.Tone);
    Events.push_back(e);
    AllQueued.push_back(e);
  }
  void QueueRhythmNote(uint16_t Duration, uint8_t Accent, bool IsRest, const tSoundVoice&, uint16_t Call) override {
    Clicks.push_back({Duration, Accent, IsRest, Call});
    Events.push_back({2, Duration, Call, 200, {}, 0});
  }
  // Delivers the call events of the queued playback to Ex in queue order
  // (the sequencer runs both tracks; calls reach the exercise in order).
  // Returns the virtual length of track 1 in ticks.
  int Drain(TExerciseBaseClass& Ex) {
    const std::vector<ToneEvent> events = Events;
    int ticks = 0;
    for (const ToneEvent& e : events) {
      if (e.Track == 1 && e.Kind == kPlayEventTimer) ticks += e.Value;
      if (e.Kind == kPlayEventCall && e.Value == Ex.ExNo) Ex.HandleMessage(e.Param);
    }
    return ticks;
  }
  // Chords (notes that start together) of track 1 as pitch lists.
  std::vector<std::vector<int>> Track1Chords() const {
    std::vector<std::vector<int>> out;
    bool open = false;
    for (const ToneEvent& e : Events) {
      if (e.Track != 1) continue;
      if (e.Kind == kPlayEventMidi && (e.Value & 0xF0) == 0x90) {
        if (!open) out.emplace_back();
        open = true;
        out.back().push_back((e.Value >> 8) & 0xFF);
      } else if (e.Kind == kPlayEventTimer || e.Kind == kQueuedTones) {
        open = false;
      }
    }
    return out;
  }
  struct Click { uint16_t Duration; uint8_t Accent; bool Rest; uint16_t Call; };
  std::vector<ToneEvent> Events;
  std::vector<ToneEvent> AllQueued;
  std::vector<Click> Clicks;
};

// Values given in order, then 0.
class ScriptedRandom : public IRandomSource {
 public:
  explicit ScriptedRandom(std::initializer_list<int> v = {}) : Values(v) {}
  int Next(int n) override {
    if (Values.empty()) return 0;
    const int v = Values.front();
    Values.pop_front();
    return n > 0 ? v % n : 0;
  }
  std::deque<int> Values;
};

class SeededRandom : public IRandomSource {
 public:
  explicit SeededRandom(uint32_t seed) : State(seed * 2654435761u + 1) {}
  int Next(int n) override {
    State = State * 1664525u + 1013904223u;
    return n > 0 ? int((State >> 8) % uint32_t(n)) : 0;
  }
  uint32_t State;
};

class RandomScope {
 public:
  explicit RandomScope(IRandomSource* r) { SetRandomSource(r); }
  ~RandomScope() { SetRandomSource(nullptr); }
};

// Services, screen and random numbers for one tone-exercise test; a test
// that drives more of the screen names a fuller stand-in for it.
template <class TScreen>
struct ToneFixtureOn {
  exercisetest::TestKernel Kernel;
  ToneSound Sound;
  exercisetest::TestPictures Pictures;
  exercisetest::ServiceScope Services{&Kernel, &Sound, &Pictures};
  TScreen Screen;
  tExerciseSetupV5 Setup = DefaultExerciseSetup();
};
using ToneFixture = ToneFixtureOn<exercisetest::TestScreen>;

inline tNoteEx Tone(int pitch, int noteValue = 1) {
  tNoteEx t{};
  t.Note.Tone = int8_t(pitch);
  t.NoteValue = uint8_t(noteValue);
  return t;
}

// Sets a question by hand (pitches in order) with its item.
inline void SetQuestion(tExTonesID& e, std::initializer_list<int> pitches, int item = 1) {
  int i = 0;
  for (int p : pitches) e.QuestionTones[size_t(i++)] = Tone(p);
  e.ToneCount = uint16_t(i);
  e.Item = uint8_t(item);
  e.Answered = false;
  e.QuestionAsked = true;
  e.AnswerCount = 0;
}

inline int32_t NoteOn(int pitch, int velocity = 100) { return 0x90 | pitch << 8 | velocity << 16; }
inline int32_t NoteOff(int pitch) { return 0x80 | pitch << 8; }

// Only the chosen items selected, roots from the record (bit 4), keys given.
inline void SelectItems(tChordExSetupV5& o, std::initializer_list<int> items, std::initializer_list<int> keys,
                        int low, int high, tChordRootOptions root) {
  for (auto& i : o.Items) i = 0;
  for (int i : items) o.Items[i - 1] = 1;
  for (auto& k : o.RootsNkeys.Keys) k = 0;
  for (int k : keys) o.RootsNkeys.Keys[k + 6] = 1;
  o.RangeAndRoot = 0x10;
  o.RootsNkeys.LowestTone = uint8_t(low);
  o.RootsNkeys.HighestTone = uint8_t(high);
  o.RootsNkeys.RootPosition = root;
  o.RootsNkeys.ChooseRootTone = 0;
  o.RootsNkeys.KeyCycle = ksRandom;
}

}  // namespace tonetest
