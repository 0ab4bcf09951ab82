// SPDX-License-Identifier: GPL-3.0-or-later
// micfigures: how the microphone hears at a user's settings. Tones of every
// family (generated sine, sawtooth, square, sung vowels with vibrato and a
// choir section of six voices on one note; the built-in synthesizer's voice,
// choir brought to its note, flute, piano, guitar, violin, trumpet and
// whistle) at steady levels from -36 to -6 dBFS RMS, clean and in pink noise
// at 20 and 10 dB signal-to-noise; noise and silence alone; and claps from
// -30 dBFS peak up, in silence, in noise, under a sung tone or a sung line,
// under a steady organ-like tone and in babble; voices under a mains hum
// and in babble; notes on hum and babble alone (babble of 2 to 12 talkers,
// eight crowds of each, besides). Claps as students clap them: close
// together, accented, in a reverberant room, after a chord or a sung note
// rises, and with the program's own metronome sounding through a small
// loudspeaker (the detector is told when each click is due, as the
// sequencer tells it). A student's room, built apart from those: rooms from
// their shape, the program's metronome through headphones and through a
// desktop or a laptop speaker with a count-in or none, another metronome, a
// piano played, a voice counting the beats, a laptop microphone's gain
// control and a loud sung line in a live room (--student-room runs only
// these). A second family of scenes, built apart from all of these by
// SecondRoom.cpp (--second-room runs only these; per condition, recall and
// precision on its held-out seeds, --tuning on the seeds rules are tuned on,
// --scenes N scenes a condition and half). Everything goes through TMicInput as the program's microphone does (a test stream
// instead of PortAudio): record buffers of 2048 samples for pitch, blocks of
// 128 samples for claps. Shown apart (marked *, not in ALL): the built-in
// synthesizer's clarinet, the sound of the odd-harmonics model, a
// generated tone whose even harmonics lead, the sound of the even-harmonics
// model (compare --model 0 with --model 1 or 2 on them), and the
// synthesizer's choir as it renders it (some of its samples far off their
// note).
//
//   micfigures [--pitch-level N] [--clap-level N] [--model M] [--quick]
//              [--claps-only | --pitch-only | --student-claps | --student-room]
//              [--second-room [--tuning] [--scenes N] [--no-reference]]
//
// Levels default to a fresh user's (pitch 3, clap 2); --model picks the
// harmonics model as the microphone assistant does (default: none picked).
// Cents are measured against each frame's own pitch (a tone with vibrato
// moves); --whole-tone-truth measures against the tone's pitch over its
// whole held part instead, as the first version of this tool did.
// A tone starts when the microphone has heard its background alone for
// 3 s, as in the program, where it is opened when the user chooses it;
// --at-open starts every tone the moment the microphone opens.
// MICFIGURES_DEBUG=1 prints every clean steady frame (level, pitch heard,
// salience) and every wrong note; =2 the frames under noise as well.
// MICFIGURES_DUMP=DIR writes each family's clean tones there (raw doubles
// at 11025 Hz, FAMILY-NOTE.f64) to be looked at apart, and each second-room
// scene as the microphone hands it over (CONDITION.s16, raw 16-bit).
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "MicSignals.h"
#include "SecondRoom.h"
#include "audio/AudioAnalysis_Echo.h"
#include "audio/AudioAnalysis_Mic.h"
#include "audio/platform/MicStream.h"

using namespace micsignals;

