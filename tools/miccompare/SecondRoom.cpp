// SPDX-License-Identifier: GPL-3.0-or-later
// The second family of clap scenes (SecondRoom.h says what it holds). Every
// model here is its own: nothing is taken from the student's room of
// MicFigures.cpp or from the test signals, apart from the FFT convolution.
#include "SecondRoom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include "MicSignals.h"
#include "audio/platform/FluidSynthEngine.h"

namespace secondroom {
namespace {

constexpr double kFull = 32768.0;
constexpr double kPi = 3.14159265358979323846;
double Db(double db) { return std::pow(10.0, db / 20.0); }

using TRng = std::mt19937;
double Uni(TRng& r, double a, double b) { return std::uniform_real_distribution<double>(a, b)(r); }
double Gauss(TRng& r, double m, double s) { return std::normal_distribution<double>(m, s)(r); }

// A second-order section (RBJ's forms) at any rate.
struct TSection {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  double operator()(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
  static TSection Make(int type, double f, double q, double rate, double db = 0) {
    const double w = 2 * kPi * std::min(f, rate * 0.49) / rate, c = std::cos(w), al = std::sin(w) / (2 * q);
    const double A = std::pow(10.0, db / 40.0);
    double b0, b1, b2, a0, a1, a2;
    switch (type) {
      case 0:  // low pass
        b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a0 = 1 + al, a1 = -2 * c, a2 = 1 - al;
        break;
      case 1:  // high pass
        b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a0 = 1 + al, a1 = -2 * c, a2 = 1 - al;
        break;
      case 2:  // band pass, 0 dB at its centre
        b0 = al, b1 = 0, b2 = -al, a0 = 1 + al, a1 = -2 * c, a2 = 1 - al;
        break;
      default:  // peak
        b0 = 1 + al * A, b1 = -2 * c, b2 = 1 - al * A, a0 = 1 + al / A, a1 = -2 * c, a2 = 1 - al / A;
        break;
    }
    TSection s;
    s.b0 = b0 / a0, s.b1 = b1 / a0, s.b2 = b2 / a0, s.a1 = a1 / a0, s.a2 = a2 / a0;
    return s;
  }
};
enum { kLow = 0, kHigh = 1, kBand = 2, kPeak = 3 };

void Filter(std::vector<double>& x, TSection s) {
  for (double& v : x) v = s(v);
}

// Adds w (at the output rate) into track so that its first sample falls at
// `seconds` exactly: between two samples it is shared out linearly (the
// error lies far above what the microphone's rate keeps).
void PlaceAt(std::vector<double>& track, const std::vector<double>& w, double seconds, double gain) {
  const double pos = seconds * kOutRate;
  const long i0 = long(std::floor(pos));
  const double frac = pos - double(i0);
  for (size_t k = 0; k < w.size(); ++k) {
    const long a = i0 + long(k);
    if (a < 0 || a + 1 >= long(track.size())) continue;
    track[size_t(a)] += gain * w[k] * (1 - frac);
    track[size_t(a + 1)] += gain * w[k] * frac;
  }
}

// The microphone's converter: what the output rate holds, filtered below
// 5 kHz (a windowed sinc) and taken every fourth sample.
std::vector<double> ToMicRate(const std::vector<double>& hi) {
  static const std::vector<double> taps = [] {
    const int n = 129;
    std::vector<double> t(static_cast<size_t>(n));
    const double fc = 4900.0 / kOutRate;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      const double m = i - (n - 1) / 2.0;
      const double s = m == 0 ? 2 * fc : std::sin(2 * kPi * fc * m) / (kPi * m);
      const double kaiserLike = 0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / n);
      t[size_t(i)] = s * kaiserLike;
      sum += t[size_t(i)];
    }
    for (double& v : t) v /= sum;
    return t;
  }();
  const int half = int(taps.size()) / 2;
  std::vector<double> y(hi.size() / 4);
  for (size_t i = 0; i < y.size(); ++i) {
    double v = 0;
    const long c = long(i) * 4;
    for (int k = 0; k < int(taps.size()); ++k) {
      const long j = c + k - half;
      if (j >= 0 && j < long(hi.size())) v += taps[size_t(k)] * hi[size_t(j)];
    }
    y[i] = v;
  }
  return y;
}

// ---------------------------------------------------------------------------
// Rooms: a shoebox of w x d x h m, the source and microphone in it. Early
// reflections from the image sources up to the second order (each wall's
// reflection factor from the absorption the reverberation time asks of the
// room by Sabine's formula, each bounce a little duller), then a tail of
// noise in six octave bands, each dying away in its own reverberation time,
// its energy against the direct sound's (distance / critical distance)^2.
// At the microphone's rate; unit direct sound.
struct TRoom {
  double w, d, h, rt60;
  std::array<double, 6> bandRt;  // 125 Hz .. 4 kHz
  double sx, sy, sz, mx, my, mz;
};

TRoom MakeRoom(TRng& r, double w, double d, double h, double rt60, double distance) {
  TRoom room{w, d, h, rt60, {}, 0, 0, 0, 0, 0, 0};
  // Low bands ring longer than high ones (furnishing and air absorb the
  // highs), each band within 10 % of that shape.
  const double shape[6] = {1.25, 1.15, 1.0, 0.95, 0.8, 0.6};
  for (int b = 0; b < 6; ++b) room.bandRt[size_t(b)] = rt60 * shape[b] * Uni(r, 0.9, 1.1);
  room.mx = Uni(r, 0.8, w - 0.8), room.my = Uni(r, 0.8, d - 0.8), room.mz = Uni(r, 0.7, 1.3);
  for (int tries = 0; tries < 50; ++tries) {
    const double az = Uni(r, 0, 2 * kPi), dz = Uni(r, -0.3, 0.3);
    room.sx = room.mx + distance * std::cos(az), room.sy = room.my + distance * std::sin(az),
    room.sz = room.mz + dz * std::min(1.0, distance);
    if (room.sx > 0.2 && room.sx < w - 0.2 && room.sy > 0.2 && room.sy < d - 0.2 && room.sz > 0.2 && room.sz < h - 0.2)
      break;
  }
  room.sx = std::clamp(room.sx, 0.2, w - 0.2), room.sy = std::clamp(room.sy, 0.2, d - 0.2),
  room.sz = std::clamp(room.sz, 0.2, h - 0.2);
  return room;
}

std::vector<double> RoomImpulse(const TRoom& room, TRng& r) {
  const double c = 343.0, V = room.w * room.d * room.h,
               S = 2 * (room.w * room.d + room.w * room.h + room.d * room.h);
  const double alpha = std::clamp(0.161 * V / (S * room.rt60), 0.02, 0.95), beta = std::sqrt(1 - alpha);
  const double dx = room.sx - room.mx, dy = room.sy - room.my, dz = room.sz - room.mz;
  const double direct = std::max(0.1, std::sqrt(dx * dx + dy * dy + dz * dz));
  double longest = 0;
  for (double t : room.bandRt) longest = std::max(longest, t);
  const int length = int(longest * 1.05 * kMicRate);
  std::vector<double> ir(static_cast<size_t>(length), 0.0);
  auto add = [&](double delaySamples, double a) {
    const long i0 = long(std::floor(delaySamples));
    const double f = delaySamples - double(i0);
    if (i0 >= 0 && i0 + 1 < long(ir.size())) ir[size_t(i0)] += a * (1 - f), ir[size_t(i0 + 1)] += a * f;
  };
  add(0, 1.0);
  double lastEarly = 0;
  std::vector<double> early(static_cast<size_t>(length), 0.0);
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j)
      for (int k = -2; k <= 2; ++k) {
        const int order = std::abs(i) + std::abs(j) + std::abs(k);
        if (order == 0 || order > 2) continue;
        const double ix = 2 * i * room.w + ((i & 1) ? -room.sx : room.sx);
        const double iy = 2 * j * room.d + ((j & 1) ? -room.sy : room.sy);
        const double iz = 2 * k * room.h + ((k & 1) ? -room.sz : room.sz);
        const double ex = ix - room.mx, ey = iy - room.my, ez = iz - room.mz;
        const double dist = std::sqrt(ex * ex + ey * ey + ez * ez);
        const double delay = (dist - direct) / c * kMicRate;
        if (delay <= 0 || delay >= length - 2) continue;
        lastEarly = std::max(lastEarly, delay);
        add(delay, direct / dist * std::pow(beta, order) * Uni(r, 0.85, 1.0));
      }
  // A bounce is duller: the reflections (not the direct sound) lose their
  // top through a gentle low pass.
  {
    std::vector<double> refl(ir.begin(), ir.end());
    refl[0] = 0;
    Filter(refl, TSection::Make(kLow, 3500, 0.6, kMicRate));
    ir.assign(refl.begin(), refl.end());
    ir[0] += 1.0;
  }
  // The tail, from the time sound has spread through the room.
  const double mixing = std::max(0.004, std::sqrt(V) * 0.001 * 1.0);
  const int from = int(mixing * kMicRate);
  std::vector<double> tail(static_cast<size_t>(length), 0.0);
  const double centres[6] = {125, 250, 500, 1000, 2000, 4000};
  for (int b = 0; b < 6; ++b) {
    std::vector<double> n(static_cast<size_t>(length), 0.0);
    for (int i = from; i < length; ++i) {
      const double t = double(i) / kMicRate;
      n[size_t(i)] = Gauss(r, 0, 1) * std::exp(-6.91 * t / room.bandRt[size_t(b)]);
    }
    Filter(n, TSection::Make(kBand, centres[b], 1.4, kMicRate));
    Filter(n, TSection::Make(kBand, centres[b], 1.4, kMicRate));
    for (int i = 0; i < length; ++i) tail[size_t(i)] += n[size_t(i)];
  }
  double energy = 0;
  for (int i = from; i < length; ++i) {
    const double t = double(i - from) / kMicRate;
    tail[size_t(i)] *= std::min(1.0, t / 0.012);  // the tail builds up
    energy += tail[size_t(i)] * tail[size_t(i)];
  }
  const double critical = 0.057 * std::sqrt(V / room.rt60);
  const double gain = std::sqrt((direct / critical) * (direct / critical) / std::max(energy, 1e-20));
  for (int i = from; i < length; ++i) ir[size_t(i)] += gain * tail[size_t(i)];
  return ir;
}

