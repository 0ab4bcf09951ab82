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
  enum TKind { kWithMicrophone, kOutputOnly };

  explicit TPrivateSoundServer(TKind kind = kWithMicrophone);
  ~TPrivateSoundServer();
  TPrivateSoundServer(const TPrivateSoundServer&) = delete;
  TPrivateSoundServer& operator=(const TPrivateSoundServer&) = delete;

  // Empty when the server runs and its pipe is fed.
  const std::string& WhyNot() const { return why_; }

  // Queues samples behind what is already waiting; returns at once.
  void Queue(const std::vector<int16_t>& samples);
  // Queues samples and waits until all of them are in the pipe.
  void Play(const std::vector<int16_t>& samples);
  // True when everything queued is in the pipe.
  bool Idle();
  // The moment the first sample of the last queued sound went into the pipe,
  // in ms on the steady clock; negative while it has not started.
  double LastStartMs();
  // The server's process (for what it costs); -1 when it did not start.
  pid_t Pid() const { return pid_; }

 private:
  bool Ready(const std::string& socket, bool pipe) const;
  void StartFeeding();
  void StopFeeding();

  std::string dir_, pipe_, why_;
  pid_t pid_ = -1;
  int writer_ = -1;
  std::atomic<bool> feeding_{false};
  std::thread feeder_;
  std::mutex m_;
  std::deque<int16_t> queue_;
  int64_t taken_ = 0;        // samples taken from the queue so far
  int64_t markAt_ = -1;      // the value of taken_ at the last queued sound's start
  double markStartMs_ = -1;  // when that sample went into the pipe
};
