// SPDX-License-Identifier: GPL-3.0-or-later
// Test stand-ins for the interval comparison and the rhythm exercises: a
// screen that also records the A/B buttons, frames, bar display and timers,
// and a two-track sequencer that plays what was queued in virtual time,
// moving the test clock and delivering the call events in time order.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "ExTonesIDTestSupport.h"
#include "data/Seams.h"

namespace exbasetest {

class Screen : public exercisetest::TestScreen {
 public:
  void SetAutoNewQuestionTimer(bool On) override { AutoNewTimer = On; }
  void StopAutoRepeatTimer() override { AutoRepeatEnabled = false; }
  void SetAutoRepeatInterval(int Ms) override { AutoRepeatInterval = Ms; }
  void StopQuestionTimeLimit() override { TimeLimitSeconds = 0; }
  void SetPageScrollTimer(bool On) override { PageScroll = On; }
  void RepaintStaff(int Which) override { ++StaffRepaints[Which & 3]; }
  void RepaintMetronome() override { ++MetronomeRepaints; }
  void MarkRhythmBar(int Which, int Bar) override { MarkedBar[Which & 3] = Bar; }
  void SetBarLights(const std::vector<std::string>& Captions, int Lit, const QImage& TimeSignature) override {
    BarCells = int(Captions.size());
    BarCaptions = Captions;
    BarLit = Lit;
    BarTimeSignature = TimeSignature;
  }
  void SetBarDisplayVisible(bool V) override { BarDisplayVisible = V; }
  void FocusClapPad() override { ClapPadFocused = true; }
  bool ClapPadHasFocus() const override { return ClapPadFocused; }
  void SetABButtons(const std::string& A, const std::string& B, int Size) override {
    CaptionA = A;
    CaptionB = B;
    ABFontSize = Size;
  }
  void SetABFrame(bool IsA, tFrameState S) override { (IsA ? FrameA : FrameB) = S; }
  void StartButtonFlash(int Tag) override { FlashTag = Tag; }
  void StopButtonFlash() override { FlashTag = 0; }
  void SetPlayStyleActions(bool Enabled, int Checked) override {
    PlayStylesEnabled = Enabled;
    if (Checked >= 0) PlayStyleChecked = Checked;
  }
  void ShowInstrumentTones(std::span<const tNoteEx> Tones, int, int) override {
    Shown.assign(Tones.begin(), Tones.end());
  }
  void HookABButtons(IABButtonsTarget* T) override { ABTarget = T; }

  bool AutoNewTimer = false;
  int AutoRepeatInterval = 0;
  bool PageScroll = false;
  int StaffRepaints[4] = {};
  int MetronomeRepaints = 0;
  int MarkedBar[4] = {};
  int BarCells = 0, BarLit = -1;
  std::vector<std::string> BarCaptions;
  QImage BarTimeSignature;
  bool BarDisplayVisible = true;
  bool ClapPadFocused = false;
  std::string CaptionA, CaptionB;
  int ABFontSize = 0;
  tFrameState FrameA = fsHide, FrameB = fsHide;
  int FlashTag = 0;
  bool PlayStylesEnabled = true;
  int PlayStyleChecked = -1;
  std::vector<tNoteEx> Shown;
  IABButtonsTarget* ABTarget = nullptr;
};

// The sequencer in virtual time. Each track plays its events one after the
// other; a timer of t ticks lasts t * 90 div Tempo ms. Play() starts idle
// tracks at the clock's time; Stop() empties both tracks.
class Sequencer : public tonetest::ToneSound {
 public:
  explicit Sequencer(TManualClock& c) : Clock(c) {}
  void Sync() {
    for (TrackState& t : Tracks) t.Tempo = Tempo;
  }
  void AddPlayEvent(int Track, int32_t Value, uint16_t Param, uint8_t Kind) override {
    Sync();
    tonetest::ToneSound::AddPlayEvent(Track, Value, Param, Kind);
    TrackState& t = Tracks[Track == 1 ? 0 : 1];
    if (t.Pending.empty() && !Running) t.Start = -1;
    if (t.Pending.empty() && Running && t.Time() < Clock.Now) t.Rebase(Clock.Now);
    t.Pending.push_back({Value, Param, Kind});
    if (Kind == kPlayEventCall) AllCalls.push_back(Param);
  }
  void Play() override {
    Sync();
    tonetest::ToneSound::Play();
    if (Running) return;
    Running = true;
    for (TrackState& t : Tracks)
      if (t.Start < 0 || t.Time() < Clock.Now) t.Rebase(Clock.Now);
  }
  void Stop() override {
    tonetest::ToneSound::Stop();
    Running = false;
    for (TrackState& t : Tracks) {
      t.Pending.clear();
      t.Rebase(Clock.Now);
    }
  }
  // Runs until Until (ms on the clock) and leaves the clock there.
  void RunTo(int64_t Until) {
    Sync();
    for (;;) {
      int best = -1;
      int64_t bestTime = 0;
      for (int k = 0; k < 2 && Running; ++k) {
        const int64_t at = Tracks[k].NextCallTime(Tempo);
        if (at >= 0 && (best < 0 || at < bestTime)) best = k, bestTime = at;
      }
      if (best < 0 || bestTime > Until) break;
      Clock.Now = std::max(Clock.Now, bestTime);
      LastCallTime = Clock.Now;
      const Ev call = Tracks[best].PopThroughCall(Tempo);
      if (call.Value == Target->ExNo) Target->HandleMessage(call.Param);
    }
    Clock.Now = std::max(Clock.Now, Until);
  }
  void RunFor(int64_t Ms) { RunTo(Clock.Now + Ms); }
  // Plays everything that is queued.
  void RunAll() { RunTo(Clock.Now + 10'000'000); }
  bool Idle() const { return !Running || (Tracks[0].Pending.empty() && Tracks[1].Pending.empty()); }

