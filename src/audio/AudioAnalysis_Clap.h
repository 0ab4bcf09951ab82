// SPDX-License-Identifier: GPL-3.0-or-later
// Clap detection (audio thread, rhythm mode): claps found in the
// microphone's blocks, the program's own metronome clicks told apart.
#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>

#include "audio/AudioAnalysis.h"
#include "audio/AudioAnalysis_ClapBackground.h"
#include "audio/AudioAnalysis_ClapBins.h"
#include "audio/AudioAnalysis_ClapBlocks.h"
#include "audio/AudioAnalysis_ClapCandidate.h"
#include "audio/AudioAnalysis_ClapClicks.h"
#include "audio/AudioAnalysis_ClapErrorWatch.h"
#include "audio/AudioAnalysis_ClapReport.h"
#include "audio/AudioAnalysis_ClapSound.h"

// Clap detection on 128-sample blocks. Runs on the audio thread; allocates nothing.
//
// What is analysed is mostly what the sound cannot predict of itself
// (Whiten): a linear predictor of order 24, learnt afresh for every block
// from its last 256 samples (23 ms, the block among them), predicts a held
// or decaying periodic sound (a piano's notes, a sung vowel, their
// reverberation in a room); a share of the prediction is taken out (the
// more of it, the more the predictor would raise a noise between the
// tone's partials). A clap is noise that starts within a millisecond:
// nothing predicts it, so it keeps its power while the tone under it is
// lowered, and it no longer hides in a louder tone's swing. What is left of
// the tone is noise-like: the recent half blocks remember each bin's power
// over it and its neighbours (SpreadOverNeighbours), so that the loudest of
// that rest lately is no single bin's chance peak. The prediction is
// taken out only while the sound is tonal (the predictor's gain on a noise
// in the band at least 2 for 8 blocks in a row, 93 ms; tonal until it has
// stayed under 1.3 as long), so a room, a fan or a struck block's short
// ringing are analysed as heard; so are the samples while one of the
// program's own clicks reaches the microphone, and for the level meter.
// Talkers' babble mostly counts as tonal too: the gain measures how far the
// band's spectrum falls and peaks, not whether the sound is periodic, and
// speech falls steeply over the band (the gain over 2 in most of its blocks,
// nearly all of it a second-order predictor's).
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
// having stood out of that loudest (under a tone, whose bins are each
// loudest at another moment, out of the loudest recent half block: four
// times its power over three half blocks, or 3.3 times when it rose at
// once over the loudest each bin recently was, in nearly every bin, as a
// clap's noise does and a tone's own unpredictable moments seldom do; or,
// as the tone dies away, out of what the band held over the three half
// blocks before its onset: ten times, or four when it rose in most bins at
// once and died away within four half blocks, 23 ms, as a clap does and a
// talker's plosive, running into its breath and vowel, does not); it is then
// reported at its onset. Under a tone, a candidate the band's power would
// drop (under the background's mean a half block after it began, or dying
// away without standing out: under a loud voice in a live room the band's
// power is the voice's reverberation, swinging with its pulses, and a
// clap's noise is lost in it) whose onset rose in at least 10 bins to twice
// what each held lately is watched on bin by bin to 8 half blocks, against
// what each bin held at its start (WatchInTheBins): it is a clap, reported
// where it began, when it fell away there as a clap's sound does (its last
// four half blocks under half its loudest in its first three, none from
// the third on over 0.65 of it, that loudest 1.2 times the threshold or
// more), where a tone's moment or a word rings on or
// swings with its pulses; a sound rising meanwhile is a candidate of its own.
// Under a tone too, with the band under the threshold (a clap's first
// milliseconds no louder in the band than a loud voice's reverberation):
// what a whole predictor learnt on the samples before the block (order 16)
// cannot predict of it is a voice's steady, noise-like error, and a clap's
// noise rises there at once, over 32 samples to 8 times the louder of the
// two 64 before (RoseInTheError). Such an onset is watched there, the
// predictor kept, while the detector stays armed (the band's own rules meet
// whatever rises over the threshold meanwhile, which ends the watch): it is
// a clap, reported where it rose, when over the 8 half blocks from there its
// error fell away as a clap's sound does (the last four under 0.45 of its
// loudest in the first three and under 0.85 of the three before them, none
// from then on over 0.6 of it, yet not under a tenth of it: a consonant
// between words falls to nothing; and its second half block still over a
// fifth of its first: a wood block's knock of a few ms is gone by then),
// where a new note or a word's vowel rings
// on, and its sound as heard (against the band as heard just before it
// where the predictor held the tone at 6 or less) is no struck note ringing
// in its partials. A
// tone the predictor holds very closely (its gain on a noise over 10: a
// piano's held notes) is not watched so: its own moments, a hammer knock on
// a note it knew, rise in the error as a clap does. An onset that rose in
// the error as the band rose over the threshold under a tone (or a half
// block after, or watched there since before) is watched so alongside the
// band's candidate: one the band's rules drop (never standing out of a
// loud voice's reverberation, or taken for a new sound as the voice swells
// in with it) is judged by its error all the same, the new sound still
// taken as new, unless a predictor learnt on what stays held it over 10
// while it was watched (a chord struck as the last dies away: its knock
// falls away in the error, its partials ring on at a few tenths). A
// clap much stronger than the candidate it comes in, two half blocks or
// more after a start that did not rise as a clap's does (a piano's hammer
// knock 10 to 40 ms before it), or that did but the clap rose anew, over
// twice the half block before (a plosive's burst opening a counted word,
// then a clap), is judged from its own onset as a candidate of its own,
// against what sounded before that start. In a
// live room a clap's sound dies away more slowly: a candidate that was
// loudest in its first three half blocks, has fallen under three quarters
// of that after eight and falls on by 30 % within sixteen (93 ms) is a clap
// too (under a tone, one that rose at once in every bin, as measured
// above the loudest recent half block); a struck chord or a tone does
// neither, nor does a voice whose power swings with where its pulses fall
// in the half blocks: one that rises
// again, while watched, over 1.5 times where it stood after eight is no
// clap. A candidate under the background in the very next half block is a
// click (a voice's pulse); one that stays is a new sound (a tone or a
// talker starting): the background takes it over and nothing is reported,
// unless it is a clap on the sound starting (a clap on the beat as a word
// is counted): loudest within its first four half blocks, its first 8 ms
// filling every bin over what the band held before and what stays, and
// fallen, over three half blocks and as heard, under 0.6 of its loudest
// (as heard: in those first 8 ms, where a clap's noise is loudest; a note
// swelling into its vowel is loudest later) while the sound that stays is
// over what the band held before; or, a word
// said loudly swelling over it (as loud as it, or louder), having risen in
// every bin at once and died away before the word rose: over three half
// blocks under 0.8 of its loudest within its first four (0.6 with no voice
// about), and as heard over
// four windows in a row under 0.4 (with a voice about, 0.6 within 28 ms of
// the onset: the word may swell in at once) of its loudest window in its first 8 ms
// (a struck chord's partials beating leave the band dipping under its
// loudest window later on). The clap is
// reported, and what stays is the new sound. A clap away from the
// program's clicks, while a voice may be about (a tonal sound heard within
// the last 2 s: someone counting aloud says a vowel on every beat), and
// while no onsets are held back at clicks nor the clicks known to reach
// the microphone, is
// reported once the band as heard 56 to 133 ms after its onset is known
// (with none about, at once): a sound that followed it at once, louder and staying
// (over twice its loudest window, the vowel after a plosive's burst, as in
// "two"), makes it no clap; another found meanwhile (that vowel, found as a
// sound of its own) waits behind it, watched too. A candidate whose sound is periodic from its onset (its first
// 12 ms alike to themselves a voice's period later, as heard and with the spectrum's tilt taken out) where the 12 ms
// before it were not is a vowel rising out of a pause (a word's, once a soft consonant before it has gone by): no
// clap, a new sound. A candidate whose sound, from 4 ms after its
// onset on, lies in a few bins with hardly anything between them is a
// struck block (a wood block, another metronome: a knock, then one or two
// resonances ringing on) if it dies
// away: no clap, and kept out of the recent half blocks as a clap's tail is
// (under a tone, one gone within 17 to 23 ms whose band as heard then holds
// no more than it did before its onset rang over nothing: a clap in a loud
// vowel or sung note, whose tail lies under the tone's partials).
// One that has not died away after 8 half blocks (the block's resonances
// and the room ring on) is watched on to 16 to see whether it does.
// A clap's noise fills every bin, on the block or off it. The blocks so
// found are remembered (their sound over 40 ms from the knock, and their
// beat; learnt afresh when the microphone opens): a sound on their beat that
// would be a new sound, or a struck block, is judged by what it adds to the
// block as learnt, scaled to its level, as a clap on the program's own click
// is, from the sound's start (a clap much louder than the block, in after
// its knock, still gives the candidate its time): a clap on the block
// (before its knock or up to 40 ms after it, the two merged into one sound
// that neither dies away nor lies in a few bins) is reported where it rose; the block again is no clap, kept out of the
// recent half blocks. So is a sound that died away as a clap's does but is the block's sound at another level
// (a mechanical metronome's tick, whose knock the room's reverberation spreads between its resonances: few pass
// for struck blocks), adding nothing to it, once the block is known from two heard alone and rings in a few bins,
// and the sounds so heard come on one beat. Until their beat is known (two blocks heard alone one after the other), such a sound 210 ms or
// more after the last block is judged so against the one block heard: a clap on the next blocks (not under a tone: a
// counted word's vowel rising there adds to a block learnt inside a word as a clap would). A sound within 150 ms
// of a clap whose first 8 ms add next to nothing under 2.4 kHz is a syllable's burst ("ta" sung after the clap): no
// clap. A sound that has ended
// (the band 15 dB under its loudest recent half block: far more than a periodic sound swings) hides nothing after it:
// the recent half blocks and the background keep at most what the band now holds, and the detector settles as after a
// new sound (the next note or word is no clap). A vowel fading at its word's end (a counted "three", 250 to 400 ms in)
// hides a clap no louder than its loudest: once the band has stayed, for 41 ms, far under what each bin recently held
// (the half blocks' strength under a quarter), a half block rising five times over that starts a candidate, the faded
// sound forgotten as an ended one is (a syllable out of a dip in babble or a piano's strike, swelling over two half
// blocks, does not rise so out of a faded half block). A microphone's gain control (a laptop's) pulls the level down within a
// few ms of a loud clap and lets it back up over a second: once the band has stayed 6 dB under its level before a clap,
// fallen about evenly over its bins, within 232 ms of it, the background and the recent half blocks are taken as heard
// at the lower gain (a soft clap just after is judged against the level the gain control leaves, not against the room
// at the gain before). A gain control holds its pull: a band back over that line within 70 ms, with nothing rising
// over the threshold, was the room's sound pausing (talkers falling silent together a moment), and the levels are as before.
// After a clap the detector waits for five quiet half blocks. After a new sound (and after the
// background is first learnt) it settles for 20 half blocks (116 ms) since the last that rose above the threshold, so
// that the recent half blocks hold the new sound's loudest: meanwhile only a sudden rise (twice the threshold and the
// half block before) starts a candidate, any other rise starts the settling again.
// The program's own notes (a rhythm played to the student, see NoteDue) are no claps: a clap found where one reaches
// the microphone (at the clicks' delay, or within a click's reach while that is not learnt) is not reported, unless the
// clicks are known not to reach the microphone (headphones).
// The detector asks its parts, each owning its own state: the samples as
// heard and the predictor (TClapSound), what the band held lately
// (TClapBackground), the watch in the prediction error (TClapErrorWatch),
// another metronome's blocks (TClapBlocks), and the program's own clicks
// and notes (TClapClicks, which follows the clicks with TClickFollower),
// and the candidate (TClapCandidate: whether it is armed, follows a sound or
// waits, and the rules on that sound's own course), and tells the report
// (TClapReport) the claps it found. The rules that ask more than one part
// are its own, asked in WhileCandidate in their order.
class TClapDetector {
 public:
  static constexpr int kBins = kClapBins;
  // The half blocks a clap dies away within (was 14). Measured on mic-figures
  // --quick --claps-only: a sung tone 12 dB under the claps 97.1 / 99.0 ->
  // 100 / 100 % (found / precision), 6 dB under 62.5 -> 96.2 % found.
  static constexpr int kConfirmHalves = TClapCandidate::kConfirmHalves;
  // The longest a clap is reported after its onset, in ms of samples fed: a
  // clap watched for a word (see above) comes with the block that completes
  // the band 133 ms after its onset, every other sooner (a live room's
  // within 90 ms). One held back at the program's clicks (see ClickDue) is
  // reported at the latest once the metronome has stopped, a beat and 12 ms
  // after its last click: as the answer's last bar ends. Whoever grades
  // claps waits this long, and the capture's own buffering, after the answer.
  static constexpr int kLongestReportMs = 160;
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
  // millisecond clock of the claps' times), sounded at this MIDI velocity;
  // alone: played where no clap is expected (a count-in, a rhythm played to
  // the student). Called by one thread at a time (the sequencer's, as it
  // hands the click over); allocates nothing and never blocks.
  // Whether the clicks reach the microphone at all (a loudspeaker) or not
  // (headphones) is learnt afresh at each opening: from the clicks played
  // alone (what follows one is the click, if anything does), or else from
  // the onsets at the clicks: each is held back, and any two at one delay,
  // of one velocity (or two the program knows sound alike, at their levels)
  // and one sound (in the bins that stand out of the room's
  // noise), were the click (a clap on a click or
  // near it is never the same sound twice), or, where the program knows
  // that its click is one sound at every velocity, any two at one delay
  // whose first 7 ms or more are one sound at their levels (a clap came in
  // on either a few ms after the click: the click learnt from the two, the
  // least of them in each bin after that start), or any three within 3 ms of one
  // delay whose spectra, scattered by the room's noise in a click only a
  // few times its RMS, are near one sound; every onset held back is then
  // judged against the click so learnt, in order (a clap away from the
  // clicks waits behind them: claps are reported in order; one that began
  // more than 4 ms before where the clicks begin is a clap). Held back until
  // then, or until a click passes that nothing followed (the onsets were
  // claps), the metronome stops (a beat goes by with no click) or 32 are
  // held (the oldest is reported). Two clicks in a row that
  // nothing followed tell that they don't; a click softer than one an
  // onset was heard at tells nothing (a small loudspeaker in a noisy room
  // may bring only the downbeat to the microphone), nor one while two
  // onsets held back lie within 3 ms of one delay (soft clicks heard now
  // and then). Until a click was heard no onset
  // is taken for one: a clap on a click through headphones is a clap. Once
  // they are heard, the detector knows how long after its due time and how
  // a click of each velocity sounds at the microphone (its band's spectrum
  // over the first 22 ms from its onset, placed at the first sample that
  // leads up to its largest change; one heard on a clap's tail, whose onset
  // runs back into it, is placed where the clicks of its velocity began and
  // is not remembered), and an onset at a click's time is
  // a clap when it adds clearly to that spectrum (in its first 13 ms, to
  // that and the room's noise under it; much more to a click of
  // another velocity scaled to its level, when this one was not heard yet:
  // the synthesizer may sound another sample there; as much, when the
  // program knows it sounds one, see KnowClickLevels). A clap a little before a
  // click (on the beat, early), still dying away when the click arrives, is
  // a clap, and the click then the click; heard with the click as one onset,
  // a sound that began more than 4 ms before where the clicks begin is a
  // clap, reported where it began. A clap up to 18 ms after a click
  // is heard with it as one onset and found by what it adds in the later
  // windows; heard as an onset of its own just after the click, the click's
  // ringing under it is no struck block, and a clap already found on the
  // click is not reported again.
  void ClickDue(int64_t dueMs, int velocity, bool alone = false);
  // The program's output as it played it (see TClickFollower; nullptr:
  // none, MIDI out to another synthesizer): each click is then found where
  // it reaches the microphone, and the clicks' delay as learnt moves with
  // it as it drifts (see ClickFollowed). Set before the input opens.
  void UseReference(const TEchoReference* reference) { clicks_.UseReference(reference); }
  // One of the program's own notes (a rhythm played to the student) is due
  // at dueMs on the program clock; any thread, as ClickDue. Nobody answers
  // while the program plays: an onset where such a note reaches the
  // microphone is the note through a loudspeaker, never a clap (OwnNoteAt).
  void NoteDue(int64_t dueMs);
  // What the program knows of how its click sounds at each MIDI velocity
  // (index): its power against the others' where the synthesizer plays one
  // sound scaled by the velocity (the built-in synthesizer with a SoundFont
  // that has one sample for the note), 0 where nothing is known (MIDI out to
  // another synthesizer, a sample of its own at that velocity). A click of
  // a velocity not heard yet is then judged against one of another velocity
  // heard, scaled by the two levels, as closely as against its own; with
  // nothing known, loosely (see AddsToClick). Any thread, before the clicks
  // are told; kept over openings. ClickLevelsOf works them out.
  using TClickLevels = TClapClicks::TClickLevels;
  void KnowClickLevels(const TClickLevels& levels) { clicks_.KnowClickLevels(levels); }
  float KnownClickLevel(int velocity) const { return clicks_.KnownClickLevel(velocity); }
  // The click's levels from renderings of it at some velocities, each
  // sampled from the note-on on (the same length): those that are the first
  // one's samples scaled (within a residue 40 dB under their power) get
  // their power against it, the first 1; any other velocity 0.
  static TClickLevels ClickLevelsOf(const int* velocities, const float* const* renders, int count, int frames) {
    return TClapClicks::ClickLevelsOf(velocities, renders, count, frames);
  }

