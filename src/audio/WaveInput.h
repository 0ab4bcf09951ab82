// SPDX-License-Identifier: GPL-3.0-or-later
// Microphone capture. Record mode fills a ring of four 2048-sample buffers and
// announces each full one (IMicEvents::WaveBuffer) for pitch detection on the
// main thread; rhythm mode hands every 128-sample block to clap detection on
// the audio thread. Callbacks of any size are cut into buffers and blocks.
//
// The record buffers are shared without a lock: each carries a sequence
// number that is odd while the audio thread writes it, and CopyRecordBuffer
// only returns data that was not overwritten while it was copied.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/AudioAnalysis_Clap.h"

class IMicStream;
class TMicEchoCanceller;

class TWaveInput {
 public:
  enum TMode : int { imIdle = 0, imRecord = 1, imRhythm = 2 };
  // echo: where rhythm mode's blocks go before the clap detector, to have
  // the program's own sound taken out (null: straight to the detector).
  TWaveInput(TClapDetector& claps, IMicEvents& events, TMicEchoCanceller* echo = nullptr);
  ~TWaveInput();

  // Opens the stream (kept, not owned). False with error text on failure.
  bool InitWave(IMicStream& stream, std::string& error);
  void CloseWave();
  bool StreamOpen() const { return stream_ != nullptr; }
  bool WSampleStart(std::string& error);   // record mode
  bool WR_SampleStart(std::string& error); // rhythm mode
  void WSampleStop();
  int InputMode() const { return mode_.load(std::memory_order_acquire); }

  // The audio callback: samples of one callback, the clock when they arrived.
  // Returns false when the stream is closing (the stream then stops).
  bool MicrophoneCallBack(const int16_t* samples, int frames, int64_t timeMs);

  // Copies the 2048 samples of record buffer index (0..3) into dest. False
  // when the buffer was being written while it was copied (the reader fell
  // behind by the whole ring); dest then holds no usable frame.
  bool CopyRecordBuffer(int index, int16_t* dest) const;
  int RecordIndex() const { return recordIndex_; }

  // The clap detector's delay of the program's clicks at the microphone
  // (TClapDetector::ClickDelayMs), as of the last block; any thread.
  int ClickDelayMs() const { return clickDelay_.load(std::memory_order_relaxed); }

  // Where the clock comes from in the real callback (GetMilliseconds).
  void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

 private:
  void RecordSamples(const int16_t* s, int frames);
  void RhythmSamples(const int16_t* s, int frames, int64_t timeMs);
  void BeginRecordBuffer();

  TClapDetector& claps_;
  IMicEvents& events_;
  TMicEchoCanceller* echo_ = nullptr;
  int echoBlocks_ = 0;  // blocks handed on from the echo canceller
  IMicStream* stream_ = nullptr;
  std::function<int64_t()> clock_;
  std::atomic<int> mode_{imIdle};
  std::atomic<bool> closing_{false};
  std::atomic<int> clickDelay_{-1};

  std::array<std::array<std::atomic<int16_t>, kRecBufSamples>, 4> record_{};
  std::array<std::atomic<uint32_t>, 4> sequence_{};
  int recordIndex_ = 0;
  int recordFill_ = 0;
  bool recordPending_ = false;  // the buffer is full and is announced with the next sample

  std::array<std::array<int16_t, kRhythmBlockSamples>, 16> rhythm_{};
  int rhythmIndex_ = 0;
  int rhythmFill_ = 0;
  int64_t rhythmSamples_ = 0;   // samples since rhythm mode started
  int64_t rhythmStart_ = 0;     // its start on the clock, in ms x sample rate
  bool rhythmOffsetSet_ = false;
};

class IAudioDeviceList;

// The sound system's host APIs and devices, one line each, with the input
// channels, rate and latency of every device that has inputs and whether a
// test stream opens on it. A diagnostic for a microphone that stays silent.
std::vector<std::string> AudioDeviceReport(IAudioDeviceList& devices);
// Shows the report in a message box ("PortAudio", OK only); without a list,
// PortAudio's.
void ShowAudioDeviceReport(IAudioDeviceList* devices = nullptr);