namespace {

// x scaled so that its held part (after HeldStart, up to `frames`) has an
// RMS of 1; silence stays silence.
std::vector<double> HeldAtUnitRms(std::vector<double> x, int frames) {
  double power = 0;
  for (int i = HeldStart(); i < frames; ++i) power += x[size_t(i)] * x[size_t(i)];
  const double g = 1.0 / std::sqrt(std::max(power / (frames - HeldStart()), 1e-20));
  for (double& v : x) v *= g;
  return x;
}

// The harmonic sum at f of x[from, to): the magnitudes of its first two
// partials (the second at half weight) in a DFT, Hamming-windowed or not.
double TwoPartialSum(const std::vector<double>& x, size_t from, size_t to, double f, bool hamming) {
  const size_t n = to - from;
  double mag = 0;
  for (int h = 1; h <= 2 && h * f < kRate / 2; ++h) {
    const std::complex<double> step = std::polar(1.0, -2 * M_PI * h * f / kRate);
    std::complex<double> w = 1.0, acc = 0;
    for (size_t i = 0; i < n; ++i, w *= step)
      acc += hamming ? x[from + i] * (0.54 - 0.46 * std::cos(2 * M_PI * double(i) / double(n - 1))) * w
                     : x[from + i] * w;
    mag += std::abs(acc) / h;
  }
  return mag;
}

// A clean tone of `frames` samples whose held part (after HeldStart) has an RMS of 1.
// bendCents: the channel's pitch bend while the note sounds (the synthesizer
// bends by up to two semitones).
std::vector<double> RenderClean(TFluidSynthEngine& synth, int program, int note, int frames, double bendCents = 0.0) {
  std::vector<double> x = RenderFiltered(synth, program, note, frames, bendCents);
  return HeldAtUnitRms(std::move(x), frames);
}

std::vector<double> Generated(TWave wave, int note, int frames) {
  const auto t = MakeTone(wave, MidiToHz(note), frames, 10000.0, 0.0);
  std::vector<double> x(t.begin(), t.end());
  return HeldAtUnitRms(std::move(x), frames);
}

// A tone whose even harmonics lead: a weak fundamental, the octave strongest,
// the fourth and sixth above the odd ones around them (a low plucked string
// near its middle, a tone through a resonance an octave up). What the
// even-harmonics model of the microphone assistant is for.
std::vector<double> EvenRich(int note, int frames) {
  static const double amps[] = {0.25, 1.0, 0.3, 0.7, 0.15, 0.4, 0.1, 0.25};
  const double f0 = MidiToHz(note);
  std::vector<double> x(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    double v = 0;
    for (int h = 1; h <= 8 && h * f0 < kRate / 2 - 200; ++h) v += amps[h - 1] * std::sin(2 * M_PI * h * f0 * t + h);
    x[size_t(i)] = v * std::min(1.0, t / 0.03);
  }
  return HeldAtUnitRms(std::move(x), frames);
}

// The sung tones' vibrato, +- cents at 5.5 Hz (--vibrato: a singer's own).
double g_vibrato = 25.0;

std::vector<double> Sung(int note, int frames, unsigned seed) {
  // Breath noise 30 dB under the voice is part of a sung tone.
  const auto t = SungTone(note, frames, 10000.0, g_vibrato, 30.0, seed);
  std::vector<double> x(t.begin(), t.end());
  return HeldAtUnitRms(std::move(x), frames);
}

// The pitch a clean tone really has in the frame starting at `from`: the
// harmonic sum of its first two partials in a Hamming-windowed DFT, scanned
// in half-cent steps within 50 cents of the note. A tone with vibrato is
// judged against where its vibrato is in that frame.
double FrameTruth(const std::vector<double>& clean, int from, int note) {
  const double nominal = MidiToHz(note);
  const int n = kRecBufSamples;
  double best = nominal, bestMag = -1;
  for (double c = -50; c <= 50; c += 0.5) {
    const double f = nominal * std::pow(2.0, c / 1200.0);
    const double mag = TwoPartialSum(clean, size_t(from), size_t(from + n), f, true);
    if (mag > bestMag) {
      bestMag = mag;
      best = f;
    }
  }
  return best;
}

struct TScore {
  int frames = 0, right = 0, octave = 0, twelfth = 0, none = 0;
  std::vector<double> cents;
  void Add(const TScore& o) {
    frames += o.frames, right += o.right, octave += o.octave, twelfth += o.twelfth, none += o.none;
    cents.insert(cents.end(), o.cents.begin(), o.cents.end());
  }
  double Pct(int n) const { return frames ? 100.0 * n / frames : 0.0; }
  double Median() const {
    if (cents.empty()) return 0;
    std::vector<double> e = cents;
    std::nth_element(e.begin(), e.begin() + long(e.size() / 2), e.end());
    return e[e.size() / 2];
  }
};

struct TFamily {
  std::string name;
  int program;  // -1..-6 generated: sine, sawtooth, square, sung, even-rich, ensemble
  int lo, hi;   // notes
  bool extra = false;  // shown, but not one of the goal's families (not in ALL)
  // Brought to its note: the sound font tunes some of its samples far off
  // (its choir up to 70 cents flat, drifting), so that a frame's pitch can
  // lie nearer the next note than its own. The tone's pitch over its held
  // part is measured and the note rendered again, bent by the difference.
  bool tuned = false;
};

int g_pitchLevel = 3, g_clapLevel = 2, g_model = -1, g_note = 0;
std::string g_only;
bool g_wholeToneTruth = false;
// How long the microphone has been open when a tone starts (samples, whole
// record buffers): in the program the user chooses the microphone, hears
// the question and then answers; --at-open: the tone starts as it opens.
int g_leadIn = 16 * kRecBufSamples;
bool g_quick = false;

// One tone through the microphone: the steady frames (record buffers wholly
// after the attack, while the clean tone stays within 10 dB of its loudest
// buffer) scored against the note and the tone's own pitch.
// background: a sound of unit RMS added at bgDb dBFS (nullptr: none), of
// g_leadIn + clean.size() samples: the microphone hears it alone for
// g_leadIn samples before the tone starts.
TScore ScoreToneOver(const std::vector<double>& clean, int note, const std::map<int, double>& truth, double levelDb,
                     const std::vector<double>* background, double bgDb) {
  const double amp = DbToAmp(levelDb), na = DbToAmp(bgDb);
  const size_t lead = size_t(g_leadIn);
  std::vector<double> x(lead + clean.size());
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = (i >= lead ? clean[i - lead] * amp : 0.0) + (background ? (*background)[i] * na : 0.0);
  TMicOnTestStream m(12, g_clapLevel, g_pitchLevel, g_model);
  std::vector<TMicOnTestStream::TFrame> frames;
  for (TMicOnTestStream::TFrame f : m.Feed(ToPcm(x))) {
    f.start -= int(lead);
    if (f.start >= 0) frames.push_back(f);
  }
  double loudest = 0;
  std::vector<double> rms(frames.size());
  for (size_t f = 0; f < frames.size(); ++f) {
    double p = 0;
    for (int i = 0; i < kRecBufSamples; ++i) p += clean[size_t(frames[f].start + i)] * clean[size_t(frames[f].start + i)];
    rms[f] = std::sqrt(p / kRecBufSamples);
    if (frames[f].start >= HeldStart()) loudest = std::max(loudest, rms[f]);
  }
  TScore s;
  for (size_t f = 0; f < frames.size(); ++f) {
    if (frames[f].start < HeldStart()) continue;
    if (rms[f] < loudest / 3.16) break;
    ++s.frames;
    const int d = frames[f].note;
    if (const char* dbg = std::getenv("MICFIGURES_DEBUG"); dbg && (!background || dbg[0] == '2'))
      std::fprintf(stderr,
                   "note %d lvl %.0f bg %.0f frame %zu rms %.2f truth %+.1f c heard %d (%.1f Hz, salience %.2f)\n",
                   note, levelDb, background ? bgDb : -999.0, f, rms[f] / loudest,
                   1200.0 * std::log2(truth.at(frames[f].start) / MidiToHz(note)), d, frames[f].hz, frames[f].salience);
    if (d == note) {
      ++s.right;
      s.cents.push_back(std::abs(1200.0 * std::log2(frames[f].hz / truth.at(frames[f].start))));
      continue;
    }
    if (d == 0) {
      ++s.none;
      continue;
    }
    const int off = std::abs(d - note);
    if (off % 12 == 0) ++s.octave;
    if (off == 19 || off == 7) ++s.twelfth;
    if (std::getenv("MICFIGURES_DEBUG"))
      std::fprintf(stderr, "wrong: note %d heard as %d at %.0f dBFS, background %s at %.0f dBFS\n", note, d, levelDb,
                   background ? "yes" : "none", bgDb);
  }
  return s;
}

TScore ScoreTone(const std::vector<double>& clean, int note, const std::map<int, double>& truth, double levelDb,
                 int noise, double snrDb, unsigned seed) {
  if (noise == 0) return ScoreToneOver(clean, note, truth, levelDb, nullptr, 0.0);
  const std::vector<double> n = PinkNoise(g_leadIn + int(clean.size()), seed);
  return ScoreToneOver(clean, note, truth, levelDb, &n, levelDb - snrDb);
}

// The pitch of a clean tone over its held part, in cents from the note: the
// harmonic sum of its first two partials, scanned in steps of one cent within
// a semitone of the note.
double HeldPitchCents(const std::vector<double>& clean, int note) {
  const double nominal = MidiToHz(note);
  double best = 0, bestMag = -1;
  for (double c = -100; c <= 100; c += 1) {
    const double f = nominal * std::pow(2.0, c / 1200.0);
    const double mag = TwoPartialSum(clean, size_t(HeldStart()), clean.size(), f, false);
    if (mag > bestMag) bestMag = mag, best = c;
  }
  return best;
}

// A choir section on one note (Ensemble), of unit RMS over its held part.
std::vector<double> EnsembleTone(int note, int frames, unsigned seed) {
  std::vector<double> x = Ensemble(note, frames, 6, seed);
  return HeldAtUnitRms(std::move(x), frames);
}

std::vector<double> CleanTone(TFluidSynthEngine* synth, const TFamily& fam, int note, int frames, unsigned seed) {
  switch (fam.program) {
    case -1: return Generated(TWave::Sine, note, frames);
    case -2: return Generated(TWave::Sawtooth, note, frames);
    case -3: return Generated(TWave::Square, note, frames);
    case -4: return Sung(note, frames, seed);
    case -5: return EvenRich(note, frames);
    case -6: return EnsembleTone(note, frames, seed);
    default: {
      std::vector<double> x = RenderClean(*synth, fam.program, note, frames);
      if (!fam.tuned) return x;
      // Rendered again on a synthesizer of its own: what the shared one
      // renders next (its modulators run on) stays as it was.
      static std::unique_ptr<TFluidSynthEngine> tuner;
      if (!tuner) {
        tuner = std::make_unique<TFluidSynthEngine>(kHiRate);
        tuner->LoadNow(TFluidSynthEngine::FindSoundFont());
      }
      const double off = HeldPitchCents(x, note);
      return std::abs(off) < 3.0 ? x : RenderClean(*tuner, fam.program, note, frames, -off);
    }
  }
}

const double kLevels[] = {-36, -30, -24, -18, -12, -6};
const char* kNoiseNames[] = {"clean", "pink 20 dB", "pink 10 dB"};

void PitchFigures(TFluidSynthEngine* synth) {
  std::vector<TFamily> families = {
      {"sine", -1, 36, 84},   {"sawtooth", -2, 36, 84}, {"square", -3, 36, 84},  {"sung", -4, 43, 79},
      {"fs voice", 53, 43, 79}, {"fs choir", 52, 43, 79, false, true}, {"ensemble", -6, 43, 79},
      {"fs flute", 73, 60, 91}, {"fs piano", 0, 36, 84}, {"fs guitar", 24, 40, 76},
      {"fs violin", 40, 55, 88}, {"fs trumpet", 56, 55, 82}, {"fs whistle", 78, 72, 92},
      {"fs clarinet", 71, 50, 86, true}, {"even-rich", -5, 36, 76, true}, {"choir as is", 52, 43, 79, true}};
  const int frames = kRate * 3 / 2;
  std::map<std::string, std::array<TScore, 3>> byFamily;
  std::array<std::array<TScore, 3>, 6> byLevel;
  std::map<std::string, std::array<TScore, 3>> lowNotes;  // MIDI 36..52
  for (const TFamily& fam : families) {
    if (fam.program >= 0 && !synth) continue;
    if (!g_only.empty() && fam.name != g_only) continue;
    const int step = g_quick ? 9 : 4;
    unsigned seed = 7;
    for (int note = fam.lo; note <= fam.hi; note += step) {
      if (g_note && note != g_note) continue;
      const std::vector<double> clean = CleanTone(synth, fam, note, frames, seed);
      if (const char* dump = std::getenv("MICFIGURES_DUMP")) {
        const std::string path = std::string(dump) + "/" + fam.name + "-" + std::to_string(note) + ".f64";
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
          std::fwrite(clean.data(), sizeof(double), clean.size(), out);
          std::fclose(out);
        }
      }
      std::map<int, double> truth;
      double whole = 0.0;
      if (g_wholeToneTruth) {
        // As the first version of this tool measured: the sung tone at its
        // nominal pitch, the others at their pitch over the whole held part.
        std::vector<double> loud(clean);
        for (double& v : loud) v *= 8000.0;
        whole = fam.program == -4 ? MidiToHz(note) : MeasuredPitch(ToPcm(loud), HeldStart(), note);
      }
      for (int from = 0; from + kRecBufSamples <= frames; from += kRecBufSamples)
        truth[from] = g_wholeToneTruth ? whole : FrameTruth(clean, from, note);
      for (int li = 0; li < 6; ++li)
        for (int nc = 0; nc < 3; ++nc) {
          const TScore s = ScoreTone(clean, note, truth, kLevels[li], nc == 0 ? 0 : 1, nc == 1 ? 20.0 : 10.0, ++seed);
          byFamily[fam.name][size_t(nc)].Add(s);
          if (fam.extra) continue;
          byLevel[size_t(li)][size_t(nc)].Add(s);
          if (note <= 52) lowNotes[fam.name][size_t(nc)].Add(s);
        }
    }
  }
  std::printf("\nPitch, pitch level %d, harmonics model %d: right note %% of steady frames (octave errors %%, no note %%, median cents)\n",
              g_pitchLevel, g_model);
  std::printf("%-12s", "family");
  for (const char* n : kNoiseNames) std::printf(" | %-30s", n);
  std::printf("\n");
  std::array<TScore, 3> all;
  for (const TFamily& fam : families) {
    auto it = byFamily.find(fam.name);
    if (it == byFamily.end()) continue;
    std::printf("%-12s", (fam.name + (fam.extra ? "*" : "")).c_str());
    for (int nc = 0; nc < 3; ++nc) {
      const TScore& s = it->second[size_t(nc)];
      if (!fam.extra) all[size_t(nc)].Add(s);
      std::printf(" | %5.1f (o %4.1f, - %4.1f, %4.2f c) n%4d", s.Pct(s.right), s.Pct(s.octave), s.Pct(s.none), s.Median(),
                  s.frames);
    }
    std::printf("\n");
  }
  std::printf("%-12s", "ALL (no *)");
  for (int nc = 0; nc < 3; ++nc) {
    const TScore& s = all[size_t(nc)];
    std::printf(" | %5.1f (o %4.1f, - %4.1f, %4.2f c) n%4d", s.Pct(s.right), s.Pct(s.octave), s.Pct(s.none), s.Median(),
                s.frames);
  }
  std::printf("\n\nby steady level (all families)\n");
  for (int li = 0; li < 6; ++li) {
    std::printf("%+4.0f dBFS   ", kLevels[li]);
    for (int nc = 0; nc < 3; ++nc) {
      const TScore& s = byLevel[size_t(li)][size_t(nc)];
      std::printf(" | %5.1f (o %4.1f, - %4.1f, %4.2f c) n%4d", s.Pct(s.right), s.Pct(s.octave), s.Pct(s.none),
                  s.Median(), s.frames);
    }
    std::printf("\n");
  }
  std::printf("\nlow notes (MIDI 36-52)\n");
  for (auto& [name, sc] : lowNotes) {
    std::printf("%-12s", name.c_str());
    for (int nc = 0; nc < 3; ++nc) {
      const TScore& s = sc[size_t(nc)];
      std::printf(" | %5.1f (o %4.1f, 12th %4.1f, - %4.1f) n%4d", s.Pct(s.right), s.Pct(s.octave), s.Pct(s.twelfth),
                  s.Pct(s.none), s.frames);
    }
    std::printf("\n");
  }
}

