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
// One note of the synthesizer's drum channel (10) at a velocity, rendered and
// filtered down the same way, `frames` samples from its start.
std::vector<double> RenderDrum(TFluidSynthEngine& synth, int note, int velocity, int frames);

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

// ---------------------------------------------------------------------------
// A student's room (the clap detector's test signals of claps among other
// sounds): a room's response built from its geometry, a desktop speaker and
// headphones, a laptop's microphone, a piano played, another metronome and
// a voice counting the beats.

// A room's response from its shape: the direct sound, then the images of the
// source in the walls, floor and ceiling of a w x d x h m room up to the
// third order (each at its own delay, 1/r weaker and losing a share of its
// energy at each wall, duller at each bounce), and a diffuse tail building
// up over the first 20 ms whose high band dies away twice as fast as its
// low band (rt60 there), as loud against the direct sound as the room's
// size and reverberation make it at that distance. Source and microphone
// placed from the seed (the microphone 0.3 to 0.8 m away, a little lower);
// unit direct sound.
inline std::vector<double> ShapedRoom(double w, double d, double h, double rt60, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> g(0.0, 1.0);
  const double c = 343.0;
  const double sx = 0.5 + (w - 1) * u(rng), sy = 0.5 + (d - 1) * u(rng), sz = 0.8 + 0.4 * u(rng);
  const double mx = std::clamp(sx + 0.3 + 0.35 * u(rng), 0.3, w - 0.3), my = std::clamp(sy - 0.3 * u(rng), 0.3, d - 0.3),
               mz = sz - 0.1 - 0.15 * u(rng);
  const double direct = std::sqrt((sx - mx) * (sx - mx) + (sy - my) * (sy - my) + (sz - mz) * (sz - mz));
  const int length = int(rt60 * 1.1 * kRate);
  std::vector<double> ir(size_t(length), 0.0);
  // Each wall keeps 80 % of the energy (a plastered room with some furniture).
  const double keep = std::sqrt(0.8);
  for (int i = -3; i <= 3; ++i)
    for (int j = -3; j <= 3; ++j)
      for (int k = -2; k <= 2; ++k) {
        const int order = std::abs(i) + std::abs(j) + std::abs(k);
        if (order == 0 || order > 3) continue;
        const double ix = (i % 2 ? -sx : sx) + 2 * std::floor((i + 1) / 2.0) * w;
        const double iy = (j % 2 ? -sy : sy) + 2 * std::floor((j + 1) / 2.0) * d;
        const double iz = (k % 2 ? -sz : sz) + 2 * std::floor((k + 1) / 2.0) * h;
        const double r = std::sqrt((ix - mx) * (ix - mx) + (iy - my) * (iy - my) + (iz - mz) * (iz - mz));
        const int at = int((r - direct) / c * kRate);
        if (at < 0 || at >= length - 4) continue;
        const double a = direct / r * std::pow(keep, order) * (u(rng) < 0.5 ? -1 : 1);
        // A bounce smears the reflection over a few samples (duller).
        const double spread = 1.0 + order;
        for (int s = 0; s < 4; ++s) ir[size_t(at + s)] += a * std::exp(-s / spread) / spread;
      }
  const int from = kRate * 3 / 1000;
  std::vector<double> tail(size_t(length), 0.0);
  double low = 0, energy = 0;
  for (int i = from; i < length; ++i) {
    const double v = g(rng), t = double(i) / kRate;
    low = 0.7 * low + 0.3 * v;
    const double build = std::min(1.0, (t - 0.003) / 0.02);
    tail[size_t(i)] = build * (low * std::exp(-6.91 * t / rt60) + 0.6 * (v - low) * std::exp(-6.91 * t / (0.5 * rt60)));
    energy += tail[size_t(i)] * tail[size_t(i)];
  }
  // The tail's energy against the direct sound's: (distance / critical
  // distance) squared, the critical distance from the room's volume and
  // reverberation.
  const double critical = 0.057 * std::sqrt(w * d * h / rt60);
  const double gain = std::sqrt((direct / critical) * (direct / critical) / std::max(energy, 1e-12));
  for (int i = from; i < length; ++i) ir[size_t(i)] += gain * tail[size_t(i)];
  ir[0] += 1.0;
  return ir;
}

namespace detail {
struct TBiquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double operator()(double v) {
    const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = v, y2 = y1, y1 = y;
    return y;
  }
  static TBiquad HighPass(double f, double q) {
    const double w = 2 * M_PI * f / kRate, al = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + al;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - al) / a0};
  }
  static TBiquad LowPass(double f, double q) {
    const double w = 2 * M_PI * f / kRate, al = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + al;
    return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - al) / a0};
  }
  static TBiquad Peak(double f, double q, double db) {
    const double A = std::pow(10.0, db / 40.0), w = 2 * M_PI * f / kRate, al = std::sin(w) / (2 * q);
    const double c = std::cos(w), a0 = 1 + al / A;
    return {(1 + al * A) / a0, -2 * c / a0, (1 - al * A) / a0, -2 * c / a0, (1 - al / A) / a0};
  }
};
}  // namespace detail

