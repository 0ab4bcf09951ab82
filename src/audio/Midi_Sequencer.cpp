// SPDX-License-Identifier: GPL-3.0-or-later
// The two-track sequencer: events queued on the main thread, played by steps
// on the timer thread.
#include "audio/Midi.h"

#include "audio/AudioModule.h"
#include "audio/ThreadTimer.h"
#include "audio/WindowMessages.h"
#include "data/Seams.h"

#include <QDebug>
#include <algorithm>

namespace {
constexpr int64_t kEmptyDue = INT64_MAX / 4;  // a track with nothing left
constexpr uint32_t kRingMask = kPlayTrackSize - 1;
}  // namespace

TSequencer::TSequencer(TTimerQueue& timer)
    : timer_(timer), tracks_(std::make_unique<TPlayBuffArray>()) {}

TSequencer::~TSequencer() {
  std::lock_guard<std::mutex> g(lock_);
  ++token_;
  playing_ = false;
  DropTimedLocked();
  timer_.ClearTimerEvents();
}

void TSequencer::DropTimedLocked() {
  ++callToken_;
  callHead_ = callCount_ = 0;
  if (lead_ > 0 && sink_) sink_->CancelTimedMessages();
  lead_ = 0;
}

void TSequencer::SetSink(IMidiSink* sink) {
  std::lock_guard<std::mutex> g(lock_);
  sink_ = sink;
}

void TSequencer::InitPlayBuffer(IMessagePoster* window) {
  std::lock_guard<std::mutex> g(lock_);
  if (playing_) timer_.ClearTimerEvents();
  ++token_;
  DropTimedLocked();
  window_ = window;
  for (auto& p : ptr_) p = TPlayPointer{};
  playing_ = false;
  overflowReported_ = false;
}

bool TSequencer::Empty(int track) const {
  const TPlayPointer& p = ptr_[track - 1];
  return ((p.Write + 1) & kRingMask) == p.Read;
}

bool TSequencer::AddPlayEvent(int track, int32_t value, uint16_t param, tDataTypes kind) {
  if (track != 1 && track != 2) return false;
  std::lock_guard<std::mutex> g(lock_);
  TPlayPointer& p = ptr_[track - 1];
  if (p.Write >= uint32_t(kPlayTrackCapacity)) {
    overflows_.fetch_add(1);
    if (!overflowReported_) {
      overflowReported_ = true;
      qWarning("Sequencer track %d is full (%d events); further events are dropped", track,
               kPlayTrackCapacity);
    }
    return false;
  }
  p.Write = (p.Write + 1) & kRingMask;
  tracks_->Track[track - 1][p.Write] = tPlayBuff{value, param, kind};
  return true;
}

void TSequencer::StartPlayBuffer() {
  std::lock_guard<std::mutex> g(lock_);
  if (playing_) return;
  playing_ = true;
  for (auto& p : ptr_) {
    p.Due = 0;
    p.Read = 1;
  }
  ++token_;
  DropTimedLocked();
  lead_ = sink_ ? std::max<int64_t>(0, sink_->LeadMicros()) : 0;
  // A sink that times its messages itself gets the first ones a moment
  // ahead too, so that even they sound exactly when due. Asked before the
  // clock is read: the sink may first wait until it can sound (the built-in
  // synthesizer's SoundFont loading).
  const int64_t startDelay = lead_ > 0 ? std::max<int64_t>(0, sink_->StartDelayMicros()) : 0;
  startTime_ = GetMicroseconds() + startDelay;
  timer_.SetActive(true);
  TickLocked(2);
}

void TSequencer::ClearPlayBuffer() {
  std::lock_guard<std::mutex> g(lock_);
  ++token_;  // a step already taken off the queue finds itself stale
  DropTimedLocked();
  timer_.ClearTimerEvents();
  for (auto& p : ptr_) p.Write = 0;
  playing_ = false;
  overflowReported_ = false;
}