// Voices under other sounds: a mains hum 10 dB over them (50 or 60 Hz
// with its harmonics at -20 dBFS, the voice at -30 dBFS), and babble of six
// talkers 10 dB under them (the voice at -24 dBFS).
void UnderFigures(TFluidSynthEngine* synth) {
  const std::vector<TFamily> families = {{"sung", -4, 43, 79},
                                         {"fs voice", 53, 43, 79},
                                         {"fs choir", 52, 43, 79, false, true},
                                         {"ensemble", -6, 43, 79},
                                         {"choir as is", 52, 43, 79, true}};
  struct TUnder {
    const char* name;
    int kind;  // 0 hum 50 Hz, 1 hum 60 Hz, 2 babble
    double voiceDb, backgroundDb;
  } unders[] = {{"hum 50 Hz 10 dB over", 0, -30, -20}, {"hum 60 Hz 10 dB over", 1, -30, -20},
                {"babble 10 dB under", 2, -24, -34}};
  const int frames = kRate * 3 / 2;
  std::printf("\nVoices under other sounds: right note %% of steady frames (octave errors %%, no note %%, median cents)\n");
  std::printf("%-12s", "family");
  for (const TUnder& u : unders) std::printf(" | %-30s", u.name);
  std::printf("\n");
  for (const TFamily& fam : families) {
    if (fam.program >= 0 && !synth) continue;
    std::array<TScore, 3> sc;
    unsigned seed = 17;
    for (int note = fam.lo; note <= fam.hi; note += g_quick ? 9 : 4) {
      const std::vector<double> clean = CleanTone(synth, fam, note, frames, seed);
      std::map<int, double> truth;
      for (int from = 0; from + kRecBufSamples <= frames; from += kRecBufSamples) truth[from] = FrameTruth(clean, from, note);
      for (int k = 0; k < 3; ++k) {
        const TUnder& u = unders[k];
        ++seed;
        const int n = g_leadIn + frames;
        const std::vector<double> bg = u.kind == 2 ? Babble(n, 6, seed) : Hum(u.kind == 0 ? 50.0 : 60.0, n, seed);
        sc[size_t(k)].Add(ScoreToneOver(clean, note, truth, u.voiceDb, &bg, u.backgroundDb));
      }
    }
    std::printf("%-12s", fam.name.c_str());
    for (const TScore& s : sc)
      std::printf(" | %5.1f (o %4.1f, - %4.1f, %4.2f c) n%4d", s.Pct(s.right), s.Pct(s.octave), s.Pct(s.none), s.Median(),
                  s.frames);
    std::printf("\n");
  }
}

// Notes named on inputs that hold no tone.
void NoToneFigures() {
  std::printf("\nNo tone: record buffers given a note (of buffers)\n");
  const int frames = kRate * 4;
  auto run = [&](const char* name, const std::vector<double>& x) {
    TMicOnTestStream m(12, g_clapLevel, g_pitchLevel, g_model);
    const auto got = m.Feed(ToPcm(x));
    int notes = 0;
    for (auto& f : got) notes += f.note > 0;
    if (std::getenv("MICFIGURES_DEBUG"))
      for (size_t i = 0; i < got.size(); ++i)
        if (got[i].note > 0) std::fprintf(stderr, "%s: buffer %zu note %d\n", name, i, got[i].note);
    std::printf("  %-28s %3d of %3zu\n", name, notes, got.size());
  };
  run("silence", std::vector<double>(size_t(frames), 0.0));
  for (double db : {-60.0, -40.0, -30.0, -20.0}) {
    for (int pink = 0; pink < 2; ++pink) {
      auto x = pink ? PinkNoise(frames, unsigned(100 + db)) : WhiteNoise(frames, unsigned(200 + db));
      for (double& v : x) v *= DbToAmp(db);
      char name[64];
      std::snprintf(name, sizeof name, "%s noise %+.0f dBFS", pink ? "pink" : "white", db);
      run(name, x);
    }
  }
  for (double mains : {50.0, 60.0})
    for (double db : {-40.0, -20.0, -6.0}) {
      auto x = Hum(mains, frames, unsigned(mains + db));
      for (double& v : x) v *= DbToAmp(db);
      char name[64];
      std::snprintf(name, sizeof name, "hum %.0f Hz %+.0f dBFS", mains, db);
      run(name, x);
    }
  for (int talkers : {3, 6, 12})
    for (double db : {-30.0, -20.0}) {
      // Long enough to be heard well past the microphone's first seconds.
      auto x = Babble(frames * 3, talkers, unsigned(talkers * 100 - db));
      for (double& v : x) v *= DbToAmp(db);
      char name[64];
      std::snprintf(name, sizeof name, "babble %d talkers %+.0f dBFS", talkers, db);
      run(name, x);
    }
  // Many more crowds, each a different set of talkers (the level matters
  // little: each crowd stands far above the microphone's own noise).
  for (int talkers : {2, 3, 4, 6, 12}) {
    std::vector<double> all;
    for (unsigned crowd = 1; crowd <= 8; ++crowd) {
      auto x = Babble(frames * 3, talkers, crowd * 7919 + unsigned(talkers));
      for (double& v : x) v *= DbToAmp(-24.0);
      all.insert(all.end(), x.begin(), x.end());
    }
    char name[64];
    std::snprintf(name, sizeof name, "babble %d talkers, 8 crowds", talkers);
    run(name, all);
  }
  for (double db : {-24.0, -12.0, -6.0}) {
    std::vector<double> on;
    auto claps = ClapTrack(4, 3, on);
    double peak = 1;
    for (int16_t v : claps) peak = std::max(peak, std::abs(double(v)));
    std::vector<double> x(claps.begin(), claps.end());
    for (double& v : x) v *= DbToAmp(db) / peak;
    char name[64];
    std::snprintf(name, sizeof name, "claps %+.0f dBFS peak", db);
    run(name, x);
  }
}

struct TClapScore {
  int claps = 0, found = 0, reported = 0, matched = 0;
  std::vector<double> err;
  void Add(const TClapScore& o) {
    claps += o.claps, found += o.found, reported += o.reported, matched += o.matched;
    err.insert(err.end(), o.err.begin(), o.err.end());
  }
};

// background: 0 quiet room; 1 pink noise snr dB below the claps' level (the
// RMS of their first 10 ms); 2 a sung tone held throughout at snr dB (RMS)
// under the claps' peak; 3 a sung line (notes changing, vibrato, breaths)
// snr dB under the claps' peak; 4 a steady organ-like tone snr dB under the
// claps' level; 5 babble of six talkers snr dB under the claps' level.
TClapScore ClapRun(double peakDb, int background, double snr, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> gap(kRate * 3 / 10, kRate * 8 / 10);
  const int total = kRate * 12;
  std::vector<double> x(size_t(total), 0.0);
  std::vector<double> onsets;
  const double amp = DbToAmp(peakDb);
  double power10 = 0;
  int count10 = 0;
  for (int at = kRate * 7 / 10; at + kRate / 10 < total; at += gap(rng)) {
    const auto c = ClapShape(rng);
    for (size_t i = 0; i < c.size(); ++i) x[size_t(at) + i] += amp * c[i];
    for (size_t i = 0; i < size_t(kRate / 100); ++i) power10 += amp * c[i] * amp * c[i];
    count10 += kRate / 100;
    onsets.push_back(at * 1000.0 / kRate);
  }
  const double clapRms = std::sqrt(power10 / count10);
  if (background == 0) {
    const auto n = WhiteNoise(total, seed + 1);  // a quiet room, -70 dBFS
    for (size_t i = 0; i < x.size(); ++i) x[i] += n[i] * DbToAmp(-70);
  } else if (background == 1) {
    const auto n = PinkNoise(total, seed + 1);
    for (size_t i = 0; i < x.size(); ++i) x[i] += n[i] * clapRms / std::pow(10.0, snr / 20.0);
  } else if (background == 5) {
    const auto n = Babble(total, 6, seed + 1);
    for (size_t i = 0; i < x.size(); ++i) x[i] += n[i] * clapRms / std::pow(10.0, snr / 20.0);
  } else {
    // The tone starts before the first clap (its onset is part of the test)
    // and is held throughout. MIDI 45..71: low and high voices.
    const int first = 45 + int(seed * 7 % 27), length = total - kRate / 5;
    std::vector<double> t;
    if (background == 2) t = Sung(first, length, seed);
    else if (background == 3) t = SungLine(length, first - 5, first + 7, seed);
    else t = OrganTone(first, length);
    const double level = background == 4 ? clapRms : amp;
    for (size_t i = 0; i < t.size(); ++i) x[i + size_t(kRate / 5)] += t[i] * level / std::pow(10.0, snr / 20.0);
  }
  TMicOnTestStream m(5, g_clapLevel, g_pitchLevel, g_model);
  m.Feed(ToPcm(x));
  TClapScore s;
  s.claps = int(onsets.size());
  s.reported = int(m.ev.claps.size());
  std::vector<bool> used(m.ev.claps.size(), false);
  for (double t : onsets) {
    int hits = 0;
    double e = 0;
    for (size_t k = 0; k < m.ev.claps.size(); ++k)
      if (std::abs(m.ev.claps[k] - t) <= 10.0) ++hits, e = std::abs(m.ev.claps[k] - t), used[k] = true;
    if (hits >= 1) ++s.found, s.err.push_back(e);
  }
  s.matched = int(std::count(used.begin(), used.end(), true));
  if (std::getenv("MICFIGURES_DEBUG"))
    for (size_t k = 0; k < m.ev.claps.size(); ++k)
      if (!used[k]) {
        double nearest = 1e9;
        for (double t : onsets)
          if (std::abs(m.ev.claps[k] - t) < std::abs(nearest)) nearest = m.ev.claps[k] - t;
        std::fprintf(stderr, "extra clap at %d ms (%+.1f ms from a clap), peak %.0f dBFS, background %d\n",
                     m.ev.claps[k], nearest, peakDb, background);
      }
  return s;
}

