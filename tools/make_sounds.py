#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Synthesizes the program's sound files into resources/Media/.

Every sound is made here from sine partials, envelopes and seeded noise, so the
files are our own and the same on every run:

    python3 tools/make_sounds.py [output folder]

Correct.wav and Wrong.wav are the answer feedback, TapClap.wav and Clap.wav
the clap sounds, Click.wav and ClickAccent.wav the metronome, intro.wav the
start dialog's music. 44,100 Hz, 16-bit, mono.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 44100


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def mix_into(buf, sound, at_seconds, gain=1.0):
    start = int(at_seconds * RATE)
    need = start + len(sound)
    if need > len(buf):
        buf.extend([0.0] * (need - len(buf)))
    for i, v in enumerate(sound):
        buf[start + i] += v * gain


def tone(freq, seconds, partials=((1, 1.0),), attack=0.005, decay=3.0):
    """A struck tone: partials (multiple, level) with exponential decay."""
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-decay * t)
        # a short fade at the very end avoids a click
        env *= min(1.0, (n - i) / (0.01 * RATE))
        v = 0.0
        for mult, level in partials:
            v += level * math.sin(2 * math.pi * freq * mult * t) * math.exp(-decay * (mult - 1) * 0.3 * t)
        out.append(v * env)
    return out


def noise_burst(seconds, seed, decay, lowpass=0.35, highpass=0.9):
    """Seeded noise through a one-pole low-pass and high-pass, decaying."""
    rng = random.Random(seed)
    n = int(RATE * seconds)
    out, lp, hp_prev_in, hp = [], 0.0, 0.0, 0.0
    for i in range(n):
        x = rng.uniform(-1.0, 1.0)
        lp += lowpass * (x - lp)
        hp = highpass * (hp + lp - hp_prev_in)
        hp_prev_in = lp
        out.append(hp * math.exp(-decay * i / RATE))
    return out


def normalise(buf, peak=0.8):
    m = max(1e-9, max(abs(v) for v in buf))
    return [v * peak / m for v in buf]


def write(folder, name, buf, peak=0.8):
    buf = normalise(buf, peak)
    path = os.path.join(folder, name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767)) for v in buf))
    print(f"{path}: {len(buf) / RATE:.2f} s")


def midi_hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


BELL = ((1, 1.0), (2, 0.35), (3, 0.15), (4.2, 0.08))
PLUCK = ((1, 1.0), (2, 0.5), (3, 0.25), (4, 0.12), (5, 0.06))


def correct():
    buf = silence(0.7)
    mix_into(buf, tone(midi_hz(76), 0.45, BELL, decay=6), 0.0)
    mix_into(buf, tone(midi_hz(83), 0.6, BELL, decay=5), 0.12)
    return buf


def wrong():
    buf = silence(0.6)
    buzz = ((1, 1.0), (2, 0.5), (3, 0.33), (4, 0.25), (5, 0.2))
    mix_into(buf, tone(midi_hz(50), 0.25, buzz, attack=0.01, decay=4), 0.0)
    mix_into(buf, tone(midi_hz(46), 0.35, buzz, attack=0.01, decay=5), 0.2)
    return buf


def clap(seed):
    buf = silence(0.2)
    for k, at in enumerate((0.0, 0.011, 0.023)):
        mix_into(buf, noise_burst(0.02, seed + k, decay=180), at, 0.7)
    mix_into(buf, noise_burst(0.18, seed + 9, decay=30), 0.03, 0.6)
    return buf


def click(freq, seconds=0.06):
    body = tone(freq, seconds, ((1, 1.0), (2.76, 0.4)), attack=0.0005, decay=70)
    mix_into(body, noise_burst(0.004, 7, decay=900, lowpass=0.8, highpass=0.5), 0.0, 0.3)
    return body


def intro():
    buf = silence(4.5)
    # a rising arpeggio over a held chord: C, E, G, C, E and a closing G major to C
    notes = [(60, 0.0), (64, 0.25), (67, 0.5), (72, 0.75), (76, 1.0), (79, 1.25)]
    for n, at in notes:
        mix_into(buf, tone(midi_hz(n), 1.8, PLUCK, decay=2.2), at, 0.5)
    for n in (55, 59, 62, 67):
        mix_into(buf, tone(midi_hz(n), 1.2, BELL, attack=0.02, decay=2.0), 1.8, 0.35)
    for n in (48, 60, 64, 67, 72):
        mix_into(buf, tone(midi_hz(n), 2.4, BELL, attack=0.02, decay=1.6), 2.6, 0.35)
    return buf


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "Media")
    os.makedirs(folder, exist_ok=True)
    write(folder, "Correct.wav", correct())
    write(folder, "Wrong.wav", wrong())
    write(folder, "TapClap.wav", clap(11))
    write(folder, "Clap.wav", clap(23), peak=0.7)
    write(folder, "Click.wav", click(1800))
    write(folder, "ClickAccent.wav", click(2400), peak=0.95)
    write(folder, "intro.wav", intro(), peak=0.7)


if __name__ == "__main__":
    main()