  struct Ev {
    int32_t Value;
    uint16_t Param;
    uint8_t Kind;
  };
  // A MIDI message as it sounded: when, the message and its parameter.
  struct Sounded {
    int64_t At;
    int32_t Value;
    uint16_t Param;
  };
  struct TrackState {
    std::deque<Ev> Pending;
    int64_t Start = -1;
    int64_t Ticks = 0;  // played since Start
    int Tempo = 90;
    std::vector<Sounded> Played;  // the MIDI messages played so far
    int64_t Time() const { return Start + Ticks * 90 / Tempo; }
    void Rebase(int64_t At) {
      Start = At;
      Ticks = 0;
    }
    int64_t NextCallTime(int tempo) const {
      int64_t ticks = Ticks;
      for (const Ev& e : Pending) {
        if (e.Kind == kPlayEventTimer) ticks += e.Value;
        if (e.Kind == kPlayEventCall) return Start + ticks * 90 / tempo;
      }
      return -1;
    }
    Ev PopThroughCall(int tempo) {
      Tempo = tempo;
      while (!Pending.empty()) {
        const Ev e = Pending.front();
        Pending.pop_front();
        if (e.Kind == kPlayEventMidi) Played.push_back({Time(), e.Value, e.Param});
        if (e.Kind == kPlayEventTimer) Ticks += e.Value;
        if (e.Kind == kPlayEventCall) return e;
      }
      return {};
    }
  };
  TManualClock& Clock;
  TExerciseBaseClass* Target = nullptr;
  int Tempo = 90;
  bool Running = false;
  TrackState Tracks[2];
  std::vector<int> AllCalls;
  int64_t LastCallTime = 0;  // clock time of the last call delivered
};

// A kernel whose rhythm options of the main window's menu are set by the test.
class RhythmKernel : public exercisetest::TestKernel {
 public:
  bool PlayRhythmWithMetronome() const override { return PlayMetro; }
  bool ClapRhythmWithMetronome() const override { return ClapMetro; }
  bool PlayLeadIn() const override { return Lead; }
  bool AutoShowRhythm() const override { return AutoShow; }
  bool EvaluateNoteLength() const override { return false; }
  bool PlayMetro = true, ClapMetro = false, Lead = false, AutoShow = false;
};

class ClockScope {
 public:
  explicit ClockScope(IClock* c) { SetClock(c); }
  ~ClockScope() { SetClock(nullptr); }
};

// A rhythm set-up of one time signature (table number, 4 = 4/4) and one
// note value (3 = quarter) without rests, ties or swing: every question is
// Bars bars of that value.
inline void OnlyValues(TRhythmExSetupV5& o, int timeSig, int value, int bars) {
  std::fill(std::begin(o.TimeSignatures), std::end(o.TimeSignatures), 0);
  o.TimeSignatures[timeSig - 1] = 1;
  std::fill(std::begin(o.NoteValues), std::end(o.NoteValues), 0);
  o.NoteValues[value - 1] = 1;
  std::fill(std::begin(o.NoteValues2), std::end(o.NoteValues2), 0);
  std::fill(std::begin(o.DottedValues), std::end(o.DottedValues), 0);
  std::fill(std::begin(o.Patterns), std::end(o.Patterns), 0);
  o.NumBars = uint8_t(bars);
  o.Rests = 0;
  o.Ties = 0;
  o.Swing = tSwingPlayV5(0);
}

}  // namespace exbasetest
