// SPDX-License-Identifier: GPL-3.0-or-later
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

// Clap detection on 128-sample blocks. Runs on the audio thread; allocates nothing.
//
// Each half block's spectrum (bins 5..30 of a Hann-windowed 64-point
// transform, 861 to 5168 Hz, its power averaged with that of the window
// halfway between it and the one before) is compared bin by bin with the
// loudest of the background it follows (a room's noise, a fan, a held tone
// or drone), the bin's power in the 39 half blocks before the last one
// (226 ms) and its power in the five before the last one (29 ms). A clap and
// its tail are kept in the 39 at most at the background's level: the next
// clap, however soon after and however soft, is measured against the room,
// and the tail (its ringing, a live room's reverberation) only against the
// half blocks just before it, which it never rises above as it dies away. A
// periodic sound's power in one window rises and falls with
// where its period falls in it (a tone near 172 Hz by 25 dB, with a beat of
// 100 ms to seconds); the two windows' average swings by a few dB, and its
// loudest recent half blocks hold that. Only a sound louder than the
// background has lately been starts a candidate (the bins' power
// Threshold() times the reference on average). The candidate is a clap
// when its power, summed over three half blocks (more than a low voice's
// period), dies away within 8 half blocks (46 ms), as a clap's does, both
// above the loudest the band recently was and over the background's mean,
// having stood out of that loudest; it is then reported at its onset. In a
// live room a clap's sound dies away more slowly: a candidate that was
// loudest in its first three half blocks, has fallen under three quarters
// of that after eight and falls on by 30 % within sixteen (93 ms) is a clap
// too; a struck chord or a tone does neither. A
// candidate under the background in the very next half block is a click (a
// voice's pulse); one that stays is a new sound (a tone or a talker
// starting): the background takes it over and nothing is reported. After a
// clap the detector waits for five quiet half blocks. After a new sound
// (and after the background is first learnt) it settles for 20 half blocks
// (116 ms) since the last that rose above the threshold, so that the recent
// half blocks hold the new sound's loudest: meanwhile only a sudden rise
// (twice the threshold and the half block before) starts a candidate, any
// other rise starts the settling again.
class TClapDetector {
 public:
  static constexpr int kBins = 26;       // bins 5..30
  static constexpr int kConfirmHalves = 8;
  TClapDetector();
  void SetThreshold(double ratio) { threshold_.store(ratio, std::memory_order_relaxed); }
  double Threshold() const { return threshold_.load(std::memory_order_relaxed); }
  // When the input is opened: armed, level sum 0, the program's clicks not yet known.
  void Open();
  // At every start of sampling: the background is learnt again, quiet count 0.
  void StartSampling();
  // One block of 128 samples; blockNo cycles 0..15; timeMs = the moment its
  // last sample was taken (the capture's sample clock, TWaveInput).
  void FindClap(const int16_t* block, int blockNo, int64_t timeMs, IMicEvents& ev);
  // One of the program's own metronome clicks is due at dueMs (the
  // millisecond clock of the claps' times), sounded at this MIDI velocity.
  // Called by one thread at a time (the sequencer's, as it hands the click
  // over); allocates nothing and never blocks. A click heard through a
  // loudspeaker is no clap: the detector learns how long after its due time
  // and how loud the click reaches the microphone (from the clicks it
  // hears, the first of them taken as clicks whatever they are), and an
  // onset at a click's time is a clap only when it stands clearly above the
  // click alone.
  void ClickDue(int64_t dueMs, int velocity);

  // The level meter's energy of 64 samples: their unwindowed band
  // magnitudes (bins 5..30) summed and divided by 16384; bands gets the
  // detector's own (BandSpectrum).
  int HalfBlockEnergy(const int16_t* samples, double* bands);
  // The band magnitudes of 64 samples under the analysis window.
  void BandSpectrum(const int16_t* samples, double* bands);
  // The steps on one half block. samples: its 64 samples, preceded by the 64
  // before them (the onset is looked for in both).
  void ProcessHalf(const double* bands, int energy, const int16_t* samples, int blockNo, int half, int64_t timeMs,
                   IMicEvents& ev);
  // Time of sample `index` (0..127) of a block whose last sample is at timeMs;
  // negative indexes lie in the block before.
  static int64_t SampleTime(int64_t timeMs, int index);
  // Time reported for a clap in half `half` of a block ending at timeMs when
  // its onset can't be found in the samples (the half block's middle).
  int64_t ClapTime(int64_t timeMs, int half) const;

  bool Armed() const { return state_ == sArmed; }
  bool Confirming() const { return state_ == sCandidate; }
  int QuietCount() const { return quietCount_; }
  // The background's power over the band.
  double BackgroundSum() const;
  // Onset strength of the last half block (its bins' mean power ratio to the background).
  double LastStrength() const { return lastStrength_; }
  // The weakest and strongest clap since ResetMeasure, in onset strength,
  // and how many (for the microphone assistant; read from the main thread).
  void ResetMeasure();
  double WeakestClap() const { return weakest_.load(std::memory_order_relaxed); }
  double StrongestNonClap() const { return strongestOther_.load(std::memory_order_relaxed); }
  int MeasuredClaps() const { return measured_.load(std::memory_order_relaxed); }