void TSequencer::SetPlayTempo(int tempo) {
  if (tempo <= 0) return;
  std::lock_guard<std::mutex> g(lock_);
  if (!playing_ || tempo == tempo_) {
    tempo_ = tempo;
    return;
  }
  const int64_t now = GetMicroseconds();
  const int64_t elapsed = (now - startTime_) / 100;  // tenths of a millisecond
  for (auto& p : ptr_)
    if (p.Due != kEmptyDue) p.Due = (p.Due - elapsed) * tempo_ / tempo;
  startTime_ = now;
  tempo_ = tempo;
  // Move the pending step to its new time.
  timer_.ClearTimerEvents();
  ++token_;
  timer_.SetActive(true);
  ScheduleCallsLocked();
  if (DueMicros(nextTrack_) - lead_ <= now)
    TickLocked(nextTrack_);
  else
    ScheduleLocked(DueMicros(nextTrack_), nextTrack_);
}

int TSequencer::PlayTempo() const {
  std::lock_guard<std::mutex> g(lock_);
  return tempo_;
}

void TSequencer::SetMetronomeSound(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  metronome_ = on;
}

bool TSequencer::MetronomeSound() const {
  std::lock_guard<std::mutex> g(lock_);
  return metronome_;
}

void TSequencer::SetSoundListener(TSoundListener listener, void* context) {
  std::lock_guard<std::mutex> g(lock_);
  soundListener_ = listener;
  soundContext_ = context;
}

void TSequencer::ResetCallDelay() {}  // call events are posted when their turn comes

bool TSequencer::Playing() const {
  std::lock_guard<std::mutex> g(lock_);
  return playing_;
}

void TSequencer::CopyPlayBuffer(TPlayBuffArray& target) const {
  std::lock_guard<std::mutex> g(lock_);
  target = *tracks_;
  for (int t = 0; t < 2; ++t) target.Track[t][0].Value = int32_t(ptr_[t].Write);
}

int64_t TSequencer::DueMicros(int track) const { return startTime_ + ptr_[track - 1].Due * 100; }

void TSequencer::ScheduleLocked(int64_t dueMicros, int track) {
  nextTrack_ = track;
  const int64_t param = int64_t(token_ << 2) | track;
  if (timer_.AddTimerEventAt(dueMicros - lead_, param, &TSequencer::TimerCallback, this) < 0) {
    // Nothing will wake the next step: end playback rather than hang.
    playing_ = false;
    DropTimedLocked();
    timer_.ClearTimerEvents();
  }
}

void TSequencer::TimerCallback(void* context, int64_t param) {
  auto* self = static_cast<TSequencer*>(context);
  std::lock_guard<std::mutex> g(self->lock_);
  if (!self->playing_ || (uint64_t(param) >> 2) != (self->token_ & (UINT64_MAX >> 2))) return;
  self->TickLocked(int(param & 3));
}

// Calls handed over ahead of their time wait here; one timer entry (track
// number 3 in its parameter) stands for the earliest.
void TSequencer::ScheduleCallsLocked() {
  if (callCount_ == 0) return;
  const int64_t param = int64_t((callToken_ << 2) | 3);
  timer_.SetActive(true);
  timer_.AddTimerEventAt(calls_[size_t(callHead_)].Due, param, &TSequencer::CallTimerCallback, this);
}

void TSequencer::CallTimerCallback(void* context, int64_t param) {
  auto* self = static_cast<TSequencer*>(context);
  std::lock_guard<std::mutex> g(self->lock_);
  if ((uint64_t(param) >> 2) != (self->callToken_ & (UINT64_MAX >> 2))) return;
  self->FlushCallsLocked(GetMicroseconds());
  self->ScheduleCallsLocked();
}

void TSequencer::FlushCallsLocked(int64_t nowMicros) {
  while (callCount_ > 0 && calls_[size_t(callHead_)].Due <= nowMicros) {
    const TPendingCall c = calls_[size_t(callHead_)];
    callHead_ = (callHead_ + 1) % kPendingCalls;
    --callCount_;
    if (c.End) {
      playing_ = false;
      timer_.ClearTimerEvents();
      lead_ = 0;
      return;
    }
    if (window_) window_->PostMessage(LM_PLAYCALL, c.Param, c.Value);
  }
}

