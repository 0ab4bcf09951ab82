// SPDX-License-Identifier: GPL-3.0-or-later
// Microphone test signals from real instrument sounds and claps: tones of
// the built-in synthesizer rendered at four times the microphone's rate and
// filtered down, with noise; the pitch a tone really has; noise-burst claps
// over background noise. Used by the microphone tests and by the comparison
// program in tools/miccompare.
//
// The generators are built at the build type's optimisation in their own
// library (signals/MicSignals.cpp, hm_test_signals), not at the -O0 of the
// test programs' own code: they compute every sample of seconds of sound,
// partial by partial, and unoptimised they would take most of the suite's
// time. A new generator goes there too; only small helpers stay inline here.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "MicTestSupport.h"
#include "audio/AudioAnalysis_Mic.h"
#include "audio/platform/FluidSynthEngine.h"
#include "audio/platform/MicStream.h"

namespace micsignals {

constexpr int kRate = 11025;
constexpr int kOversample = 4;
constexpr int kHiRate = kRate * kOversample;

// Windowed-sinc low pass for the 4:1 decimation, cut off at 4.8 kHz.
const std::vector<double>& LowPass();

struct TInstrument {
  const char* name;
  int program;
  double minRight;  // share of steady frames named right
};

// One held tone of the synthesizer, mono, at the synthesizer's own level:
// rendered at four times the microphone rate and filtered down, as a sound
// card's converter would (so that no harmonic folds back into the band).
// bendCents: the channel's pitch bend while the note sounds (the
// synthesizer bends by up to two semitones). The release is left to die
// away before the next tone.
std::vector<double> RenderFiltered(TFluidSynthEngine& synth, int program, int note, int frames, double bendCents = 0.0);

// One held tone rendered as 16-bit mono with noise snrDb below its power.
std::vector<int16_t> RenderTone(TFluidSynthEngine& synth, int program, int note, int frames, double snrDb,
                                unsigned seed);

// The tone's own pitch, measured over the whole held part: the harmonic
// sum of a DFT scanned in half-cent steps within 40 cents of the note. Sound
// fonts tune their samples a few cents off equal temperament; the detector
// is judged against what sounds, not against the nominal pitch.
double MeasuredPitch(const std::vector<int16_t>& sig, int from, int note);

// Start of the held part of a rendered tone (the attack is not steady).
inline int HeldStart() { return kRate * 15 / 100; }

double FrameRms(const int16_t* x, int n);

// How a detector names the steady frames of one rendered tone, in
// half-overlapping frames. The steady part of a tone starts after its attack
// (HeldStart) and lasts while the tone stays within 10 dB of its loudest
// frame and above the detection level; it ends at the first frame that is
// not. A frame is below the detection level when its harmonic sum does not
// stand out of its noise floor by the pitch threshold: the sensitivity setting's own measure of
// a tone loud enough to be named (a piano tone dies away into it, and from
// there on "no tone" is the right answer). Every instrument, and the other
// detector in tools/mic-compare, is judged on the same part.
struct TSteadyFrames {
  int frames = 0, right = 0;
  std::vector<double> errors;  // cents from the tone's own pitch, right notes only
  int first = -1, last = -1;   // sample range of the steady frames
  // The loudest frame, relative to the tone's loudest, at which the steady
  // part ended because the tone fell below the detection level (dB; -100
  // when it never did).
  double endedBelowLevelDb = -100.0;
  void Add(const TSteadyFrames& o) {
    frames += o.frames;
    right += o.right;
    errors.insert(errors.end(), o.errors.begin(), o.errors.end());
    endedBelowLevelDb = std::max(endedBelowLevelDb, o.endedBelowLevelDb);
  }
  double Median() const {
    std::vector<double> e = errors;
    if (e.empty()) return 0;
    std::nth_element(e.begin(), e.begin() + long(e.size() / 2), e.end());
    return e[e.size() / 2];
  }
};

TSteadyFrames AnalyseSteadyFrames(TPitchDetector& p, const std::vector<int16_t>& sig, int note, double truth);

// A sung-like tone: a fundamental with harmonics falling off by 6 dB an
// octave and a bump near 3 kHz (the singer's brightness), vibrato of
// +-vibratoCents at 5.5 Hz, a 60 ms swell and fade, breath noise snrDb below,
// at an RMS of `rms` (4000 is a singer at arm's length from the microphone).
std::vector<int16_t> SungTone(double note, int frames, double rms = 4000.0, double vibratoCents = 25.0,
                              double snrDb = 25.0, unsigned seed = 5);

// Claps (sharp noise bursts dying away in about 15 ms) starting at the given
// sample positions, over a room's background noise, in a track of `total`
// samples.
std::vector<int16_t> ClapsAt(const std::vector<int>& starts, int total, unsigned seed);

// A track of claps 0.3 to 0.8 s apart; the claps' starts in ms go to OnsetsMs.
std::vector<int16_t> ClapTrack(int seconds, unsigned seed, std::vector<double>& OnsetsMs);

// Claps brought to `peak` (an amplitude) at their loudest sample, over a
// tone as long as they are that sounds under them from the start.
std::vector<double> ClapsOverTone(const std::vector<int16_t>& claps, double peak, const std::vector<int16_t>& tone);

// A clap: a noise burst rising in 2 ms and dying away in about 15 ms, peak 1
// (kRate / 10 samples: an even count, so a normal distribution shared by
// several claps draws the same as one made for each).
std::vector<double> ClapShape(std::mt19937& rng);

// Levels in dBFS: 0 dBFS is an amplitude (or RMS) of 32768.
constexpr double kFullScale = 32768.0;
inline double DbToAmp(double db) { return kFullScale * std::pow(10.0, db / 20.0); }

// Pink noise (-3 dB per octave) of unit RMS.
std::vector<double> PinkNoise(int count, unsigned seed);

std::vector<double> WhiteNoise(int count, unsigned seed);

// Sounds that are neither a clear tone nor a clap, all of unit RMS over
// their whole length (scale them to a level with DbToAmp).

namespace detail {
void ToUnitRms(std::vector<double>& x);

// A vowel's resonances (centre, bandwidth in Hz, gain) over a source whose
// partials fall by 6 dB an octave: the amplitude of a partial at f Hz.
struct TVowel {
  double f1, f2, f3;
};
inline const TVowel kVowels[] = {{730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240},
                                 {530, 1840, 2480}, {570, 840, 2410},  {440, 1020, 2240}};
inline double VowelGain(const TVowel& v, double f) {
  auto res = [f](double c, double b) { return 1.0 / (1.0 + ((f - c) / b) * ((f - c) / b)); };
  return 0.05 + res(v.f1, 90) + 0.7 * res(v.f2, 110) + 0.4 * res(v.f3, 160) + 0.5 * res(3000.0, 500.0);
}

// A two-pole resonator over white noise (a fricative, a breath).
struct TResonator {
  double a1 = 0, a2 = 0, y1 = 0, y2 = 0, g = 1;
  TResonator(double centre, double bandwidth) {
    const double r = std::exp(-M_PI * bandwidth / kRate);
    a1 = 2 * r * std::cos(2 * M_PI * centre / kRate);
    a2 = -r * r;
    g = 1 - r;
  }
  double operator()(double x) {
    const double y = g * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};
}  // namespace detail

// A sung line: notes of 0.25 to 0.7 s between lowNote and highNote, joined
// by a glide of 40 to 80 ms or, now and then, by a breath (the voice falls
// 25 dB for 60 to 120 ms and swells again); each note with its own vowel
// and a vibrato of 4.8 to 6.5 Hz, 20 to 60 cents, that sets in after 150 ms;
// breath noise 30 dB under the voice.
std::vector<double> SungLine(int frames, double lowNote, double highNote, unsigned seed);

// An organ-like tone: a steady note (no vibrato, no change in level once
// it has sounded for 80 ms) whose partials fall off slowly, up to the top of
// the band, as a principal with a mixture.
std::vector<double> OrganTone(double note, int frames);

// Babble: `talkers` voices at about the same level, half of them low
// (100 to 140 Hz) and half high (180 to 250 Hz), each speaking phrases of 1
// to 2.5 s with pauses of 0.15 to 0.6 s; a phrase is syllables of 120 to
// 300 ms, each a vowel on a falling or rising pitch, opened by a fricative
// (a band of noise), a plosive (a short burst) or nothing.
std::vector<double> Babble(int frames, int talkers, unsigned seed);

// Mains hum: `mains` Hz (50 or 60) and its harmonics up to the twelfth, as
// a transformer or a ground loop puts it into a microphone's input: steady,
// each partial a narrow line.
std::vector<double> Hum(double mains, int frames, unsigned seed);

std::vector<int16_t> ToPcm(const std::vector<double>& x);

// The program's microphone (TMicInput) on a test stream, at the given
// levels and harmonics model (-1: the one it opens with): every sample goes
// through the capture's callback in blocks of 128, as PortAudio's would, and
// the clock is the samples fed.
struct TMicOnTestStream {
  TTestMicStream stream;
  TRecordedMicEvents ev;
  TMicInput mic{stream, ev};
  int64_t fed = 0;
  TMicOnTestStream(int mode, int clapLevel, int pitchLevel, int model = -1) {
    mic.Wave().SetClock([this] { return int64_t(std::llround(fed * 1000.0 / kRate)); });
    mic.StartMicInput(mode, clapLevel, pitchLevel, false);
    if (model >= 0) mic.SetHarmonicsConfig(model);
  }
  // Feeds the signal in blocks of 128; for each announced record buffer the
  // detected note and frequency with the sample where the buffer started.
  struct TFrame {
    int start, note;
    double hz, salience;
  };
  std::vector<TFrame> Feed(const std::vector<int16_t>& s) {
    std::vector<TFrame> out;
    size_t seen = ev.buffers.size();
    for (size_t i = 0; i + 128 <= s.size(); i += 128) {
      fed += 128;
      stream.Feed(s.data() + i, 128);
      while (seen < ev.buffers.size()) {
        int cents = 0;
        double hz = 0;
        const int note = mic.GetMidiTone(ev.buffers[seen++], cents, hz);
        // The buffer announced with this block ended 2048 samples before it.
        out.push_back({int(i) - kRecBufSamples, note, hz, mic.Pitch().LastSalience()});
      }
    }
    return out;
  }
};

}  // namespace micsignals

// ---------------------------------------------------------------------------
// A choir section on one note (pitch detection's ensemble test signal).

namespace micsignals {

// `voices` singers on the same note, as a choir section sings it: each voice
// a little off the note (within +-12 cents) with its own vibrato (4.5 to
// 6.5 Hz, 10 to 30 cents, its own phase) and a slow wander of a few cents,
// all on an open "ah" (partials falling by 6 dB an octave through the
// vowel's resonances, so that a low note's fundamental is weak and its
// partials near 700 Hz lead); an 80 ms swell; breath noise 30 dB under.
// Unit RMS over the whole length.
std::vector<double> Ensemble(double note, int frames, int voices, unsigned seed);

}  // namespace micsignals

// ---------------------------------------------------------------------------
// Rooms, loudspeakers, chords and the metronome's click (the clap detector's
// test signals).

namespace micsignals {

namespace detail {
// In-place radix-2 FFT of a power-of-two length (inverse: conjugate twiddles,
// no scaling).
void Fft(std::vector<std::complex<double>>& a, bool inverse);
}  // namespace detail

// x convolved with h, as long as x.
std::vector<double> Convolve(const std::vector<double>& x, const std::vector<double>& h);

// A room's impulse response: the direct sound, a few early reflections and
// a diffuse tail (noise dying away by 60 dB in rt60 seconds, duller as it
// dies), the reflections and tail together drrDb under the direct sound's
// energy (negative: over it, far from the source in a live room).
std::vector<double> RoomResponse(double rt60, double drrDb, unsigned seed);

// What a small loudspeaker (a laptop's, a monitor's) makes of a sound:
// nothing much below 400 Hz (two second-order high passes) and a resonance
// near 2.5 kHz (+6 dB).
std::vector<double> ThroughSmallSpeaker(const std::vector<double>& x);

// The metronome's click as the synthesizer sounds it (a side stick): a
// crack of noise for a millisecond, then the wood's few resonances ringing
// for 10 to 40 ms. Peak 1.
std::vector<double> StickClick(unsigned seed);

// A piano-like chord: each note's partials (stretched a little, as a
// string's are) struck at once and dying away over seconds, the upper ones
// sooner, with the hammer's thump; unit RMS over its first half second.
std::vector<double> PianoChord(const std::vector<double>& notes, int frames, unsigned seed);

// A chord that swells in over 60 ms and is held (strings, an organ, a choir):
// organ-like notes together; unit RMS.
std::vector<double> HeldChord(const std::vector<double>& notes, int frames);

}  // namespace micsignals