 private:
  enum TState { sArmed, sCandidate, sWaiting };
  int64_t OnsetTime(const int16_t* samples, int half, int64_t timeMs);
  // The bins' mean power ratio to the background (and the last half blocks).
  double Strength(const double* bands) const;
  void Remember(const double* bands);
  // A bin's power a clap is measured against: the loudest of its
  // background, its power in the recent half blocks (a clap and its tail
  // kept there at most at the level before it) and its power in the few
  // half blocks just before (a clap's tail dying away).
  double Reference(int k) const;
  // The same without the half blocks just before.
  double LongReference(int k) const;
  // A clap was heard: it and its tail are no part of the recent half blocks.
  void StartTail();
  void FollowTail(double sum);
  // The band's power over the recent half blocks, on average.
  double RecentMean() const;
  // A sound that stays or swells is no clap (see ProcessHalf).
  void NewSound();
  void StartCandidate(double strength, double sum, const int16_t* samples, int half, int64_t timeMs);
  // The candidate died away as a clap does (whole: its sound was heard to
  // the end); it is reported unless it may be one of the program's own
  // clicks and is.
  void ReportClap(IMicEvents& ev, bool whole = true, bool mayBeClick = true);
  // The program's own clicks (see ClickDue); audio thread.
  struct TDueClick {
    int64_t due = 0;
    int velocity = 0;
  };
  void TakeDueClicks(int64_t nowMs);
  // The click the onset at onsetMs may be (nullptr: none).
  const TDueClick* ClickAt(int64_t onsetMs) const;
  // The onset (its energy over the level before it) is one of the
  // program's own clicks; a click is remembered.
  bool OwnClick(int64_t onsetMs, double energy, bool whole);
  double ClickLevel(int velocity) const;
  void LearnClickDelay();
  // The strength under which a half block counts as quiet.
  double QuietLevel() const;
  TRadix2Fft fft_{6};
  std::array<double, 64> re_{}, im_{}, window_{};
  std::array<double, 33> spectrum_{};
  std::array<double, kBins> background_{}, recent_{};  // band powers
  static constexpr int kRecentHalves = 40;
  // The last 40 half blocks (232 ms: longer than the beat of a periodic
  // sound against the half blocks, see above); Reference leaves out the
  // last of them.
  static constexpr int kSettleHalves = 20;
  std::array<std::array<double, kBins>, kRecentHalves> recentHalves_{};
  int recentIndex_ = 0;
  // The last half blocks as they were, the latest last.
  static constexpr int kLastHalves = 6;
  std::array<std::array<double, kBins>, kLastHalves> lastHalves_{};
  // After a clap, until its tail has died away or a sound stays: the recent
  // half blocks keep at most the level before it (tailCeiling_).
  bool tail_ = false;
  std::array<double, kBins> tailCeiling_{}, candidateCeiling_{};
  double tailCeilingSum_ = 0.0, tailMin_ = 0.0;
  int tailHeld_ = 0, candidateSlot_ = 0;
  std::array<double, 2> lastSums_{};
  std::array<int16_t, 128> halves_{};  // the previous half block and this one
  std::atomic<double> threshold_{2.0};
  int learnt_ = 0;  // half blocks of background learnt since the start
  TState state_ = sArmed;
  int quietCount_ = 0;
  int settling_ = 0;  // half blocks a new sound still needs to settle
  int levelSum_ = 0;
  int candidateAge_ = 0;
  // The candidate's power above the loudest recent half blocks and over
  // the background's mean, in the last half block and the one before it,
  // and the largest of each summed over three half blocks; the band's power
  // in the last half block.
  std::array<double, 2> candidateAbove_{}, candidateOver_{};
  double candidateLoudest_ = 0.0, candidateAbovePeak_ = 0.0, candidateOverPeak_ = 0.0, lastSum_ = 0.0;
  double candidateBase_ = 0.0, candidatePeak_ = 0.0, candidateEarly_ = 0.0, candidateStrength_ = 0.0;
  int64_t candidateTime_ = 0;
  // The candidate fell as a clap's sound does in a live room (see ProcessHalf).
  bool candidateRoom_ = false;
  int candidatePeakAge_ = 0;
  double candidateSumPeak_ = 0.0;
  double candidateRoomRun_ = 0.0, candidateAboveMin_ = 0.0;
  double lastStrength_ = 0.0;
  std::atomic<double> weakest_{0.0}, strongestOther_{0.0};
  std::atomic<int> measured_{0};
  // Clicks handed over (single writer: ClickDue; single reader: the audio thread).
  static constexpr uint32_t kClickRing = 32;
  std::array<TDueClick, kClickRing> clickRing_{};
  std::atomic<uint32_t> clickWritten_{0}, clickRead_{0};
  // The clicks due lately, the latest last, and the onsets heard as clicks:
  // their delay after the due time, energy and velocity.
  static constexpr int kDueClicks = 8, kClicksHeard = 16;
  std::array<TDueClick, kDueClicks> dueClicks_{};
  int dueCount_ = 0;
  struct THeardClick {
    int delay = 0;
    double energy = 0.0;
    int velocity = 0;
  };
  std::array<THeardClick, kClicksHeard> heardClicks_{};
  int heardCount_ = 0, heardNext_ = 0;
  int clickDelay_ = -1;
  int64_t heardDue_ = INT64_MIN;  // the click last heard (each is heard once)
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
