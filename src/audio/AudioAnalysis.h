// SPDX-License-Identifier: GPL-3.0-or-later
// Microphone analysis: the shared radix-2 FFT, the sensitivity tables and
// pitch detection (main thread, record mode); clap detection (audio thread,
// rhythm mode) is in AudioAnalysis_Clap.h. Each detector owns its FFT
// buffers and spectrum, so the two never share working memory whatever
// thread runs them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

constexpr int kMicSampleRate = 11025;
constexpr int kRecBufSamples = 2048;      // one record buffer
constexpr int kRhythmBlockSamples = 128;  // one clap-detection block

// Sensitivity tables. Both are relative to the input itself, so that a level
// means the same on a quiet and on a loud microphone; a higher level asks for
// a clearer tone or clap (fewer, surer detections).
// Pitch, levels 0..6: how far a tone's harmonic sum must stand above the
// same sum taken over the frame's noise floor.
extern const std::array<double, 7> kPitchRatios;
// Claps, levels 0..9: how many times its background a clap must raise the
// band's spectrum (the mean of the bins' ratios).
extern const std::array<double, 10> kClapRatios;
constexpr int kDefaultPitchLevel = 3;
// The lowest note pitch detection names (C2, 65.4 Hz at concert pitch 440):
// the lowest the tuner shows and the lowest open string of the tunings
// played at their written pitch; a tone below it (mains hum, a rumble) is
// no note.
constexpr int kLowestMicNote = 36;
constexpr int kDefaultClapLevel = 2;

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

// Pitch detection on record frames (main thread).
class TPitchDetector {
 public:
  TPitchDetector();
  // The threshold (kPitchRatios) and the frame size; rebuilds the analysis window.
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

  // A new input: forgets what was heard (the crowd's trace, the tone
  // stabiliser). MicrophoneOpened also starts the warm-up of a microphone
  // just opened (see GetMidiTone); a detector never opened judges every
  // frame on its own.
  void MicrophoneOpened();
  void ClearToneFilter();
  int FilterDetectedTone(int tone);

  // Detects the tone in FrameSize() samples; 0 when there is none (cents and
  // frequency are then left alone). Reports the level (PeakLevel source 1).
  // Frames are taken one after another: among talkers (a crowd heard in the
  // last seconds) and just after the microphone opened, a note is named
  // once two frames in a row agree on it.
  int GetMidiTone(const int16_t* frame, int& cents, double& frequency, IMicEvents& ev);