  // The level meter's energy of 64 samples: their unwindowed band
  // magnitudes (bins 5..30) summed and divided by 16384.
  int HalfBlockEnergy(const int16_t* samples);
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

  // One of the rules as a function of what it looks at (see the .cpp): a
  // half block of this strength rose out of a faded sound (past: the
  // strengths of the half blocks before it, the latest first).
  // What a struck block adds after its knock (added: each bin's power over
  // what the band held before, over the windows that ring on) lies in a few
  // bins, its resonances, with hardly anything between them: against the
  // bins' mean and against their own trend over the band.
  static bool LiesInAFewBins(const std::array<double, kBins>& added);
  // ... or, its resonances filled between by the room, still standing out
  // of their own trend over the band (see kStruckOverTheTrend).
  static bool StandsOutOfItsTrend(const std::array<double, kBins>& added);
  static constexpr int kPastStrengths = 8;
  static bool RisesOutOfAFade(const std::array<double, kPastStrengths>& past, double strength, double threshold);
  // Under a tone (talk), a half block's strength against the one before
  // (last) and the one before that (twoBefore): risen out of a near silence
  // (see kOutOfQuiet), or suddenly over two half blocks (see kRisenOverTwo).
  static bool RoseOutOfQuiet(double strength, double last);
  static bool RoseOverTwo(double strength, double last, double twoBefore, double threshold);
  // What was added in the first kLowBins bins, and over the whole band.
  static std::pair<double, double> LowAndAll(const std::array<double, kBins>& added);
  // A candidate's first windows add this (each bin's power over what it held
  // before) high in the band only: a syllable's burst, not a clap (see
  // kLowBurst).
  static bool BurstAboveTheLowBins(const std::array<double, kBins>& added);
  // The same, as a syllable's burst across the room lies (see kBurstHigh),
  // rise: how its first half blocks rose (see kSoftBurstHigh): watched for
  // the vowel after it.
  static bool BurstHigh(const std::array<double, kBins>& added, double rise);
  // The same, as a word's plosive amid talk lies (see kPlosiveLow).
  static bool PlosiveHigh(const std::array<double, kBins>& added);
  // What a clap on a sound starting adds in its first windows lies in every
  // bin, as a clap's noise does, not in a new sound's partials (see
  // kClapFills); gain: the predictor's gain on a noise now, tonalFor: samples
  // since the sound turned tonal (under talk, see kClapFillsUnderTalk).
  static bool FillsEveryBin(std::array<double, kBins> added, double gain, int64_t tonalFor);
  // What a clap on a word starting under talk adds in its first windows
  // lies low in the band, a syllable's burst high (see kOnSoundLow); gain
  // and tonalFor as for FillsEveryBin.
  static bool LowUnderTalk(const std::array<double, kBins>& added, double gain, int64_t tonalFor);
  // The band's power as heard in the `count` half blocks of the second
  // before an onset swings as talk's does (see kTalkSwing); sorts them.
  static bool SwingsAsTalk(double* levels, int count);
  // What a clap's tail adds as heard, under a tone held by the predictor at
  // `gain`, fills the bins between the tone's partials (see
  // kStruckUnderATone).
  static bool FillsBetweenThePartials(const std::array<double, kBins>& added, double gain);
  // A talker's plosive amid talk (see kCrowdBurstLow): what its first
  // windows add lies high in the band and leaves bins empty; of the band as
  // heard in those windows, its loudest and its third, and its mean before
  // the onset.
  static bool ACrowdsBurst(const std::array<double, kBins>& added, double loudest, double third, double before);
  // A window's power in the transform's bins 0 to 30 (to 5,168 Hz).
  static constexpr int kSpectrumBins = TClapReport::kSpectrumBins;
  using TSpectrum = TClapReport::TSpectrum;
  // A burst's first three windows add, over the loudest each bin held
  // before it, some of their power under the band (345 to 690 Hz), as a
  // clap's noise does and a word's plosive does not (see kPlosiveLow).
  static bool AddsUnderTheBand(const TSpectrum& loudestBefore, const std::array<TSpectrum, 3>& burst);
  // What a candidate's swell adds (each bin's power over what it held
  // before) lies low in the band, as a clap's sound spread through a room
  // does (see kRoomSwellLow).
  static bool LowInTheBand(const std::array<double, kBins>& added);
  // The same with `share` of it low (a clap's first windows, see
  // kRoomSwellLowAtOnset).
  static bool LowInTheBand(const std::array<double, kBins>& added, double share);
  // The share of a room's swell's first windows asked low in the band (see
  // kRoomSwellLow) of a candidate `age` half blocks old whose start rose
  // `rise` and whose band fell to `lull` after it, `late` asked of a late
  // swell out of a clap-like start or a lull (see kRoomSwellLowAtOnset and
  // kRoomSwellLull); none, no room's swell, when its start rose too little
  // (see kRoomSwellRise and kRoomSwellRiseOutOfALull).
  static std::optional<double> LowAskedAtOnset(double rise, double lull, int age, double late);
  // The share of a room's swell's last two windows asked low in the band
  // (see kRoomSwellLow and kRoomSwellLowLate) of a candidate `age` half
  // blocks old whose start rose `rise`.
  static double LowAskedOfTheSwell(double rise, int age);
  // A swell low in the band, as a candidate `age` half blocks old whose
  // band fell to `lull` after its start (see TClapCandidate::Lull): lying in
  // a few bins (see LiesInAFewBins) or not, its plain flatness (see
  // kRoomSwellFlat), and whether it is noise once its shape is taken out
  // (see kRoomSwellFlatShaped): the room's swell (see kRoomSwellFewBinsFrom).
  static bool NoiseAsTheRoomsSwell(bool fewBins, double flatness, bool noiseShapedOut, int age, double lull);
  // The log power of the fine bins over the lower part of the band, each
  // less the mean of the five around it, in two windows one after the
  // other: alike, as a struck chord's partials are that stay put, not as a
  // room's noise (see kRoomSwellStaysPut).
  static constexpr int kFineShapeBins = 40;
  using TFineShape = std::array<double, kFineShapeBins>;
  static bool PartialsStayPut(const TFineShape& before, const TFineShape& now);
  // The two shapes' correlation (0 where either holds nothing).
  static double FineShapesAlike(const TFineShape& before, const TFineShape& now);
  // A room's swell periodic as heard since its onset (see
  // PeriodicSinceTheOnset), its last two fine shapes alike by `alike`: a
  // voice's or a note's, not a room's (see kRoomSwellVoiced).
  static bool TurnedVoiced(double periodic, double alike, bool onALearntBlock);
  // A fine spectrum's magnitudes (kFinerWindow samples, 21.5 Hz apart) are
  // noise's, its shape taken out: over the lower part of the band, each
  // bin's power against the mean of the five around it, their geometric
  // mean (see kRoomSwellFlatShaped).
  static constexpr int kFinerWindow = 512;
  static bool NoiseOnceShapedOut(const std::array<double, kFinerWindow / 2 + 1>& magnitude);