// Claps reported on sounds that hold none: each note from MIDI 40 to 84 of
// a steady tone (organ-like, sawtooth, sine), a held sung tone, a sung line
// and babble, 5 s each at -20 dBFS over a quiet room.
void NoClapFigures() {
  std::printf("\nNo claps: claps reported on 5 s of a sound alone at -20 dBFS, clap level %d (notes 40..84)\n",
              g_clapLevel);
  const int total = kRate * 5;
  auto run = [&](const std::vector<double>& t) {
    std::vector<double> x(size_t(total), 0.0);
    const auto n = WhiteNoise(total, 3);
    for (size_t i = 0; i < x.size(); ++i) x[i] = n[i] * DbToAmp(-70);
    // Every sound swells in 30 ms: a tone switched on at once starts with a click.
    for (size_t i = 0; i < t.size() && i + size_t(kRate / 5) < x.size(); ++i)
      x[i + size_t(kRate / 5)] += t[i] * DbToAmp(-20) * std::min(1.0, double(i) / (0.03 * kRate));
    TMicOnTestStream m(5, g_clapLevel, g_pitchLevel, g_model);
    m.Feed(ToPcm(x));
    if (std::getenv("MICFIGURES_DEBUG"))
      for (int32_t t : m.ev.claps) std::fprintf(stderr, "no claps: clap at %d ms\n", t);
    return int(m.ev.claps.size());
  };
  const char* kinds[] = {"organ", "sawtooth", "sine", "sung tone", "sung line", "babble"};
  for (int k = 0; k < 6; ++k) {
    int claps = 0, sounds = 0, worst = 0, worstNote = 0;
    for (int note = 40; note <= 84; note += g_quick ? 3 : 1) {
      if (k == 5 && note > 40 + (g_quick ? 9 : 3)) break;
      std::vector<double> t;
      const int length = total - kRate / 5;
      switch (k) {
        case 0: t = OrganTone(note, length); break;
        case 1: t = Generated(TWave::Sawtooth, note, length); break;
        case 2: t = Generated(TWave::Sine, note, length); break;
        case 3: t = Sung(note, length, unsigned(note)); break;
        case 4: t = SungLine(length, note - 5, note + 7, unsigned(note)); break;
        default: t = Babble(length, 6, unsigned(note)); break;
      }
      const int c = run(t);
      claps += c;
      ++sounds;
      if (c > worst) worst = c, worstNote = note;
    }
    std::printf("  %-12s %4d claps on %2d sounds (most: %d, on note %d)\n", kinds[k], claps, sounds, worst, worstNote);
  }
}

void ClapFigures() {
  std::printf("\nClaps, clap level %d: recall %% / precision %% (timing median / max ms)\n", g_clapLevel);
  struct TCond {
    const char* name;
    int background;
    double snr;
    bool goal;  // one of the conditions of the goal line
  } conds[] = {{"quiet room", 0, 0, true},
               {"pink noise 20 dB", 1, 20, true},
               {"pink noise 10 dB", 1, 10, true},
               {"sung tone 12 dB under", 2, 12, false},
               {"sung tone 6 dB under", 2, 6, false},
               {"sung tone at peak", 2, 0, false},
               {"sung line 12 dB under", 3, 12, true},
               {"organ at claps' level", 4, 0, true},
               {"organ 6 dB over", 4, -6, false},
               {"organ 10 dB over", 4, -10, false},
               {"babble 10 dB", 5, 10, true}};
  std::printf("(levels of noise, organ and babble against the claps' first 10 ms RMS; sung tones against their peak)\n");
  std::printf("%-22s", "peak");
  for (double db : {-30.0, -24.0, -18.0, -12.0, -6.0}) std::printf(" | %+4.0f dBFS               ", db);
  std::printf("| all\n");
  TClapScore goal;
  for (const TCond& c : conds) {
    std::printf("%-22s", c.name);
    TClapScore all;
    unsigned seed = 31;
    for (double db : {-30.0, -24.0, -18.0, -12.0, -6.0}) {
      TClapScore s;
      for (int rep = 0; rep < (g_quick ? 1 : 3); ++rep) s.Add(ClapRun(db, c.background, c.snr, seed++));
      all.Add(s);
      std::sort(s.err.begin(), s.err.end());
      std::printf(" | %5.1f / %5.1f (%3.1f/%4.1f)", 100.0 * s.found / std::max(1, s.claps),
                  100.0 * s.matched / std::max(1, s.reported), s.err.empty() ? 0.0 : s.err[s.err.size() / 2],
                  s.err.empty() ? 0.0 : s.err.back());
    }
    if (c.goal) goal.Add(all);
    std::sort(all.err.begin(), all.err.end());
    std::printf(" | %5.1f / %5.1f (%3.1f/%4.1f) n%d\n", 100.0 * all.found / std::max(1, all.claps),
                100.0 * all.matched / std::max(1, all.reported), all.err.empty() ? 0.0 : all.err[all.err.size() / 2],
                all.err.empty() ? 0.0 : all.err.back(), all.claps);
  }
  std::sort(goal.err.begin(), goal.err.end());
  std::printf("%-22s recall %.1f %%, precision %.1f %%, timing median %.1f ms, max %.1f ms (n%d)\n",
              "goal's six conditions", 100.0 * goal.found / std::max(1, goal.claps),
              100.0 * goal.matched / std::max(1, goal.reported), goal.err.empty() ? 0.0 : goal.err[goal.err.size() / 2],
              goal.err.empty() ? 0.0 : goal.err.back(), goal.claps);
}


// ---------------------------------------------------------------------------
// Claps as students clap them: close together, accented, in a live room,
// after a chord, and with the program's own metronome sounding through a
// loudspeaker.

// Tells the clap detector that a metronome click is due, and whether it is
// played where no clap is expected (a detector that can't be told so, or
// at all, is measured as it is).
template <class D>
auto TellClick(D& d, int64_t dueMs, int velocity, bool alone, int)
    -> decltype(d.ClickDue(dueMs, velocity, alone), void()) {
  d.ClickDue(dueMs, velocity, alone);
}
template <class D>
auto TellClick(D& d, int64_t dueMs, int velocity, bool, long) -> decltype(d.ClickDue(dueMs, velocity), void()) {
  d.ClickDue(dueMs, velocity);
}
template <class D>
void TellClick(D&, int64_t, int, bool, ...) {}

// Tells the clap detector how the program's click sounds at each velocity,
// as the program tells it (a detector that can't be told is measured as it is).
template <class D, class L>
auto TellClickLevels(D& d, const L& levels, int) -> decltype(d.KnowClickLevels(levels), void()) {
  d.KnowClickLevels(levels);
}
template <class D, class L>
void TellClickLevels(D&, const L&, ...) {}

struct TPlaced {
  int at;             // sample
  double db;          // level against the run's peak
  bool apart = false;  // counted apart as well (the soft claps of accents)
};

struct TClick {
  int due, at;  // samples: when the program plays it, when it reaches the microphone
  int velocity;
  bool alone = false;  // played where no clap is expected (a count-in)
};

// The reported claps of x heard through the program's microphone in rhythm
// mode; each click is told to the detector when the sequencer would hand it
// over (20 ms before it is due).
// levels: how the clicks sound at each velocity, as the program knows it
// (null: nothing known).
std::vector<int32_t> Listen(const std::vector<double>& x, const std::vector<TClick>& clicks = {},
                            const std::array<float, 128>* levels = nullptr) {
  TMicOnTestStream m(5, g_clapLevel, g_pitchLevel, g_model);
  if (levels) TellClickLevels(m.mic.Claps(), *levels, 0);
  const std::vector<int16_t> pcm = ToPcm(x);
  size_t next = 0;
  for (size_t i = 0; i + 128 <= pcm.size(); i += 128) {
    while (next < clicks.size() && clicks[next].due <= int(i) + 128 + kRate / 50) {
      TellClick(m.mic.Claps(), std::llround(clicks[next].due * 1000.0 / kRate), clicks[next].velocity,
                clicks[next].alone, 0);
      ++next;
    }
    m.fed += 128;
    m.stream.Feed(pcm.data() + i, 128);
  }
  return m.ev.claps;
}

// Reported claps against the claps placed: a clap is found when a report lies
// within 10 ms of its onset; apart: the same for the claps marked apart.
TClapScore ScorePlaced(const std::vector<int32_t>& reported, const std::vector<TPlaced>& claps, TClapScore* apart,
                       const char* what) {
  TClapScore s;
  s.claps = int(claps.size());
  s.reported = int(reported.size());
  std::vector<bool> used(reported.size(), false);
  for (const TPlaced& c : claps) {
    const double t = c.at * 1000.0 / kRate;
    int hits = 0;
    double e = 0;
    for (size_t k = 0; k < reported.size(); ++k)
      if (std::abs(reported[k] - t) <= 10.0) ++hits, e = std::abs(reported[k] - t), used[k] = true;
    if (hits >= 1) ++s.found, s.err.push_back(e);
    if (apart && c.apart) {
      ++apart->claps;
      if (hits >= 1) ++apart->found, apart->err.push_back(e);
    }
    if (hits == 0 && std::getenv("MICFIGURES_DEBUG"))
      std::fprintf(stderr, "%s: missed clap at %.0f ms (%+.0f dB)\n", what, t, c.db);
  }
  s.matched = int(std::count(used.begin(), used.end(), true));
  if (std::getenv("MICFIGURES_DEBUG"))
    for (size_t k = 0; k < reported.size(); ++k)
      if (!used[k]) std::fprintf(stderr, "%s: extra clap at %d ms\n", what, reported[k]);
  return s;
}

// The claps' sound at peakDb (each clap at its own level against it); the
// RMS of their first 10 ms, on average, goes to clapRms.
std::vector<double> PlacedClaps(const std::vector<TPlaced>& claps, int total, double peakDb, std::mt19937& rng,
                                double& clapRms) {
  std::vector<double> x(size_t(total), 0.0);
  double power = 0;
  for (const TPlaced& c : claps) {
    const auto shape = ClapShape(rng);
    const double amp = DbToAmp(peakDb + c.db);
    for (size_t i = 0; i < shape.size() && size_t(c.at) + i < x.size(); ++i) x[size_t(c.at) + i] += amp * shape[i];
    for (size_t i = 0; i < size_t(kRate / 100); ++i) power += amp * shape[i] * amp * shape[i];
  }
  clapRms = std::sqrt(power / std::max<double>(1.0, double(claps.size()) * (kRate / 100)));
  return x;
}

void AddQuietRoom(std::vector<double>& x, unsigned seed) {
  const auto n = WhiteNoise(int(x.size()), seed);
  for (size_t i = 0; i < x.size(); ++i) x[i] += n[i] * DbToAmp(-70);
}

// Groups of 2 to 8 claps minMs to maxMs apart, the groups 300 to 700 ms
// apart, each clap within 1.5 dB of the run's level.
std::vector<TPlaced> CloseClaps(int total, int minMs, int maxMs, std::mt19937& rng) {
  std::uniform_int_distribution<int> gap(minMs * kRate / 1000, maxMs * kRate / 1000), pause(kRate * 3 / 10, kRate * 7 / 10),
      size(2, 8);
  std::uniform_real_distribution<double> level(-1.5, 1.5);
  std::vector<TPlaced> claps;
  for (int at = kRate * 7 / 10; at + kRate / 5 < total; at += pause(rng))
    for (int n = size(rng), k = 0; k < n && at + kRate / 5 < total; ++k, at += gap(rng)) claps.push_back({at, level(rng)});
  return claps;
}

