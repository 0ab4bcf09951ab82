// SPDX-License-Identifier: GPL-3.0-or-later
// A private sound server for tests of the real microphone path: a
// PulseAudio server in a temporary folder whose default input is a pipe, so
// that samples written into the pipe reach the program through PortAudio
// and ALSA's pulse plugin exactly as a microphone's would.
//
// The server starts with the object and stops with it; PULSE_SERVER points
// at it in between (set it up before the program opens its input). Where the
// server can't start, WhyNot() says why and the test skips.
//
// Like a microphone, the pipe delivers samples all the time, at the device's
// pace of 11,025 samples a second: silence, and the queued sounds when their
// turn comes. The moment a queued sound starts is known on the steady clock
// (the one GetMilliseconds reads), to compare with the times the program
// reports.
//
// Made with TPrivateSoundServer::kOutputOnly the server has its null sink
// only: no pipe source and no feeding (what a program's idle output costs
// the server, measured without a microphone's stream).
//
// Made with TPrivateSoundServer::kLoudspeaker the microphone also hears the
// server's output, as a loudspeaker in the room would bring it: the output
// sink plays on the system clock into a second pipe, whose samples wait in
// the loudspeaker's own short buffer and are mixed into the microphone's
// chunks as they play. So what a program plays reaches the microphone once
// every buffer on its way has played out (the program's, the server's and
// the loudspeaker's), never before, as through a device; the loudspeaker
// stands kAirMs from the microphone. The moments the loudspeaker's sounds
// begin there are kept (LoudspeakerOnsetsMs).
//
// Made with TPrivateSoundServer::kSlowLoudspeaker the loudspeaker is one
// whose sink adds kSlowSinkMs, as a Bluetooth speaker's does: the sink
// writes into the loudspeaker's pipe, which holds that long, whenever there
// is room, and the loudspeaker takes its sound out at its own pace (the
// microphone's), so every sound waits the pipe's length there. The server
// reports what the pipe holds as the sink's latency, as a Bluetooth sink
// reports its own. Made with kSlowHeadphones the same sink plays into
// headphones: its sounds are noted as they begin but never reach the
// microphone.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TPrivateSoundServer {
 public:
  static constexpr int kRate = 11025;
  enum TKind { kWithMicrophone, kOutputOnly, kLoudspeaker, kSlowLoudspeaker, kSlowHeadphones };
  // The loudspeaker's sound on its way to the microphone (about 1 m).
  static constexpr double kAirMs = 3.0;
  // What the slow loudspeaker's sink adds.
  static constexpr int kSlowSinkMs = 200;

  explicit TPrivateSoundServer(TKind kind = kWithMicrophone);
  ~TPrivateSoundServer();
  TPrivateSoundServer(const TPrivateSoundServer&) = delete;
  TPrivateSoundServer& operator=(const TPrivateSoundServer&) = delete;

  // Empty when the server runs and its pipe is fed.
  const std::string& WhyNot() const { return why_; }

  // Queues samples behind what is already waiting; returns at once.
  void Queue(const std::vector<int16_t>& samples);
  // Queues samples to start at atMs on the steady clock (a sample's moment
  // in the pipe, see above), behind what is already waiting; returns at
  // once. A busy machine that runs the feed late does not move them.
  void QueueAt(const std::vector<int16_t>& samples, double atMs);
  // Queues samples and waits until all of them are in the pipe.
  void Play(const std::vector<int16_t>& samples);
  // True when everything queued is in the pipe.
  bool Idle();
  // The moment the first sample of the last queued sound went into the pipe,
  // in ms on the steady clock; negative while it has not started.
  double LastStartMs();
  // When each sound from the loudspeaker began at the microphone (a sample
  // over a tenth of full scale after 50 ms under it), in ms on the steady
  // clock; empty without a loudspeaker.
  std::vector<double> LoudspeakerOnsetsMs();
  // How often the loudspeaker's buffer ran dry while playing (the sink
  // fell behind: what it hands over after that plays later). The slow
  // loudspeaker's is counted from the sink's first sound on (until the
  // program opens its output the sink hands over nothing); its sink plays
  // silence where the program's own stream ran dry, which is not counted.
  int LoudspeakerRanDry();
  // The server's process (for what it costs); -1 when it did not start.
  pid_t Pid() const { return pid_; }

 private:
  bool Ready(const std::string& socket, TKind kind) const;
  void StartFeeding();
  void StopFeeding();
  // Adds what the loudspeaker played over the last `count` samples' time.
  void AddLoudspeaker(int16_t* out, int count, double firstMs);
  // The slow loudspeaker's samples over the next `count` samples' time,
  // taken out of its pipe at the microphone's pace.
  void PlaySlowLoudspeaker(int count);
  // Mixes the loudspeaker's sound that reaches the microphone over the
  // chunk into it, noting where a sound begins.
  void MixAir(int16_t* out, int count, double firstMs);

  std::string dir_, pipe_, speakerPipe_, why_;
  pid_t pid_ = -1;
  int writer_ = -1;
  int speaker_ = -1;                  // the output sink's pipe, read end
  std::deque<uint8_t> speakerQueue_;  // the loudspeaker's buffer (the sink's bytes)
  bool speakerPlaying_ = false;       // the buffer is playing (not filling after running dry)
  bool slow_ = false;                 // the slow loudspeaker's pipe is the buffer
  bool headphones_ = false;           // what plays never reaches the microphone
  double slowOwed_ = 0.0;             // its sink's frames due to play and not yet taken
  bool slowStarted_ = false;          // its sink has handed over sound (the program's output opened)
  std::deque<int16_t> air_;           // the loudspeaker's samples on their way
  int quietFor_ = 0;                  // loudspeaker samples under the onset level
  std::vector<double> onsets_;        // guarded by m_
  int ranDry_ = 0;                    // guarded by m_
  std::atomic<bool> feeding_{false};
  std::thread feeder_;
  std::mutex m_;
  std::deque<int16_t> queue_;
  std::vector<int16_t> timed_;  // QueueAt's samples, waiting for their moment
  double timedAtMs_ = -1;       // their moment; negative: none
  int64_t taken_ = 0;        // samples taken from the queue so far
  int64_t markAt_ = -1;      // the value of taken_ at the last queued sound's start
  double markStartMs_ = -1;  // when that sample went into the pipe
};