// A desktop loudspeaker (a small two-way box): down below 120 Hz, a dip
// near 2 kHz where its drivers cross over, its tweeter a little bright.
inline std::vector<double> ThroughDesktopSpeaker(const std::vector<double>& x) {
  auto h = detail::TBiquad::HighPass(120, 0.8);
  auto dip = detail::TBiquad::Peak(2000, 2.0, -4.0), bright = detail::TBiquad::Peak(4200, 1.0, 3.0);
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) y[i] = bright(dip(h(x[i])));
  return y;
}

// A laptop's microphone as first modelled: its capsule and the codec's
// filters pass 200 Hz to 4 kHz, and a peak limiter keeps the level near
// `target` (amplitude): it pulls the gain down within 2 ms of a louder sound
// and lets it back up by 8 dB a second, to at most `maxGainDb` (12 dB). It
// never raises a quiet room's noise much, and a clap leaves the room's level
// nearly where it was: the loss a real laptop's gain control causes (see
// ThroughLaptopGainControl) does not show through it.
inline std::vector<double> ThroughPeakLimiter(const std::vector<double>& x, double target, double maxGainDb = 12.0) {
  auto h1 = detail::TBiquad::HighPass(200, 0.7), l1 = detail::TBiquad::LowPass(4000, 0.7),
       l2 = detail::TBiquad::LowPass(4000, 0.7);
  const double maxGain = std::pow(10.0, maxGainDb / 20.0), up = std::pow(10.0, 8.0 / 20.0 / kRate);
  const double attack = std::exp(-1.0 / (0.002 * kRate));
  double gain = 1.0, env = 0.0;
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double v = l2(l1(h1(x[i])));
    const double a = std::abs(v);
    env = a > env ? a : env * 0.999;  // the peak, held a little
    const double want = std::min(maxGain, target / std::max(env, 1e-9));
    gain = want < gain ? attack * gain + (1 - attack) * want : std::min(want, gain * up);
    y[i] = v * gain;
  }
  return y;
}

// A laptop's built-in microphone as its codec or sound driver hands it
// over with automatic gain control on (most laptops' default), set as such
// controls are set for speech:
// - the band: the capsule behind its small port and the codec's filters
//   pass 200 Hz to 4 kHz (a second-order high pass, two low passes);
// - the hiss: the capsule's and preamplifier's own noise, hissDb (RMS over
//   the whole band at the nominal gain), ahead of the gain, so that it rises
//   and falls with the gain as the room's noise does;
// - the gain control, on the band's peak (held, falling over envelopeMs):
//   in quiet it raises the gain to its most, maxGainDb over the nominal
//   (the microphone boost and the capture gain together), where a quiet
//   room's noise and the hiss come to about -30 dBFS, loud; a sound whose
//   peak passes targetDb (-12 dBFS, room left above speech) pulls it down
//   with a time constant of attackMs (2 ms: a clap's first milliseconds
//   still come through too loud and may clip); once the peaks stay under
//   the target for holdMs (300 ms, so that the gain does not pump between
//   syllables), it comes back up by releaseDbPerS (60 dB a second: from a
//   loud clap's pull back to the top in a second or so).
// A loud clap pulls the level down by as much as it passed the target; a
// soft clap 150 to 300 ms after it comes at the lowered gain, about as loud
// as the room's noise and hiss were at the gain before. x: the sound at the
// microphone at the nominal gain (the room's noise in it); full scale clips.
struct TLaptopMic {
  double hissDb = -74.0;
  double maxGainDb = 40.0;
  double targetDb = -12.0;
  double attackMs = 2.0;
  double envelopeMs = 50.0;
  double holdMs = 300.0;
  double releaseDbPerS = 60.0;
};
std::vector<double> ThroughLaptopGainControl(const std::vector<double>& x, unsigned seed, const TLaptopMic& mic = {});

// A wood block (another metronome on the desk, a teacher's): a hard knock,
// then the block's two hollow resonances ringing for 30 to 60 ms. Peak 1.
inline std::vector<double> WoodBlock(unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::uniform_real_distribution<double> u(0.97, 1.03);
  const double f1 = 850 * u(rng), f2 = 2300 * u(rng), f3 = 3900 * u(rng);
  std::vector<double> c(size_t(kRate / 8), 0.0);
  double peak = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const double t = double(i) / kRate;
    double v = 0.8 * std::exp(-t / 0.0007) * g(rng);
    v += std::exp(-t / 0.055) * std::sin(2 * M_PI * f1 * t) + 0.7 * std::exp(-t / 0.03) * std::sin(2 * M_PI * f2 * t) +
         0.25 * std::exp(-t / 0.012) * std::sin(2 * M_PI * f3 * t);
    c[i] = v * std::min(1.0, t / 0.0002);
    peak = std::max(peak, std::abs(c[i]));
  }
  for (double& v : c) v /= peak;
  return c;
}