// Accents: a loud clap, then one or two claps underDb to underDb + 1 under
// it, each minMs to maxMs after the one before; 300 to 600 ms to the next.
std::vector<TPlaced> AccentedClaps(int total, double underDb, int minMs, int maxMs, std::mt19937& rng) {
  std::uniform_int_distribution<int> gap(minMs * kRate / 1000, maxMs * kRate / 1000), pause(kRate * 3 / 10, kRate * 6 / 10),
      softs(1, 2);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<TPlaced> claps;
  for (int at = kRate * 7 / 10; at + kRate < total; at += pause(rng)) {
    claps.push_back({at, 0.0});
    for (int k = 0, n = softs(rng); k < n; ++k) {
      at += gap(rng);
      claps.push_back({at, -underDb - u(rng), true});
    }
  }
  return claps;
}

// Claps 120 to 700 ms apart, within 3 dB of the run's level.
std::vector<TPlaced> SpreadClaps(int total, std::mt19937& rng) {
  std::uniform_int_distribution<int> gap(kRate * 12 / 100, kRate * 7 / 10);
  std::uniform_real_distribution<double> level(-3.0, 3.0);
  std::vector<TPlaced> claps;
  for (int at = kRate * 7 / 10; at + kRate / 5 < total; at += gap(rng)) claps.push_back({at, level(rng)});
  return claps;
}

struct TRow {
  const char* name;
  bool goal;
  std::function<TClapScore(double peakDb, unsigned seed, TClapScore* apart)> run;
};

// Rows of recall / precision per peak level, as ClapFigures shows them; the
// goal rows summed at the end, and the claps marked apart beside them.
void RowFigures(const char* title, const std::vector<TRow>& rows, const char* apartName = nullptr) {
  std::printf("\n%s, clap level %d: recall %% / precision %% (timing median / max ms)\n", title, g_clapLevel);
  std::printf("%-34s", "peak");
  for (double db : {-30.0, -24.0, -18.0, -12.0, -6.0}) std::printf(" | %+4.0f dBFS               ", db);
  std::printf("| all\n");
  TClapScore goal, goalApart;
  for (const TRow& row : rows) {
    if (!g_only.empty() && std::string(row.name).find(g_only) == std::string::npos) continue;
    std::printf("%-34s", row.name);
    TClapScore all, apart;
    unsigned seed = 41;
    for (double db : {-30.0, -24.0, -18.0, -12.0, -6.0}) {
      TClapScore s;
      for (int rep = 0; rep < (g_quick ? 1 : 3); ++rep) s.Add(row.run(db, seed++, &apart));
      all.Add(s);
      std::sort(s.err.begin(), s.err.end());
      std::printf(" | %5.1f / %5.1f (%3.1f/%4.1f)", 100.0 * s.found / std::max(1, s.claps),
                  100.0 * s.matched / std::max(1, s.reported), s.err.empty() ? 0.0 : s.err[s.err.size() / 2],
                  s.err.empty() ? 0.0 : s.err.back());
    }
    if (row.goal) goal.Add(all), goalApart.Add(apart);
    std::sort(all.err.begin(), all.err.end());
    std::printf(" | %5.1f / %5.1f (%3.1f/%4.1f) n%d", 100.0 * all.found / std::max(1, all.claps),
                100.0 * all.matched / std::max(1, all.reported), all.err.empty() ? 0.0 : all.err[all.err.size() / 2],
                all.err.empty() ? 0.0 : all.err.back(), all.claps);
    if (apartName && apart.claps) std::printf(", %s %.1f %% of %d", apartName, 100.0 * apart.found / apart.claps, apart.claps);
    std::printf("\n");
  }
  std::sort(goal.err.begin(), goal.err.end());
  std::printf("%-34s recall %.1f %%, precision %.1f %%, timing median %.1f ms, max %.1f ms (n%d)", "goal rows",
              100.0 * goal.found / std::max(1, goal.claps), 100.0 * goal.matched / std::max(1, goal.reported),
              goal.err.empty() ? 0.0 : goal.err[goal.err.size() / 2], goal.err.empty() ? 0.0 : goal.err.back(),
              goal.claps);
  if (apartName && goalApart.claps)
    std::printf("; %s %.1f %% of %d", apartName, 100.0 * goalApart.found / goalApart.claps, goalApart.claps);
  std::printf("\n");
}

// A scene of placed claps over a quiet room, pink noise snr dB under the
// claps' first 10 ms or a sung line snr dB under their peak; in a room of
// the given reverberation (rt60 0: none) when its claps sound.
TClapScore PlacedRun(const std::vector<TPlaced>& claps, int total, double peakDb, int background, double snr,
                     double rt60, double drr, unsigned seed, TClapScore* apart, const char* what) {
  std::mt19937 rng(seed);
  double clapRms = 0;
  std::vector<double> x = PlacedClaps(claps, total, peakDb, rng, clapRms);
  if (rt60 > 0) x = Convolve(x, RoomResponse(rt60, drr, seed + 7));
  AddQuietRoom(x, seed + 1);
  if (background == 1) {
    const auto n = PinkNoise(total, seed + 2);
    for (size_t i = 0; i < x.size(); ++i) x[i] += n[i] * clapRms / std::pow(10.0, snr / 20.0);
  } else if (background == 3) {
    const auto t = SungLine(total - kRate / 5, 45 + int(seed * 7 % 20), 57 + int(seed * 7 % 20), seed);
    for (size_t i = 0; i < t.size(); ++i) x[i + size_t(kRate / 5)] += t[i] * DbToAmp(peakDb) / std::pow(10.0, snr / 20.0);
  }
  return ScorePlaced(Listen(x), claps, apart, what);
}

void CloseClapFigures() {
  const int total = kRate * 12;
  auto close = [total](int minMs, int maxMs, int background, double snr, const char* what) {
    return [=](double db, unsigned seed, TClapScore* apart) {
      std::mt19937 rng(seed * 13);
      return PlacedRun(CloseClaps(total, minMs, maxMs, rng), total, db, background, snr, 0, 0, seed, apart, what);
    };
  };
  RowFigures("Close claps (groups of 2 to 8, each within 1.5 dB)",
             {{"100-170 ms apart, quiet room", true, close(100, 170, 0, 0, "close quiet")},
              {"100-170 ms apart, pink noise 20 dB", true, close(100, 170, 1, 20, "close pink")},
              {"100-170 ms apart, sung line 12 dB", true, close(100, 170, 3, 12, "close sung")},
              {"80-100 ms apart, quiet room", false, close(80, 100, 0, 0, "close 80")}});
  auto accents = [total](double under, int minMs, int maxMs, int background, double snr, const char* what) {
    return [=](double db, unsigned seed, TClapScore* apart) {
      std::mt19937 rng(seed * 17);
      return PlacedRun(AccentedClaps(total, under, minMs, maxMs, rng), total, db, background, snr, 0, 0, seed, apart,
                       what);
    };
  };
  RowFigures("Accented claps (a loud clap, then one or two soft ones)",
             {{"10-11 dB under, 150-200 ms, quiet", true, accents(10, 150, 200, 0, 0, "accents 10")},
              {"10-11 dB under, 150-200 ms, pink 20", true, accents(10, 150, 200, 1, 20, "accents pink")},
              {"7-8 dB under, 200 ms, quiet", true, accents(7, 195, 205, 0, 0, "accents 7")}},
             "soft claps");
  auto room = [total](double rt60, double drr, const char* what) {
    return [=](double db, unsigned seed, TClapScore* apart) {
      std::mt19937 rng(seed * 19);
      return PlacedRun(SpreadClaps(total, rng), total, db, 0, 0, rt60, drr, seed, apart, what);
    };
  };
  auto roomClose = [total](double rt60, double drr, const char* what) {
    return [=](double db, unsigned seed, TClapScore* apart) {
      std::mt19937 rng(seed * 23);
      return PlacedRun(CloseClaps(total, 100, 170, rng), total, db, 0, 0, rt60, drr, seed, apart, what);
    };
  };
  auto roomAccents = [total](double rt60, double drr, const char* what) {
    return [=](double db, unsigned seed, TClapScore* apart) {
      std::mt19937 rng(seed * 29);
      return PlacedRun(AccentedClaps(total, 10, 150, 200, rng), total, db, 0, 0, rt60, drr, seed, apart, what);
    };
  };
  RowFigures("Claps in a reverberant room (reverb energy against the direct sound's)",
             {{"RT60 0.5 s, reverb as loud", true, room(0.5, 0, "room 0.5")},
              {"RT60 0.75 s, reverb as loud", true, room(0.75, 0, "room 0.75")},
              {"RT60 1 s, reverb as loud", true, room(1.0, 0, "room 1")},
              {"RT60 1 s, reverb 6 dB louder", true, room(1.0, -6, "room 1 far")},
              {"RT60 1 s, close claps", true, roomClose(1.0, 0, "room 1 close")},
              {"RT60 1 s, accents", false, roomAccents(1.0, 0, "room 1 accents")}},
             "soft claps");
}

// Chords (or a sung note) starting every 2.2 s, rmsDb under the claps'
// peak; two claps after each, the first 100 to 500 ms after it starts, the
// second 150 to 450 ms later.
void ChordFigures() {
  const int total = kRate * 13;
  auto chords = [total](int kind, double under, const char* what) {
    return [=](double db, unsigned seed, TClapScore* apart) {
      std::mt19937 rng(seed * 31);
      std::uniform_int_distribution<int> first(kRate / 10, kRate / 2), second(kRate * 15 / 100, kRate * 45 / 100),
          root(45, 62);
      std::uniform_real_distribution<double> level(-2.0, 2.0);
      std::vector<TPlaced> claps;
      std::vector<double> bed(size_t(total), 0.0);
      const int every = kRate * 22 / 10;
      for (int start = kRate / 2; start + every <= total; start += every) {
        const double r = root(rng);
        const std::vector<double> notes = {r, r + 4 - (seed & 1), r + 7, r + 12};
        std::vector<double> t = kind == 0   ? PianoChord(notes, every, seed + unsigned(start))
                                : kind == 1 ? HeldChord(notes, every)
                                            : Sung(int(r), every, seed + unsigned(start));
        for (int i = 0; i < every; ++i)  // each dies away in its last 50 ms
          bed[size_t(start + i)] += t[size_t(i)] * DbToAmp(db - under) * std::min(1.0, double(every - i) / (0.05 * kRate));
        const int a = start + first(rng), b = a + second(rng);
        claps.push_back({a, level(rng)});
        if (b - start <= kRate * 95 / 100) claps.push_back({b, level(rng)});
      }
      double clapRms = 0;
      std::vector<double> x = PlacedClaps(claps, total, db, rng, clapRms);
      AddQuietRoom(x, seed + 1);
      for (size_t i = 0; i < x.size(); ++i) x[i] += bed[i];
      return ScorePlaced(Listen(x), claps, apart, what);
    };
  };
  RowFigures("Claps after a chord or a sung note rises (its RMS under the claps' peak)",
             {{"piano chord 12 dB under", true, chords(0, 12, "piano 12")},
              {"piano chord 6 dB under", false, chords(0, 6, "piano 6")},
              {"held chord swelling, 12 dB under", true, chords(1, 12, "held 12")},
              {"held chord swelling, 6 dB under", false, chords(1, 6, "held 6")},
              {"sung note rising, 12 dB under", true, chords(2, 12, "sung 12")}});
}

