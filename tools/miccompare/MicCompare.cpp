// SPDX-License-Identifier: GPL-3.0-or-later
// miccompare DIR: writes the microphone test signals (rendered voice, flute
// and piano tones with noise, and a track of claps) as WAV files into DIR,
// with the truth beside them, and prints how our pitch and clap detection
// score on them. tools/mic-compare runs another detector on the same files.
#include <sndfile.h>

#include <cstdio>
#include <string>
#include <vector>

#include "MicSignals.h"

using namespace micsignals;

namespace {

// Renders tones of three General MIDI programs for notes 40 to 84, and a clap track, as 16-bit
// mono WAV files. Beside them it writes CSV truth: the measured pitch and steady span of each
// tone, and each clap onset. Each tone also goes through the pitch detector, and for each
// instrument it prints the share of steady frames on the right note and the median error in cents.
// The clap track is fed to the clap detector, and an onset counts as found when exactly one
// reported clap lies within 10 of it. WriteWav returns true only when every sample was written.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  const sf_count_t n = sf_write_short(f, samples.data(), sf_count_t(samples.size()));
  sf_close(f);
  return n == sf_count_t(samples.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: miccompare DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string sf = TFluidSynthEngine::FindSoundFont();
  if (sf.empty()) {
    std::fprintf(stderr, "no General MIDI SoundFont installed\n");
    return 1;
  }
  TFluidSynthEngine synth(kHiRate);
  if (!synth.LoadNow(sf)) return 1;
  FILE* truth = std::fopen((dir + "/pitch-truth.csv").c_str(), "w");
  if (!truth) {
    std::perror(dir.c_str());
    return 1;
  }
  struct { const char* name; int program; } instruments[] = {{"voice", 53}, {"flute", 73}, {"piano", 0}};
  for (auto& ins : instruments) {
    // A fresh detector and tally for each instrument, so each printed line covers only that
    // instrument's 45 notes.
    TPitchDetector p;
    p.SetAnalysisSize(false, kPitchRatios[1]);
    const int n = p.FrameSize();
    TSteadyFrames all;
    // Seeds restart at 11 for each instrument and rise by one per note, so runs repeat exactly and
    // every note gets its own seed.
    unsigned seed = 11;
    for (int note = 40; note <= 84; ++note) {
      const auto sig = RenderTone(synth, ins.program, note, kRate * 8 / 10, 20.0, seed++);
      const std::string file = std::string(ins.name) + "-" + std::to_string(note) + ".wav";
      if (!WriteWav(dir + "/" + file, sig)) return 1;
      const double hz = MeasuredPitch(sig, HeldStart(), note);
      // Each truth row holds the file, instrument, note and measured Hz, then the steady span's
      // start and end in seconds, each taken half a frame inside st.first and st.last.
      const TSteadyFrames st = AnalyseSteadyFrames(p, sig, note, hz);
      all.Add(st);
      // The steady part as times of frame centres, for the other detector.
      std::fprintf(truth, "%s,%s,%d,%.3f,%.4f,%.4f\n", file.c_str(), ins.name, note, hz,
                   (st.first + n / 2.0) / kRate, (st.last - n / 2.0) / kRate);
    }
    // max(frames, 1) avoids dividing by zero when no frame was steady, which prints 0 %.
    std::printf("ours %s: right note %.1f %% of %d steady frames, median error %.2f cents\n", ins.name,
                100.0 * all.right / std::max(all.frames, 1), all.frames, all.Median());
  }
  std::fclose(truth);

  std::vector<double> onsets;
  const auto claps = ClapTrack(60, 5, onsets);
  if (!WriteWav(dir + "/claps.wav", claps)) return 1;
  FILE* on = std::fopen((dir + "/claps-truth.csv").c_str(), "w");
  for (double t : onsets) std::fprintf(on, "%.2f\n", t);
  std::fclose(on);
  TClapDetector d;
  d.SetThreshold(kClapRatios[kDefaultClapLevel]);
  d.Open();
  d.StartSampling();
  TRecordedMicEvents ev;
  // Only whole 128-sample blocks are fed, so a trailing partial block is dropped. Each call gets b
  // % 16 and the rounded elapsed time in ms at the block's end.
  for (int b = 0; (b + 1) * 128 <= int(claps.size()); ++b)
    d.FindClap(claps.data() + b * 128, b % 16, std::lround((b + 1) * 128 * 1000.0 / kRate), ev);
  int once = 0;
  std::vector<double> err;
  for (double t : onsets) {
    int hits = 0;
    double e = 0;
    // e keeps the error of the last close clap, but only onsets with exactly one clap within 10
    // count as found and add their error.
    for (int32_t c : ev.claps)
      if (std::abs(c - t) <= 10.0) ++hits, e = std::abs(c - t);
    if (hits == 1) ++once, err.push_back(e);
  }
  // After sorting, err[size / 2] is the median, the upper one for an even count; with no hits the
  // printed median is 0.
  std::sort(err.begin(), err.end());
  std::printf("ours claps: %d of %zu found once within 10 ms (%zu reported), median error %.1f ms\n", once,
              onsets.size(), ev.claps.size(), err.empty() ? 0.0 : err[err.size() / 2]);
  return 0;
}
