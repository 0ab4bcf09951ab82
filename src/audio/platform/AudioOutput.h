// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one audio output: a PortAudio stream whose callback renders
// the built-in synthesizer and mixes the sound-file players. With no output
// device a null driver runs the same callback at real-time pace, so playing
// flags and timing behave the same; the program then says once that it plays
// silently. Tests drive the callback themselves (StartManual + Render).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

// Something that adds sound into the output: interleaved stereo floats.
// TNullAudioRenderer (NullAudioRenderer.h) adds nothing.
class IAudioRenderer {
 public:
  virtual ~IAudioRenderer() = default;
  // Called on the audio thread; must add into out (never overwrite), must
  // not allocate and must take no lock that another thread holds for more
  // than a copy.
  virtual void RenderAdd(float* out, int frames) = 0;
  // The same, knowing when the block's first frame is rendered on the
  // program clock (GetMicroseconds); a renderer with timed events uses it.
  virtual void RenderAddAt(float* out, int frames, int64_t blockStartMicros) = 0;
};

// Something that listens to the output as it goes to the device (the
// microphone's echo canceller): called on the audio thread after every
// renderer with the finished block (interleaved stereo at `rate`), under
// the same rules as a renderer (no allocation, no lock held by others).
class IAudioTap {
 public:
  virtual ~IAudioTap() = default;
  virtual void OutputRendered(const float* out, int frames, int rate, int64_t blockStartMicros) = 0;
};

// The output latency of a stream: the driver's figure where it is one,
// never less than one of our blocks at the stream's rate; one block where
// the figure is none (not above zero, not finite, or over a second: e.g.
// PortAudio's JACK layer reports 2^32 frames when the server's ports report
// no latency of their own, as JACK's dummy driver does).
double SaneOutputLatency(double reported, int blockFrames, int rate);

// The output latency followed as the driver reports it at each callback:
// how long after its time on the output's frame clock the block now
// rendered is heard (the driver's report of how long until it is heard, the
// device's buffer and, through a sound server, the server's and its sink's,
// a Bluetooth sink's included; plus how late the block is rendered on that
// clock, which a busy machine makes tens of ms). The median of the last
// kReports settled reports (0.37 s of 128-frame blocks at 44.1 kHz), so that
// the reports' jitter of a few blocks does not move it. Until half of them
// have come, the stream's figure at its opening.
//
// While the stream's buffers fill, as it starts and after it ran dry (an
// underrun: the driver says so, or its report falls under half the latency
// held), a sound server reports far less than what is heard: its report
// climbs from nothing back to the sink's figure over 0.2-0.4 s, and on a
// busy machine the next underrun often comes first. Such reports are left
// out until one is back within kBackWithin of the latency held, or until
// kSettleSeconds have passed since the stream started or ran dry (the
// stream has gone to another sink: what it reports then is followed). A
// report that is no figure (see SaneOutputLatency) is left out; never less
// than one block. Allocates nothing (the audio thread).
class TOutputLatencyFollower {
 public:
  static constexpr int kReports = 128;
  // Through a private PulseAudio server whose sink adds 200 ms, on a machine
  // loaded 4x its cores: the settled reports (with the blocks' lateness)
  // scatter by 15 ms either way, and the longest climb after an underrun
  // took 0.37 s.
  static constexpr double kBackWithin = 0.020;
  static constexpr double kSettleSeconds = 0.5;
  // A new stream: nothing settled, the opening figure held.
  void Reset(double opening);
  // The stream starts again or ran dry: its buffers fill again.
  void Refill();
  // One callback's report (seconds; 0 when none) and how late its block
  // is rendered on the output's frame clock; the latency now.
  double Add(double reported, int blockFrames, int rate, double late = 0.0);
  double Latency() const { return latency_; }

 private:
  std::array<double, kReports> reports_{}, sorted_{};
  int count_ = 0, next_ = 0;
  double latency_ = 0.0;
  double lastReported_ = 0.0;
  bool refilling_ = false;
  int sinceRefill_ = 0;  // blocks since the stream started or ran dry
};

// The latency to ask of a device for our blocks: its own low latency, but
// never more buffering than two blocks where the device allows it. A sound
// server reached through ALSA's plugin ("default", "pulse", "pipewire") is
// given at least kServerLatencySeconds: with less its plugin underruns over
// and over, and a stream started again after a pause can stall for seconds,
// so that the first note after a silence is never heard.
inline constexpr double kServerLatencySeconds = 0.020;
double SuggestedOutputLatency(const char* deviceName, double deviceLowLatency, int blockFrames, double rate);