  // The band's spectrum over the first 22 ms from an onset, and two of the
  // click model's rules (see TClapClicks).
  static constexpr int kAlignedWindows = TClapClicks::kAlignedWindows;
  using TAligned = TClapClicks::TAligned;
  static bool OneClickHeldBack(const TAligned& a, const TAligned& b, const std::array<double, kBins>& room,
                               bool oneVelocity, double known) {
    return TClapClicks::OneClickHeldBack(a, b, room, oneVelocity, known);
  }
  static bool HeldBackAtAClick(bool whole, int windows) { return TClapClicks::HeldBackAtAClick(whole, windows); }

  // How long after their due times the clicks reach the microphone (ms),
  // once learnt; -1 before, or where they don't reach it. Audio thread.
  int ClickDelayMs() const { return clicks_.Reach() == TClapClicks::rHeard ? clicks_.Delay() : -1; }
  bool Armed() const { return candidate_.State() == sArmed; }
  bool Confirming() const { return candidate_.State() == sCandidate; }
  int QuietCount() const { return candidate_.QuietCount(); }
  // The background's power over the band.
  double BackgroundSum() const { return background_.Sum(); }
  // Onset strength of the last half block (its bins' mean power ratio to the background).
  double LastStrength() const { return lastStrength_; }
  // The weakest and strongest clap since ResetMeasure, in onset strength,
  // and how many (for the microphone assistant; read from the main thread).
  void ResetMeasure();
  double WeakestClap() const { return report_.Weakest(); }
  double StrongestNonClap() const { return report_.StrongestOther(); }
  int MeasuredClaps() const { return report_.Measured(); }

