// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/WaveInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "audio/AudioAnalysis_Echo.h"
#include "audio/platform/AudioDeviceList.h"
#include "audio/platform/MicStream.h"
#include "data/MessageBox.h"

TWaveInput::TWaveInput(TClapDetector& claps, IMicEvents& events, TMicEchoCanceller* echo)
    : claps_(claps), events_(events), echo_(echo) {}

TWaveInput::~TWaveInput() { CloseWave(); }

bool TWaveInput::InitWave(IMicStream& stream, std::string& error) {
  CloseWave();
  closing_ = false;
  mode_ = imIdle;
  recordIndex_ = recordFill_ = 0;
  recordPending_ = false;
  rhythmIndex_ = rhythmFill_ = 0;
  clickDelay_ = -1;  // the clicks are learnt again at the opening
  const bool ok = stream.Open(
      [this](const int16_t* s, int frames) {
        return MicrophoneCallBack(s, frames, clock_ ? clock_() : 0);
      },
      error);
  if (ok) stream_ = &stream;
  return ok;
}

void TWaveInput::CloseWave() {
  if (!stream_) return;
  closing_ = true;
  std::string ignored;
  if (mode_ != imIdle) stream_->Stop(ignored);
  mode_ = imIdle;
  stream_->Close();
  stream_ = nullptr;
  clickDelay_ = -1;
}