// The metronome through a small loudspeaker into the room: 4/4 at 60 to 140
// bpm, the first click of a bar louder (velocity 110, the others 90); each
// click reaches the microphone 20 to 120 ms after it is due (the output's
// latency and the way through the air), within 1.5 ms; the downbeat's peak
// clickDb against the claps' peak. One waiting bar, then four bars in which
// the claps fall (clapping: false, none): on the beat (within 25 ms of the
// click as the microphone hears it), on the half beat, or both.
TClapScore MetronomeRun(double peakDb, double clickDb, bool clapping, unsigned seed, const char* what) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> human(-8.0, 12.0);
  const double bpm = 60 + 80 * u(rng), beat = 60.0 / bpm * kRate, delay = (0.02 + 0.1 * u(rng)) * kRate;
  const int bars = 5, first = kRate / 2;
  const int total = first + int(bars * 4 * beat) + kRate;
  std::vector<TClick> clicks;
  std::vector<double> speaker(size_t(total), 0.0);
  for (int k = 0; k < bars * 4; ++k) {
    const int due = first + int(k * beat);
    const int at = due + int(delay + (u(rng) - 0.5) * 0.003 * kRate);
    const int velocity = k % 4 == 0 ? 110 : 90;
    clicks.push_back({due, at, velocity, false});
    const auto c = StickClick(unsigned(k % 4 == 0));
    const double amp = DbToAmp(peakDb + clickDb) * (velocity == 110 ? 1.0 : 0.67);
    for (size_t i = 0; i < c.size() && size_t(at) + i < speaker.size(); ++i) speaker[size_t(at) + i] += amp * c[i];
  }
  speaker = Convolve(ThroughSmallSpeaker(speaker), RoomResponse(0.4, 3, seed + 3));
  std::vector<TPlaced> claps;
  if (clapping) {
    for (int k = 4; k < bars * 4; ++k) {
      const double r = u(rng);
      const int on = clicks[size_t(k)].at + int(human(rng) * kRate / 1000);
      const int half = clicks[size_t(k)].at + int(beat / 2 + human(rng) * kRate / 1000);
      if (r < 0.5) claps.push_back({on, 3 * (u(rng) - 0.5) * 2});
      else if (r < 0.75) claps.push_back({on, 3 * (u(rng) - 0.5) * 2}), claps.push_back({half, 3 * (u(rng) - 0.5) * 2});
      else if (r < 0.9) claps.push_back({half, 3 * (u(rng) - 0.5) * 2});
    }
  }
  double clapRms = 0;
  std::vector<double> x = PlacedClaps(claps, total, peakDb, rng, clapRms);
  AddQuietRoom(x, seed + 1);
  for (size_t i = 0; i < x.size(); ++i) x[i] += speaker[i];
  return ScorePlaced(Listen(x, clicks), claps, nullptr, what);
}

void MetronomeFigures() {
  auto metronome = [](double clickDb, bool clapping, const char* what) {
    return [=](double db, unsigned seed, TClapScore*) { return MetronomeRun(db, clickDb, clapping, seed, what); };
  };
  std::printf("\nThe program's metronome through a loudspeaker, no clapping: claps reported (of clicks)\n");
  for (double clickDb : {-6.0, 0.0, 6.0}) {
    if (!g_only.empty() && g_only != "metronome alone") break;
    int reported = 0, clicks = 0;
    unsigned seed = 51;
    for (double db : {-30.0, -24.0, -18.0, -12.0, -6.0})
      for (int rep = 0; rep < (g_quick ? 1 : 3); ++rep) {
        const TClapScore s = MetronomeRun(db, clickDb, false, seed++, "metronome alone");
        reported += s.reported;
        clicks += 20;
      }
    std::printf("  clicks %+3.0f dB against a clap's peak: %d claps on %d clicks\n", clickDb, reported, clicks);
  }
  RowFigures("Claps on and between the metronome's clicks (its downbeat's peak against the claps')",
             {{"clicks 6 dB under the claps", true, metronome(-6, true, "metronome -6")},
              {"clicks at the claps' level", true, metronome(0, true, "metronome 0")},
              {"clicks 6 dB over the claps", false, metronome(6, true, "metronome +6")}});
}

// ---------------------------------------------------------------------------
// A student's room, built apart from the sections above: rooms from their
// shape (ShapedRoom: early reflections of the walls, a tail duller as it
// dies), a desktop speaker, headphones, a laptop's microphone with its gain
// control, and sounds that are no claps: the program's metronome, another
// metronome, a piano played, a voice counting, a sung line.

// Claps as a student claps them in a room: each placed clap through a room
// of the given shape heard close by (the direct sound 6 dB over the tail).
std::vector<double> ClapsInRoom(const std::vector<TPlaced>& claps, int total, double peakDb, double rt60, unsigned seed,
                                double& clapRms) {
  std::mt19937 rng(seed);
  std::vector<double> x = PlacedClaps(claps, total, peakDb, rng, clapRms);
  return Convolve(x, ShapedRoom(3.6, 4.4, 2.6, rt60, seed + 5));
}

// The program's metronome as a student meets it: 4/4 at 60 to 140 bpm, the
// downbeat at velocity 100 and the others at 80, each click due when the
// sequencer hands it over and heard 30 to 180 ms later (the sound server's
// latency, within 1 ms). output: 0 headphones (the clicks never reach the
// microphone), 1 a desktop speaker, 2 a laptop's small speaker, each in a
// room from its shape; clickDb: the downbeat's peak against the claps'.
// With a count-in, one bar of clicks told as played where no clap is
// expected (the program's count-in and question), then four bars of
// clapping; without one, five bars of clapping from the first click on.
// The claps: on the beat, on the beat and the half beat, or on the half
// beat only, 8 ms early on average (12 ms either way) against when the
// click is heard.
// The program's own click as a fresh user's settings play it: the drum
// channel's side stick (note 37), the downbeat at velocity 110 and the
// others at 90, rendered by the synthesizer from the installed SoundFont;
// scaled together so that the downbeat's peak is 1. Empty without one.
const std::vector<double>& ProgramClick(bool downbeat) {
  static const std::pair<std::vector<double>, std::vector<double>> clicks = [] {
    std::pair<std::vector<double>, std::vector<double>> c;
    const std::string sf = TFluidSynthEngine::FindSoundFont();
    if (sf.empty()) return c;
    TFluidSynthEngine synth(kHiRate);
    if (!synth.LoadNow(sf)) return c;
    c.first = RenderDrum(synth, 37, 110, kRate / 4);
    c.second = RenderDrum(synth, 37, 90, kRate / 4);
    double peak = 0;
    for (double v : c.first) peak = std::max(peak, std::abs(v));
    if (peak <= 0) return decltype(c){};
    for (double& v : c.first) v /= peak;
    for (double& v : c.second) v /= peak;
    return c;
  }();
  return downbeat ? clicks.first : clicks.second;
}

// How the clicks sound at each velocity, as the program knows it: the own
// click's worked out by the program's own probe of the SoundFont (the
// metronome's note at its two velocities); the modelled stick's by the same
// comparison of its two sounds as played (a knock of its own at each: nothing
// known).
const std::array<float, 128>& ClickLevels(bool ownClick) {
  static const std::array<float, 128> own = [] {
    const int velocities[] = {110, 90};
    return RenderClickLevels(TFluidSynthEngine::FindSoundFont(), 9, 0, 37, velocities, 2);
  }();
  static const std::array<float, 128> stick = [] {
    const int velocities[] = {100, 80};
    const auto down = StickClick(1), other = StickClick(0);
    std::vector<float> a(down.size()), b(down.size());
    for (size_t i = 0; i < a.size(); ++i) a[i] = float(down[i]), b[i] = float(0.64 * other[i]);
    const float* renders[] = {a.data(), b.data()};
    return TClapDetector::ClickLevelsOf(velocities, renders, 2, int(a.size()));
  }();
  return ownClick ? own : stick;
}

// ownClick: the program's own click (ProgramClick, told at velocities 110
// and 90) in place of the modelled stick.
TClapScore StudentMetronomeRun(double peakDb, int output, bool countIn, double clickDb, bool clapping, unsigned seed,
                               const char* what, bool ownClick = false) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> human(-8.0, 12.0);
  const double bpm = 60 + 80 * u(rng), beat = 60.0 / bpm * kRate, delay = (0.03 + 0.15 * u(rng)) * kRate;
  const int bars = 5, first = kRate;
  const int total = first + int(bars * 4 * beat) + kRate;
  std::vector<TClick> clicks;
  std::vector<double> out(size_t(total), 0.0);
  for (int k = 0; k < bars * 4; ++k) {
    const int due = first + int(k * beat);
    const int at = due + int(delay + (u(rng) - 0.5) * 0.002 * kRate);
    const int velocity = ownClick ? (k % 4 == 0 ? 110 : 90) : (k % 4 == 0 ? 100 : 80);
    clicks.push_back({due, at, velocity, countIn && k < 4});
    const auto c = ownClick ? ProgramClick(k % 4 == 0) : StickClick(unsigned(k % 4 == 0));
    const double amp = DbToAmp(peakDb + clickDb) * (ownClick || k % 4 == 0 ? 1.0 : 0.64);
    for (size_t i = 0; i < c.size() && size_t(at) + i < out.size(); ++i) out[size_t(at) + i] += amp * c[i];
  }
  if (output == 0) {
    std::fill(out.begin(), out.end(), 0.0);
  } else {
    out = output == 1 ? ThroughDesktopSpeaker(out) : ThroughSmallSpeaker(out);
    out = Convolve(out, ShapedRoom(3.6, 4.4, 2.6, 0.45, seed + 3));
  }
  std::vector<TPlaced> claps;
  if (clapping) {
    auto level = [&] { return 3 * (u(rng) - 0.5) * 2; };
    for (int k = countIn ? 4 : 0; k < bars * 4; ++k) {
      const double r = u(rng);
      const int on = clicks[size_t(k)].at + int(human(rng) * kRate / 1000);
      const int half = clicks[size_t(k)].at + int(beat / 2 + human(rng) * kRate / 1000);
      if (r < 0.5) claps.push_back({on, level()});
      else if (r < 0.75) claps.push_back({on, level()}), claps.push_back({half, level()});
      else if (r < 0.9) claps.push_back({half, level()});
    }
  }
  double clapRms = 0;
  std::vector<double> x = ClapsInRoom(claps, total, peakDb, 0.45, seed + 9, clapRms);
  AddQuietRoom(x, seed + 1);
  for (size_t i = 0; i < x.size(); ++i) x[i] += out[i];
  return ScorePlaced(Listen(x, clicks, &ClickLevels(ownClick)), claps, nullptr, what);
}

