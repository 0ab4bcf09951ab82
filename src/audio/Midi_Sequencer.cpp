// The two-track sequencer: events queued on the main thread, played by steps
// on the timer thread.
#include "audio/Midi.h"

#include "audio/ThreadTimer.h"
#include "audio/WindowMessages.h"
#include "data/Seams.h"

#include <QDebug>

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
  timer_.ClearTimerEvents();
}

void TSequencer::SetSink(IMidiSink* sink) {
  std::lock_guard<std::mutex> g(lock_);
  sink_ = sink;
}

void TSequencer::InitPlayBuffer(IMessagePoster* window) {
  std::lock_guard<std::mutex> g(lock_);
  if (playing_) timer_.ClearTimerEvents();
  ++token_;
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
  startTime_ = GetMilliseconds();
  timer_.SetActive(true);
  TickLocked(2);
}

void TSequencer::ClearPlayBuffer() {
  std::lock_guard<std::mutex> g(lock_);
  ++token_;  // a step already taken off the queue finds itself stale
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
  const int64_t now = GetMilliseconds();
  const int64_t elapsed = now - startTime_;
  for (auto& p : ptr_)
    if (p.Due != kEmptyDue) p.Due = (p.Due - 10 * elapsed) * tempo_ / tempo;
  startTime_ = now;
  tempo_ = tempo;
  // Move the pending step to its new time.
  timer_.ClearTimerEvents();
  ++token_;
  timer_.SetActive(true);
  const int64_t wait = ptr_[nextTrack_ - 1].Due / 10;
  if (wait < 4)
    TickLocked(nextTrack_);
  else
    ScheduleLocked(wait, nextTrack_);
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

void TSequencer::ResetCallDelay() {}  // call events are posted when their turn comes

bool TSequencer::Playing() const {
  std::lock_guard<std::mutex> g(lock_);
  return playing_;
}

int TSequencer::Written(int track) const {
  if (track != 1 && track != 2) return 0;
  std::lock_guard<std::mutex> g(lock_);
  return int(ptr_[track - 1].Write);
}

void TSequencer::CopyPlayBuffer(TPlayBuffArray& target) const {
  std::lock_guard<std::mutex> g(lock_);
  target = *tracks_;
  for (int t = 0; t < 2; ++t) target.Track[t][0].Value = int32_t(ptr_[t].Write);
}

void TSequencer::ScheduleLocked(int64_t waitMs, int track) {
  nextTrack_ = track;
  const int64_t param = int64_t(token_ << 2) | track;
  if (timer_.AddTimerEvent(waitMs, param, &TSequencer::TimerCallback, this) < 0) {
    // Nothing will wake the next step: end playback rather than hang.
    playing_ = false;
    timer_.ClearTimerEvents();
  }
}

void TSequencer::TimerCallback(void* context, int64_t param) {
  auto* self = static_cast<TSequencer*>(context);
  std::lock_guard<std::mutex> g(self->lock_);
  if (!self->playing_ || (uint64_t(param) >> 2) != (self->token_ & (UINT64_MAX >> 2))) return;
  self->TickLocked(int(param & 3));
}

void TSequencer::TickLocked(int t) {
  for (;;) {
    ++token_;
    TPlayPointer& p = ptr_[t - 1];
    auto& track = tracks_->Track[t - 1];
    // 1. Everything up to the next wait.
    while (!Empty(t) && track[p.Read].Kind != dtTimer) {
      const tPlayBuff& e = track[p.Read];
      if (e.Kind == dtMidi) {
        const auto status = uint8_t(e.Value & 0xFF);
        const bool silentClick = t == 2 && !metronome_ && (status >> 4) == 9;
        if (!silentClick && sink_)
          sink_->RouteMidiMessage(status, uint8_t((e.Value >> 8) & 0xFF),
                                  uint8_t((e.Value >> 16) & 0xFF));
      } else if (e.Kind == dtCall && window_) {
        window_->PostMessage(LM_PLAYCALL, e.Param, e.Value);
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
      playing_ = false;
      timer_.ClearTimerEvents();
      return;
    }
    // 5. Next track; equal due times go to track 1.
    const int next = e1 ? 2 : e2 ? 1 : (ptr_[0].Due > ptr_[1].Due ? 2 : 1);
    // 6. Wait until the next step.
    const int64_t wait = ptr_[next - 1].Due / 10 - (GetMilliseconds() - startTime_);
    // 7. Past the wait just used.
    if (!trackEmpty) p.Read = (p.Read + 1) & kRingMask;
    // 8. Due within 4 ms (or late): at once.
    if (wait < 4) {
      t = next;
      continue;
    }
    ScheduleLocked(wait, next);
    return;
  }
}

// --- The program's sequencer ------------------------------------------------

namespace {
class TMidiOutForwarder final : public IMidiSink {
 public:
  void RouteMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) override {
    if (MidiOut) MidiOut->RouteMidiMessage(status, data1, data2);
  }
};
}  // namespace

TSequencer& Sequencer() {
  static TSequencer* seq = [] {
    static TMidiOutForwarder forwarder;
    auto* s = new TSequencer(TimerThread());  // used by the timer thread until exit
    s->SetSink(&forwarder);
    s->InitPlayBuffer(&MainWindowPoster());
    return s;
  }();
  return *seq;
}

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