void TWaveInput::BeginRecordBuffer() {
  auto& seq = sequence_[static_cast<size_t>(recordIndex_)];
  seq.store(seq.load(std::memory_order_relaxed) | 1u, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  recordFill_ = 0;
  recordPending_ = false;
}

bool TWaveInput::WSampleStart(std::string& error) {
  if (!stream_ || mode_ != imIdle) return false;
  closing_ = false;
  BeginRecordBuffer();  // the index continues from the last run
  mode_.store(imRecord, std::memory_order_release);
  if (!stream_->Start(error)) {
    mode_ = imIdle;
    return false;
  }
  return true;
}

bool TWaveInput::WR_SampleStart(std::string& error) {
  if (!stream_ || mode_ != imIdle) return false;
  closing_ = false;
  rhythmFill_ = 0;
  rhythmSamples_ = 0;
  rhythmOffsetSet_ = false;
  if (echo_) echo_->Reset();  // the stream is stopped: no callback runs
  mode_.store(imRhythm, std::memory_order_release);
  if (!stream_->Start(error)) {
    mode_ = imIdle;
    return false;
  }
  return true;
}

void TWaveInput::WSampleStop() {
  if (mode_ == imIdle) return;
  closing_ = true;
  mode_ = imIdle;
  std::string ignored;
  if (stream_) stream_->Stop(ignored);
}

bool TWaveInput::MicrophoneCallBack(const int16_t* samples, int frames, int64_t timeMs) {
  if (closing_.load(std::memory_order_acquire)) return false;
  if (!samples || frames <= 0) return true;
  switch (mode_.load(std::memory_order_acquire)) {
    case imRecord: RecordSamples(samples, frames); break;
    case imRhythm: RhythmSamples(samples, frames, timeMs); break;
    default: break;
  }
  return true;
}

void TWaveInput::RecordSamples(const int16_t* s, int frames) {
  int pos = 0;
  while (pos < frames) {
    if (recordPending_) {
      // The full buffer is announced when the next samples arrive; they start the next buffer.
      const int done = recordIndex_;
      auto& seq = sequence_[static_cast<size_t>(done)];
      seq.store(seq.load(std::memory_order_relaxed) + 1, std::memory_order_release);
      recordIndex_ = (recordIndex_ + 1) & 3;
      BeginRecordBuffer();
      events_.WaveBuffer(done);
    }
    const int n = std::min(frames - pos, kRecBufSamples - recordFill_);
    auto& buf = record_[static_cast<size_t>(recordIndex_)];
    for (int i = 0; i < n; ++i)
      buf[static_cast<size_t>(recordFill_ + i)].store(s[pos + i], std::memory_order_relaxed);
    recordFill_ += n;
    pos += n;
    if (recordFill_ == kRecBufSamples) recordPending_ = true;
  }
}

void TWaveInput::RhythmSamples(const int16_t* s, int frames, int64_t timeMs) {
  // When was each sample taken? The clock at a callback is no good: sound
  // servers hand samples over in bursts, so it jitters by tens of
  // milliseconds. The samples themselves keep time: a sample's moment is the
  // start of the stream plus its count at the device's rate. The start is
  // the earliest one the callbacks allow: the promptest callback comes right
  // after its last sample was taken, so its clock shows the capture moment.
  //
  // The input latency the stream reports is the buffering a late callback
  // waits for, which the promptest one does not, so it is not subtracted
  // again: through a sound server reporting 35 ms that put every clap 35 ms
  // early, while the sample clock alone is within 2 ms of the capture.
  rhythmSamples_ += frames;
  const int64_t start = timeMs * kMicSampleRate - rhythmSamples_ * 1000;  // in ms x rate
  if (!rhythmOffsetSet_ || start < rhythmStart_) {
    rhythmStart_ = start;
    rhythmOffsetSet_ = true;
  }
  const int64_t endOfCallback = (rhythmStart_ + rhythmSamples_ * 1000 + kMicSampleRate / 2) / kMicSampleRate;
  timeMs = endOfCallback;
  int pos = 0;
  while (pos < frames) {
    const int n = std::min(frames - pos, kRhythmBlockSamples - rhythmFill_);
    std::copy_n(s + pos, n, rhythm_[static_cast<size_t>(rhythmIndex_)].begin() + rhythmFill_);
    rhythmFill_ += n;
    pos += n;
    if (rhythmFill_ == kRhythmBlockSamples) {
      // A block completed inside a longer callback arrived before its end.
      const int64_t arrived = timeMs - ((frames - pos) * 1000 + kMicSampleRate / 2) / kMicSampleRate;
      const int16_t* block = rhythm_[static_cast<size_t>(rhythmIndex_)].data();
      if (!echo_) {
        claps_.FindClap(block, rhythmIndex_, arrived, events_);
      } else {
        // Through the echo canceller, which hands blocks on a few blocks
        // later while the program sounds: each with its own time. The
        // block's first sample on the program clock, in microseconds.
        const int64_t endCount = rhythmSamples_ - (frames - pos);
        const double firstMicros =
            double(rhythmStart_ + (endCount - kRhythmBlockSamples) * 1000) * 1000.0 / kMicSampleRate;
        const int ready = echo_->Push(block, firstMicros);
        for (int k = 0; k < ready; ++k) {
          const double endMicros = echo_->ReadyMicros(k) + kRhythmBlockSamples * 1e6 / kMicSampleRate;
          claps_.FindClap(echo_->Ready(k), echoBlocks_, int64_t(std::llround(endMicros / 1000.0)), events_);
          echoBlocks_ = (echoBlocks_ + 1) & 15;
        }
      }
      clickDelay_.store(claps_.ClickDelayMs(), std::memory_order_relaxed);
      rhythmIndex_ = (rhythmIndex_ + 1) & 15;
      rhythmFill_ = 0;
    }
  }
}

bool TWaveInput::CopyRecordBuffer(int index, int16_t* dest) const {
  if (index < 0 || index > 3) return false;
  const auto& seq = sequence_[static_cast<size_t>(index)];
  const uint32_t before = seq.load(std::memory_order_acquire);
  if (before & 1u) return false;
  const auto& buf = record_[static_cast<size_t>(index)];
  for (int i = 0; i < kRecBufSamples; ++i) dest[i] = buf[static_cast<size_t>(i)].load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  return seq.load(std::memory_order_relaxed) == before;
}

namespace {

// A number as the report writes it: up to 15 significant digits, no
// trailing zeros, an exponent only for very small or large values ("1E-5").
std::string NumberText(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string s(buf);
  const auto e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

}  // namespace

std::vector<std::string> AudioDeviceReport(IAudioDeviceList& devices) {
  std::vector<std::string> lines;
  std::string error;
  const std::vector<TAudioHostApiEntry> apis = devices.HostApis(error);
  if (!error.empty()) lines.push_back("<ERROR: " + error + ">");
  for (size_t i = 0; i < apis.size(); ++i) {
    lines.push_back("API: " + apis[i].Name + (apis[i].IsDefault ? " [Default]" : ""));
    for (const TAudioDeviceEntry& d : devices.Devices(static_cast<int>(i))) {
      lines.push_back("    Device: " + d.Name + " [idx: " + std::to_string(d.HostIndex) +
                      "] [PA_idx: " + std::to_string(d.GlobalIndex) + "]");
      if (d.MaxInputChannels <= 0) {
        lines.push_back("        Device has no Inputs");
        continue;
      }
      const int channels = d.MaxInputChannels > 8 ? 2 : d.MaxInputChannels;
      lines.push_back("        Channels: " + std::to_string(channels));
      lines.push_back("        SampleRate: " + NumberText(d.DefaultSampleRate));
      lines.push_back("        latency: " + NumberText(d.DefaultLowInputLatency));
      const TTestStreamResult r = devices.OpenTestStream(d, channels, d.DefaultSampleRate, d.DefaultLowInputLatency);
      if (!r.Opened)
        lines.push_back("<ERROR: " + r.Error + ">");
      else if (r.ActualSampleRate != d.DefaultSampleRate)
        lines.push_back("        Adjusted SampleRate: " + NumberText(r.ActualSampleRate));
    }
  }
  return lines;
}

void ShowAudioDeviceReport(IAudioDeviceList* devices) {
  std::unique_ptr<IAudioDeviceList> own;
  if (!devices) {
    own = MakePortAudioDeviceList();
    devices = own.get();
  }
  std::string text;
  for (const std::string& line : AudioDeviceReport(*devices)) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  ShowMessageBox(std::string("PortAudio"), std::string(), text, MB_OK);
}