// ---------------------------------------------------------------------------
// Claps: the air pressed out from between the palms rings in the pocket
// they form (a resonance of its own for each clap, low for cupped hands,
// high for flat ones), over the broad crack of the contact; some claps touch
// twice (the heels of the hands, then the fingers). At the output's rate;
// peak 1.
std::vector<double> Clap(TRng& r) {
  const int n = int(0.08 * kOutRate);
  auto one = [&](double f, double q, double tau, double attack) {
    std::vector<double> e(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double t = double(i) / kOutRate;
      e[size_t(i)] = Gauss(r, 0, 1) * std::min(1.0, t / attack) * std::exp(-t / tau);
    }
    std::vector<double> ring = e;
    Filter(ring, TSection::Make(kBand, f, q, kOutRate));
    std::vector<double> crack = e;
    Filter(crack, TSection::Make(kHigh, 400, 0.7, kOutRate));
    double pr = 1e-12, pc = 1e-12;
    for (int i = 0; i < n; ++i) pr = std::max(pr, std::abs(ring[size_t(i)])), pc = std::max(pc, std::abs(crack[size_t(i)]));
    const double mix = Uni(r, 0.5, 1.0);
    for (int i = 0; i < n; ++i) e[size_t(i)] = ring[size_t(i)] / pr + mix * crack[size_t(i)] / pc;
    return e;
  };
  const double f = std::exp(Uni(r, std::log(650.0), std::log(2600.0))), q = Uni(r, 1.0, 3.0);
  const double tau = Uni(r, 0.008, 0.016), attack = Uni(r, 0.0002, 0.0008);
  std::vector<double> c = one(f, q, tau, attack);
  if (Uni(r, 0, 1) < 0.35) {
    const auto second = one(f * Uni(r, 0.8, 1.3), q, tau * 0.8, attack);
    const int lag = int(Uni(r, 0.002, 0.007) * kOutRate);
    const double g = Uni(r, 0.3, 0.7);
    for (int i = lag; i < n; ++i) c[size_t(i)] += g * second[size_t(i - lag)];
  }
  double peak = 1e-12;
  for (double v : c) peak = std::max(peak, std::abs(v));
  for (double& v : c) v /= peak;
  return c;
}