// The output's frame clock, block by block: frame n of a device's stream
// is rendered at zero + n / rate on the program clock; the zero for the
// block of frame n (frameMicros = n / rate) whose callback came at `now`.
// It starts with the first block (zero INT64_MIN). A device's callbacks
// jitter and its clock drifts from ours: followed slowly (a 256th of how
// late the block comes). Where the output ran dry (the driver says so, or
// the block comes more than kRanDryLateMicros late: its callback stalled
// for longer than the stream's buffer lasts) the blocks after the gap are
// heard that much later, as rendered now: the clock starts again there. So
// it does where a block comes more than kFrameClockJumpMicros early.
//
// Through a private PulseAudio server whose sink adds 200 ms (the slow
// loudspeaker's program test; the stream asks kServerLatencySeconds, the
// server keeps 24 ms of it), on a machine loaded past its cores: the
// callback stalled for 40-150 ms a few times a run, and the sound rendered
// after each stall reached the microphone the usual 165-185 ms after it
// was rendered. Followed slowly (the clock started again only past 100 ms)
// the clicks after a stall seemed heard up to 60 ms later than they were,
// and the sounds the stall tore were taken for claps (stalls of 45-150 ms
// put in on purpose: a clap after nearly every one, where started again
// none after one of 80 ms or more). Blocks that came steadily were up to
// 29 ms late on the slowly followed clock (the callbacks come in bursts of
// four); a stall of 45 ms made its block 48-54 ms late.
inline constexpr int64_t kRanDryLateMicros = 40000;
inline constexpr int64_t kFrameClockJumpMicros = 100000;
int64_t FollowFrameClock(int64_t zero, int64_t frameMicros, int64_t now, bool ranDry);

class TAudioOutput {
 public:
  static constexpr int kDefaultRate = 44100;
  // At most this many frames a callback (2.9 ms at 44.1 kHz); a multiple of
  // the synthesizer's own 64-frame step.
  static constexpr int kBlockFrames = 128;
  // The output (a device's stream or the null driver) pauses after this
  // long without sound until Wake.
  static constexpr int kIdleAfterMs = 2000;
  // The least time a paused stream is given to start again.
  static constexpr int64_t kMinWakeDelayMicros = 20000;

  // The audio module's output (AudioModule().Output()).
  static TAudioOutput& Instance();
  ~TAudioOutput();

  // Opens the default output device, else the null driver. Does nothing when
  // already running. HARMONAUT_AUDIO=null forces the null driver,
  // HARMONAUT_AUDIO=jack the JACK server's default output.
  void Start();
  // No driver: the caller renders (tests, offline use).
  void StartManual(int sampleRate = kDefaultRate);
  void Stop();
  bool Started() const;
  bool Silent() const;  // running on the null driver
  int SampleRate() const;
  int BlockFrames() const;
  // The latency of the running stream: for a device, PortAudio's figure at
  // its opening, then how long after its time on the frame clock a block is
  // heard as the driver reports it, once the stream has settled
  // (TOutputLatencyFollower); one block for the null driver; 0 when stopped.
  double OutputLatencySeconds() const;
  // Frames rendered since the output started, and when frame n is heard on
  // the steady clock (the driver's reported latency included).
  int64_t FramesRendered() const;
  std::chrono::steady_clock::time_point FrameTime(int64_t frame) const;

  void AddRenderer(IAudioRenderer* renderer);
  void RemoveRenderer(IAudioRenderer* renderer);  // waits for a callback in progress
  void AddTap(IAudioTap* tap);
  void RemoveTap(IAudioTap* tap);  // waits for a callback in progress

  // The callback body: clears out and lets every renderer add into it. The
  // first form is the driver's (the block's time from the output's frame
  // clock); the second gives the time (tests and offline rendering).
  void Render(float* out, int frames);
  void Render(float* out, int frames, int64_t blockStartMicros);
  // Something is about to sound: the output, paused while silent, runs
  // again (a device's stream is started by the output's keeper thread).
  // Cheap, never waits for the device; callable from any thread.
  void Wake();
  // Whether the output is paused (nothing sounded for a while).
  bool Paused() const;
  // How much later than usual a sound asked for now can start: the time a
  // paused device stream takes to start again; 0 while it runs (and for the
  // null driver, which resumes at once).
  int64_t WakeDelayMicros() const;
  // The device stream's callback body: renders the block and says whether
  // the stream goes on (paContinue) or ends because nothing sounds.
  // reportedLatency: how long until the block is heard, as the driver
  // reports it now (0: it reports nothing); ranDry: the driver says the
  // output ran dry (an underrun) since the last block.
  int StreamCallback(float* out, int frames, double reportedLatency = 0.0, bool ranDry = false);
  // The device stream has ended (PortAudio's thread).
  void StreamEnded();

 private:
  friend class TAudioModule;  // the owner
  TAudioOutput();
  void KeepStream();  // the keeper thread
  // The frame clock at `now`: when the block about to render starts on the
  // program clock (see Render).
  int64_t BlockStartMicros(int64_t now, bool ranDry = false);
  bool StartStreamAgain();
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