void StudentMetronomeFigures() {
  std::printf("\nThe program's metronome alone, clicks at the claps' peak: claps reported (of clicks)\n");
  for (int output : {1, 2})
    for (bool countIn : {true, false}) {
      if (!g_only.empty() && g_only != "student metronome alone") break;
      int reported = 0, clicks = 0;
      unsigned seed = 61;
      for (double db : {-30.0, -24.0, -18.0, -12.0, -6.0})
        for (int rep = 0; rep < (g_quick ? 1 : 3); ++rep) {
          for (double clickDb : {0.0, 6.0}) {
            reported += StudentMetronomeRun(db, output, countIn, clickDb, false, seed++, "student metronome alone").reported;
            clicks += 20;
          }
        }
      std::printf("  %-16s %-15s (clicks 0 and +6 dB): %d claps on %d clicks\n",
                  output == 1 ? "desktop speaker," : "laptop speaker,", countIn ? "with count-in" : "no count-in",
                  reported, clicks);
    }
  const bool own = !ProgramClick(true).empty();
  if (own)
    for (int output : {1, 2})
      for (bool countIn : {true, false}) {
        if (!g_only.empty() && g_only != "student metronome alone") break;
        int reported = 0, clicks = 0;
        unsigned seed = 161;
        for (double db : {-30.0, -24.0, -18.0, -12.0, -6.0})
          for (int rep = 0; rep < (g_quick ? 1 : 3); ++rep)
            for (double clickDb : {0.0, 6.0}) {
              reported += StudentMetronomeRun(db, output, countIn, clickDb, false, seed++, "own click alone", true).reported;
              clicks += 20;
            }
        std::printf("  %-16s %-15s the program's own click (0 and +6 dB): %d claps on %d clicks\n",
                    output == 1 ? "desktop speaker," : "laptop speaker,", countIn ? "with count-in" : "no count-in",
                    reported, clicks);
      }
  else
    std::printf("  (no SoundFont installed: the program's own click is not measured)\n");
  auto run = [](int output, bool countIn, double clickDb, const char* what, bool ownClick = false) {
    return [=](double db, unsigned seed, TClapScore*) {
      return StudentMetronomeRun(db, output, countIn, clickDb, true, seed * 7 + 3, what, ownClick);
    };
  };
  RowFigures("Claps with the program's metronome through headphones and loudspeakers (clicks against the claps' peak)",
             {{"headphones, count-in", true, run(0, true, 0, "headphones count-in")},
              {"headphones, no count-in", true, run(0, false, 0, "headphones")},
              {"desktop speaker, count-in, 0 dB", true, run(1, true, 0, "desktop count-in")},
              {"desktop speaker, no count-in, 0 dB", true, run(1, false, 0, "desktop")},
              {"laptop speaker, count-in, 0 dB", true, run(2, true, 0, "laptop count-in")},
              {"laptop speaker, no count-in, 0 dB", true, run(2, false, 0, "laptop")},
              {"desktop speaker, count-in, +6 dB", false, run(1, true, 6, "desktop count-in +6")},
              {"desktop, count-in, own click", false, run(1, true, 0, "desktop count-in own", own)},
              {"desktop, no count-in, own click", false, run(1, false, 0, "desktop own", own)},
              {"laptop, count-in, own click", false, run(2, true, 0, "laptop count-in own", own)},
              {"laptop, no count-in, own click", false, run(2, false, 0, "laptop own", own)}});
}

// Claps among the sounds of a student's room, in a room from its shape:
// kind 0 another metronome (a wood block at 50 to 180 bpm, its peak at the
// claps'), claps on its clicks (within 30 ms) and between them; 1 a piano
// played, its RMS 12 dB under the claps' peak, claps 120 to 700 ms apart;
// 2 a voice counting the beats, its RMS 6 dB under the claps' peak, claps
// on and between the beats; 8 the same voice as first modelled, its
// consonants louder than the claps (shown, not a goal); 3 accented claps
// (a loud one, then one or two 10 dB under) through a laptop's microphone
// whose gain control raises the room's noise in quiet and pulls the level
// down after the loud one (ThroughLaptopGainControl); 7 the same through
// the first model of it, a peak limiter that hardly raises the noise
// (ThroughPeakLimiter; shown, not a goal); 9 a loud sung line (its RMS 11 dB
// under the claps' peak) in a live room (RT60 0.9 s), claps 120 to 700 ms
// apart; 4 the same line 6 dB under (shown, not a goal); 5 the piano 6 dB
// under (shown, not a goal); 6 the claps alone, 120 to 700 ms apart, in the
// room of 0.45 s.
//
// How loud the sung line is: in recordings of claps under a loud sung line
// in a live room, the detector as it was before it learnt tonal sounds found
// 9 of 23 claps (39 %). On this scene the same detector finds 40-42 % (three
// sets of seeds) with the voice 11 dB under the claps' peak, 5.7 % with it 6
// dB under: the 6 dB line is louder against the claps than in those
// recordings, so it is shown and the 11 dB line is the goal.
TClapScore RoomSoundRun(double peakDb, int kind, unsigned seed, const char* what, TClapScore* apart = nullptr) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int total = kRate * 12;
  std::vector<TPlaced> claps;
  std::vector<double> other(size_t(total), 0.0);
  double rt60 = 0.45;
  if (kind == 0 || kind == 2 || kind == 8) {
    const double beat = 60.0 / (kind == 0 ? 50 + 130 * u(rng) : 70 + 50 * u(rng)) * kRate;
    std::vector<int> beats;
    for (double at = kRate * 0.6; at < total - kRate / 2; at += beat) beats.push_back(int(at));
    if (kind == 0) {
      for (size_t b = 0; b < beats.size(); ++b) {
        const auto c = WoodBlock(seed + unsigned(b));
        const double amp = DbToAmp(peakDb) * (b % 4 == 0 ? 1.0 : 0.8);
        for (size_t i = 0; i < c.size() && size_t(beats[b]) + i < other.size(); ++i) other[size_t(beats[b]) + i] += amp * c[i];
      }
    } else {
      other = CountingVoice(total, beats, seed & 1, seed, kind == 8);
      for (double& v : other) v *= DbToAmp(peakDb - 6);
    }
    for (size_t b = 1; b + 1 < beats.size(); ++b) {
      const double r = u(rng);
      std::normal_distribution<double> near(0.0, kind == 0 ? 15.0 : 12.0);
      if (r < 0.5) claps.push_back({beats[b] + int(near(rng) * kRate / 1000), 3 * (u(rng) - 0.5) * 2});
      if (r > 0.3) claps.push_back({beats[b] + int(beat * (0.35 + 0.3 * u(rng))), 3 * (u(rng) - 0.5) * 2});
    }
  } else if (kind == 1 || kind == 5) {
    std::vector<int> strikes;
    other = PianoPlaying(total, 50, 76, seed, strikes);
    for (double& v : other) v *= DbToAmp(peakDb - (kind == 1 ? 12 : 6));
    claps = SpreadClaps(total, rng);
  } else if (kind == 3 || kind == 7) {
    claps = AccentedClaps(total, 10, 150, 300, rng);
  } else if (kind == 6) {
    claps = SpreadClaps(total, rng);
  } else {
    rt60 = 0.9;
    other = SungLine(total - kRate / 5, 52 + int(seed * 7 % 12), 64 + int(seed * 7 % 12), seed);
    other.insert(other.begin(), size_t(kRate / 5), 0.0);
    for (double& v : other) v *= DbToAmp(peakDb - (kind == 9 ? 11 : 6));
    claps = SpreadClaps(total, rng);
  }
  double clapRms = 0;
  std::vector<double> x = ClapsInRoom(claps, total, peakDb, rt60, seed + 9, clapRms);
  if (kind != 3 && kind != 7) {
    other = Convolve(other, ShapedRoom(3.6, 4.4, 2.6, rt60, seed + 11));
    for (size_t i = 0; i < x.size(); ++i) x[i] += other[i];
  }
  AddQuietRoom(x, seed + 1);
  if (kind == 3) x = ThroughLaptopGainControl(x, seed + 13);
  if (kind == 7) x = ThroughPeakLimiter(x, DbToAmp(-20), 12.0);
  return ScorePlaced(Listen(x), claps, apart, what);
}

void RoomSoundFigures() {
  auto run = [](int kind, const char* what) {
    return [=](double db, unsigned seed, TClapScore* apart) { return RoomSoundRun(db, kind, seed * 11 + 5, what, apart); };
  };
  RowFigures("Claps among the sounds of a student's room",
             {{"claps alone in the room", true, run(6, "room alone")},
              {"another metronome (wood block)", true, run(0, "other metronome")},
              {"a piano playing, 12 dB under", true, run(1, "piano")},
              {"a voice counting the beats", true, run(2, "counting")},
              {"counting voice, consonants louder than the claps (old model)", false, run(8, "counting old")},
              {"laptop mic's gain control, accents", true, run(3, "laptop agc")},
              {"laptop mic, limiter (old model)", false, run(7, "laptop limiter")},
              {"loud sung line, live room", true, run(9, "sung live")},
              {"loud sung line 6 dB, live room", false, run(4, "sung live 6")},
              {"a piano playing, 6 dB under", false, run(5, "piano 6")}},
             "soft claps");
}