// ---------------------------------------------------------------------------
// The program's sounds, rendered by its own synthesizer from its SoundFont
// at the output's rate: the metronome's click (the drum channel's note 37,
// the downbeat at velocity 110 and the others at 90, as a fresh user's
// settings play it) and piano notes; stereo as rendered.
struct TRendered {
  std::vector<float> l, r;
};

class TProgramSounds {
 public:
  static TProgramSounds& Get() {
    static TProgramSounds s;
    return s;
  }
  bool Ready() const { return synth_ != nullptr; }
  const TRendered& Click(int velocity) { return Render(9, 37, velocity, 0.25, 0); }
  const TRendered& Piano(int note) { return Render(0, note, 90, 0.45, 0.35); }

 private:
  TProgramSounds() {
    const std::string sf = TFluidSynthEngine::FindSoundFont();
    if (sf.empty()) return;
    synth_ = std::make_unique<TFluidSynthEngine>(kOutRate);
    if (!synth_->LoadNow(sf)) synth_.reset();
  }
  const TRendered& Render(int channel, int note, int velocity, double seconds, double heldSeconds) {
    const int key = channel * 100000 + note * 1000 + velocity;
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    TRendered& out = cache_[key];
    const int frames = int(seconds * kOutRate), held = heldSeconds > 0 ? int(heldSeconds * kOutRate) : frames;
    out.l.assign(size_t(frames), 0.f), out.r.assign(size_t(frames), 0.f);
    if (channel != 9) synth_->Send(uint8_t(0xC0 | channel), 0, 0);
    synth_->Send(uint8_t(0x90 | channel), uint8_t(note), uint8_t(velocity));
    synth_->Render(out.l.data(), out.r.data(), held);
    synth_->Send(uint8_t(0x80 | channel), uint8_t(note), 0);
    if (frames > held) synth_->Render(out.l.data() + held, out.r.data() + held, frames - held);
    // Let whatever still sounds die before the next rendering.
    std::vector<float> a(static_cast<size_t>(kOutRate)), b(static_cast<size_t>(kOutRate));
    synth_->Render(a.data(), b.data(), kOutRate);
    return out;
  }
  std::unique_ptr<TFluidSynthEngine> synth_;
  std::map<int, TRendered> cache_;
};

// A loudspeaker at the microphone's rate: a laptop's (nothing much below
// 500 Hz, a presence peak near 3 kHz, its amplifier rounding off the peaks)
// or a small Bluetooth box (down below 150 Hz, a bass bump, a little bright).
std::vector<double> ThroughSpeaker(std::vector<double> x, bool laptop) {
  if (laptop) {
    Filter(x, TSection::Make(kHigh, 500, 0.9, kMicRate));
    Filter(x, TSection::Make(kHigh, 380, 0.6, kMicRate));
    Filter(x, TSection::Make(kPeak, 3000, 1.5, kMicRate, 5));
    for (double& v : x) v = 0.9 * std::tanh(v / 0.9);  // the amplifier, near its limit on loud peaks
  } else {
    Filter(x, TSection::Make(kHigh, 150, 0.7, kMicRate));
    Filter(x, TSection::Make(kPeak, 220, 1.0, kMicRate, 3));
    Filter(x, TSection::Make(kPeak, 3800, 1.2, kMicRate, 2));
  }
  return x;
}

// ---------------------------------------------------------------------------
// A voice: a glottal source (harmonics falling 12 dB an octave, a little
// jitter) through three formant resonators, syllable by syllable, with the
// consonants' noise and bursts. At the microphone's rate.
struct TVoice {
  double f0 = 120;  // the speaker's mean pitch
  double phase = 0;
  std::array<TSection, 3> formant;
};

const double kVowelsF[6][3] = {{730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010},
                               {570, 840, 2410},  {300, 870, 2240},  {660, 1720, 2410}};

