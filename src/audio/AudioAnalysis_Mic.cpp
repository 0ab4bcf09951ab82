// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_Mic.h"

#include <algorithm>
#include <array>

#include "audio/AudioAnalysis_Echo.h"
#include "audio/platform/MicStream.h"
#include "data/ExerciseTraits.h"
#include "data/MessageBox.h"
#include "data/Seams.h"

TMicInput::TMicInput(IMicStream& stream, IMicEvents& events, const TEchoReference* reference)
    : stream_(stream),
      events_(events),
      wave_(claps_, events),
      frame_(new int16_t[2 * kRecBufSamples]) {
  wave_.SetClock([] { return GetMilliseconds(); });
  claps_.UseReference(reference);
}

TMicInput::~TMicInput() { CloseMicInput(); }

void TMicInput::ReportError(const std::string& step) {
  // Main thread only: the failing step is shown to the user.
  lastError_ = step;
  ShowMessageBox(std::string("PortAudio"), std::string(), step, 0);
}

int TMicInput::OpenMicInput() {
  SetAnalysisSize(kClapRatios[kDefaultClapLevel], false, kPitchRatios[kDefaultPitchLevel]);
  claps_.Open();
  pitch_.SetHarmonicWeights(1.0, 0.75, 0.5, 0.3);
  if (harmonicsConfig_ >= 0) pitch_.SetHarmonicsConfig(harmonicsConfig_);
  pitch_.SetConcertPitch(concertPitch_);
  pitch_.MicrophoneOpened();
  std::string error;
  if (!wave_.InitWave(stream_, error)) {
    ReportError(error.empty() ? "InitWave OpenWInDevice" : error);
    return 0;
  }
  return 1;
}

void TMicInput::CloseMicInput() {
  wave_.CloseWave();
  micOpened_ = false;
  triedOpen_ = false;
  micInputMode_ = 0;
}

void TMicInput::SetAnalysisSize(double clapThreshold, bool highResolution, double pitchThreshold) {
  claps_.SetThreshold(clapThreshold);
  pitch_.SetAnalysisSize(highResolution, pitchThreshold);
}

void TMicInput::SetHarmonicsConfig(int config) {
  harmonicsConfig_ = std::clamp(config, 0, 2);
  pitch_.SetHarmonicsConfig(harmonicsConfig_);
}

void TMicInput::SetConcertPitch(double hertz) {
  if (!(hertz >= 400.0 && hertz <= 480.0)) return;  // outside any tuning in use: keep the last
  concertPitch_ = hertz;
  pitch_.SetConcertPitch(hertz);
}

void TMicInput::SetMicSensitivity(int clapLevel, int pitchLevel, bool highResolution) {
  clapLevel = std::clamp(clapLevel, 0, int(kClapRatios.size()) - 1);
  pitchLevel = std::clamp(pitchLevel, 0, int(kPitchRatios.size()) - 1);
  SetAnalysisSize(kClapRatios[static_cast<size_t>(clapLevel)], highResolution,
                  kPitchRatios[static_cast<size_t>(pitchLevel)]);
}

bool TMicInput::StartMicInput(int mode, int clapLevel, int pitchLevel, bool highResolution) {
  if (!triedOpen_) {
    triedOpen_ = true;
    micOpened_ = OpenMicInput() > 0;
    if (micOpened_) SetMicSensitivity(clapLevel, pitchLevel, highResolution);
  }
  if (!micOpened_) return false;
  if (wave_.InputMode() != TWaveInput::imIdle) wave_.WSampleStop();
  micInputMode_ = mode;
  claps_.StartSampling();
  std::string error;
  const bool rhythm = ExTraits(mode).MicHearsClaps || mode == 21;
  const bool ok = rhythm ? wave_.WR_SampleStart(error) : wave_.WSampleStart(error);
  if (!ok) ReportError(rhythm ? "WR_SampleStart StartStream" : "WSampleStart StartStream");
  return micOpened_;
}

void TMicInput::StopMicInput() {
  if (micInputMode_ == 0) return;
  micInputMode_ = 0;
  wave_.WSampleStop();
}

int TMicInput::GetMidiTone(int bufferIndex, int& cents, double& frequency) {
  if (bufferIndex < 0 || bufferIndex > 3) return 0;
  int16_t* f = frame_.get();
  bool ok = true;
  if (pitch_.SizeMult() == 2) {
    ok = wave_.CopyRecordBuffer((bufferIndex + 3) & 3, f) && wave_.CopyRecordBuffer(bufferIndex, f + kRecBufSamples);
  } else {
    ok = wave_.CopyRecordBuffer(bufferIndex, f);
  }
  if (!ok) return 0;  // overwritten while read: this frame is skipped, the input goes on
  return pitch_.GetMidiTone(f, cents, frequency, events_);
}

double TMicLevelMeasure::ToneFigure() const {
  if (toneSaliences.empty()) return 0.0;
  std::vector<double> s = toneSaliences;
  std::sort(s.begin(), s.end());
  return s[s.size() / 5];
}

double TMicLevelMeasure::NoiseFigure() const {
  return noiseSaliences.empty() ? 0.0 : *std::max_element(noiseSaliences.begin(), noiseSaliences.end());
}

namespace {
// A tone is heard with a margin of 3 (a softer tone than the one measured,
// more noise); the room's noise stays a margin of 1.5 under.
constexpr double kToneMargin = 3.0, kNoiseMargin = 1.5;

// The level whose threshold (thresholds[level]) suits a measured room: from
// start up while the threshold is below unwanted (what must not be heard)
// and the next one still hears wanted with margin to spare, then down until
// wanted clears the threshold with that margin.
template <size_t N>
int FitLevel(const std::array<double, N>& thresholds, int start, double unwanted, double wanted, double margin) {
  int level = start;
  while (level + 1 < int(N) && thresholds[size_t(level)] < unwanted && thresholds[size_t(level + 1)] * margin <= wanted)
    ++level;
  while (level > 0 && thresholds[size_t(level)] * margin > wanted) --level;
  return level;
}
}  // namespace

bool TMicLevelMeasure::ToneHeard() const {
  return toneSaliences.size() >= 3 && ToneFigure() >= std::max(NoiseFigure() * kNoiseMargin, kPitchRatios[0]);
}

int TMicLevelMeasure::PitchLevel(int current) const {
  // As sensitive as the room allows: the first level (from the default up)
  // whose threshold keeps the room's strongest frame a margin under it,
  // unless that would miss the measured tone.
  if (!ToneHeard()) return current;  // nothing to go by
  return FitLevel(kPitchRatios, kDefaultPitchLevel, NoiseFigure() * kNoiseMargin, ToneFigure(), kToneMargin);
}

int TMicLevelMeasure::ClapLevel(int current) const {
  // The same for claps: from the default up while something that was no
  // clap came near the threshold, never so high that a measured clap is missed.
  constexpr double kClapMargin = 1.5, kOtherMargin = 1.2;
  if (claps < 2 || weakestClap <= 0.0) return current;
  return FitLevel(kClapRatios, kDefaultClapLevel, strongestOther * kOtherMargin, weakestClap, kClapMargin);
}