void TSequencer::TickLocked(int t) {
  for (;;) {
    ++token_;
    TPlayPointer& p = ptr_[t - 1];
    auto& track = tracks_->Track[t - 1];
    const int64_t stepDue = DueMicros(t);
    // 1. Everything up to the next wait.
    while (!Empty(t) && track[p.Read].Kind != dtTimer) {
      const tPlayBuff& e = track[p.Read];
      if (e.Kind == dtMidi) {
        const auto status = uint8_t(e.Value & 0xFF);
        const bool silentClick = t == 2 && !metronome_ && (status >> 4) == 9;
        const auto d1 = uint8_t((e.Value >> 8) & 0xFF), d2 = uint8_t((e.Value >> 16) & 0xFF);
        if ((status >> 4) == 9 && d2 > 0 && soundListener_ && !silentClick) {
          const TDueSound sound = t == 1                                  ? TDueSound::Note
                                  : (e.Param & kClickNoClapExpected) != 0 ? TDueSound::ClickAlone
                                                                          : TDueSound::Click;
          soundListener_(soundContext_, stepDue / 1000, d2, sound);
        }
        if (!silentClick && sink_) {
          if (lead_ > 0)
            sink_->RouteMidiMessageAt(status, d1, d2, stepDue);
          else
            sink_->RouteMidiMessage(status, d1, d2);
        }
      } else if (e.Kind == dtCall && window_) {
        if (lead_ > 0 && callCount_ < kPendingCalls) {
          calls_[size_t((callHead_ + callCount_) % kPendingCalls)] = {stepDue, e.Value, e.Param, false};
          if (callCount_++ == 0) ScheduleCallsLocked();
        } else {
          window_->PostMessage(LM_PLAYCALL, e.Param, e.Value);
        }
      }
      p.Read = (p.Read + 1) & kRingMask;
    }
    // 2. The track's next due time.
    const bool trackEmpty = Empty(t);
    if (trackEmpty)
      p.Due = kEmptyDue;
    else
      p.Due += int64_t(track[p.Read].Value) * 900 / tempo_;
    // 3.-4. Both done: playback ends.
    const bool e1 = Empty(1), e2 = Empty(2);
    if (e1 && e2) {
      if (lead_ > 0 && stepDue > GetMicroseconds()) {
        // Ahead of time: playback ends when the last step is due, after the
        // calls that wait for it.
        if (callCount_ < kPendingCalls) {
          calls_[size_t((callHead_ + callCount_) % kPendingCalls)] = {stepDue, 0, 0, true};
          if (callCount_++ == 0) ScheduleCallsLocked();
          return;
        }
      }
      FlushCallsLocked(INT64_MAX);
      playing_ = false;
      timer_.ClearTimerEvents();
      return;
    }
    // 5. Next track; equal due times go to track 1.
    const int next = e1 ? 2 : e2 ? 1 : (ptr_[0].Due > ptr_[1].Due ? 2 : 1);
    // 6. When the next step is due (its messages go that much ahead for a
    // sink with a lead).
    const int64_t nextDue = DueMicros(next);
    // 7. Past the wait just used.
    if (!trackEmpty) p.Read = (p.Read + 1) & kRingMask;
    // 8. Already due: at once; never before.
    if (nextDue - lead_ <= GetMicroseconds()) {
      t = next;
      continue;
    }
    ScheduleLocked(nextDue, next);
    return;
  }
}

// --- The program's sequencer ------------------------------------------------

TSequencer& Sequencer() { return AudioModule().Sequencer(); }

void InitPlayBuffer(IMessagePoster* window) { Sequencer().InitPlayBuffer(window); }
bool AddPlayEvent(int track, int32_t value, uint16_t param, tDataTypes kind) {
  return Sequencer().AddPlayEvent(track, value, param, kind);
}
void StartPlayBuffer() { Sequencer().StartPlayBuffer(); }
void ClearPlayBuffer() { Sequencer().ClearPlayBuffer(); }
void SetPlayTempo(int tempo) { Sequencer().SetPlayTempo(tempo); }
int PlayTempo() { return Sequencer().PlayTempo(); }
void SetMetronomeSound(bool on) { Sequencer().SetMetronomeSound(on); }
void ResetCallDelay() { Sequencer().ResetCallDelay(); }
void CopyPlayBuffer(TPlayBuffArray& target) { Sequencer().CopyPlayBuffer(target); }