// Voiced sound of `n` samples from `at`: pitch f0(t), formants moving
// from `fromF` to `toF` over the first 50 ms, amplitude env(t).
void Voiced(std::vector<double>& out, long at, int n, const std::function<double(double)>& f0,
            const double* fromF, const double* toF, const std::function<double(double)>& env, TRng& r) {
  std::array<TSection, 3> fm;
  double phase = Uni(r, 0, 1);
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / kMicRate;
    if (i % 32 == 0) {
      const double k = std::min(1.0, t / 0.05);
      for (int j = 0; j < 3; ++j) {
        const double f = fromF[j] + (toF[j] - fromF[j]) * k;
        const TSection s = TSection::Make(kBand, f, f / (60.0 + 30 * j), kMicRate);
        fm[size_t(j)].b0 = s.b0, fm[size_t(j)].b1 = s.b1, fm[size_t(j)].b2 = s.b2, fm[size_t(j)].a1 = s.a1,
        fm[size_t(j)].a2 = s.a2;
      }
    }
    const double f = f0(t) * (1 + 0.004 * Gauss(r, 0, 1));
    phase += f / kMicRate;
    phase -= std::floor(phase);
    double src = 0;
    for (int h = 1; h * f < 5000; ++h) src += std::sin(2 * kPi * h * phase) / (h * h);
    src += 0.01 * Gauss(r, 0, 1);
    const double v = 1.0 * fm[0](src) + 0.6 * fm[1](src) + 0.3 * fm[2](src);
    if (at + i >= 0 && at + i < long(out.size())) out[size_t(at + i)] += env(t) * v;
  }
}

// Noise of n samples from `at`, band `lo`..`hi` Hz, amplitude env(t).
void Noise(std::vector<double>& out, long at, int n, double lo, double hi, const std::function<double(double)>& env,
           TRng& r) {
  TSection h = TSection::Make(kHigh, lo, 0.7, kMicRate), l = TSection::Make(kLow, hi, 0.7, kMicRate);
  for (int i = 0; i < n; ++i)
    if (at + i >= 0 && at + i < long(out.size())) out[size_t(at + i)] += env(double(i) / kMicRate) * l(h(Gauss(r, 0, 1)));
}

// Speech: phrases of 1 to 3 s, 0.2 to 0.8 s apart, of syllables of 120 to
// 280 ms, some opening with a plosive's burst, a fricative or a liquid; the
// pitch falling through each phrase. Unit RMS over the phrases.
std::vector<double> Speech(int frames, bool high, TRng& r) {
  std::vector<double> out(static_cast<size_t>(frames), 0.0);
  const double base = high ? 210 : 115;
  double t = Uni(r, 0.0, 0.4);
  std::vector<std::pair<long, long>> spoken;
  while (t < double(frames) / kMicRate - 0.3) {
    const double phrase = Uni(r, 1.0, 3.0), start = t;
    while (t < start + phrase && t < double(frames) / kMicRate - 0.3) {
      const double len = Uni(r, 0.12, 0.28);
      const long at = long(t * kMicRate);
      const int v = int(Uni(r, 0, 5.99));
      const double stress = Db(Uni(r, -6, 2));
      const double p0 = base * (1.15 - 0.3 * (t - start) / phrase) * Uni(r, 0.95, 1.05);
      const int kind = int(Uni(r, 0, 4));  // 0 plosive, 1 fricative, 2 liquid, 3 bare vowel
      long vowelAt = at;
      if (kind == 0) {
        const int burst = int(Uni(r, 0.006, 0.018) * kMicRate);
        const double g = stress * Uni(r, 0.3, 0.8);
        Noise(out, at, burst, Uni(r, 1200, 3000), 5000, [&](double s) { return g * std::exp(-s / 0.004); }, r);
        vowelAt = at + burst + int(Uni(r, 0.01, 0.04) * kMicRate);
      } else if (kind == 1) {
        const int fr = int(Uni(r, 0.05, 0.12) * kMicRate);
        const double g = stress * Uni(r, 0.1, 0.3);
        Noise(out, at, fr, 3000, 5200, [&](double s) { return g * std::min(1.0, s / 0.02) * std::min(1.0, (double(fr) / kMicRate - s) / 0.02); }, r);
        vowelAt = at + fr;
      }
      const int n = std::max(1, int(len * kMicRate) - int(vowelAt - at));
      const double fromLiquid[3] = {350, 1100, 2600};
      const double* from = kind == 2 ? fromLiquid : kVowelsF[v];
      const double dur = double(n) / kMicRate;
      Voiced(out, vowelAt, n, [&](double s) { return p0 * (1 - 0.08 * s / dur); }, from, kVowelsF[v],
             [&](double s) { return stress * std::min(1.0, s / 0.03) * std::min(1.0, (dur - s) / 0.05); }, r);
      spoken.push_back({at, vowelAt + n});
      t += len;
    }
    t += Uni(r, 0.2, 0.8);
  }
  double p = 0;
  long count = 0;
  for (auto [a, b] : spoken)
    for (long i = a; i < b && i < frames; ++i) p += out[size_t(i)] * out[size_t(i)], ++count;
  const double g = 1.0 / std::sqrt(std::max(p / std::max(1L, count), 1e-20));
  for (double& v : out) v *= g;
  return out;
}

// A sung syllable at `at`: "ta" (the tongue's burst, a breath, then the
// vowel) or "la" (the vowel sung from the liquid's low first formant), on
// a note, held 150 to 350 ms with a slight vibrato. vowelAmp: the vowel's
// amplitude before the formants (about its RMS).
void SungSyllable(std::vector<double>& out, long at, bool ta, double note, double vowelAmp, TRng& r) {
  const double f0 = 440.0 * std::pow(2.0, (note - 69) / 12.0);
  long vowelAt = at;
  if (ta) {
    const int burst = int(Uni(r, 0.004, 0.010) * kMicRate);
    const double g = vowelAmp * Uni(r, 0.5, 1.2);
    Noise(out, at, burst, 2500, 5200, [&](double s) { return g * std::exp(-s / 0.003); }, r);
    const int breath = int(Uni(r, 0.015, 0.04) * kMicRate);
    Noise(out, at + burst, breath, 800, 4000, [&](double) { return vowelAmp * 0.08; }, r);
    vowelAt = at + burst + breath;
  }
  const double la[3] = {360, 1000, 2600};
  const int n = int(Uni(r, 0.15, 0.35) * kMicRate);
  const double dur = double(n) / kMicRate;
  Voiced(out, vowelAt, n, [&](double s) { return f0 * std::pow(2.0, 0.2 / 12 * std::sin(2 * kPi * 5.5 * s)); },
         ta ? kVowelsF[0] : la, kVowelsF[0],
         [&](double s) { return vowelAmp * 2.2 * std::min(1.0, s / (ta ? 0.015 : 0.04)) * std::min(1.0, (dur - s) / 0.06); }, r);
}