// ---------------------------------------------------------------------------
// The second family of scenes (SecondRoom.h), built apart from everything
// above: per condition, recall and precision on the held-out half of its
// seeds (--tuning: the tuning half), the false claps, and how long after
// its onset each found clap was reported (the clock of the samples fed when
// the detector said so).

struct TSecondScore {
  int claps = 0, found = 0, reported = 0, matched = 0, prompt = 0, scenes = 0;
  double seconds = 0, worstLate = 0;
  int clicks = 0;
  void Add(const TSecondScore& o) {
    claps += o.claps, found += o.found, reported += o.reported, matched += o.matched, prompt += o.prompt;
    scenes += o.scenes, seconds += o.seconds, clicks += o.clicks;
    worstLate = std::max(worstLate, o.worstLate);
  }
};

// The detector's reports with the moment each was made.
struct TTimedClaps final : IMicEvents {
  const int64_t* fed = nullptr;
  std::vector<std::pair<int32_t, double>> claps;  // reported onset (ms), reported when (ms)
  void WaveBuffer(int) override {}
  void Clap(int32_t t) override { claps.push_back({t, double(*fed) * 1000.0 / kRate}); }
  void PeakLevel(int, int32_t) override {}
  void AnalysisError(const char*, const char*) override {}
};

// The microphone is handed the program's output (the scene's reference,
// block by block as the output's callback renders it), as the program's
// own microphone is while the built-in synthesizer plays: the clap detector
// follows the clicks by it. --no-reference: not (MIDI out to another
// synthesizer).
bool g_echo = true;

TSecondScore SecondRoomRun(const secondroom::TScene& scene, bool programSound, const char* what) {
  TTestMicStream stream;
  TTimedClaps ev;
  int64_t fed = 0;
  ev.fed = &fed;
  TEchoReference reference;
  TMicInput mic(stream, ev, g_echo ? &reference : nullptr);
  const int outBlock = TAudioOutput::kBlockFrames;
  size_t outFrame = 0;
  const size_t outFrames = scene.reference.size() / 2;
  mic.Wave().SetClock([&fed] { return int64_t(std::llround(fed * 1000.0 / kRate)); });
  mic.StartMicInput(5, g_clapLevel, g_pitchLevel, false);
  if (programSound) TellClickLevels(mic.Claps(), ClickLevels(true), 0);
  const std::vector<int16_t> pcm = ToPcm(scene.mic);
  if (const char* dump = std::getenv("MICFIGURES_DUMP")) {
    // The scene as the microphone hands it over (raw int16 at 11025 Hz).
    const std::string path = std::string(dump) + "/" + what + ".s16";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(pcm.data(), sizeof(int16_t), pcm.size(), f);
      std::fclose(f);
    }
  }
  size_t next = 0;
  for (size_t i = 0; i + 128 <= pcm.size(); i += 128) {
    const double endMs = double(i + 128) * 1000.0 / kRate;
    while (next < scene.told.size() && scene.told[next].dueMs <= endMs + 20.0) {
      const secondroom::TTold& t = scene.told[next++];
      if (t.note)
        mic.Claps().NoteDue(std::llround(t.dueMs));
      else
        TellClick(mic.Claps(), std::llround(t.dueMs), t.velocity, t.alone, 0);
    }
    // The output renders its blocks as their time comes, ahead of what the
    // microphone hears of them.
    while (g_echo && outFrame + size_t(outBlock) <= outFrames &&
           double(outFrame) * 1000.0 / secondroom::kOutRate <= endMs + 5.0) {
      reference.OutputRendered(scene.reference.data() + outFrame * 2, outBlock, secondroom::kOutRate,
                               int64_t(std::llround(double(outFrame) * 1e6 / secondroom::kOutRate)));
      outFrame += size_t(outBlock);
    }
    fed += 128;
    stream.Feed(pcm.data() + i, 128);
  }
  TSecondScore s;
  s.scenes = 1;
  s.seconds = double(pcm.size()) / kRate;
  for (const auto& t : scene.told) s.clicks += t.note ? 0 : 1;
  s.claps = int(scene.clapsMs.size());
  s.reported = int(ev.claps.size());
  std::vector<bool> used(ev.claps.size(), false);
  for (double onset : scene.clapsMs) {
    int best = -1;
    for (size_t k = 0; k < ev.claps.size(); ++k)
      if (std::abs(ev.claps[k].first - onset) <= 10.0) {
        if (best < 0) best = int(k);
        used[k] = true;
      }
    if (best >= 0) {
      ++s.found;
      const double late = ev.claps[size_t(best)].second - onset;
      s.worstLate = std::max(s.worstLate, late);
      if (late <= 150.0) ++s.prompt;
    } else if (std::getenv("MICFIGURES_DEBUG")) {
      std::fprintf(stderr, "%s: missed clap at %.1f ms\n", what, onset);
    }
  }
  s.matched = int(std::count(used.begin(), used.end(), true));
  if (std::getenv("MICFIGURES_DEBUG"))
    for (size_t k = 0; k < ev.claps.size(); ++k)
      if (!used[k]) std::fprintf(stderr, "%s: extra clap at %d ms\n", what, ev.claps[k].first);
  return s;
}

int g_secondScenes = 12;       // scenes per condition and half
bool g_secondTuning = false;   // report the tuning half instead of the held-out one

void SecondRoomFigures() {
  const bool sf = secondroom::HaveSoundFont();
  std::printf("\nThe second family of scenes (%s half, %d scenes a condition), clap level %d%s\n",
              g_secondTuning ? "tuning" : "held-out", g_secondScenes, g_clapLevel,
              g_echo ? "" : ", without the program's output (MIDI out)");
  std::printf("%-44s %7s %7s %6s %6s %8s %9s\n", "condition", "recall", "precis", "false", "claps", "<=150ms",
              "latest ms");
  TSecondScore all;
  for (const secondroom::TCondition& c : secondroom::Conditions()) {
    if (!g_only.empty() && std::string(c.name).find(g_only) == std::string::npos) continue;
    if (c.programSound && !sf) {
      std::printf("%-44s (no SoundFont installed: not measured)\n", c.name);
      continue;
    }
    TSecondScore s;
    for (int k = 0; k < g_secondScenes; ++k)
      s.Add(SecondRoomRun(secondroom::MakeScene(c.kind, secondroom::SceneSeed(k, !g_secondTuning)), c.programSound,
                          c.name));
    all.Add(s);
    const int falseClaps = s.reported - s.matched;
    if (c.noClaps)
      std::printf("%-44s %7s %7s %6d %6s %8s %9s  (%.1f a minute, %d clicks)\n", c.name, "-", "-", falseClaps, "-", "-",
                  "-", falseClaps * 60.0 / std::max(1.0, s.seconds), s.clicks);
    else
      std::printf("%-44s %6.1f%% %6.1f%% %6d %6d %7.1f%% %9.0f\n", c.name, 100.0 * s.found / std::max(1, s.claps),
                  100.0 * s.matched / std::max(1, s.reported), falseClaps, s.claps,
                  100.0 * s.prompt / std::max(1, s.found), s.worstLate);
    std::fflush(stdout);
  }
  std::printf("%-44s %6.1f%% %6.1f%% %6d %6d %7.1f%% %9.0f\n", "all conditions", 100.0 * all.found / std::max(1, all.claps),
              100.0 * all.matched / std::max(1, all.reported), all.reported - all.matched, all.claps,
              100.0 * all.prompt / std::max(1, all.found), all.worstLate);
}

}  // namespace

int main(int argc, char** argv) {
  bool pitch = true, claps = true, studentOnly = false, roomOnly = false, secondOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pitch-level" && i + 1 < argc) g_pitchLevel = std::atoi(argv[++i]);
    else if (a == "--clap-level" && i + 1 < argc) g_clapLevel = std::atoi(argv[++i]);
    else if (a == "--model" && i + 1 < argc) g_model = std::atoi(argv[++i]);
    else if (a == "--quick") g_quick = true;
    else if (a == "--whole-tone-truth") g_wholeToneTruth = true;
    else if (a == "--at-open") g_leadIn = 0;
    else if (a == "--vibrato" && i + 1 < argc) g_vibrato = std::atof(argv[++i]);
    else if (a == "--only" && i + 1 < argc) g_only = argv[++i];
    else if (a == "--note" && i + 1 < argc) g_note = std::atoi(argv[++i]);
    else if (a == "--claps-only") pitch = false;
    else if (a == "--pitch-only") claps = false;
    else if (a == "--student-claps") pitch = false, studentOnly = true;
    else if (a == "--student-room") pitch = false, roomOnly = true;
    else if (a == "--second-room") pitch = false, secondOnly = true;
    else if (a == "--tuning") g_secondTuning = true;
    else if (a == "--no-reference") g_echo = false;
    else if (a == "--scenes" && i + 1 < argc) g_secondScenes = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(
          stderr,
          "usage: micfigures [--pitch-level N] [--clap-level N] [--model M] [--quick]\n"
          "                  [--claps-only|--pitch-only|--student-claps|--student-room|--second-room]\n"
          "                  [--tuning] [--scenes N] [--no-reference]\n"
          "                  [--only FAMILY] [--note N] [--whole-tone-truth] [--at-open] [--vibrato CENTS]\n");
      return 2;
    }
  }
  if (pitch) {
    const std::string sf = TFluidSynthEngine::FindSoundFont();
    std::unique_ptr<TFluidSynthEngine> synth;
    if (sf.empty()) {
      std::fprintf(stderr, "no General MIDI SoundFont installed: generated tones only\n");
    } else {
      synth = std::make_unique<TFluidSynthEngine>(kHiRate);
      if (!synth->LoadNow(sf)) synth.reset();
    }
    PitchFigures(synth.get());
    UnderFigures(synth.get());
    NoToneFigures();
  }
  if (claps && secondOnly) {
    SecondRoomFigures();
    return 0;
  }
  if (claps) {
    if (!studentOnly && !roomOnly) {
      NoClapFigures();
      if (g_only == "no claps") return 0;
      ClapFigures();
    }
    if (!roomOnly) {
      CloseClapFigures();
      ChordFigures();
      MetronomeFigures();
    }
    StudentMetronomeFigures();
    RoomSoundFigures();
  }
  return 0;
}
