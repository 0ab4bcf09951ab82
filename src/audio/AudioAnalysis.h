// Microphone analysis: the shared radix-2 FFT, the sensitivity tables, clap
// detection (audio thread, rhythm mode) and pitch detection (main thread,
// record mode). Each detector owns its FFT buffers and spectrum, so the two
// never share working memory whatever thread runs them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

constexpr int kMicSampleRate = 11025;
constexpr int kRecBufSamples = 2048;      // one record buffer
constexpr int kRhythmBlockSamples = 128;  // one clap-detection block

// Sensitivity tables, levels 0..6.
extern const std::array<int, 7> kClapThresholds;
extern const std::array<int, 7> kPitchThresholds;  // used multiplied by 65536

// Where the microphone's results go. The capture side calls it from the
// audio thread, so an implementation must only post (LM_WAVEBUFFER, LM_CLAP,
// LM_PEAKLEVEL) and must never block or touch the user interface; errors are
// reported to the user by the main thread when it receives them.
class IMicEvents {
 public:
  virtual ~IMicEvents() = default;
  virtual void WaveBuffer(int index) = 0;                 // LM_WAVEBUFFER, wParam index
  virtual void Clap(int32_t timeMs) = 0;                  // LM_CLAP, wParam 1000
  virtual void PeakLevel(int source, int32_t level) = 0;  // LM_PEAKLEVEL, source 0 claps / 1 pitch
  // where and what are static or long-lived texts (no allocation on the audio thread).
  virtual void AnalysisError(const char* where, const char* what) = 0;
};

// In-place radix-2 decimation-in-time FFT. The caller fills the buffers in
// bit-reversed index order (BitReverse), imaginary parts 0.
class TRadix2Fft {
 public:
  explicit TRadix2Fft(int log2Size = 11);
  void Resize(int log2Size);  // allocates; never call on the audio thread
  int Size() const { return n_; }
  int Log2Size() const { return log2_; }
  int BitReverse(int i) const { return rev_[static_cast<size_t>(i)]; }
  void Transform(double* re, double* im) const;
  // out[k] := |X[k]| for k = 0..N/2.
  void Magnitudes(const double* re, const double* im, double* out) const;

 private:
  int log2_ = 0;
  int n_ = 0;
  std::vector<int> rev_;
};

// Clap detection on 128-sample blocks. Runs on the audio thread; allocates nothing.
class TClapDetector {
 public:
  TClapDetector();
  void SetThreshold(int t) { threshold_.store(t, std::memory_order_relaxed); }
  int Threshold() const { return threshold_.load(std::memory_order_relaxed); }
  // When the input is opened: armed, level sum 0.
  void Open();
  // At every start of sampling: floor 65535, quiet count 0.
  void StartSampling();
  // One block of 128 samples; blockNo cycles 0..15; timeMs = the moment its
  // last sample was taken (the capture's sample clock, TWaveInput).
  void FindClap(const int16_t* block, int blockNo, int64_t timeMs, IMicEvents& ev);

  // The steps on one half block, given its energy (used by FindClap; tests drive it directly).
  void ProcessHalf(int energy, int blockNo, int half, int64_t timeMs, IMicEvents& ev);
  // Energy of 64 samples in bins 5..30 of a 64-point spectrum, divided by 16384.
  int HalfBlockEnergy(const int16_t* samples);
  // Time reported for a clap in half `half` of a block ending at timeMs.
  int64_t ClapTime(int64_t timeMs, int half) const;

  int NoiseFloor() const { return noiseFloor_; }
  bool Armed() const { return armed_; }
  int QuietCount() const { return quietCount_; }

 private:
  TRadix2Fft fft_{6};
  std::array<double, 64> re_{}, im_{};
  std::array<double, 33> spectrum_{};
  std::atomic<int> threshold_{25};
  int noiseFloor_ = 65535;
  bool armed_ = true;
  int quietCount_ = 0;
  int levelSum_ = 0;
};

// Pitch detection on record frames (main thread).
class TPitchDetector {
 public:
  TPitchDetector();
  // The thresholds and the frame size; rebuilds the analysis window.
  void SetAnalysisSize(bool highResolution, double pitchThreshold);
  void SetPitchThreshold(double t) { pitchThreshold_ = t; }
  double PitchThreshold() const { return pitchThreshold_; }
  int SizeMult() const { return sizeMult_; }
  int FrameSize() const { return kRecBufSamples * sizeMult_; }
  int LastBin() const { return lastBin_; }
  const std::vector<double>& AnalysisWindow() const { return window_; }

  void SetConcertPitch(double hz) { concertPitch_ = hz; }
  double ConcertPitch() const { return concertPitch_; }
  void SetHarmonicWeights(double w1, double w2, double w3, double w4);
  void SetHarmonicsConfig(int config);
  const std::array<double, 4>& HarmonicWeights() const { return weights_; }

  // Note (0 = none) and cents for a frequency against the concert pitch.
  int FreqToMidi(double f, int& cents) const;

  // The tone stabiliser.
  void ClearToneFilter();
  int FilterDetectedTone(int tone);

  // Detects the tone in FrameSize() samples; 0 when there is none (cents and
  // frequency are then left alone). Reports the level (PeakLevel source 1).
  int GetMidiTone(const int16_t* frame, int& cents, double& frequency, IMicEvents& ev);

  // Steps of the detection, on the spectrum of the last frame.
  void FindHarmonicPeak(double& peak, int& peakBin);
  double SpectrumLevel() const;
  double NoiseFloor() const;
  double PeakCentroid(int bin) const;
  // The fundamental's frequency in Hz for a harmonic-sum peak at peakBin.
  double FundamentalFrequency(int peakBin) const;
  bool FindSpectrumPeak(double& frequency) const;
  void ClearBelowLevel(double a, double b);
  double PhaseFrequencyEstimate(int bin);
  const std::vector<double>& Spectrum() const { return spectrum_; }
  const std::vector<double>& HarmonicSum() const { return harmonicSum_; }
  // Windows the frame, transforms it and fills the spectrum.
  void AnalyseFrame(const int16_t* frame);

 private:
  TRadix2Fft fft_{11};
  std::vector<double> window_, re_, im_, spectrum_, harmonicSum_;
  mutable std::vector<double> scratch_;  // noise-floor work space
  int sizeMult_ = 1;
  int lastBin_ = 1023;
  double pitchThreshold_ = 20.0 * 65536;
  double concertPitch_ = 440.0;
  std::array<double, 4> weights_{};
  std::array<int, 4> toneHistory_{};
  int historyIndex_ = 0;
  int lastTone_ = 0;
  double storedPhase_ = 0.0;
};