// A mechanical metronome's tick at the output's rate: the escapement's two
// quick strikes, the steel's ring and the box's resonance. Peak 1.
std::vector<double> MechanicalTick(TRng& r, bool tock) {
  const int n = int(0.06 * kOutRate);
  std::vector<double> x(static_cast<size_t>(n), 0.0);
  const double lag = Uni(r, 0.0015, 0.003);
  for (int strike = 0; strike < 2; ++strike) {
    const int at = strike ? int(lag * kOutRate) : 0;
    const double g = strike ? Uni(r, 0.4, 0.7) : 1.0;
    for (int i = at; i < n; ++i) {
      const double t = double(i - at) / kOutRate;
      x[size_t(i)] += g * (std::exp(-t / 0.0003) * Gauss(r, 0, 1) +
                           0.5 * std::exp(-t / 0.006) * std::sin(2 * kPi * (tock ? 2650 : 2900) * t) +
                           0.35 * std::exp(-t / 0.005) * std::sin(2 * kPi * 4300 * t + 1) +
                           0.4 * std::exp(-t / 0.016) * std::sin(2 * kPi * (tock ? 610 : 680) * t));
    }
  }
  double peak = 1e-12;
  for (double v : x) peak = std::max(peak, std::abs(v));
  for (double& v : x) v /= peak;
  return x;
}

// Noise of the given colour at unit RMS: 0 white, 1 a fan's (falling 6 dB an
// octave above 200 Hz, nothing much below 60 Hz).
std::vector<double> RoomNoise(int frames, int colour, TRng& r) {
  std::vector<double> x(static_cast<size_t>(frames));
  for (double& v : x) v = Gauss(r, 0, 1);
  if (colour == 1) {
    Filter(x, TSection::Make(kLow, 200, 0.7, kMicRate));
    Filter(x, TSection::Make(kHigh, 60, 0.7, kMicRate));
  }
  double p = 0;
  for (double v : x) p += v * v;
  const double g = 1.0 / std::sqrt(std::max(p / frames, 1e-20));
  for (double& v : x) v *= g;
  return x;
}

double Rms(const std::vector<double>& x) {
  double p = 0;
  for (double v : x) p += v * v;
  return std::sqrt(p / std::max<size_t>(1, x.size()));
}

// ---------------------------------------------------------------------------
// The scenes.

enum TKind {
  kSteady, kDrifting, kBluetooth, kDriftingAlone, kBluetoothAlone, kNoCountInDrifting, kNoCountInBluetooth,
  kProgramNotes, kTalking, kTalkingAlone, kOtherMetronome, kSungSyllable, kClassroom, kQuietRoom, kHeadset, kLoudRoom
};

// Claps in a room heard at the microphone: each placed at its fractional
// onset (seconds), its own level (dB), through the room; scaled so that the
// claps' median peak at the microphone is peakDb.
std::vector<double> ClapsThroughRoom(const std::vector<std::pair<double, double>>& claps, int micFrames, double peakDb,
                                     const TRoom& room, TRng& r) {
  std::vector<double> hi(static_cast<size_t>(micFrames) * 4, 0.0);
  for (auto [t, db] : claps) PlaceAt(hi, Clap(r), t, Db(db));
  std::vector<double> x = micsignals::Convolve(ToMicRate(hi), RoomImpulse(room, r));
  std::vector<double> peaks;
  for (auto [t, db] : claps) {
    double p = 0;
    for (long i = long(t * kMicRate), e = i + kMicRate * 30 / 1000; i < e && i < micFrames; ++i)
      p = std::max(p, std::abs(x[size_t(i)]));
    peaks.push_back(p);
  }
  if (peaks.empty()) return x;
  std::nth_element(peaks.begin(), peaks.begin() + long(peaks.size() / 2), peaks.end());
  const double g = kFull * Db(peakDb) / std::max(peaks[peaks.size() / 2], 1e-12);
  for (double& v : x) v *= g;
  return x;
}

struct TBeats {
  double beat;                 // seconds
  std::vector<double> due;     // seconds, on the program clock (the sample clock of the scene)
};

// Claps a student claps to beats heard at `heard`: on the beat, on the beat
// and the half beat, or on the half beat only, about 8 ms early (12 ms either
// way); each within 3 dB.
void ClapToBeats(std::vector<std::pair<double, double>>& claps, const std::vector<double>& heard, double beat, size_t from,
                 TRng& r) {
  for (size_t k = from; k < heard.size(); ++k) {
    const double u = Uni(r, 0, 1);
    const double on = heard[k] + Gauss(r, -0.008, 0.012), half = heard[k] + beat / 2 + Gauss(r, 0, 0.012);
    if (u < 0.5) claps.push_back({on, Uni(r, -3, 3)});
    else if (u < 0.75) claps.push_back({on, Uni(r, -3, 3)}), claps.push_back({half, Uni(r, -3, 3)});
    else if (u < 0.92) claps.push_back({half, Uni(r, -3, 3)});
  }
}