// A piano played in the room: notes or two-note chords struck every 180 to
// 700 ms between lowNote and highNote, each ringing on under the next (a
// sustain pedal now and then), the hammer's knock at each. Unit RMS; the
// strikes' sample positions go to strikes.
inline std::vector<double> PianoPlaying(int frames, double lowNote, double highNote, unsigned seed,
                                        std::vector<int>& strikes) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> x(size_t(frames), 0.0);
  for (int at = kRate / 5; at < frames - kRate / 10; at += int(kRate * (0.18 + 0.52 * u(rng)))) {
    strikes.push_back(at);
    const double n = std::round(lowNote + u(rng) * (highNote - lowNote));
    std::vector<double> notes = {n};
    if (u(rng) < 0.4) notes.push_back(n + 3 + std::round(u(rng) * 4));
    const int len = std::min(frames - at, int(kRate * (u(rng) < 0.3 ? 2.0 : 0.9)));
    const auto s = PianoChord(notes, len, seed + unsigned(at));
    const double amp = 0.5 + 0.5 * u(rng);
    for (int i = 0; i < len; ++i)
      x[size_t(at + i)] += amp * s[size_t(i)] * std::min(1.0, double(len - i) / (0.08 * kRate));
  }
  detail::ToUnitRms(x);
  return x;
}

// A voice counting the beats ("one, two, three, four" over and over), one
// word at each of `beats` (sample positions): a vowel of 200 to 300 ms on a
// falling pitch near 120 Hz (or 210 Hz), opened as its word is: "one" by a
// glide, "two" by a plosive's burst and aspiration, "three" and "four" by a
// fricative. Unit RMS over the words.
// The consonants are at the levels speech has against its vowels: the
// burst of "two" as an alveolar release's, its spectrum over 3.5 to 5 kHz
// (the vowel's F4 and F5) 3 to 7 dB over the vowel's there, 20 to 22 dB
// under the vowel overall (and 5 to 8 dB under it over 861 to 5168 Hz), the
// breath after it 15 dB under the burst and dying away; the fricatives of
// "three" and "four" 14 to 18 dB under their vowel overall (16 on
// average, as voiceless fricatives are; "th" and "f" are the weakest of
// them), 2 to 8 dB under it over 861 to 5168 Hz and 7 to 11 dB over it at
// 3.5 to 5 kHz.
// firstModel: the consonants as first modelled, the burst 41 dB and the
// fricatives 25 dB louder than that (over their vowel overall, louder than
// the claps when the voice's RMS is 6 dB under their peak), kept to show
// how the detector meets consonants louder than a clap.
inline std::vector<double> CountingVoice(int frames, const std::vector<int>& beats, bool high, unsigned seed,
                                         bool firstModel = false) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<double> x(size_t(frames), 0.0);
  const double base = high ? 210.0 : 120.0;
  const int vowels[] = {4, 1, 1, 4};
  for (size_t b = 0; b < beats.size(); ++b) {
    const int word = int(b % 4), at = beats[b];
    const int len = int(kRate * (0.2 + 0.1 * u(rng)));
    int onset = 0;
    if (word == 1) {  // "two": a burst of 5 ms, then 30 ms of breath
      detail::TResonator r(3500, 1500);
      const double plosive = firstModel ? 4.0 : 0.036;
      onset = int(0.035 * kRate);
      for (int i = 0; i < onset && at + i < frames; ++i) {
        const double t = double(i) / kRate;
        x[size_t(at + i)] += (t < 0.005 ? 3.0 : 0.5 * std::exp(-(t - 0.005) / 0.02)) * r(g(rng)) * plosive;
      }
    } else if (word >= 2) {  // "three", "four": 60 ms of a fricative
      detail::TResonator r(word == 2 ? 5000 : 4200, 2000);
      const double fricative = firstModel ? 4.0 : 0.225;
      onset = int(0.06 * kRate);
      for (int i = 0; i < onset && at + i < frames; ++i)
        x[size_t(at + i)] += 0.4 * std::min(1.0, i / (0.02 * kRate)) * r(g(rng)) * fricative;
    }
    double phase = 0;
    const detail::TVowel& v = detail::kVowels[vowels[word]];
    for (int i = 0; i < len && at + onset + i < frames; ++i) {
      const double t = double(i) / kRate;
      const double f0 = base * (1.1 - 0.25 * t / 0.3);
      phase = std::fmod(phase + 2 * M_PI * f0 / kRate, 2 * M_PI);
      double s = 0;
      for (int hh = 1; hh * f0 < kRate / 2 - 200; ++hh) s += detail::VowelGain(v, hh * f0) / hh * std::sin(hh * phase);
      const double env = std::min({1.0, t / (word == 0 ? 0.05 : 0.015), (len - i) / (0.06 * kRate)});
      x[size_t(at + onset + i)] += env * s;
    }
  }
  double p = 0;
  int n = 0;
  for (double v : x)
    if (v != 0.0) p += v * v, ++n;
  const double gain = 1.0 / std::sqrt(std::max(p / std::max(n, 1), 1e-20));
  for (double& v : x) v *= gain;
  return x;
}

}  // namespace micsignals