 private:
  static constexpr TClapCandidate::TState sArmed = TClapCandidate::sArmed, sCandidate = TClapCandidate::sCandidate,
                                          sWaiting = TClapCandidate::sWaiting;
  // Where the half block's onset lies: its time, and its sample in onset.
  int64_t OnsetTime(const int16_t* samples, int half, int64_t timeMs, int64_t& onset);
  // No window of OnsetTime's rose far enough: under a tone, the window
  // between the half block and the one before rose more than its own.
  bool RoseInTheWindowBetween(const int16_t* samples);
  // While the analysed samples are the predictor's error, each bin's power
  // is remembered over its neighbours (see TClapBackground).
  bool spreadRemembered_ = false;
  // A sound that stays or swells is no clap (see ProcessHalf).
  void NewSound();
  // The candidate died away as a clap does (whole: its sound was heard to
  // the end); it is reported unless it may be one of the program's own
  // clicks and is.
  // stays: it did not die away (a new sound, unless it is a click).
  // True when it was a clap on one of the program's clicks.
  bool ReportClap(IMicEvents& ev, bool whole = true, bool mayBeClick = true, bool stays = false);
  // The candidate would be a new sound: unless it is at one of the
  // program's clicks (AtOwnClick), which is judged as a click.
  bool AtOwnClick();
  // The click the onset may be: at the learnt delay, or moved by the
  // output's drift and sounding as the click (see TClapClicks::MovedClickAt;
  // moved: which).
  TClapClicks::TDueClick* ClickOfOnset(int64_t onsetMs, int64_t onsetSample, bool* moved = nullptr);
  // The candidate is a struck block ringing on (see kRingsBetween), no clap.
  bool StruckAndRinging();
  // Under a tone, a clap's tail rings over nothing the band held before it
  // (see kRingsOverTheTone): no struck block.
  bool RangOverNothing();
  // Under a tone, what a struck block's windows add as heard over the band
  // just before the onset fills the bins between the tone's partials (see
  // kStruckUnderATone): a clap's noise, no block.
  bool FillsBetweenThePartialsAsHeard(int64_t onset);
  // What the windows from kRingFrom after the onset add, bin by bin, over
  // before; returns how many windows were in.
  int AddedOverTheRingWindows(int64_t onset, const std::array<double, kBins>& before, std::array<double, kBins>& added);
  // Each bin's power as heard just before the onset (see kStruckAgainstHeard).
  bool HeardJustBefore(int64_t onset, std::array<double, kBins>& before);
  void Struck();
  // Another metronome in the room (see LearntBlock): the struck blocks heard
  // are remembered, their sound over the first 40 ms from the onset and
  // their times.
  static constexpr int kBlockWindows = TClapBlocks::kWindows;
  using TBlockAligned = TClapBlocks::TAligned;
  static_assert(TClapBlocks::kBins == kBins);
  // The windows of a block's aligned spectrum the samples kept hold.
  int BlockSpectrum(int64_t onsetSample, TBlockAligned& out, std::array<double, kBins>& before);
  // The candidate at a learnt block's beat (or struck): no (not a block),
  // the block again, or a clap on it (reported).
  enum class TOnBlock { No, Block, Clap };
  TOnBlock LearntBlock(IMicEvents& ev, bool struck);
  // A sound that died away as a clap's does is the block heard again (see
  // kBlockAlike): no clap.
  bool BlockHeardAgain();
  // The candidate's first windows add to the band's lower bins as a clap's
  // noise does (see kLowBurst).
  bool FillsTheLowBins();
  // What the burst's first windows add lies high in the band (see
  // kPlosiveLow).
  bool BurstLiesHigh();
  // The candidate is a talker's plosive amid talk (see ACrowdsBurst).
  bool BurstInACrowd();
  // What the candidate's first three windows as heard add over each bin's
  // reference at its start (false: they are not all heard or kept).
  bool AddedByTheBurst(std::array<double, kBins>& added);
  // A voice sounded in the 50 ms before sample `onset` (see kVoicedBefore).
  bool VoicedBefore(int64_t onset) const;
  // The same of the windows from sample `onset` as heard; true when they
  // are not all heard or kept.
  bool BurstAddsUnderTheBand(int64_t onset);
  // Where the last clap was found (ms).
  int64_t lastFoundMs_ = INT64_MIN / 2;
  int64_t halfEndMs_ = 0;  // where the half block being judged ends (program clock, ms)
  // A block is known, its beat not yet: a sound at onsetMs may be on the next block.
  bool BeforeBlockBeat(int64_t onsetMs) const;
  // A struck block: no clap unless it adds to the blocks learnt.
  void StruckBlock(IMicEvents& ev);
  // The candidate started where LearntBlock judges a sound against the
  // blocks learnt (on their beat, or after the one heard before it is known).
  bool OnALearntBlock() const;
  // A clap found: reported, or held behind the onsets held back at clicks.
  void ClapFound(IMicEvents& ev);
  // Each bin's power of the 64 samples heard from `from` on.
  void HeardPower(int64_t from, std::array<double, kBins>& out);
  // The band's power of the 64 samples heard from `from` on.
  double HeardBandPower(int64_t from);
  // The same window's power in bins 0 to kSpectrumBins - 1.
  void HeardSpectrum(int64_t from, TSpectrum& power);
  // A clap found waits until the band after it tells whether it opened a
  // word (see TClapReport); finish: those watched reported at once.
  void WatchForWord(IMicEvents& ev, bool finish);
  // The claps found, posted in order or watched for a word, and measured.
  TClapReport report_;
  // What the report hears: the samples kept, the band's power as heard, the
  // program's own notes.
  class THeard final : public TClapReport::IHeard {
   public:
    explicit THeard(TClapDetector& d) : d_(d) {}
    int64_t SamplesIn() const override { return d_.sound_.SamplesIn(); }
    double BandPower(int64_t from) override { return d_.HeardBandPower(from); }
    bool OwnNoteAt(int64_t timeMs) const override { return d_.clicks_.OwnNoteAt(timeMs); }
    double Periodicity(int64_t from) const override { return d_.sound_.Periodicity(from, false); }
    void Spectrum(int64_t from, TSpectrum& power) override { d_.HeardSpectrum(from, power); }