// The scenes with the program's sound: a metronome in 4/4 (and, for
// kProgramNotes, the question's notes on a piano) rendered into the
// program's output, and that output through a laptop's speaker or a
// Bluetooth box into the room, its latency steady, drifting or wobbling.
TScene ProgramScene(TKind kind, TRng& r) {
  TScene s;
  TProgramSounds& ps = TProgramSounds::Get();
  const bool bluetooth = kind == kBluetooth || kind == kBluetoothAlone || kind == kNoCountInBluetooth;
  const bool drifting = kind == kDrifting || kind == kDriftingAlone || kind == kNoCountInDrifting || kind == kProgramNotes;
  const bool clapping = kind != kDriftingAlone && kind != kBluetoothAlone;
  s.countIn = kind != kNoCountInDrifting && kind != kNoCountInBluetooth;
  const double bpm = Uni(r, 60, 140), beat = 60.0 / bpm;
  const int bars = 5, questionBars = kind == kProgramNotes ? 2 : (s.countIn ? 1 : 0);
  const double first = 1.0;
  const double seconds = first + bars * 4 * beat + 1.2;
  const int micFrames = int(seconds * kMicRate);
  const int outFrames = micFrames * 4;
  // The output's latency at each bar: steady (30 to 180 ms, within half a
  // millisecond), drifting by 5 to 20 ms a bar between 20 and 75 ms, or a
  // Bluetooth sink's 150 to 250 ms wobbling by up to 4 ms.
  std::vector<double> latency(static_cast<size_t>(bars));
  double lat = bluetooth ? Uni(r, 0.150, 0.250) : drifting ? Uni(r, 0.020, 0.075) : Uni(r, 0.030, 0.180);
  const double wobblePhase = Uni(r, 0, 2 * kPi);
  for (int b = 0; b < bars; ++b) {
    if (drifting && b > 0) {
      double step = Uni(r, 0.005, 0.020) * (Uni(r, 0, 1) < 0.5 ? -1 : 1);
      if (lat + step < 0.020 || lat + step > 0.075) step = -step;
      lat = std::clamp(lat + step, 0.020, 0.075);
    }
    latency[size_t(b)] = lat;
  }
  auto latencyAt = [&](double t) {
    const int b = std::clamp(int((t - first) / (4 * beat)), 0, bars - 1);
    double l = latency[size_t(b)];
    if (bluetooth) l += std::clamp(0.0028 * std::sin(2 * kPi * t / 2.3 + wobblePhase) + Uni(r, -0.0012, 0.0012), -0.004, 0.004);
    else if (!drifting) l += Uni(r, -0.0005, 0.0005);
    return l;
  };
  s.reference.assign(size_t(outFrames) * 2, 0.f);
  std::vector<double> out(static_cast<size_t>(outFrames), 0.0);  // the speaker's feed at the output's rate
  std::vector<double> heard;
  auto play = [&](const TRendered& w, double due, double gain) {
    // Rendered at its due frame into the program's output; heard after the
    // output's latency at that moment (a fractional sample).
    const long f0 = long(std::llround(due * kOutRate));
    for (size_t k = 0; k < w.l.size() && f0 + long(k) < outFrames; ++k) {
      s.reference[size_t(f0 + long(k)) * 2] += float(gain * w.l[k]);
      s.reference[size_t(f0 + long(k)) * 2 + 1] += float(gain * w.r[k]);
    }
    std::vector<double> mono(w.l.size());
    for (size_t k = 0; k < mono.size(); ++k) mono[k] = 0.5 * (w.l[k] + w.r[k]) * gain;
    const double at = double(f0) / kOutRate + latencyAt(due);
    PlaceAt(out, mono, at, 1.0);
    return at;
  };
  for (int k = 0; k < bars * 4; ++k) {
    const double due = first + k * beat;
    const int velocity = k % 4 == 0 ? 110 : 90;
    const bool alone = k < questionBars * 4;
    s.told.push_back({due * 1000.0, velocity, alone, false});
    heard.push_back(play(ps.Click(velocity), due, 1.0));
  }
  if (kind == kProgramNotes)
    for (int k = 0; k < questionBars * 8; ++k) {
      if (Uni(r, 0, 1) < 0.35) continue;  // rests
      const double due = first + k * beat / 2;
      s.told.push_back({due * 1000.0, 90, true, true});
      play(ps.Piano(60 + int(Uni(r, 0, 12.99))), due, 0.8);
    }
  std::sort(s.told.begin(), s.told.end(), [](const TTold& a, const TTold& b) { return a.dueMs < b.dueMs; });
  // Claps from the first answer bar on.
  std::vector<std::pair<double, double>> claps;
  if (clapping) ClapToBeats(claps, heard, beat, size_t(questionBars * 4), r);
  s.clapsFromMs = (first + questionBars * 4 * beat) * 1000.0 - beat * 250;
  // The room: a study or living room; the laptop 0.3 to 0.5 m from the
  // student's hands and its speakers 0.25 to 0.4 m from its microphone, or
  // the Bluetooth box 1 to 2 m away.
  const double peakDb = Uni(r, -30, -8);
  TRoom room = MakeRoom(r, Uni(r, 3.2, 5), Uni(r, 3.5, 6), Uni(r, 2.4, 2.9), Uni(r, 0.35, 0.7), Uni(r, 0.3, 0.5));
  s.mic = ClapsThroughRoom(claps, micFrames, peakDb, room, r);
  if (claps.empty()) s.mic.assign(size_t(micFrames), 0.0);
  TRoom speakerRoom = room;
  TRoom sp = MakeRoom(r, room.w, room.d, room.h, room.rt60, bluetooth ? Uni(r, 1.0, 2.0) : Uni(r, 0.25, 0.4));
  speakerRoom.sx = sp.sx, speakerRoom.sy = sp.sy, speakerRoom.sz = sp.sz, speakerRoom.mx = sp.mx,
  speakerRoom.my = sp.my, speakerRoom.mz = sp.mz;
  std::vector<double> speaker = micsignals::Convolve(ThroughSpeaker(ToMicRate(out), !bluetooth), RoomImpulse(speakerRoom, r));
  // The clicks' peak at the microphone 0 to 6 dB over the claps' (a laptop
  // right by its microphone, a box turned up).
  double clickPeak = 1e-12;
  for (double v : speaker) clickPeak = std::max(clickPeak, std::abs(v));
  const double g = kFull * Db(peakDb + Uni(r, 0, 6)) / clickPeak;
  for (size_t i = 0; i < s.mic.size(); ++i) s.mic[i] += g * speaker[i];
  const auto hiss = RoomNoise(micFrames, 0, r);
  for (size_t i = 0; i < s.mic.size(); ++i) s.mic[i] += hiss[i] * kFull * Db(-72);
  for (auto [t, db] : claps) s.clapsMs.push_back(t * 1000.0);
  std::sort(s.clapsMs.begin(), s.clapsMs.end());
  return s;
}