  // Steps of the detection, on the spectrum of the last frame.
  void FindHarmonicPeak(double& peak, int& peakBin);
  // The spectrum's noise floor near each bin: the median of the band of
  // bins around it (bands of 16 bins, wider from bin 64 up, a quarter octave).
  void FindNoiseFloor();
  double FloorAt(int bin) const { return floor_[static_cast<size_t>(bin)]; }
  // How far the harmonic sum at peakBin stands above the same sum over the
  // noise floor (FindNoiseFloor first).
  double Salience(double peak, int peakBin) const;
  // A tone is heard: the harmonic sum is above the least level any frame
  // needs (silence) and stands out of the noise floor by the threshold.
  bool AboveThreshold(double peak, int peakBin) const;
  // The same for a tone at `fundamental` (in bins) with a wide vibrato
  // (Vibrato), its partials judged over their swing against the noise
  // between the swings.
  bool VibratoAboveThreshold(double fundamental) const;
  // The salience of the last frame's strongest harmonic sum (0 on silence).
  double LastSalience() const { return lastSalience_; }
  double SpectrumLevel() const;
  double NoiseFloor() const;
  double PeakCentroid(int bin) const;
  // The fundamental's frequency in Hz for a harmonic-sum peak at peakBin.
  double FundamentalFrequency(int peakBin) const;
  // The place within a few per cent of `fundamental` (in bins) where the
  // spectrum at the first four multiples sums highest: the series' own
  // fundamental, however the peak of each partial lies.
  double SeriesFit(double fundamental) const;
  // The share of the spectrum's clear peaks (their power) that are no
  // partial of a tone at `frequency` Hz, and how many they are: the sound of
  // other sources heard with it (talkers in a crowd). A partial lies within
  // `reach` of its place (a share of its frequency). `fundamentalHeard`:
  // set when a clear peak is the tone's first partial.
  double OtherSourcesShare(double frequency, int& peaks, double reach, bool* fundamentalHeard = nullptr) const;
  // Whether the frame's clear peaks are one source's, for a tone found at
  // `frequency` Hz; false when they are several sources. True, `frequency`
  // unchanged, when they are that tone's partials; moved to the pitch the
  // source is heard at when they are the partials of a tone some times
  // lower (a choir or a clarinet whose upper partial won the harmonic sum),
  // or of two layers of one sound a little apart (LayersPitch).
  bool OneSource(double& frequency) const;
  // Two layers of one sound under a semitone apart (a choir patch's two
  // samples, a chorus), the one at `fundamental` (in bins): every clear peak
  // a partial of one of them but for stray lines. Their pitch heard, in Hz
  // (their partials' power-weighted mean); 0 when the peaks are no such pair.
  double LayersPitch(double fundamental) const;
  // A vibrato on the tone at `fundamental` (in bins): each of its first
  // partials followed through the frame (the phase of the partial alone, its
  // band of the spectrum transformed back), the partials' courses in cents
  // compared with each other. A vibrato moves every partial together, the
  // h-th h times as far in hertz; its centre is the mean of the course over
  // the frame. swing (peak to peak, in cents) is 0 when fewer than two
  // partials take part, they do not move together or their course does not
  // turn back (a glide).
  struct TVibrato {
    double centre = 0.0;  // the fundamental's centre, in bins
    double swing = 0.0;
  };
  TVibrato Vibrato(double fundamental) const;
  bool FindSpectrumPeak(double& frequency) const;
  void ClearBelowLevel(double a, double b);
  double PhaseFrequencyEstimate(int bin);
  const std::vector<double>& Spectrum() const { return spectrum_; }
  const std::vector<double>& HarmonicSum() const { return harmonicSum_; }
  // Windows the frame, transforms it and fills the spectrum; takes out a
  // mains hum (RemoveHum) and finds the noise floor.
  void AnalyseFrame(const int16_t* frame);
  // Takes a hum at `mains` Hz and its multiples out of the frame (the
  // spectrum of which is in Spectrum()) and analyses it again; false
  // (nothing changed) when the spectrum holds no such hum.
  bool RemoveHum(const int16_t* frame, double mains);
  static constexpr int kMaxHumLines = 24;  // multiples of the mains taken out
  // The mains frequency of the hum taken out of the last frame (0: none).
  int HumRemoved() const { return humRemoved_; }

 private:
  TRadix2Fft fft_{11};
  std::vector<double> window_, re_, im_, spectrum_, harmonicSum_, floor_;
  mutable std::vector<double> scratch_;  // noise-floor work space
  std::vector<double> humFrame_;         // the frame with a hum taken out
  // One partial's band, back in time (Vibrato), in kBandSamples samples: a
  // band of up to half as many bins.
  static constexpr int kBandLog2 = 8, kBandSamples = 1 << kBandLog2;
  TRadix2Fft bandFft_{kBandLog2};
  mutable std::array<double, kBandSamples> bandRe_{}, bandIm_{};
  int sizeMult_ = 1;
  int lastBin_ = 1023;
  double pitchThreshold_ = 8.0;
  double lastSalience_ = 0.0;
  double concertPitch_ = 440.0;
  std::array<double, 4> weights_{};
  std::array<int, 4> toneHistory_{};
  int historyIndex_ = 0;
  int lastTone_ = 0;
  double storedPhase_ = 0.0;
  int humRemoved_ = 0;
  // The crowd's trace (GetMidiTone): the last frame was several sources at
  // once; which of the last buffers were (a bit each, the newest lowest);
  // the notes the last two frames gave before the crowd's rule, and the
  // last one's pitch in Hz (0: no note).
  bool severalSources_ = false;
  uint32_t crowdHistory_ = 0;
  int warmUp_ = 0;  // buffers still judged as among talkers after the microphone opened
  int previousNote_ = 0, noteBefore_ = 0;
  double previousFrequency_ = 0.0;
  // One frame's tone, on its own; `amongTalkers`: as the crowd's trace
  // judged before this frame.
  int FrameTone(const int16_t* frame, bool amongTalkers, int& cents, double& frequency, IMicEvents& ev);
  double LinePlace(int peak) const;
  // A clear peak at bin k: a local maximum no weaker than a tenth of the
  // strongest bin `top` and four times the noise floor near it.
  bool ClearPeak(int k, double top) const;
};