   private:
    TClapDetector& d_;
  };
  THeard heard_{*this};
  // Another metronome's blocks heard (see LearntBlock).
  TClapBlocks blocks_;
  bool WatchedAsStruck();
  void NewSoundOrClick(IMicEvents& ev, double sum);
  // The program's own clicks and notes (see ClickDue, NoteDue): the click
  // model the detector asks where a click reaches the microphone and hands
  // each onset at a click to.
  TClapClicks clicks_;
  static_assert(TClapClicks::kBins == kBins);
  using TDueClick = TClapClicks::TDueClick;
  // The click model's claps go to the detector's report (WatchForWord,
  // PostClap), ev's for the one call.
  class TReport final : public TClapClicks::IReport {
   public:
    TReport(TClapDetector& d, IMicEvents& ev) : d_(d), ev_(ev) {}
    void ClapsBefore() override { d_.WatchForWord(ev_, true); }
    void Clap(int64_t timeMs, double strength) override { d_.PostClap(ev_, timeMs, strength); }

   private:
    TClapDetector& d_;
    IMicEvents& ev_;
  };
  // The onset is one of the program's own clicks, or held back as perhaps
  // one, or lies in the course of one heard (see InClickCourse); a click is
  // remembered.
  enum class TOwn { None, Click, Clap };  // not at a click; the click; a clap on it
  TOwn OwnClick(int64_t onsetMs, int64_t onsetSample, bool whole, bool stays, IMicEvents& ev);
  // An onset within the course of a click heard before it (see
  // TClapClicks::kCourseWindows): the click's own sound (Click), or not
  // (None).
  using TCourse = TClapClicks::TCourse;
  TOwn InClickCourse(int64_t onsetSample);
  // The course heard from a click's onset at clickSample: the windows the
  // samples kept hold (from the first); before: the band's power over the
  // 64 samples before them.
  int ClickCourse(int64_t clickSample, TCourse& out, std::array<double, kBins>& before);
  // The courses of the clicks played alone whose samples are all in, learnt.
  void LearnClickCourses();
  // The onset at onsetSample placed to a sample or two. ranBack: it ran
  // back into a sound just before it (see kClickPlaced).
  int64_t SharpOnset(int64_t onsetSample, bool* ranBack = nullptr) const;
  // Windows of the aligned spectrum the samples kept hold (from the first).
  // before: the band's power over the 64 samples before them.
  int AlignedSpectrum(int64_t onsetSample, TAligned& out, std::array<double, kBins>* before = nullptr);
  // The candidate's sound began, a clap's, before the click it was taken
  // for (see kClapJustBefore); o: the onset as measured (its delay not
  // known where ranBack). The clap's time set where it began. early: the
  // click come early, sounding as the click from where it began.
  bool ClapJustBeforeClick(const TDueClick& c, const TClapClicks::TOnset& o, bool ranBack, bool& early);
  void PostClap(IMicEvents& ev, int64_t timeMs, double strength);
  // The strength under which a half block counts as quiet.
  double QuietLevel() const;
  // One half block as ProcessHalf's steps see it: its band magnitudes,
  // their power summed, its onset strength, whether it rose suddenly.
  struct THalf {
    const double* bands = nullptr;
    double sum = 0.0, strength = 0.0;
    bool sudden = false, outOfQuiet = false, risenOverTwo = false;
    const int16_t* samples = nullptr;
    int half = 0;
    int64_t timeMs = 0;
  };
  void ReportLevel(int energy, int blockNo, int half, IMicEvents& ev);
  // True while the background is still being learnt after a start.
  bool LearnBackground(const THalf& h);
  void RestartSettling();
  // The steps in each state.
  void WhileArmed(const THalf& h);
  void WhileCandidate(const THalf& h, IMicEvents& ev);
  void WhileWaiting(const THalf& h);
  void StartCandidate(const THalf& h);
  // WhileCandidate's steps: the candidate dropped (armed again); a sound
  // swelling, true when judged (a clap on a sound starting, a new sound or a
  // click; false: it rings as a struck block does and is watched on); its
  // course judged once followed.
  void Dropped(const THalf& h);
  bool Swelled(const THalf& h, IMicEvents& ev);
  void JudgeCourse(const THalf& h, IMicEvents& ev, double aboveRun, double overRun);
  // A candidate that swelled as a clap's room sound does far from the
  // microphone (see kRoomSwellRise), watched on while it does.
  bool SwellsAsTheRoom(double lateLowAtOnset);
  // A candidate that would be a new sound (or whose watch as in a live room
  // ended) watched on as a room's swell when it passes the swell's tests
  // (see kRoomSwellStaysPut); the candidate keeps the age it was then.
  bool WatchOnAsARoomSwell(const THalf& h);
  // The most periodic window since the candidate's onset (up to kRoomSwellVoiced).
  double PeriodicSinceTheOnset() const;
  bool RoseAgain(const THalf& h) const;
  // A candidate's sound grown much stronger from its second half block on
  // without rising over the threshold: its own sound swelling, no clap
  // taking it over (see the definition).
  bool SwellsOutOfItsStart(const THalf& h) const;
  int BinsHeldSinceTheSwell();
  void WhileRoomSwells(const THalf& h, double aboveRun, IMicEvents& ev);
  // A clap rising out of a vowel faded far under its loudest (see kFadedHalves).
  bool RoseOutOfAFadedSound(const THalf& h) const;
  void ForgetFadedSound();
  // The candidate's rules that ask more than its own measures (each says
  // why where it is defined).
  bool ClickThenClap(const THalf& h) const;
  void SplitClickAndClap(const THalf& h, IMicEvents& ev);
  // The click a clap's sound is interrupted by (nullptr: none).
  const TDueClick* ClapThenClick(const THalf& h);
  // The same while the clicks' delay is not yet learnt: a clap a click's
  // arrival takes over (see kClickTakesOverWithin).
  bool ClapThenClickNotYetPlaced(const THalf& h) const;
  // Where such a clap began and how strong it was (-1: none).
  int64_t clapBeforeMs_ = -1;
  double clapBeforeStrength_ = 0.0;
  // The candidate's aligned spectrum, from where its sound began, is click
  // c's as learnt (see TClapClicks::SoundsAsClick).
  bool SoundsAsTheClick(const TDueClick& c);
  void SplitClapAndClick(const THalf& h, const TDueClick& click, IMicEvents& ev);
  // A clap much stronger than the candidate it came in: judged from its own onset.
  void ClapTakesOver(const THalf& h, double excess);
  // Under a tone, a candidate the band's power would drop is watched on bin
  // by bin when its onset rose in many bins (see TClapCandidate::WatchInTheBins).
  void WhileWatchedInTheBins(const THalf& h, IMicEvents& ev);
  // Under a tone, an onset that rose in the prediction error while armed is
  // watched there (RoseInTheError: true when it is; see TClapErrorWatch),
  // and is a clap when it fell away in it as a clap's sound does.
  bool RoseInTheError(const THalf& h);
  // A candidate the band rose in, under a tone, is watched in the error
  // alongside (watched: an onset was watched there before the band rose);
  // dropped by the band's rules, it goes on as watched in the error while
  // armed, or, taken for a new sound, is judged once its 8 half blocks are
  // in (ClapInTheError).
  void WatchAlongside(const THalf& h, bool watched);
  void ClapInTheError(IMicEvents& ev);
  void WhileArmedInTheError(const THalf& h, IMicEvents& ev);
  // A clap as a sound begins: reported, and the sound taken as new (true).
  bool ClapOnASoundStarting(IMicEvents& ev, const THalf& h, double aboveRun);
  bool FillsTheBins(const double* staying);
  bool HeardFalling();
  // A clap on a word's onset that the word swells over (see kOnSoundDips).
  bool DippedBeforeTheSoundSwelled();
  // Under talk, heard falling, its burst lying in the band's low bins
  // (see kOnSoundLow).
  bool FallenAsHeardLow();
  // The band as heard swung deep over the second before sample `onset`
  // (see kTalkSwing).
  bool TalkSwings(int64_t onset) const;
  bool HeardDipped();
  // The candidate's sound is periodic from its onset where the sound before
  // it was not: a vowel starting, no clap.
  bool AVowelStarted() const;
  TRadix2Fft fft_{6};
  // The finer spectrum a swell's harmonic structure is looked for in (see
  // kRoomSwellFlat).
  static constexpr int kFineWindow = 256;
  TRadix2Fft fineFft_{8};
  std::array<double, kFineWindow> fineWindow_{};
  double FlatnessHeard(int64_t from);
  // The same over a longer window, parting a struck chord's partials (see
  // kRoomSwellFlatFiner).
  TRadix2Fft finerFft_{9};
  std::array<double, kFinerWindow> finerWindow_{};
  double FlatnessHeardFiner(int64_t from);
  // The room's swell has fallen as noise does: flat as heard (see
  // kRoomSwellFlat, kRoomSwellFlatFiner), or once its shape is taken out
  // (see kRoomSwellFlatShaped), over its last kFinerWindow samples.
  bool FellAsNoise();
  // The last kFinerWindow samples as heard are noise once their shape is
  // taken out (see NoiseOnceShapedOut).
  bool NoiseHeardOnceShapedOut();
  // The fine shape (see PartialsStayPut) of kFineWindow samples as heard
  // from `from`, and how alike the last two windows' are (0 where too
  // little is kept) and whether they stay put.
  void FineShape(int64_t from, TFineShape& shape);
  double FineShapesAlikeHeard();
  bool PartialsStayPutHeard();
  std::array<double, 64> re_{}, im_{}, window_{};
  std::array<double, 33> spectrum_{};
  // What the band held lately: the background, the recent and the last
  // half blocks (see TClapBackground).
  TClapBackground background_;
  static_assert(TClapBackground::kBins == kBins);
  // The sound being judged: armed, a candidate followed or waiting, and
  // the candidate's measures (see TClapCandidate).
  TClapCandidate candidate_;
  // The band's power in the last half block and the one before it.
  std::array<double, 2> lastSums_{};
  std::array<int16_t, 128> halves_{};  // the previous half block and this one
  std::atomic<double> threshold_{2.0};
  int levelSum_ = 0;
  // The band's power in the last half block.
  double lastSum_ = 0.0;
  double lastStrength_ = 0.0, strengthTwoBefore_ = 0.0;
  // The strengths of the last half blocks, the latest at pastIndex_ - 1
  // (see RoseOutOfAFadedSound).
  std::array<double, kPastStrengths> pastStrengths_{};
  int pastIndex_ = 0;
  // The band's power as heard in each of the last half blocks (from: its
  // first sample, -1 while none), the next written at heardLevelIndex_.
  static constexpr int kHeardLevels = 192;
  struct THeardLevel {
    int64_t from = -1;
    double power = 0.0;
  };
  std::array<THeardLevel, kHeardLevels> heardLevels_{};
  int heardLevelIndex_ = 0;
  // The sound as heard: the samples kept, the predictor, whether tonal.
  static constexpr int kHistory = TClapSound::kHistory, kPredictorSpan = TClapSound::kPredictorSpan;
  static constexpr int kErrorOrder = TClapSound::kErrorOrder;
  TClapSound sound_;
  int64_t alignedLimit_ = INT64_MAX;  // no window of the aligned spectrum goes past it
  // The watch in the prediction error (see RoseInTheError).
  TClapErrorWatch errorWatch_;
  static_assert(TClapErrorWatch::kHalves == kConfirmHalves);
  // One of the program's clicks, heard through a loudspeaker, reaches the
  // microphone during the block ending at timeMs (or rings on in it).
  bool OwnClickSounding(int64_t timeMs) const;
};