// Claps spread 120 to 800 ms apart from 0.7 s on, each within 3 dB.
std::vector<std::pair<double, double>> SpreadClaps(double seconds, TRng& r, double minGap = 0.12) {
  std::vector<std::pair<double, double>> c;
  for (double t = 0.7 + Uni(r, 0, 0.1); t < seconds - 0.4; t += Uni(r, minGap, 0.8)) c.push_back({t, Uni(r, -3, 3)});
  return c;
}

TScene RoomScene(TKind kind, TRng& r) {
  TScene s;
  const double seconds = 12.0;
  const int frames = int(seconds * kMicRate);
  std::vector<std::pair<double, double>> claps;
  std::vector<double> other(static_cast<size_t>(frames), 0.0);
  double peakDb = Uni(r, -30, -8);
  // A study or living room, the student 0.3 to 0.7 m from the laptop.
  TRoom room = MakeRoom(r, Uni(r, 3.2, 5), Uni(r, 3.5, 6), Uni(r, 2.4, 2.9), Uni(r, 0.35, 0.7), Uni(r, 0.3, 0.7));
  double noiseDb = -72;
  int noiseColour = 0;
  switch (kind) {
    case kTalking:
    case kTalkingAlone: {
      // A TV or radio across the room: its speech (through its small
      // speaker) with its RMS 20 dB under the claps' peak.
      if (kind == kTalking) claps = SpreadClaps(seconds, r);
      auto speech = Speech(frames, Uni(r, 0, 1) < 0.5, r);
      Filter(speech, TSection::Make(kHigh, 180, 0.7, kMicRate));
      Filter(speech, TSection::Make(kPeak, 2500, 1.0, kMicRate, 3));
      TRoom tv = MakeRoom(r, room.w, room.d, room.h, room.rt60, Uni(r, 1.8, 3.0));
      speech = micsignals::Convolve(speech, RoomImpulse(tv, r));
      const double g = kFull * Db(peakDb - 20) / std::max(Rms(speech), 1e-12);
      for (size_t i = 0; i < other.size(); ++i) other[i] = speech[i] * g;
      break;
    }
    case kOtherMetronome: {
      // A mechanical metronome on the table at 60 to 120 bpm, its ticks'
      // peak within 2 dB of the claps'; the student claps its off-beats.
      const double beat = 60.0 / Uni(r, 60, 120);
      std::vector<double> hi(static_cast<size_t>(frames) * 4, 0.0);
      int k = 0;
      for (double t = 0.6 + Uni(r, 0, 0.05); t < seconds - 0.5; t += beat, ++k) {
        PlaceAt(hi, MechanicalTick(r, k & 1), t, Db(Uni(r, -1, 1)));
        if (t + beat / 2 < seconds - 0.5 && Uni(r, 0, 1) < 0.85) claps.push_back({t + beat / 2 + Gauss(r, 0, 0.015), Uni(r, -3, 3)});
      }
      TRoom m = MakeRoom(r, room.w, room.d, room.h, room.rt60, Uni(r, 0.4, 1.0));
      auto ticks = micsignals::Convolve(ToMicRate(hi), RoomImpulse(m, r));
      double p = 1e-12;
      for (double v : ticks) p = std::max(p, std::abs(v));
      for (size_t i = 0; i < other.size(); ++i) other[i] = ticks[i] * kFull * Db(peakDb + Uni(r, -2, 2)) / p;
      break;
    }
    case kSungSyllable: {
      // The student sings "ta" or "la" with most claps, 15 to 150 ms after
      // it, the vowel's RMS 6 to 12 dB under the claps' peak.
      claps = SpreadClaps(seconds, r, 0.35);
      const bool ta = Uni(r, 0, 1) < 0.5;
      const double note = Uni(r, 52, 72);
      for (auto [t, db] : claps)
        if (Uni(r, 0, 1) < 0.8)
          SungSyllable(other, long((t + Uni(r, 0.015, 0.150)) * kMicRate), ta, note + Uni(r, -2, 2),
                       kFull * Db(peakDb - Uni(r, 6, 12)), r);
      break;
    }
    case kClassroom:
      // Soft claps 2.5 m away in a classroom (beyond its critical distance),
      // their peak at -36 dBFS; the ventilation's noise 26 dB under.
      room = MakeRoom(r, Uni(r, 8, 10), Uni(r, 6, 8), Uni(r, 3.0, 3.4), Uni(r, 0.7, 1.1), 2.5);
      peakDb = -36;
      claps = SpreadClaps(seconds, r, 0.2);
      noiseDb = -62, noiseColour = 1;
      break;
    case kQuietRoom:
      claps = SpreadClaps(seconds, r);
      break;
    case kHeadset:
      // A Bluetooth headset's microphone: the claps 0.4 to 0.7 m from it.
      room = MakeRoom(r, Uni(r, 3.2, 5), Uni(r, 3.5, 6), Uni(r, 2.4, 2.9), Uni(r, 0.35, 0.6), Uni(r, 0.4, 0.7));
      claps = SpreadClaps(seconds, r);
      noiseDb = -66;
      break;
    default: {  // kLoudRoom
      // Claps at -30 dBFS peak in a loud room: a crowd of eight talkers and
      // a fan, together 18 dB (RMS) under the claps' peak.
      peakDb = -30;
      claps = SpreadClaps(seconds, r);
      room = MakeRoom(r, Uni(r, 6, 9), Uni(r, 5, 8), Uni(r, 2.7, 3.2), Uni(r, 0.6, 0.9), Uni(r, 0.5, 0.9));
      std::vector<double> crowd(static_cast<size_t>(frames), 0.0);
      for (int k = 0; k < 8; ++k) {
        const auto sp = Speech(frames, k & 1, r);
        TRoom at = MakeRoom(r, room.w, room.d, room.h, room.rt60, Uni(r, 1.5, 4));
        const auto heardSp = micsignals::Convolve(sp, RoomImpulse(at, r));
        const double g = Db(Uni(r, -4, 2));
        for (size_t i = 0; i < crowd.size(); ++i) crowd[i] += g * heardSp[i];
      }
      const auto fan = RoomNoise(frames, 1, r);
      for (size_t i = 0; i < crowd.size(); ++i) crowd[i] = crowd[i] / std::sqrt(8.0) + 0.7 * fan[i];
      const double g = kFull * Db(peakDb - 18) / std::max(Rms(crowd), 1e-12);
      for (size_t i = 0; i < other.size(); ++i) other[i] = crowd[i] * g;
      break;
    }
  }
  s.mic = claps.empty() ? std::vector<double>(size_t(frames), 0.0) : ClapsThroughRoom(claps, frames, peakDb, room, r);
  if (kind == kSungSyllable) other = micsignals::Convolve(other, RoomImpulse(room, r));
  for (size_t i = 0; i < s.mic.size(); ++i) s.mic[i] += other[i];
  const auto noise = RoomNoise(frames, noiseColour, r);
  for (size_t i = 0; i < s.mic.size(); ++i) s.mic[i] += noise[i] * kFull * Db(noiseDb);
  if (kind == kHeadset) {
    // The headset's band (300 to 3,400 Hz, steep at both ends as a
    // narrow-band call's codec has it), its level control (to -12 dBFS
    // peaks, down within 5 ms, back up by 10 dB a second) and its 8-bit
    // mu-law words.
    for (int k = 0; k < 2; ++k) {
      Filter(s.mic, TSection::Make(kHigh, 300, 0.7, kMicRate));
      Filter(s.mic, TSection::Make(kLow, 3400, 0.7, kMicRate));
    }
    double gain = 1.0, env = 0;
    const double target = kFull * Db(-12), up = std::pow(10.0, 10.0 / 20.0 / kMicRate), down = std::exp(-1.0 / (0.005 * kMicRate));
    for (double& v : s.mic) {
      env = std::max(std::abs(v), env * 0.9995);
      const double want = std::min(Db(20), target / std::max(env, 1.0));
      gain = want < gain ? down * gain + (1 - down) * want : std::min(want, gain * up);
      const double x = std::clamp(v * gain / kFull, -1.0, 1.0);
      const double mu = std::copysign(std::log1p(255 * std::abs(x)) / std::log1p(255.0), x);
      const double q = std::round(mu * 127) / 127;
      v = kFull * std::copysign((std::pow(256.0, std::abs(q)) - 1) / 255, q);
    }
  }
  for (auto [t, db] : claps) s.clapsMs.push_back(t * 1000.0);
  std::sort(s.clapsMs.begin(), s.clapsMs.end());
  return s;
}

}  // namespace

const std::vector<TCondition>& Conditions() {
  static const std::vector<TCondition> c = {
      {"own click, steady latency 30-180 ms, laptop", kSteady, true, false},
      {"own click, latency drifting 5-20 ms a bar", kDrifting, true, false},
      {"own click, Bluetooth 150-250 ms +-4 ms", kBluetooth, true, false},
      {"own click drifting, nobody clapping", kDriftingAlone, true, true},
      {"own click Bluetooth, nobody clapping", kBluetoothAlone, true, true},
      {"no count-in, latency drifting", kNoCountInDrifting, true, false},
      {"no count-in, Bluetooth", kNoCountInBluetooth, true, false},
      {"own notes and click, drifting", kProgramNotes, true, false},
      {"TV talking 20 dB under, claps", kTalking, false, false},
      {"TV talking alone", kTalkingAlone, false, true},
      {"mechanical metronome, off-beat claps", kOtherMetronome, false, false},
      {"\"ta\"/\"la\" sung after claps", kSungSyllable, false, false},
      {"classroom 2.5 m, -36 dBFS peak", kClassroom, false, false},
      {"quiet room, metronome off", kQuietRoom, false, false},
      {"Bluetooth headset microphone", kHeadset, false, false},
      {"loud room, claps at -30 dBFS", kLoudRoom, false, false},
  };
  return c;
}

bool HaveSoundFont() { return TProgramSounds::Get().Ready(); }

TScene MakeScene(int kind, unsigned seed) {
  TRng r(seed * 2654435761u + unsigned(kind) * 40503u);
  if (kind <= kProgramNotes) return ProgramScene(TKind(kind), r);
  return RoomScene(TKind(kind), r);
}

}  // namespace secondroom
