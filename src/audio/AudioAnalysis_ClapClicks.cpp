// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_ClapClicks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "audio/AudioAnalysis.h"

namespace {
// Round half to even, as the original arithmetic did.
int64_t ClickRoundEven(double x) { return static_cast<int64_t>(std::nearbyint(x)); }

// A bin's power is never taken below this (a digitally silent input), as
// in the detector.
constexpr double kClickQuietestBin = 40.0 * 40.0;
// The program's own clicks reach the microphone at most kClickReach ms
// after they are due; once the delay is learnt, an onset within
// kClickSlack ms of it is at a click's time.
constexpr int kClickReach = 350, kClickSlack = 12;
// Without the output's reference nothing follows the clicks but the delay
// learnt from them, and a busy machine's output drifts by 5 to 20 ms from
// bar to bar: the first clicks of a bar moved beyond kClickSlack lay at no
// click, rang on as a struck block does and were learnt as another
// metronome's blocks (the second family of scenes, --no-reference, latency
// drifting: 115 times in the held-out half), against which later claps
// were judged, lost or reported twice. An onset up to kClickDrift ms beyond
// kClickSlack from a delay the clicks were heard at, where a click is due
// and not yet heard, that sounds as the click learnt is that click, moved:
// remembered at its delay, so that the delay learnt follows.
// The delay learnt is then the latest click's once that lies beyond half
// the slack from it (within a bar the output's delay holds; the clicks of
// the bars before tell nothing of it): waiting for two clicks to agree, or
// going back to the delay most clicks remembered were heard at, left the
// first clicks of each bar judged a bar's drift off, and a clap 10 to 15 ms
// before such a click, within the slack, was taken for the click and
// reported at the click's crack (a clap lost, a false one). And a velocity
// not heard near the delay learnt sounds as its clicks heard at any delay
// (the downbeat, once a bar, was last heard a bar's drift away: come early
// at the new delay it sounded as no click learnt, and was a clap).
// Measured with --no-reference (the second family of scenes, held-out /
// tuning): latency drifting 89.2 / 93.0 % -> 92.4 / 94.5 % (recall /
// precision), 89.0 / 93.8 -> 92.2 / 96.7; nobody clapping 0 -> 0, 1 -> 0
// false claps; no count-in, drifting 88.6 / 88.3 -> 89.3 / 89.9, 90.1 /
// 90.8 -> 93.0 / 91.3; own notes and click 87.5 / 89.2 -> 94.0 / 92.4,
// 90.1 / 91.8 -> 92.0 / 90.9 (see kAloneDrift); steady and Bluetooth rows
// as before.
constexpr int kClickDrift = 20;
// kRanDryLate: where the output ran dry (a busy machine), the server plays
// what follows late, and the clicks reach the microphone up to kRanDryLate
// ms beyond the slack after the delay learnt until it catches up (the slow
// loudspeaker's program test: clicks 35 to 91 ms late), beyond where the
// follower looks (kFollowMs around the last delay found). An onset there,
// at a click due before it that the follower did not find, that sounds as
// the click learnt (SoundsAsClick: one sound with it, adding nothing) is
// that click: taken for a clap, two such had ended the answer early. Where
// the clicks are followed by their sound as heard (no reference, second
// family of scenes, tuning half) a click a bar's drift late after four
// missed is one too: no count-in, latency drifting 19 -> 18 false claps;
// no other row moved.
constexpr int kRanDryLate = 80;
// A click played where no clap is expected (a count-in, the bars the
// program plays to the student) is that click up to kAloneDrift ms beyond
// kClickSlack from the delay learnt, whatever it sounds as: without the
// output's reference the delay jumps at the bar line, and the program's
// notes ringing under the click leave it sounding as no click learnt
// (MovedClickAt's test). It is not remembered (the delay stays where the
// clicks heard at it put it): learnt from, the delay moved to the
// question's last bar, and claps just before the answer's clicks were lost.
// Own notes and click with the latency drifting, --no-reference (the
// second family of scenes): the question bars' clicks moved 13 to 20 ms had
// been reported as claps (tuning 22 -> 13 false claps, held-out 25 -> 18).
constexpr int kAloneDrift = 20;
// A click's onset is judged within kClickJudged ms of its reach (a
// candidate is confirmed within 16 half blocks). Two clicks heard kClickAgree
// ms apart in their delays are the clicks (a loudspeaker's delay holds to a
// millisecond or two; claps on the beat wander by ten or more).
constexpr int kClickJudged = 120;
constexpr double kClickAgree = 3.0;
// Two onsets are one sound played twice when their spectra's bins lie, in
// their median, within kSameSound (in the logarithm of their ratio) of
// their level's difference. Only the bins both hold kOverRoom times the
// room's noise are compared (a soft click's tail and its bins between its
// resonances are the room's noise, which scatters as two claps do), and at
// least kBins of them (a window's worth), or the two can't be told one.
constexpr double kSameSound = 0.3;
// A click a few times the room's RMS (its bins barely over kOverRoom times
// the noise) is scattered by the noise in its bins: two such clicks' bins
// lie, in their median, up to about 0.47 from their level's difference,
// where two claps' lie at 0.8 and more. Three onsets held back at clicks of
// one velocity, each two within kClickAgree of one delay (claps on the
// beat wander by ten ms and more: three never land within a few) and their
// spectra within kNearRoomSound, are the click.
constexpr double kNearRoomSound = 0.6;
constexpr double kOverRoom = 4.0;
// An onset held back at a click is a clap if no click follows within
// kPendingLongest ms (a bar's beat at 40 bpm and the next click's reach);
// while clicks follow, the metronome still going, it waits on (only the
// downbeats may reach the microphone, a bar apart).
constexpr int kPendingLongest = 2000;
// An onset at a click's time is a clap when the band's spectrum over its
// first 22 ms is, in one of its windows, in the median of its bins,
// kClapOnClick times the click's as learnt: a clap's noise fills the bins
// between the click's resonances.
// Set against claps on the program's clicks through a loudspeaker, the
// clicks alone no claps. Measured by taking it away (no clap on a learnt
// click; mic-figures --claps-only and --second-room --tuning): claps on and between the clicks, the clicks
// at the claps' level, 100 -> 82.5 % found, 6 dB over 98.9 -> 78.5; the
// program's own click through a laptop with count-in 99.6 -> 81.6; the
// second room's claps with its own click at a steady latency 97.8 -> 85.8,
// drifting 94.5 -> 81.3, through Bluetooth 96.9 -> 84.9, with its notes
// 92.6 -> 78.4; no condition's false claps fewer by more than one.
constexpr double kClapOnClick = 1.4;
// A click of a velocity not yet heard is measured against one of another
// velocity scaled to its level: the synthesizer may play another sample
// there, whose bins lie up to twice the scaled ones'; a clap on it raises
// them ten times and more.
constexpr double kClapOnOtherClick = 4.0;
// ... unless the program knows that the synthesizer plays one sound at both
// velocities, scaled (see KnowClickLevels): then the other velocity's click
// scaled by the two levels is this one's as closely as one learnt at its own
// velocity, and a clap on it must add as much as on that (kClapOnClick).
// With no count-in the downbeat is often never heard alone (a clap on most
// beats), and a clap 1 to 10 ms after it, the side stick's noise as loud as
// the clap, raises the bins only 1.4 to 3.8 times the scaled click.
// Measured with the program's own click and no count-in (1.4 here, not 4):
// found on a desktop 95.8 -> 97.6 %, on a laptop 95.2 -> 97.9 % (precision
// 98.4 -> 98.8); the clicks alone still no clap.
constexpr double kClapOnKnownClick = kClapOnClick;
// Two renderings of a click are one sound scaled when what the scaled first
// leaves of the second holds under kOneSound of its power (40 dB): the
// synthesizer playing one sample at two velocities leaves its rounding
// (150 dB under); another sample, or another sound's noise burst, a tenth.
constexpr double kOneSound = 1e-4;
// With no count-in and a clap on most beats, two clicks of one velocity
// with nothing on them may not come among the onsets held back before the
// oldest must go (a clap on three beats of four: the clean ones a bar or
// more apart, often of two velocities), and the click is never learnt: each
// clap on a click is then let go with it as one. Where the program knows its
// click is one sound at both velocities (KnowClickLevels), two onsets held
// back at clicks of two velocities are the click as two of one velocity are:
// at one delay, one sound, and in level within kKnownLevelOff (in the log of
// the band's power: a factor of 1.6) of the levels known (the loudspeaker and
// the room change both alike; a clap on either raises it or scatters the bins).
constexpr double kKnownLevelOff = 0.5;
// Comparing onsets across two velocities pairs each onset with more
// others, and a click with a clap 10 ms after it now and then passes
// kSameSound: two clicks with nothing on them, the room's noise scattering
// their bins, lie within 0.1 (measured at -30 to -6 dBFS), a click and one
// with a clap on it 0.09 to 0.3. Across two velocities they must lie within
// kSameKnownSound.
constexpr double kSameKnownSound = 0.15;
// With no count-in and a clap on every beat from the second on, no two
// clicks may ever be heard with nothing on them; but a clap that comes in
// a few ms after a click (on the beat, a little late) leaves the click's
// first windows as they were. Where the click is known one sound
// (KnowClickLevels), two onsets held back at one delay whose first windows,
// from kCleanStart (the first 7 ms) on, are one sound within
// kSameKnownSound at the known levels are the click; two claps' noise,
// even over two windows, scatters far more (0.8 and over). Of the onsets
// held back, the one sharing the longest start is taken. What was added
// after that start is a clap's: the one that holds less there, against the
// other scaled by the levels, is the click, each bin there the least of the
// two (a clap may have come in on both), learnt at its velocity and delay
// (a clap on the other moves the onset found for it); the other velocity's
// click is judged against it scaled until one is heard.
constexpr int kCleanStart = 2;
// After the first 13 ms (four windows) a quiet click has died into the
// room's noise, whose bins swing from window to window: there a clap must
// raise the median a fifth further, or a soft click's tail now and then
// passes for a clap on it (1 of 300 clicks 6 dB under the claps).
constexpr int kClickWindowsEarly = 4;
constexpr double kLateClapOnClick = 1.2;
// Within the first 13 ms a soft click in a noisy room stands out of the
// noise in its resonances only: between them its bins are the room's noise,
// which swings from window to window by as much as they hold, and the one
// window before the onset tells little of its level. There each bin is
// measured against the click as learnt, what sounded before, and
// kRoomUnderClick times the room's noise as the background holds it (a
// clap's noise raises them far above it; in a quiet room it adds nothing).
constexpr double kRoomUnderClick = 1.0;
// A clap this many ms before a click still sounds when the click comes in
// (its sound is judged over kConfirmHalves half blocks).
constexpr int kClapBeforeClick = 46;
// The clicks followed where they reach the microphone (see UseReference):
// once one is found kMoveWith ms or more from where the clicks learnt were
// placed, they and the onsets held back at clicks move with it (a
// Bluetooth sink's wobble of a millisecond or two is left within
// kClickSlack).
constexpr double kMoveWith = 1.0;
// A click heard whose own click the follower did not find is placed from
// where it began, and is moved to where the clicks are found only from
// within kOnsetMovedWithin ms of it (what the follower follows from one
// click to the next): further off, it reached the microphone elsewhere and
// stays where it was heard. Through a sink adding 200 ms (the loudspeaker's
// program test, its buffer run dry at the start) the first click was found
// at 76 ms, the three after it heard at 178 to 199 were moved 100 to 120 ms
// to it, and the delay learnt there took the next bar's clicks for claps.
// The same holds the other way: a click found more than kOnsetMovedWithin
// ms from where its onset began was found at another sound (the
// loudspeaker's faint sound between the clicks, matching by chance while
// no delay was known), and the onset is placed from where it began. Through
// the sink adding 200 ms the count-in's second click was found at 28 ms and
// heard at 178; moved with the next click found (at 179) by 150 ms, it lay
// within the slack of the first click, rendered late and heard at 330 ms,
// the two gave the delay, and every click after was a clap.
constexpr double kOnsetMovedWithin = TClickFollower::kFollowMs;
// kSplitOff: a click and a clap a moment after it are split into two
// onsets (TClapDetector::SplitClickAndClap); the first, judged at once on
// its windows up to where the second began, is a clap on the click when
// the clap's rise falls in them, and the second is then its tail. Held
// until the follower placed its click (HoldUntilPlaced: the output renders
// its blocks just before they sound), the second had already been taken as
// a sound of its own: a clap found in the first's windows after its first
// is that second onset, and the first is the click. Reported as well, a clap
// 0.5 to 7 ms after its click was reported twice, 2 to 8 ms apart (through
// the slow loudspeaker's program test, and in a third of such scenes).
// A click played alone whose click the follower matched kTornUnder or more
// under the best match of the stream's clicks is not weighed in the click
// learnt: the output ran dry within it and the loudspeaker played its rest
// late (through the sink adding 200 ms on a busy machine, the count-in's
// downbeat matched 0.61 to 0.68 where the others matched 0.79 to 0.89; learnt
// from it, the waiting bar's downbeat, matching 0.72, added to it in its
// second window and was a clap). A clap on a click played alone lowers its
// match too, and it is as well not learnt from. Whole clicks through that
// loudspeaker matched 0.73 to 0.95. One the follower judged heard alone
// (TClickFollower::JudgeAlone: its filter explains what was heard) is learnt
// however it matched: through a laptop into a room (second family of
// scenes, tuning half) a count-in's downbeat heard alone matched 0.50, the
// clicks after it up to 0.85; not learnt, a clap 8 ms after a later downbeat
// added too little to the one downbeat left and was lost (steady latency,
// 97.8 -> 97.3 % found).
constexpr double kTornUnder = 0.2;
// An onset whose sound begins within kOnTheTrack ms of where its click was
// found clean is the click (the two placings agree within a millisecond).
constexpr double kOnTheTrack = 3.0;
// A click found covered by a sound of its own (see
// TClickFollower::kCoveredGrowth) had it come in within its first
// kCoveredAfter ms: an onset held back there that began after the click,
// no later, is that sound, a clap (the click's own onset lies within a
// millisecond of where it was found). A loud clap 10 to 13 ms after the
// click hides the click's own onset, and the follower places the click up
// to 4 ms late under it (second family of scenes, no count-in, held-out
// Bluetooth: one such onset held 5 claps behind it, up to 2.8 s).
constexpr double kCoveredAfter = 20.0;
// Where the follower found the click, the click alone begins within a
// millisecond of it (second family of scenes, no count-in, both halves:
// -0.8 to 0.9 ms, through a laptop and a Bluetooth box alike): an onset held
// back there that began more than kFoundJustBefore ms before it rose before
// the click, and is a clap (kClapJustBefore, the margin kept for a click
// placed from the clicks learnt, left claps 1.2 to 3.5 ms before their
// clicks waiting for the click to be learnt, and every clap behind them).
// Measured there: reported within 150 ms, held-out, latency drifting 90.9 ->
// 92.8 %, Bluetooth 78.5 -> 81.5 % (with the click hidden under a clap, see
// BeforeItsClick); tuning 88.9 -> 90.7 %, 85.0 -> 90.1 %; found and false
// claps unchanged.
constexpr double kFoundJustBefore = 1.5;
// kOverAnother: while the click is not learnt, an onset held back on its
// click (within kOnTheTrack of where it was found) holds at least that
// click: one that adds clearly to another held back on its own (scaled to
// its velocity by the levels known), as a clap must to the click learnt
// (kClapOnClick, kLateClapOnClick), from the second window on, is a clap.
// The two must begin alike against where their clicks were found, within
// kPlacedAlike ms (a clap 2 ms before a click places its onset there, and
// its windows, laid from it, hold more of the click's crack than another's;
// unchecked, a click alone passed for a clap over such a one). A clap so
// reported still holds the click under it, and is weighed with the onsets
// held back to learn the click (taken away, a click learnt from it and a
// later clap on a click was lost). Measured with no count-in (second family
// of scenes, tuning half): latency drifting 97.5 -> 97.9 % found, reported
// within 150 ms 86.6 -> 86.7 %; no other figure moved. What still waits
// most: a click heard alone first, which nothing tells from one with a clap
// on it until a second is heard alike, and every clap held behind it.
constexpr double kPlacedAlike = 1.5;
// Two onsets held back on their clicks, placed alike (kPlacedAlike), of two
// velocities the program knows sound alike (KnowClickLevels): one click when
// their spectra are one sound within kSameSound, as two of one velocity
// (not kSameKnownSound), and their level lies within kFoundLevelOff of the
// levels known (in the log of the band's power: 10 %), and neither adds
// clearly to the other scaled (see kOverAnother). Two clicks alone through a
// laptop into a room lay 0.17 and 0.21 apart, their level within 0.05 of the
// known, and waited for a second of one velocity (second family of scenes,
// no count-in); a clap on either lay 0.42 and more apart, but one 12 ms
// after the click (its last three windows) 0.21 at the known level: only its
// adding to the other tells it. Measured there: held-out, latency drifting,
// reported within 150 ms 85.6 -> 86.3 %; no other figure moved.
constexpr double kFoundLevelOff = 0.1;
// kAlikeApart: without the output's reference the clicks' delay drifts by
// 5 to 20 ms from bar to bar, and with no count-in and a clap on most beats
// two clicks with nothing on them within kClickAgree of one delay came a bar
// or more apart (up to 10 s in), every clap waiting for them. Two onsets
// held back whose delays lie within a bar's drift past the slack
// (kClickSlack + kClickDrift) of each other, one sound within kAlikeApart (in
// the median of their bins' log ratios against their level, as kSameSound)
// at a level within kAlikeApartLevel of the one known for their velocities
// (the same, for one velocity), and neither adding clearly to the other
// (kClapOnClick), were the click; its delay the later one's (within a bar
// the delay holds). Measured on the second family of scenes, no count-in,
// --no-reference, both halves: of the onsets held back, two clicks with
// nothing on them lay 0.01 to 0.24 apart, their level within 0.09 of the
// known; a click and one with a clap within 14 ms of it, 0.14 and more
// (those with a clap 15 ms or more after the click, its onset the click's,
// from 0.03); any two claps 0.25 and more.
// The onsets held back in the bars before are then judged against the
// click remembered nearest them in time (see JudgedDelay): judged at the
// later one's delay, a clap 10 ms before its own bar's click lay after
// where the click began and was reported where it added to it, 5 ms late,
// and its bar's clicks beyond the slack were claps.
// Held-out / tuning, --no-reference: no count-in, latency drifting 89.3 /
// 89.9 % -> 89.6 / 90.0 % (found / precision), reported within 150 ms 62.4 ->
// 70.9 %; tuning 93.0 / 91.3 -> 94.0 / 92.1 %, 25 -> 23 false claps, 58.0 ->
// 61.4 %; no count-in, Bluetooth within 150 ms 49.6 -> 50.0 %, tuning 52.5
// -> 56.9 %; no other figure moved.
constexpr double kAlikeApart = 0.1, kAlikeApartLevel = 0.1;
// A click heard on another sound's tail (a clap a few ms before it, still
// loud): that sound's change from sample to sample comes within a third of
// the click's own largest, more so where a click rises over a few ms (the
// synthesizer's side stick, loudest 3 to 6 ms after it begins), and
// SharpOnset runs back into it, to where the samples it looks at begin,
// placing the click up to 6 ms early. Its windows, laid from there, fall a
// window or two off those of the clicks learnt, and its own loudest
// moments, where the learnt click has died away, pass for a clap on it;
// remembered, it spoils the click as learnt. Clicks of one velocity begin
// the same time after they are due, but for the loudspeaker's jitter (a
// millisecond either way: two may lie 2 ms apart): once some are heard, one
// whose onset ran back so, placed more than kClickPlaced ms before where
// they begin, is placed there; and it is not remembered.
// Measured with the program's own click through a loudspeaker, count-in:
// precision on a desktop 99.6 -> 100 %, on a laptop 98.2 -> 99.6 %; the
// clicks alone still no clap.
constexpr double kClickPlaced = 2.5;
// A clap a few ms before a click, within the click's reach: the two are
// heard as one onset, at the clap's time, whose windows judged against the
// click as learnt are laid from the clap, not the click, and a clap found
// in them is placed at the window it rose in, up to 20 ms late; or, the
// click much louder (its first half block five times the clap's), at the
// click's time, and the clap's sound lies in what sounded before the click
// and adds nothing to it. Where the sound began, placed as a click's onset
// is (from the quiet: not run back into a sound before it), lies more than
// kClapJustBefore ms before where the clicks of its velocity begin (of any
// velocity, while none of its own was heard: the synthesizer's velocities
// place a click's onset within a ms of each other), more than the
// loudspeaker's jitter, a few clicks' placement and the click's own
// placing: something rose before the click, and no click does: the clap,
// reported where it began.
// Measured with the program's own click through a loudspeaker, no count-in:
// desktop 95.8 / 99.7 -> 95.8 / 100 % (found / precision), laptop 94.9 /
// 96.9 -> 95.2 / 98.4; with the onsets held back judged so too (below),
// desktop 98.2 -> 98.8 % found, laptop 98.5 -> 99.7 %, headphones 100, the
// clicks alone no clap.
// A Bluetooth sink's delay wobbles by up to 4 ms from click to click, and
// the clicks so judged were never learnt: a click come early lay 4 to 5 ms
// before where those heard begin, and was a clap. One that sounds as the
// click learnt from where it began on (TClapClicks::SoundsAsClick: adding
// nothing to it, one sound with it) is the click come early, and is not
// learnt from (learnt, the delay learnt without the reference followed
// such clicks in the drifting scenes, and a clap was lost); a clap before
// the click, its windows laid from the clap, is not one sound with it.
// Measured with the second room's own click, --no-reference held-out:
// Bluetooth, nobody clapping 7 -> 0 false claps, with claps 4 -> 1,
// drifting, nobody clapping 8 -> 0, with claps 28 -> 15; with the
// reference, tuning, drifting nobody clapping 7 -> 3; no claps found fewer.
constexpr double kClapJustBefore = 4.0;
// The same holds for the onsets held back while it is not known whether
// the clicks reach the microphone: once the click is learnt, one that began
// more than kClapJustBefore ms before where the clicks begin is a clap (its
// windows, laid from the clap, had been judged against the click as if it
// were one, and a clap 10 ms before a click within the click's slack of its
// delay passed for it). One whose aligned windows were cut short (judged
// before its 22 ms were in: the click rising over a clap's tail, a sound
// that stays) is held back too, from kCutShort windows on; it is not learnt
// from, and is judged on the windows it has. Let go as a new sound, such a
// clap was lost.
constexpr int kCutShort = 3;
// A loudspeaker across the room (a Bluetooth box 1 to 2 m away) may bring a
// click's late sound, its reflections, louder than its direct sound, rising
// again 18 to 26 ms after it: an onset of its own, a clap's distance after
// the click. The click's own segment matches there at 0.29 to 0.47, claps
// 17 to 25 ms after a click at 0.24 to 0.47, but the late sound is the same
// at each click of the room (the gap within 2 ms). So the clicks played
// alone are learnt over their first 42 ms (kCourseWindows, from where their
// sound begins), and an onset from kCourseFrom samples after a click heard to
// within two windows of that course's end is the click's own where it adds
// to the course as learnt no more than a clap on the click must
// (kClapOnClick, kLateClapOnClick); after a click played alone it is the
// click's in any case (no clap is expected there).
// Measured with the second room's own click (mic-figures --second-room,
// held-out / --tuning): Bluetooth, nobody clapping, 22 -> 1 / 9 -> 0 false
// claps; with claps 0 -> 0 / 4 -> 1, steady latency through a laptop 2 -> 1 /
// 3 -> 1; --no-reference (the clicks placed where heard), Bluetooth nobody
// clapping 29 -> 7 / 18 -> 10, with claps 5 -> 4 / 7 -> 4; no condition's
// claps found fewer, --claps-only and --student-room unchanged.
constexpr int kCourseFrom = 32;
// A clap 13 to 33 ms after a click may come in while the click's own sound
// still holds the candidate (its rise measured against the click's loudest
// half blocks), past the windows AddsToClick looks at: the onset was taken
// for the click and the clap lost. Where the candidate lasted over the
// click's course, its windows past the aligned ones are set against the
// course learnt (those of the clicks played alone, and of the clicks heard
// clean under the answer once the clicks' reach is known, which with no
// count-in are the only ones), as AddsToCourse sets an onset's, and one
// adding kClapOnClick times kLateClapOnClick is a clap, placed at the first
// window adding kClapOnClick (placed at the late window, a clap 2 ms after a
// click learnt with a clap in it was reported 20 ms late: one clap lost and
// one false on 96 scenes). Measured on mic-figures --second-room --tuning
// (no count-in 96 scenes, the own click rows 48), the most a late window
// added: clean clicks 1.30 at most (no count-in drifting, 341 clicks; own
// click drifting 1.21 of 217, Bluetooth 1.16 of 146), claps 20 to 30 ms
// after their click 2.0 to 12.4 (no count-in drifting, 6 claps; own click
// drifting 2.5 to 6.7, 7). No count-in drifting 98.4 -> 98.7 % found, own
// click drifting 98.8 -> 99.6 %, steady 99.2 -> 99.3 %, own notes and click
// 98.2 -> 98.4 %, no false clap more in any row (nobody clapping included).
// A click heard clean under the answer whose candidate ended before its
// course was in is learnt once its samples are: with no count-in through a
// Bluetooth box (no click played alone, and the box's clicks' candidates end
// within 42 ms), the late sound 20 to 28 ms after each click was taken for a
// clap until the metronome stopped. mic-figures --second-room --tuning, 96
// scenes: no count-in Bluetooth 34 -> 25 false claps (most of those left
// before the first course is learnt), no clap lost; no count-in drifting and
// the own click rows (48 scenes, nobody clapping included) unchanged; learnt
// only when a clap was reported after the click, the same.
// A click of the program's sounds this long from its onset (its ringing,
// the room's first reflections): its samples are analysed as heard.
constexpr int kClickRinging = 40;
// A window as heard against the click's window, what sounded before it and
// `room` times the room's noise: the median of the bins' ratios (near 1 for
// the click heard again; a clap with it raises most bins).
double MedianOverTheClick(const TClapBins& heard, const TClapBins& click, const TClapBins& before, double room,
                          const TClapBins& roomNoise) {
  constexpr int kBins = kClapBins;
  TClapBins ratio{};
  for (int k = 0; k < kBins; ++k)
    ratio[static_cast<size_t>(k)] =
        heard[static_cast<size_t>(k)] /
        std::max(click[static_cast<size_t>(k)] + before[static_cast<size_t>(k)] + room * roomNoise[static_cast<size_t>(k)],
                 kClickQuietestBin);
  std::nth_element(ratio.begin(), ratio.begin() + kBins / 2, ratio.end());
  return ratio[static_cast<size_t>(kBins / 2)];
}

}  // namespace

void TClapClicks::Due(int64_t dueMs, int velocity, bool alone) {
  const uint32_t w = clickWritten_.load(std::memory_order_relaxed);
  if (w - clickRead_.load(std::memory_order_acquire) >= kClickRing) return;  // the audio thread lags: dropped
  TDueClick c;
  c.due = dueMs;
  c.velocity = velocity;
  c.alone = alone;
  clickRing_[w % kClickRing] = c;
  clickWritten_.store(w + 1, std::memory_order_release);
}

void TClapClicks::KnowClickLevels(const TClickLevels& levels) {
  for (size_t v = 0; v < levels.size(); ++v) clickLevels_[v].store(levels[v], std::memory_order_relaxed);
}

TClapClicks::TClickLevels TClapClicks::ClickLevelsOf(const int* velocities, const float* const* renders, int count,
                                                         int frames) {
  // See kOneSound: each rendering against the first, by least squares.
  TClickLevels levels{};
  if (count < 1 || frames < 1) return levels;
  const float* first = renders[0];
  double power = 0.0;
  for (int i = 0; i < frames; ++i) power += double(first[i]) * first[i];
  if (power <= 0.0) return levels;
  for (int k = 0; k < count; ++k) {
    const float* r = renders[k];
    double cross = 0.0, own = 0.0;
    for (int i = 0; i < frames; ++i) cross += double(first[i]) * r[i], own += double(r[i]) * r[i];
    const double gain = cross / power;
    double residue = 0.0;
    for (int i = 0; i < frames; ++i) {
      const double e = r[i] - gain * first[i];
      residue += e * e;
    }
    const int v = velocities[k];
    if (v >= 0 && v < 128 && own > 0.0 && residue <= kOneSound * own)
      levels[static_cast<size_t>(v)] = float(gain * gain);
  }
  return levels;
}

double TClapClicks::KnownClickScale(int velocity, int other) const {
  if (velocity < 0 || velocity >= 128 || other < 0 || other >= 128) return 0.0;
  const double a = clickLevels_[static_cast<size_t>(velocity)].load(std::memory_order_relaxed),
               b = clickLevels_[static_cast<size_t>(other)].load(std::memory_order_relaxed);
  return a > 0.0 && b > 0.0 ? a / b : 0.0;
}


bool TClapClicks::OwnNoteAt(int64_t onsetMs) const {
  return reach_ != rNotHeard && ownNotes_.At(onsetMs, clickDelay_, kClickReach, follower_.Reference());
}

void TClapClicks::TakeDueClicks(int64_t nowMs, IReport& report) {
  const uint32_t w = clickWritten_.load(std::memory_order_acquire);
  uint32_t r = clickRead_.load(std::memory_order_relaxed);
  for (; r != w; ++r) {
    if (dueCount_ == kDueClicks) {
      if (!dueClicks_[0].passed) ClickPassed(dueClicks_[0], report);
      std::rotate(dueClicks_.begin(), dueClicks_.begin() + 1, dueClicks_.end());
      --dueCount_;
    }
    dueClicks_[static_cast<size_t>(dueCount_++)] = clickRing_[r % kClickRing];
    const int64_t due = clickRing_[r % kClickRing].due;
    clickBeat_ = lastDue_ != INT64_MIN && due > lastDue_ && due - lastDue_ <= kPendingLongest ? int(due - lastDue_) : 0;
    lastDue_ = due;
  }
  clickRead_.store(r, std::memory_order_release);
  // A click whose sound would have reached the microphone and been judged
  // by now has passed.
  for (int i = 0; i < dueCount_; ++i) {
    TDueClick& c = dueClicks_[static_cast<size_t>(i)];
    if (!c.passed && c.due + kClickReach + kClickJudged < nowMs) ClickPassed(c, report);
  }
  // An onset held back with no click after it (the metronome stopped; or,
  // its clicks further apart than kPendingLongest, none came since).
  if (pendingCount_ > 0 &&
      ((clickBeat_ == 0 && pending_[static_cast<size_t>(pendingCount_ - 1)].time + kPendingLongest < nowMs) ||
       MetronomeStopped(nowMs)))
    ReleasePending(report);
  // Clicks long past can no longer be heard.
  int old = 0;
  while (old < dueCount_ && dueClicks_[static_cast<size_t>(old)].passed &&
         dueClicks_[static_cast<size_t>(old)].due < nowMs - 2 * kClickReach)
    ++old;
  if (old > 0) {
    std::rotate(dueClicks_.begin(), dueClicks_.begin() + old, dueClicks_.end());
    dueCount_ -= old;
  }
}

bool TClapClicks::MetronomeStopped(int64_t nowMs) const {
  // The sequencer hands each click over before it is due: once a beat and
  // kClickSlack have gone by since the last click was due and no other was
  // handed over, the metronome has stopped (the answer's last bar is over),
  // and no click will tell what an onset held back was. It is a clap
  // (reported now, while the answer is still listened to).
  return clickBeat_ > 0 && nowMs > lastDue_ + clickBeat_ + kClickSlack;
}

void TClapClicks::ClickPassed(TDueClick& c, IReport& report) {
  c.passed = true;
  if (c.heard || c.onsetNear) {
    silentClicks_ = 0;
    return;
  }
  // Nothing began from its due time to its reach while the detector
  // listened: a click that reaches the microphone would have been heard.
  if (c.busy) return;
  // A click softer than one an onset was heard at tells nothing (the
  // softer clicks may not reach the microphone where the louder do), nor
  // one while onsets held back lie at one delay (soft clicks heard now and
  // then).
  if (c.velocity < LoudestHeard()) return;
  if (reach_ == rUnknown && !c.alone && HeardInPart()) return;
  // The onsets held back at clicks before it were claps.
  if (reach_ == rUnknown) ReleasePending(report);
  ++silentClicks_;
  if (c.alone) ++aloneSilent_;
  if (silentClicks_ >= 2 && (reach_ == rUnknown || (reach_ == rHeard && aloneHeard_ == 0))) {
    // Two in a row: the clicks don't reach the microphone (headphones); two
    // claps taken for clicks are forgotten.
    reach_ = rNotHeard;
    heardCount_ = heardNext_ = 0;
    clickDelay_ = -1;
  }
  if (reach_ == rUnknown && aloneSilent_ >= 2) reach_ = rNotHeard;
}

bool TClapClicks::HeardInPart() const {
  // Two onsets held back at clicks, of whatever velocity, within
  // kClickAgree of one delay: clicks near the threshold, heard now and then
  // (claps on the beat wander by ten ms and more), each placed a little off
  // by the room's noise, so that the two are not yet told one sound.
  for (int i = 0; i < pendingCount_; ++i)
    for (int j = i + 1; j < pendingCount_; ++j) {
      const TPending& a = pending_[static_cast<size_t>(i)];
      const TPending& b = pending_[static_cast<size_t>(j)];
      if (!a.clap && !b.clap && std::abs(a.exactDelay - b.exactDelay) <= kClickAgree) return true;
    }
  return false;
}

int TClapClicks::LoudestHeard() const {
  // Of the onsets held back at clicks and the clicks learnt: a small
  // loudspeaker in a noisy room may bring the downbeat to the microphone
  // and the softer clicks never, or only now and then.
  int v = 0;
  for (int i = 0; i < pendingCount_; ++i)
    if (!pending_[static_cast<size_t>(i)].clap) v = std::max(v, pending_[static_cast<size_t>(i)].velocity);
  for (int i = 0; i < heardCount_; ++i) v = std::max(v, heardClicks_[static_cast<size_t>(i)].velocity);
  return v;
}

const TClapClicks::TDueClick* TClapClicks::ClickAt(int64_t onsetMs) const {
  // The latest click due before the onset, within reach of it; once the
  // delay is known, only one that reaches the microphone then. While the
  // clicks are known not to reach the microphone (headphones), only one
  // played alone (one heard there does reach it after all).
  for (int i = dueCount_ - 1; i >= 0; --i) {
    const TDueClick& c = dueClicks_[static_cast<size_t>(i)];
    const int64_t d = onsetMs - c.due;
    if (d < 0) continue;
    if (c.heard) return nullptr;  // that click was heard already
    if (d > kClickReach) return nullptr;
    if (reach_ == rNotHeard && !c.alone) return nullptr;
    if (clickDelay_ < 0 || std::abs(d - clickDelay_) <= kClickSlack) return &c;
    // See kAloneDrift.
    if (c.alone && !Followed(c) && std::abs(d - clickDelay_) <= kClickSlack + kAloneDrift) return &c;
    if (d > clickDelay_) return nullptr;
  }
  return nullptr;
}

TClapClicks::TDueClick* TClapClicks::ClickAt(int64_t onsetMs) {
  return const_cast<TDueClick*>(static_cast<const TClapClicks*>(this)->ClickAt(onsetMs));
}

TClapClicks::TDueClick* TClapClicks::MovedClickAt(int64_t onsetMs) {
  if (reach_ != rHeard || clickDelay_ < 0) return nullptr;
  for (int i = dueCount_ - 1; i >= 0; --i) {
    TDueClick& c = dueClicks_[static_cast<size_t>(i)];
    const int64_t d = onsetMs - c.due;
    if (d < 0) continue;
    if (Followed(c)) {
      // See kRanDryLate: the latest click due before the onset, if the
      // follower did not find it near the delay and it lies that late.
      const int64_t late = d - clickDelay_;
      if (late < 0) continue;
      if (c.heard || c.alone || c.track.state != TClickFollower::TTrack::sNotFound || late <= kClickSlack ||
          late > kClickSlack + kRanDryLate)
        return nullptr;
      return &c;
    }
    if (c.heard || c.alone || d > kClickReach || std::abs(d - clickDelay_) <= kClickSlack) return nullptr;
    for (int j = 0; j < heardCount_; ++j)
      if (std::abs(d - heardClicks_[static_cast<size_t>(j)].delay) <= kClickSlack + kClickDrift) return &c;
    return nullptr;
  }
  return nullptr;
}

bool TClapClicks::Drifting() const {
  int lo = INT32_MAX, hi = INT32_MIN;
  for (int i = 0; i < heardCount_; ++i) {
    lo = std::min(lo, heardClicks_[static_cast<size_t>(i)].delay);
    hi = std::max(hi, heardClicks_[static_cast<size_t>(i)].delay);
  }
  return heardCount_ > 0 && hi - lo > kClickSlack;
}

bool TClapClicks::SoundsAsClick(const TAligned& heard, int windows, const TBins& before, int velocity,
                                const TBins& room) const {
  TAligned click{};
  return windows >= kCutShort && ClickSpectrum(velocity, click) &&
         AddsTo(heard, windows, before, click, kClapOnClick, room) < 0 &&
         SameSound(heard, click, room, kNearRoomSound, nullptr, windows);
}

void TClapClicks::NoteBusy(int64_t nowMs) {
  for (int i = 0; i < dueCount_; ++i) {
    TDueClick& c = dueClicks_[static_cast<size_t>(i)];
    if (nowMs >= c.due && nowMs - c.due <= kClickReach) c.busy = true;
  }
}

void TClapClicks::NoteOnset(int64_t onsetMs) {
  for (int i = 0; i < dueCount_; ++i) {
    TDueClick& c = dueClicks_[static_cast<size_t>(i)];
    if (onsetMs >= c.due && onsetMs - c.due <= kClickReach) c.onsetNear = true;
  }
}

void TClapClicks::LearnClickDelay() {
  // The delay most clicks heard agree on (within kClickSlack), once three
  // do, or two within kClickAgree. Only such a delay is weighed: two clicks
  // 4 to 6 ms apart heard first no longer hide two within kClickAgree heard
  // after them (the delay was not learnt at all, and a click placed a tenth
  // of a millisecond later, its delay rounded a millisecond further, gave it).
  int best = 0;
  clickDelay_ = -1;
  for (int i = 0; i < heardCount_; ++i) {
    int n = 0, sum = 0, close = 0;
    for (int j = 0; j < heardCount_; ++j) {
      const int apart =
          std::abs(heardClicks_[static_cast<size_t>(j)].delay - heardClicks_[static_cast<size_t>(i)].delay);
      if (apart <= kClickSlack / 2) {
        ++n;
        sum += heardClicks_[static_cast<size_t>(j)].delay;
      }
      if (apart <= int(kClickAgree)) ++close;
    }
    if (n > best && (n >= 3 || close >= 2)) {
      best = n;
      clickDelay_ = (sum + n / 2) / n;
    }
  }
  // See kClickDrift: without the reference, the delay the latest clicks
  // agree on, once two do, as the output drifts.
  if (follower_.Following() || heardCount_ < 2) return;
  const THeardClick& last = heardClicks_[static_cast<size_t>((heardNext_ + kClicksHeard - 1) % kClicksHeard)];
  const THeardClick& before = heardClicks_[static_cast<size_t>((heardNext_ + kClicksHeard - 2) % kClicksHeard)];
  if (std::abs(last.delay - before.delay) <= int(kClickAgree) &&
      (clickDelay_ < 0 || std::abs(last.delay - clickDelay_) > kClickSlack / 2))
    clickDelay_ = (last.delay + before.delay + 1) / 2;
  else if (clickDelay_ >= 0 && std::abs(last.delay - clickDelay_) > kClickSlack / 2)
    clickDelay_ = last.delay;  // see kClickDrift: the latest click alone
}


bool TClapClicks::ClickPlacement(int velocity, double& exact) const {
  return ClickPlacementAt(velocity, clickDelay_, exact);
}

bool TClapClicks::ClickPlacementAt(int velocity, int delay, double& exact) const {
  std::array<double, kClicksHeard> values{};
  int n = 0;
  for (int i = 0; i < heardCount_; ++i) {
    const THeardClick& h = heardClicks_[static_cast<size_t>(i)];
    if ((velocity > 0 && h.velocity != velocity) || delay < 0 || std::abs(h.delay - delay) > kClickSlack)
      continue;
    values[static_cast<size_t>(n++)] = h.exact;
  }
  if (n == 0) return false;
  std::sort(values.begin(), values.begin() + n);
  exact = n % 2 ? values[static_cast<size_t>(n / 2)]
                : 0.5 * (values[static_cast<size_t>(n / 2 - 1)] + values[static_cast<size_t>(n / 2)]);
  return true;
}


bool TClapClicks::ClickSpectrum(int velocity, TAligned& out) const {
  // Each bin the median of the clicks heard at this velocity at the learnt
  // delay (a clap on a click now and then makes one louder).
  std::array<const THeardClick*, kClicksHeard> heard{};
  int n = 0;
  for (int i = 0; i < heardCount_; ++i) {
    const THeardClick& h = heardClicks_[static_cast<size_t>(i)];
    if (h.velocity != velocity || (clickDelay_ >= 0 && std::abs(h.delay - clickDelay_) > kClickSlack) || Torn(h))
      continue;
    heard[static_cast<size_t>(n++)] = &h;
  }
  // See kClickDrift: without the reference, a velocity not heard near the
  // delay learnt sounds as its clicks heard at any delay.
  const bool anyDelay = n == 0 && !follower_.Following();
  for (int i = 0; anyDelay && i < heardCount_; ++i)
    if (heardClicks_[static_cast<size_t>(i)].velocity == velocity)
      heard[static_cast<size_t>(n++)] = &heardClicks_[static_cast<size_t>(i)];
  if (n == 0) return false;
  std::array<double, kClicksHeard> values{};
  for (int w = 0; w < kAlignedWindows; ++w)
    for (int k = 0; k < kBins; ++k) {
      for (int i = 0; i < n; ++i)
        values[static_cast<size_t>(i)] =
            heard[static_cast<size_t>(i)]->spectrum[static_cast<size_t>(w)][static_cast<size_t>(k)];
      std::sort(values.begin(), values.begin() + n);
      out[static_cast<size_t>(w)][static_cast<size_t>(k)] =
          n % 2 ? values[static_cast<size_t>(n / 2)]
                : 0.5 * (values[static_cast<size_t>(n / 2 - 1)] + values[static_cast<size_t>(n / 2)]);
    }
  return true;
}

int TClapClicks::AddsToClick(const TAligned& heard, int windows, const TBins& before, int velocity,
                             const TBins& roomNoise) const {
  TAligned click{};
  double clapOnClick = kClapOnClick;
  if (!ClickSpectrum(velocity, click)) {
    // Not yet heard at this velocity: from the loudest heard at another, as
    // a louder click would be; closely where the two are known to be one
    // sound scaled (kClapOnKnownClick).
    bool any = false, known = true;
    for (int i = 0; i < heardCount_; ++i) {
      const int v = heardClicks_[static_cast<size_t>(i)].velocity;
      TAligned other{};
      if (!ClickSpectrum(v, other)) continue;
      const double r = double(std::max(velocity, 1)) / std::max(v, 1), knownScale = KnownClickScale(velocity, v);
      const double scale = knownScale > 0.0 ? knownScale : r * r * r * r;
      known = known && knownScale > 0.0;
      for (int w = 0; w < kAlignedWindows; ++w)
        for (int k = 0; k < kBins; ++k) {
          double& c = click[static_cast<size_t>(w)][static_cast<size_t>(k)];
          c = std::max(c, other[static_cast<size_t>(w)][static_cast<size_t>(k)] * scale);
        }
      any = true;
    }
    if (!any) return -1;
    clapOnClick = known ? kClapOnKnownClick : kClapOnOtherClick;
  }
  return AddsTo(heard, windows, before, click, clapOnClick, roomNoise);
}

int TClapClicks::AddsTo(const TAligned& heard, int windows, const TBins& before, const TAligned& click,
                        double clapOnClick, const TBins& roomNoise, int from) {
  // In each window the median of the bins' ratios to the click and what
  // sounded before it (a clap's tail it fell into): a click heard again
  // lies near 1 in every bin; a clap with it, at its onset or a few
  // milliseconds after, raises most of them in its windows, most where the
  // click is weak. In the first windows the room's noise is added to them
  // (see kRoomUnderClick).
  for (int w = from; w < windows; ++w) {
    const double room = w < kClickWindowsEarly ? kRoomUnderClick : 0.0;
    const double added = MedianOverTheClick(heard[static_cast<size_t>(w)], click[static_cast<size_t>(w)], before,
                                            room, roomNoise);
    if (added > clapOnClick * (w < kClickWindowsEarly ? 1.0 : kLateClapOnClick))
      return w;
  }
  return -1;
}

bool TClapClicks::SameSound(const TAligned& a, const TAligned& b, const TBins& room,
                              double within, double* level, int windows) {
  // Two sounds of one sample (the synthesizer's click, louder or softer)
  // have the same spectrum but for their level: their bins' ratios lie
  // within a few per cent of their median. Two claps are noise each: their
  // bins' ratios scatter by a factor of two and more. So does the room's
  // noise: a bin where either holds little more than it is left out.
  std::array<double, kBins * kAlignedWindows> logs{};
  int n = 0;
  for (int w = 0; w < std::min(windows, kAlignedWindows); ++w)
    for (int k = 0; k < kBins; ++k) {
      const double x = a[static_cast<size_t>(w)][static_cast<size_t>(k)],
                   y = b[static_cast<size_t>(w)][static_cast<size_t>(k)];
      const double floor = std::max(kOverRoom * room[static_cast<size_t>(k)], kClickQuietestBin);
      if (x >= floor && y >= floor) logs[static_cast<size_t>(n++)] = std::log(x / y);
    }
  if (n < kBins) return false;
  std::nth_element(logs.begin(), logs.begin() + n / 2, logs.begin() + n);
  const double middle = logs[static_cast<size_t>(n / 2)];
  if (level) *level = middle;
  for (int i = 0; i < n; ++i) logs[static_cast<size_t>(i)] = std::abs(logs[static_cast<size_t>(i)] - middle);
  std::nth_element(logs.begin(), logs.begin() + n / 2, logs.begin() + n);
  return logs[static_cast<size_t>(n / 2)] < within;
}

void TClapClicks::RememberPending(const TPending& p) {
  RememberClick(p.due, p.delay0, p.exact0, p.spectrum, p.velocity, p.arrival);
}

void TClapClicks::RememberClick(int64_t due, int delay, double exact, const TAligned& spectrum, int velocity,
                                  double arrival) {
  THeardClick& h = heardClicks_[static_cast<size_t>(heardNext_)];
  h.due = due;
  h.delay0 = delay;
  h.exact0 = exact;
  // See kOnsetMovedWithin: placed from where it began unless its click was
  // found there.
  const TDueClick* c = DueClick(due);
  const bool found = FoundAt(c, exact);
  h.byOnset = arrival < 0.0 && !found;
  h.arrival = arrival >= 0.0 ? arrival : found ? c->track.delayMs : exact;
  Place(h);
  h.spectrum = spectrum;
  h.velocity = velocity;
  h.alone = c && c->alone;
  h.match = found ? c->track.match : 0.0;
  h.heardAlone = found && c->track.alone == 1;
  heardNext_ = (heardNext_ + 1) % kClicksHeard;
  heardCount_ = std::min(heardCount_ + 1, kClicksHeard);
  LearnClickDelay();
  // Without the reference the follower learns the click's sound from the
  // clicks remembered (see TClickFollower::LearnHeard); once it has, those
  // remembered before move with the clicks it finds, wherever they were
  // heard (kept where a count-in bar heard them, 18 to 36 ms off, they
  // outnumbered the clicks found and put the delay back there: a bar's
  // clicks were claps).
  if (follower_.LearnHeard(double(due) + exact, exact, velocity, KnownClickLevel(velocity) > 0.0f))
    for (int i = 0; i < heardCount_; ++i) heardClicks_[static_cast<size_t>(i)].byOnset = false;
}

void TClapClicks::FollowClicks(const TBins& room, IReport& report) {
  // Each click found where it reaches the microphone, as its samples come.
  if (!follower_.Following()) return;
  for (int i = 0; i < dueCount_; ++i) {
    // One found whose first 30 ms are now heard, judged alone (see
    // HeardAloneOnItsClick).
    TDueClick& c = dueClicks_[static_cast<size_t>(i)];
    // One played alone is judged whatever is known (see kTornUnder).
    if ((reach_ != rUnknown && !c.alone) || !follower_.JudgeAlone(c.track)) continue;
    for (int j = 0; j < heardCount_; ++j) {
      THeardClick& h = heardClicks_[static_cast<size_t>(j)];
      if (h.due == c.due) h.heardAlone = c.track.alone == 1;
    }
    if (reach_ != rUnknown) continue;
    if (c.track.alone == 1) HeardAloneOnItsClick(c, room, report);
    if (c.track.covered == 1) ClapOnItsClick(c, room, report);
  }
  for (int i = 0; i < dueCount_; ++i) {
    TDueClick& c = dueClicks_[static_cast<size_t>(i)];
    if (c.passed || !follower_.Follow(c.track, c.due, c.velocity, KnownClickLevel(c.velocity) > 0.0f)) continue;
    if (c.track.Found())
      ClickFollowed(c, room, report);
    else
      ClapsBeforeTheirClicks(room, report);  // see BeforeItsClick
    JudgePlaced(room, report);
  }
}

void TClapClicks::ClickFollowed(const TDueClick& c, const TBins& room, IReport& report) {
  // See kMoveWith: the clicks learnt (their delay, where they begin) and
  // the onsets held back at clicks are placed where the clicks now reach
  // the microphone, so that the click is known at its new delay from the
  // first one there (a busy machine's output drifts by up to 20 ms from bar
  // to bar, beyond kClickSlack).
  const double at = c.track.delayMs;
  bestMatch_ = std::max(bestMatch_, c.track.match);
  // What was heard at this click is placed from where it was found (see
  // kOnsetMovedWithin: if it began there).
  for (int i = 0; i < heardCount_; ++i) {
    THeardClick& h = heardClicks_[static_cast<size_t>(i)];
    if (h.due == c.due && FoundAt(&c, h.exact0)) h.arrival = at, h.byOnset = false, h.match = c.track.match;
  }
  for (int i = 0; i < pendingCount_; ++i)
    if (!pending_[static_cast<size_t>(i)].clap && pending_[static_cast<size_t>(i)].due == c.due)
      pending_[static_cast<size_t>(i)].arrival = pending_[static_cast<size_t>(i)].found = at;
  if (followedAt_ < 0.0 || std::abs(at - followedAt_) >= kMoveWith) followedAt_ = at;
  PlaceClicks();
  LearnFromFollowed(c, room, report);
  ClapsBeforeTheirClicks(room, report);
}

bool TClapClicks::BeforeItsClick(const TPending& p) const {
  // Where the output's reference is handed over (see UseReference), the
  // follower tells where each click reached the microphone, to a tenth of a
  // millisecond, before the click's sound is learnt: an onset held back at
  // a click that began more than kClapJustBefore ms before where its click
  // was found is a clap (the click itself lies within a millisecond of it:
  // second family of scenes, no count-in, tuning half, -0.8 to 0.9 ms; the
  // claps before it 3.4 to 41). A click not found (a clap over its first
  // milliseconds) is taken where the clicks were found last, or, before any
  // was, where the next one is. Without this, with no count-in and a clap a
  // little early on most beats, every clap waited until two clicks were
  // heard alike (0.6 to 12 s; no count-in, held-out: reported within 150 ms
  // with latency drifting 79.1 -> 85.6 %, through Bluetooth 73.3 -> 78.5 %;
  // tuning 74.7 -> 86.6 and 78.1 -> 84.9; found and false claps unchanged).
  // Against a click found, see kFoundJustBefore.
  // A click not found near where the last was matched nowhere within its
  // wobble as any click alone does: a clap covered it, or it moved further
  // and matched too little to be taken there. An onset at such a click that
  // began no later than the follower's reach (kFollowMs) after where the
  // clicks were found last is then a clap, not the click moved (second
  // family of scenes, no count-in, 48 scenes of the tuning half each,
  // latency drifting and Bluetooth: of 38 onsets held back at clicks not
  // found, every one a clap, from 21 ms before where the clicks were found
  // last to 11.5 ms after; none of the clicks alone held back was not
  // found). Taken only up to kOnTheTrack after it, a clap 4 to 12 ms after
  // a click it hid waited until the click was learnt, and every clap behind
  // it (Bluetooth, reported within 150 ms: 96.2 -> 97.7 % on those scenes,
  // the latest 4.8 -> 3.9 s). After four such clicks in a row the follower
  // searches afresh, and nothing is known of them until one is found.
  // A click the follower is still placing near the last delay found is
  // looked for from kFollowMs before it: an onset that began more than
  // kFoundJustBefore before that is a clap whether the click is found there
  // or not, and is taken for one at once. Through a Bluetooth sink adding
  // 150 to 250 ms a clap 5 to 25 ms after a click was due had waited for
  // the click to reach the microphone and be placed, some 230 ms (those
  // scenes, Bluetooth, within 150 ms: 95.7 -> 96.2 %; one scene had
  // reported each of its claps so).
  // Both are placed as heard (exact0, delayMs: the same click's).
  if (p.clap) return false;
  const TDueClick* c = DueClick(p.due);
  if (!c) return false;
  if (c->track.Found()) return c->track.delayMs - p.exact0 > kFoundJustBefore;
  const double at = follower_.LastDelayMs();
  if (at < 0.0) return false;
  if (c->track.state != TClickFollower::TTrack::sNotFound)
    return Placing(*c) && at - TClickFollower::kFollowMs - p.exact0 > kFoundJustBefore;
  return p.exact0 - at <= TClickFollower::kFollowMs;
}

const TClapClicks::TPending& TClapClicks::Partner(int i) const {
  return i < pendingCount_ ? pending_[static_cast<size_t>(i)] : spent_[static_cast<size_t>(i - pendingCount_)];
}

bool TClapClicks::OnItsClick(const TPending& p) const {
  return !NotAClick(p) && p.found >= 0.0 && std::abs(p.exact0 - p.found) <= kOnTheTrack;
}

bool TClapClicks::OverAnotherClick(const TPending& p, const TBins& room, int* window) const {
  // See kOverAnother: against each other onset held back on its click, or
  // taken out of them as heard alone (see HeardAloneOnItsClick), scaled to
  // this one's velocity.
  if (!OnItsClick(p)) return false;
  for (int i = 0; i < pendingCount_ + spentCount_; ++i) {
    const TPending& q = Partner(i);
    if (&q == &p || (i >= pendingCount_ && q.clap) || q.windows < kAlignedWindows || !OnItsClick(q) ||
        !PlacedAlike(p, q))
      continue;
    const double scale = q.velocity == p.velocity ? 1.0 : KnownClickScale(p.velocity, q.velocity);
    if (scale <= 0.0) continue;
    TAligned click = q.spectrum;
    for (auto& window : click)
      for (double& bin : window) bin *= scale;
    const int w = AddsTo(p.spectrum, p.windows, p.before, click, kClapOnClick, room, 1);
    if (w < 0) continue;
    if (window) *window = w;
    return true;
  }
  return false;
}

void TClapClicks::ClapsBeforeTheirClicks(const TBins& room, IReport& report) {
  // Each onset held back that began before its click, or that adds clearly
  // to another on its click, is a clap, reported after those held back
  // before it (claps are reported in order). Once the clicks are heard,
  // those held back wait for their clicks to be placed (see JudgePlaced).
  for (int i = 0; i < pendingCount_ && reach_ == rUnknown; ++i) {
    TPending& p = pending_[static_cast<size_t>(i)];
    int w = 0;
    if (p.clap) continue;
    const bool before = BeforeItsClick(p);
    if (before || OverAnotherClick(p, room, &w)) {
      p.clap = true, p.stays = false, p.over = !before;
      if (w > 0) p.time += ClickRoundEven((32.0 * w - 8.0) * 1000.0 / kMicSampleRate);
    }
  }
  int n = 0;
  while (n < pendingCount_ && pending_[static_cast<size_t>(n)].clap) ++n;
  if (n == 0) return;
  report.ClapsBefore();  // a clap watched is older: reported first
  for (int i = 0; i < n; ++i) {
    const TPending& p = pending_[static_cast<size_t>(i)];
    report.Clap(p.time, p.strength);
    // One on its click still holds the click (see kOverAnother).
    if (p.over) spent_[static_cast<size_t>(spentNext_)] = p, spentNext_ = (spentNext_ + 1) % kSpent,
                spentCount_ = std::min(spentCount_ + 1, kSpent);
  }
  std::rotate(pending_.begin(), pending_.begin() + n, pending_.begin() + pendingCount_);
  pendingCount_ -= n;
}

double TClapClicks::ArrivalOf(int64_t due, double exact, bool click) const {
  const TDueClick* c = DueClick(due);
  if (c && c->track.Found()) return c->track.delayMs;
  if (click) return exact;
  return followedAt_;
}

template <class T>
void TClapClicks::Place(T& heard) const {
  double shift = followedAt_ >= 0.0 && heard.arrival >= 0.0 ? followedAt_ - heard.arrival : 0.0;
  if constexpr (std::is_same_v<T, THeardClick>) {
    if (heard.byOnset && std::abs(shift) > kOnsetMovedWithin) shift = 0.0;  // see kOnsetMovedWithin
    heard.exact = heard.exact0 + shift;
  }
  else
    heard.exactDelay = heard.exact0 + shift;
  heard.delay = int(std::lround(double(heard.delay0) + shift));
}

void TClapClicks::PlaceClicks() {
  for (int i = 0; i < heardCount_; ++i) Place(heardClicks_[static_cast<size_t>(i)]);
  for (int i = 0; i < pendingCount_; ++i)
    if (!pending_[static_cast<size_t>(i)].clap) Place(pending_[static_cast<size_t>(i)]);
  for (int i = 0; i < spentCount_; ++i) Place(spent_[static_cast<size_t>(i)]);
  if (heardCount_ > 0) LearnClickDelay();
}

const TClapClicks::TDueClick* TClapClicks::DueClick(int64_t due) const {
  for (int i = 0; i < dueCount_; ++i)
    if (dueClicks_[static_cast<size_t>(i)].due == due) return &dueClicks_[static_cast<size_t>(i)];
  return nullptr;
}

void TClapClicks::LearnFromFollowed(const TDueClick& c, const TBins& room, IReport& report) {
  // See kOnTheTrack: while it is not known whether the clicks reach the
  // microphone, an onset held back at a click found clean where it began is
  // the click (heard, learnt, as one played alone is); the onsets held back
  // before it are judged against it at once (no count-in: a clap at a click
  // is reported within the time any other is).
  if (reach_ != rUnknown || !c.track.Clean()) return;
  for (int i = 0; i < pendingCount_; ++i) {
    const TPending& p = pending_[static_cast<size_t>(i)];
    if (p.clap || p.due != c.due || p.windows < kAlignedWindows ||
        std::abs(p.exactDelay - c.track.delayMs) > kOnTheTrack)
      continue;
    RememberPending(p);
    RememberPending(p);
    reach_ = rHeard;
    silentClicks_ = 0;
    std::rotate(pending_.begin() + i, pending_.begin() + i + 1, pending_.begin() + pendingCount_);
    --pendingCount_;
    if (clickDelay_ >= 0) JudgePending(room, report);
    return;
  }
}

void TClapClicks::HeardAloneOnItsClick(const TDueClick& c, const TBins& room, IReport& report) {
  // See TClickFollower::JudgeAlone: while it is not known whether the
  // clicks reach the microphone, an onset held back on a click the follower
  // found with nothing heard on it is that click, and no clap: it is taken
  // out of those held back, so that the claps after it are reported at once
  // (claps are reported in order; no count-in, a click heard alone first,
  // matched under kClean through a laptop's loudspeaker, held every clap
  // after it until a second was heard alike: 0.6 to 5 s). It is not learnt
  // from (one onset gives the click's delay to a millisecond or two, and
  // judged against it alone a click just after a clap passed for a clap);
  // it is kept to learn the click from with the onsets held back after it.
  // However few windows of its spectrum it was held back with (a click
  // through a Bluetooth box across a live room, its reverberation running
  // on, was held with six of seven and kept every clap after it waiting):
  // one held with fewer is never weighed to learn the click from.
  if (reach_ != rUnknown || c.track.alone != 1) return;
  for (int i = 0; i < pendingCount_; ++i) {
    const TPending& p = pending_[static_cast<size_t>(i)];
    if (p.clap || p.due != c.due || std::abs(p.exact0 - c.track.delayMs) > kOnTheTrack) continue;
    spent_[static_cast<size_t>(spentNext_)] = p;
    spentNext_ = (spentNext_ + 1) % kSpent;
    spentCount_ = std::min(spentCount_ + 1, kSpent);
    std::rotate(pending_.begin() + i, pending_.begin() + i + 1, pending_.begin() + pendingCount_);
    --pendingCount_;
    ClapsBeforeTheirClicks(room, report);
    return;
  }
}

void TClapClicks::ClapOnItsClick(const TDueClick& c, const TBins& room, IReport& report) {
  // See TClickFollower::kCoveredGrowth: while it is not known whether the
  // clicks reach the microphone, an onset held back on a click the follower
  // found covered by a sound of its own is a clap on the click, placed where
  // that sound rose, and reported with the claps held behind it (claps are
  // reported in order; no count-in, each waited until two clicks were heard
  // alike, 0.5 to 4 s). It still holds the click under it (see kOverAnother).
  // One that began after the click is that clap (see kCoveredAfter), where
  // it began.
  if (reach_ != rUnknown || c.track.covered != 1) return;
  for (int i = 0; i < pendingCount_; ++i) {
    TPending& p = pending_[static_cast<size_t>(i)];
    if (p.clap || !OnACoveredClick(p, c)) continue;
    const bool onTheClick = p.exact0 - c.track.delayMs <= kOnTheTrack;
    p.clap = true;
    p.over = onTheClick;
    p.stays = false;
    if (onTheClick && c.track.coveredFromMs > 0.0)
      p.time += ClickRoundEven(c.track.delayMs + c.track.coveredFromMs - p.exact0);
    ClapsBeforeTheirClicks(room, report);
    return;
  }
}

bool TClapClicks::OnACoveredClick(const TPending& p, const TDueClick& c) const {
  const double after = p.exact0 - c.track.delayMs;
  return reach_ == rUnknown && c.track.covered == 1 && p.due == c.due && after >= -kOnTheTrack &&
         after <= kCoveredAfter;
}

void TClapClicks::ReleasePending(IReport& report) {
  report.ClapsBefore();  // a clap watched is older: reported first
  // One that was a sound staying (a tone, a talker) is no clap either.
  for (int i = 0; i < pendingCount_; ++i)
    if (!pending_[static_cast<size_t>(i)].stays)
      report.Clap(pending_[static_cast<size_t>(i)].time, pending_[static_cast<size_t>(i)].strength);
  pendingCount_ = spentCount_ = spentNext_ = 0;
}

void TClapClicks::ReleaseOldest(IReport& report) {
  report.ClapsBefore();  // a clap watched is older: reported first
  // With the claps away from the clicks held behind it.
  int n = 1;
  while (n < pendingCount_ && pending_[static_cast<size_t>(n)].clap) ++n;
  for (int i = 0; i < n; ++i)
    if (!pending_[static_cast<size_t>(i)].stays)
      report.Clap(pending_[static_cast<size_t>(i)].time, pending_[static_cast<size_t>(i)].strength);
  std::rotate(pending_.begin(), pending_.begin() + n, pending_.begin() + pendingCount_);
  pendingCount_ -= n;
}

bool TClapClicks::LearnFromPending(const TPending& p, const TBins& room) {
  // The program's click sounds the same each time at one delay; a clap on
  // it, or one near it, differs from it and from every other clap. Any
  // two onsets held back at clicks of one velocity (or of two known to be
  // one sound, see kKnownLevelOff), their delays within kClickAgree and
  // their spectra one sound, were the click. Two onsets at one click are
  // never that (one held back on a covered click is weighed after it was
  // reported, a copy of it among the spent).
  if (p.windows < kAlignedWindows) return false;
  for (int i = 0; i < pendingCount_ + spentCount_; ++i) {
    const TPending& q = Partner(i);
    if (&q == &p || q.due == p.due || NotAClick(q) || q.windows < kAlignedWindows ||
        std::abs(q.exactDelay - p.exactDelay) > kClickAgree)
      continue;
    const bool oneVelocity = q.velocity == p.velocity;
    bool one = OneClickHeldBack(q.spectrum, p.spectrum, room, oneVelocity,
                                oneVelocity ? 1.0 : KnownClickScale(q.velocity, p.velocity));
    if (!one && !oneVelocity && !q.clap && OnItsClick(p) && OnItsClick(q) && PlacedAlike(p, q))
      one = OneClickOnTheirClicks(q, p, room);
    if (!one) continue;
    RememberPending(q);
    RememberPending(p);
    CracksOfTwo(q, p);
    reach_ = rHeard;
    return true;
  }
  return LearnFromCleanStarts(p, room) || HeardThriceNearTheRoom(p, room) || LearnAtTwoDelays(p, room) ||
         LearnFromCracks(p, room);
}

bool TClapClicks::LearnAtTwoDelays(const TPending& p, const TBins& room) {
  // See kAlikeApart: without the reference, two onsets held back up to a
  // bar's drift apart in their delays, one sound closely and neither adding
  // to the other, were the click; the later one's delay is the clicks'.
  if (follower_.Following() || p.windows < kAlignedWindows) return false;
  for (int i = 0; i < pendingCount_; ++i) {
    const TPending& q = pending_[static_cast<size_t>(i)];
    if (&q == &p || q.clap || q.windows < kAlignedWindows ||
        std::abs(q.exactDelay - p.exactDelay) > kClickSlack + kClickDrift || !OneClickApart(q, p, room))
      continue;
    const TPending& earlier = q.due < p.due ? q : p;
    const TPending& later = q.due < p.due ? p : q;
    // The later twice: with the earlier a bar's drift off, the three agree
    // only at the later's delay, which LearnClickDelay then takes.
    RememberPending(earlier);
    RememberPending(later);
    RememberPending(later);
    CracksOfTwo(earlier, later);
    reach_ = rHeard;
    return true;
  }
  return false;
}

bool TClapClicks::LearnFromCracks(const TPending& p, const TBins& room) {
  // Without the output's reference, with no count-in and a clap near most
  // beats, two clicks with nothing on them at one delay (or a bar's drift
  // apart, see kAlikeApart) came late: a clap 10 ms or more after a click
  // spoils its spectrum, and every clap waited for them (second family of
  // scenes, latency drifting: up to 9.6 s). It leaves the click's crack
  // whole: two onsets held back at clicks of one velocity (or of two known
  // one sound) whose first 8.7 ms match as two clicks the follower learns
  // from do (TClickFollower::CracksAlike; a clap's noise matches a crack at
  // 0.2 at most) were the click, however far apart their delays, and the
  // follower looks for the clicks by that crack from then on (learnt from
  // the microphone's samples at the second, the first's were gone after
  // 0.74 s and nothing was learnt). Where one of the two adds clearly to the
  // other (kClapOnClick), a clap came on it after its crack: only the other
  // is remembered and learnt from, and the one adding is judged as any held
  // back (remembered, the clap on it was lost: through a Bluetooth sink, a
  // clap 11 ms after a click's crack). Measured on the second family of
  // scenes, no count-in, --no-reference, held-out / tuning (found /
  // precision, false claps, reported within 150 ms): latency drifting 92.1 /
  // 93.5 %, 18, 71.7 % -> 93.2 / 94.9 %, 14, 77.8 % and 94.4 / 93.7 %, 18,
  // 61.6 % -> 95.4 / 95.8 %, 12, 65.3 %; Bluetooth 97.9 / 98.6 %, 4, 50.0 % ->
  // 97.9 / 98.9 %, 3, 51.5 % and 56.9 -> 57.2 % within 150 ms; no other
  // figure moved.
  if (!p.cracked || p.windows < kAlignedWindows) return false;
  for (int i = 0; i < pendingCount_; ++i) {
    const TPending& q = pending_[static_cast<size_t>(i)];
    if (&q == &p || q.due == p.due || q.clap || !q.cracked || q.windows < kAlignedWindows ||
        (q.velocity != p.velocity && KnownClickScale(q.velocity, p.velocity) <= 0.0) ||
        !TClickFollower::CracksAlike(q.crack, p.crack))
      continue;
    const TPending& earlier = q.due < p.due ? q : p;
    const TPending& later = q.due < p.due ? p : q;
    const bool earlierAdds = AddsToOther(earlier, later, room), laterAdds = AddsToOther(later, earlier, room);
    if (earlierAdds && laterAdds) continue;
    const TPending& clean = laterAdds ? earlier : later;
    if (earlierAdds || laterAdds) {
      RememberPending(clean);
      RememberPending(clean);
    } else {
      // The later twice, as in LearnAtTwoDelays.
      RememberPending(earlier);
      RememberPending(later);
      RememberPending(later);
    }
    LearnCrackOf(clean, earlier.velocity == later.velocity);
    reach_ = rHeard;
    return true;
  }
  return false;
}

void TClapClicks::LearnCrackOf(const TPending& p, bool ownToo) {
  // As in RememberClick: those remembered move with the clicks found.
  if (follower_.LearnCrack(p.crack, p.exact0, p.velocity, KnownClickLevel(p.velocity) > 0.0f, ownToo))
    for (int j = 0; j < heardCount_; ++j) heardClicks_[static_cast<size_t>(j)].byOnset = false;
}

void TClapClicks::CracksOfTwo(const TPending& a, const TPending& b) {
  // Without the reference, two onsets held back learnt as the click by
  // their spectra lie a beat or more apart, and the follower (told them as
  // they are remembered, see RememberClick) no longer holds the earlier's
  // samples: it learnt nothing from them, and looked for no click until
  // two clicks heard live matched (half a sample apart two clicks match
  // 0.72 at best: bars later, the delay drifting meanwhile). Their cracks
  // kept with them (see LearnFromCracks) teach it where they match.
  // Measured on the second family of scenes, --no-reference, no count-in,
  // latency drifting, held-out / tuning (found / precision, false claps):
  // 93.2 / 94.9 %, 14 -> 94.3 / 95.7 %, 12 and 95.4 / 95.8 %, 12 -> 95.4 /
  // 96.1 %, 11.
  if (a.cracked && b.cracked && TClickFollower::CracksAlike(a.crack, b.crack))
    LearnCrackOf(a.due < b.due ? b : a, a.velocity == b.velocity);
}

bool TClapClicks::AddsToOther(const TPending& a, const TPending& b, const TBins& room) const {
  const double known = a.velocity == b.velocity ? 1.0 : KnownClickScale(a.velocity, b.velocity);  // a's over b's
  TAligned bAsA = b.spectrum;
  for (auto& window : bAsA)
    for (double& bin : window) bin *= known;
  return AddsTo(a.spectrum, a.windows, a.before, bAsA, kClapOnClick, room, 0) >= 0;
}

bool TClapClicks::OneClickApart(const TPending& a, const TPending& b, const TBins& room) const {
  const double known = a.velocity == b.velocity ? 1.0 : KnownClickScale(a.velocity, b.velocity);  // a's over b's
  return OneSoundNeitherAdding(a, b, room, known, kAlikeApart, kAlikeApartLevel, 0);
}

bool TClapClicks::OneSoundNeitherAdding(const TPending& a, const TPending& b, const TBins& room, double known,
                                        double same, double levelOff, int from) const {
  double level = 0.0;
  if (known <= 0.0 || !SameSound(a.spectrum, b.spectrum, room, same, &level) ||
      std::abs(level - std::log(known)) > levelOff)
    return false;
  TAligned aAsB = a.spectrum, bAsA = b.spectrum;
  for (auto& window : aAsB)
    for (double& bin : window) bin /= known;
  for (auto& window : bAsA)
    for (double& bin : window) bin *= known;
  return AddsTo(a.spectrum, a.windows, a.before, bAsA, kClapOnClick, room, from) < 0 &&
         AddsTo(b.spectrum, b.windows, b.before, aAsB, kClapOnClick, room, from) < 0;
}

bool TClapClicks::HeldBackAtAClick(bool whole, int windows) { return whole && windows >= kCutShort; }

bool TClapClicks::OneClickHeldBack(const TAligned& a, const TAligned& b, const TBins& room,
                                     bool oneVelocity, double known) {
  const double scale = oneVelocity ? 1.0 : known;
  double level = 0.0;
  if (scale <= 0.0 || !SameSound(a, b, room, oneVelocity ? kSameSound : kSameKnownSound, &level)) return false;
  return oneVelocity || std::abs(level - std::log(scale)) <= kKnownLevelOff;
}

bool TClapClicks::OneClickOnTheirClicks(const TPending& a, const TPending& b, const TBins& room) const {
  // See kFoundLevelOff: one sound at the levels known, and neither adds
  // clearly to the other scaled to it.
  return OneSoundNeitherAdding(a, b, room, KnownClickScale(a.velocity, b.velocity), kSameSound, kFoundLevelOff, 1);
}

bool TClapClicks::PlacedAlike(const TPending& a, const TPending& b) {
  return std::abs((a.exact0 - a.found) - (b.exact0 - b.found)) <= kPlacedAlike;
}

bool TClapClicks::LearnFromCleanStarts(const TPending& p, const TBins& room) {
  // See kCleanStart: of the onsets held back, the one sharing the longest
  // start with this one as one sound at the known levels; the click is the
  // one of the two quieter after that start (against the other scaled by
  // the levels), learnt from both.
  if (p.windows < kAlignedWindows) return false;
  const TPending* best = nullptr;
  int longest = 0;
  for (int i = 0; i < pendingCount_ + spentCount_; ++i) {
    const TPending& q = Partner(i);
    if (&q == &p || q.due == p.due || NotAClick(q) || q.windows < kAlignedWindows ||
        std::abs(q.exactDelay - p.exactDelay) > kClickAgree)
      continue;
    const double known = KnownClickScale(q.velocity, p.velocity);  // q's power over p's
    if (known <= 0.0) continue;
    for (int w = kAlignedWindows - 1; w >= std::max(kCleanStart, longest + 1); --w) {
      double level = 0.0;
      if (SameSound(q.spectrum, p.spectrum, room, kSameKnownSound, &level, w) &&
          std::abs(level - std::log(known)) <= kKnownLevelOff) {
        best = &q, longest = w;
        break;
      }
    }
  }
  if (!best) return false;
  const TPending& q = *best;
  const double known = KnownClickScale(q.velocity, p.velocity);
  double qAfter = 0.0, pAfter = 0.0;
  for (int w = longest; w < kAlignedWindows; ++w)
    for (int k = 0; k < kBins; ++k) {
      qAfter += q.spectrum[static_cast<size_t>(w)][static_cast<size_t>(k)];
      pAfter += known * p.spectrum[static_cast<size_t>(w)][static_cast<size_t>(k)];
    }
  const TPending& click = qAfter <= pAfter ? q : p;
  const TPending& other = qAfter <= pAfter ? p : q;
  // After the start they share, each bin the least of the two (the other
  // scaled to the click's level): what either adds there is a clap's (one
  // may have come in on both, late on the click).
  const double scale = KnownClickScale(other.velocity, click.velocity);
  TAligned learnt = click.spectrum;
  for (int w = longest; w < kAlignedWindows; ++w)
    for (int k = 0; k < kBins; ++k) {
      double& bin = learnt[static_cast<size_t>(w)][static_cast<size_t>(k)];
      bin = std::min(bin, other.spectrum[static_cast<size_t>(w)][static_cast<size_t>(k)] / scale);
    }
  // Remembered for both onsets, at the click's velocity and delay (a clap
  // on the other moved the onset found for it): the delay is known. A
  // click of the other velocity is judged against it scaled by the known
  // levels until one is heard (see AddsToClick).
  RememberClick(click.due, click.delay0, click.exact0, learnt, click.velocity, click.arrival);
  RememberClick(click.due, click.delay0, click.exact0, learnt, click.velocity, click.arrival);
  CracksOfTwo(click, other);
  reach_ = rHeard;
  return true;
}

bool TClapClicks::HeardThriceNearTheRoom(const TPending& p, const TBins& room) {
  // See kNearRoomSound: three onsets held back at clicks of one velocity,
  // each two within kClickAgree of one delay and their spectra within
  // kNearRoomSound, were the click.
  std::array<const TPending*, kPendings> near{};
  int n = 0;
  for (int i = 0; i < pendingCount_ + spentCount_; ++i) {
    const TPending& q = Partner(i);
    if (&q != &p && q.due != p.due && !NotAClick(q) && q.windows == kAlignedWindows && q.velocity == p.velocity &&
        std::abs(q.exactDelay - p.exactDelay) <= kClickAgree &&
        SameSound(q.spectrum, p.spectrum, room, kNearRoomSound))
      near[static_cast<size_t>(n++)] = &q;
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const TPending& a = *near[static_cast<size_t>(i)];
      const TPending& b = *near[static_cast<size_t>(j)];
      if (std::abs(a.exactDelay - b.exactDelay) > kClickAgree ||
          !SameSound(a.spectrum, b.spectrum, room, kNearRoomSound))
        continue;
      RememberPending(a);
      RememberPending(b);
      RememberPending(p);
      CracksOfTwo(a, b);
      CracksOfTwo(b, p);
      CracksOfTwo(a, p);
      reach_ = rHeard;
      return true;
    }
  return false;
}

void TClapClicks::JudgePending(const TBins& room, IReport& report) {
  report.ClapsBefore();  // a clap watched is older: reported first
  // Each onset held back, in order, now that the click is known: one at
  // the click's delay that adds nothing to it was the click; any other a
  // clap.
  for (int i = 0; i < pendingCount_; ++i) {
    int64_t time = 0;
    if (JudgedClap(pending_[static_cast<size_t>(i)], room, time)) report.Clap(time, pending_[static_cast<size_t>(i)].strength);
  }
  pendingCount_ = spentCount_ = spentNext_ = 0;
}

bool TClapClicks::JudgedClap(const TPending& p, const TBins& room, int64_t& time, bool* offClick) const {
  time = p.time;
  if (offClick) *offClick = true;
  if (p.clap) return true;
  const int delay = JudgedDelay(p);
  if (std::abs(p.delay - delay) > kClickSlack) {
    // Not the click; one that swelled as a new sound began a little
    // before the click, which came in while it died away (see
    // ClapThenClick): a clap.
    return !p.stays || (p.delay < delay && delay - p.delay <= kClapBeforeClick);
  }
  // One that began well before where the clicks begin (see
  // kClapJustBefore, kCutShort): a clap.
  double placed = 0.0;
  const bool before = (ClickPlacementAt(p.velocity, delay, placed) || ClickPlacementAt(0, delay, placed)) &&
                      placed - p.exactDelay > kClapJustBefore;
  if (offClick) *offClick = before;
  const int w = before ? 0 : AddsToClick(p.spectrum, p.windows, p.before, p.velocity, room);
  // See kSplitOff.
  if (w > 0 && p.splitOff) return false;
  if (w > 0) time += ClickRoundEven((32.0 * w - 8.0) * 1000.0 / kMicSampleRate);
  return w >= 0;
}

int TClapClicks::JudgedDelay(const TPending& p) const {
  // See kAlikeApart: without the reference, once the clicks were heard
  // drifting, or for an onset beyond the slack from the delay learnt, the
  // delay of the click remembered nearest it in its due time. Within a
  // Bluetooth sink's wobble (up to 8 ms from click to click) the delay
  // learnt places it as well as any: one 13 ms from the nearest click's
  // delay, a click with a clap on it 5 ms after it, was judged beyond the
  // slack there and reported at the click's onset (tuning, a clap lost).
  // Followed by its crack as heard (see LearnFromCracks), an onset held
  // back before the follower followed any click was placed by nothing: it
  // too is judged at the nearest click's delay. At the delay learnt a
  // bar's drift later, the click held back in the bar before was taken for
  // a clap (second family of scenes, --no-reference, no count-in, latency
  // drifting, held-out half: 94.3 / 95.7 %, 12 false claps -> 95.0 / 96.7 %,
  // 9; 48 scenes of the tuning half: 95.0 / 96.7 %, 37 -> 95.3 / 96.9 %, 34;
  // no other figure moved).
  const bool placed = follower_.Referenced() || (follower_.Following() && p.arrival >= 0.0);
  if (placed || (!Drifting() && std::abs(p.delay - clickDelay_) <= kClickSlack)) return clickDelay_;
  const THeardClick* nearest = nullptr;
  for (int i = 0; i < heardCount_; ++i) {
    const THeardClick& h = heardClicks_[static_cast<size_t>(i)];
    if (!nearest || std::abs(h.due - p.due) < std::abs(nearest->due - p.due)) nearest = &h;
  }
  return nearest ? nearest->delay : clickDelay_;
}

bool TClapClicks::HoldUntilPlaced(const TDueClick& c, const TOnset& o, int64_t timeMs, double strength, bool stays,
                                  bool whole, IReport& report) {
  if (reach_ != rHeard || clickDelay_ < 0 || c.alone || !Placing(c) || o.windows <= 0) return false;
  Pend(c, o, timeMs, strength, stays, report).splitOff = !whole;
  return true;
}

TClapClicks::TPending& TClapClicks::Pend(const TDueClick& c, const TOnset& o, int64_t timeMs, double strength,
                                         bool stays, IReport& report) {
  if (pendingCount_ == kPendings) ReleaseOldest(report);
  TPending& p = pending_[static_cast<size_t>(pendingCount_++)];
  p = TPending{};
  p.time = timeMs;
  p.due = c.due;
  p.delay0 = o.delay;
  p.exact0 = o.exact;
  p.arrival = ArrivalOf(c.due, o.exact, false);
  Place(p);
  p.velocity = c.velocity;
  p.strength = strength;
  p.spectrum = o.spectrum;
  p.before = o.before;
  p.stays = stays;
  p.windows = o.windows;
  p.cracked = follower_.HeardCrack(double(c.due) + o.exact, p.crack);  // see LearnFromCracks
  return p;
}

bool TClapClicks::Placing(const TDueClick& c) const {
  // Near the last delay found (within TClickFollower::kFollowMs): decided
  // within some 50 ms of where the click reaches the microphone. Searched
  // for over the whole range (nothing found lately, or four missed), it
  // may take 450 ms: not waited for.
  const bool near = follower_.LastDelayMs() >= 0.0;
  return follower_.Following() && ((c.track.state == TClickFollower::TTrack::sNew && near) ||
                                    (c.track.state == TClickFollower::TTrack::sSearching && c.track.expected >= 0));
}

void TClapClicks::JudgePlaced(const TBins& room, IReport& report) {
  if (reach_ != rHeard || clickDelay_ < 0) return;
  int n = 0;
  for (; n < pendingCount_; ++n) {
    const TPending& p = pending_[static_cast<size_t>(n)];
    const TDueClick* c = p.clap ? nullptr : DueClick(p.due);
    if (c && !c->passed && Placing(*c)) break;
  }
  if (n == 0) return;
  report.ClapsBefore();  // a clap watched is older: reported first
  for (int i = 0; i < n; ++i) {
    const TPending& p = pending_[static_cast<size_t>(i)];
    int64_t time = 0;
    bool offClick = false;
    if (!JudgedClap(p, room, time, &offClick)) continue;
    report.Clap(time, p.strength);
    // A clap before its click: the click, heard after it, is still the click.
    if (TDueClick* c = offClick ? const_cast<TDueClick*>(DueClick(p.due)) : nullptr) c->heard = false;
  }
  std::rotate(pending_.begin(), pending_.begin() + n, pending_.begin() + pendingCount_);
  pendingCount_ -= n;
}

void TClapClicks::HeardAt(TDueClick& c, int64_t sample, bool whole) {
  c.sample = sample;
  c.courseDue = c.alone && whole;
}

TClapClicks::TDueClick* TClapClicks::CourseDue(int64_t samplesIn) {
  for (int i = 0; i < dueCount_; ++i) {
    TDueClick& c = dueClicks_[static_cast<size_t>(i)];
    if (c.courseDue && c.sample - 16 + 32 * (kCourseWindows - 1) + 64 <= samplesIn) return &c;
  }
  return nullptr;
}

void TClapClicks::KnowCourse(TDueClick& c, const TCourse& course) {
  c.courseDue = false;
  KnowCourse(c.velocity, course);
}

void TClapClicks::KnowCourse(int velocity, const TCourse& course) {
  TLearntCourse& l = courses_[static_cast<size_t>(courseNext_)];
  l.velocity = velocity;
  l.course = course;
  courseNext_ = (courseNext_ + 1) % kCourses;
  courseCount_ = std::min(courseCount_ + 1, kCourses);
}

const TClapClicks::TDueClick* TClapClicks::RingingAt(int64_t onsetSample) const {
  // See kCourseWindows: the latest click heard before the onset.
  for (int i = dueCount_ - 1; i >= 0; --i) {
    const TDueClick& c = dueClicks_[static_cast<size_t>(i)];
    if (c.sample < 0 || c.sample > onsetSample) continue;
    const int64_t at = onsetSample - c.sample;
    return at >= kCourseFrom && at < 32 * (kCourseWindows - 2) ? &c : nullptr;
  }
  return nullptr;
}

bool TClapClicks::CourseOf(int velocity, TCourse& out) const {
  std::array<const TCourse*, kCourses> learnt{};
  int n = 0;
  for (size_t i = 0; i < courses_.size() && int(i) < courseCount_; ++i)
    if (courses_[i].velocity == velocity) learnt[static_cast<size_t>(n++)] = &courses_[i].course;
  if (n == 0) return false;
  std::array<double, kCourses> values{};
  for (int w = 0; w < kCourseWindows; ++w)
    for (int k = 0; k < kBins; ++k) {
      for (int i = 0; i < n; ++i) {
        // In order as they come (a few).
        const double v = (*learnt[static_cast<size_t>(i)])[static_cast<size_t>(w)][static_cast<size_t>(k)];
        int j = i;
        for (; j > 0 && values[static_cast<size_t>(j - 1)] > v; --j) values[static_cast<size_t>(j)] = values[static_cast<size_t>(j - 1)];
        values[static_cast<size_t>(j)] = v;
      }
      out[static_cast<size_t>(w)][static_cast<size_t>(k)] =
          n % 2 ? values[static_cast<size_t>(n / 2)]
                : 0.5 * (values[static_cast<size_t>(n / 2 - 1)] + values[static_cast<size_t>(n / 2)]);
    }
  return true;
}

bool TClapClicks::KnownCourse(int velocity, TCourse& click) const {
  if (CourseOf(velocity, click)) return true;
  for (int i = 0; i < courseCount_; ++i) {
    const int v = courses_[static_cast<size_t>(i)].velocity;
    const double scale = KnownClickScale(velocity, v);
    if (scale <= 0.0 || !CourseOf(v, click)) continue;
    for (auto& window : click)
      for (double& bin : window) bin *= scale;
    return true;
  }
  return false;
}

int TClapClicks::ClapLateInTheCourse(const TCourse& heard, int windows, const TBins& before, int velocity,
                                     const TBins& roomNoise) const {
  // See kCourseFrom's late clap.
  TCourse click{};
  if (!KnownCourse(velocity, click)) return -1;
  const auto added = [&](int w) {
    return MedianOverTheClick(heard[static_cast<size_t>(w)], click[static_cast<size_t>(w)], before, kRoomUnderClick,
                              roomNoise);
  };
  for (int w = kAlignedWindows; w < std::min(windows, kCourseWindows); ++w) {
    if (added(w) <= kClapOnClick * kLateClapOnClick) continue;
    for (int rose = 1; rose < w; ++rose)
      if (added(rose) > kClapOnClick) return rose;
    return w;
  }
  return -1;
}

bool TClapClicks::AddsToCourse(const TCourse& heard, int windows, int at, const TBins& before, int velocity,
                               const TBins& roomNoise) const {
  // See kCourseWindows: as AddsToClick, from the window the onset lies in
  // on; a velocity with none learnt, against one known to be its sound
  // scaled.
  TCourse click{};
  if (!KnownCourse(velocity, click)) return true;
  const int from = std::max(0, (at - 16) / 32), to = std::min(windows, kCourseWindows);
  if (from >= to) return true;
  for (int w = from; w < to; ++w) {
    const double added = MedianOverTheClick(heard[static_cast<size_t>(w)], click[static_cast<size_t>(w)], before,
                                            kRoomUnderClick, roomNoise);
    if (added > kClapOnClick * (w < kClickWindowsEarly ? 1.0 : kLateClapOnClick))
      return true;
  }
  return false;
}

void TClapClicks::Open() {
  // The clicks are learnt again (another output, another room).
  dueCount_ = heardCount_ = heardNext_ = 0;
  courseCount_ = courseNext_ = 0;
  ownNotes_.Forget();
  clickDelay_ = -1;
  lastDue_ = INT64_MIN;
  clickBeat_ = 0;
  reach_ = rUnknown;
  silentClicks_ = aloneSilent_ = aloneHeard_ = 0;
  pendingCount_ = spentCount_ = spentNext_ = 0;
  follower_.Reset();
  followedAt_ = -1.0;
  bestMatch_ = 0.0;
}

void TClapClicks::TakeBlock(const int16_t* heard, int64_t timeMs, const TBins& room, IReport& report) {
  follower_.Heard(heard, timeMs);
  TakeDueClicks(timeMs, report);
  ownNotes_.Take();
  FollowClicks(room, report);
}

const TClapClicks::TDueClick* TClapClicks::ArrivesIn(double startMs, double endMs, int64_t afterMs) const {
  if (reach_ != rHeard || clickDelay_ < 0) return nullptr;
  for (int i = 0; i < dueCount_; ++i) {
    const TDueClick& c = dueClicks_[static_cast<size_t>(i)];
    const double arrives = double(c.due + clickDelay_);
    if (!c.heard && arrives > startMs && arrives <= endMs && arrives - double(afterMs) > kClickSlack) return &c;
  }
  return nullptr;
}

TClapClicks::TFollowedAfter TClapClicks::FollowedAfter(int64_t afterMs, double gap, int64_t nowMs) const {
  if (!follower_.Following()) return fNone;
  const double last = follower_.LastDelayMs();
  TFollowedAfter r = fNone;
  for (int i = 0; i < dueCount_; ++i) {
    const TDueClick& c = dueClicks_[static_cast<size_t>(i)];
    if (c.due > nowMs || c.due + kClickReach < afterMs) continue;
    if (c.track.Found()) {
      const double at = double(c.due) + c.track.delayMs;
      if (at >= double(afterMs) + gap && at <= double(nowMs)) return fFound;
    } else if (last >= 0.0 && (c.track.state == TClickFollower::TTrack::sNew ||
                               c.track.state == TClickFollower::TTrack::sSearching)) {
      // Looked for within kFollowMs of the last delay found.
      const double latest = double(c.due) + last + TClickFollower::kFollowMs;
      if (latest >= double(afterMs) + gap) r = fPlacing;
    }
  }
  return r;
}

bool TClapClicks::Sounding(int64_t fromMs, int64_t toMs) const {
  // The program's own clicks are learnt and judged as heard (their onset,
  // their ringing, a clap on one, see TClapDetector::OwnClick): while one
  // reaches the microphone the samples are analysed as they are.
  if (reach_ != rHeard || clickDelay_ < 0) return false;
  const int64_t from = fromMs - kClickRinging, to = toMs + kClickSlack;
  for (int i = 0; i < dueCount_; ++i) {
    const int64_t at = dueClicks_[static_cast<size_t>(i)].due + clickDelay_;
    if (at >= from && at <= to) return true;
  }
  return false;
}

bool TClapClicks::PlacedLater(int velocity, double exact, double& placed) const {
  // See kClickPlaced.
  return reach_ == rHeard && ClickPlacement(velocity, placed) && placed - exact > kClickPlaced;
}

bool TClapClicks::Torn(const THeardClick& h) const {
  return h.alone && !h.heardAlone && h.match > 0.0 && h.match <= bestMatch_ - kTornUnder;
}

bool TClapClicks::FoundAt(const TDueClick* c, double exact) {
  return c && c->track.Found() && std::abs(c->track.delayMs - exact) <= kOnsetMovedWithin;
}

bool TClapClicks::BeganBefore(int velocity, double delay) const {
  // See kClapJustBefore: against the clicks of its velocity, or of any
  // while none of its own was heard.
  double placed = 0.0;
  return (ClickPlacement(velocity, placed) || ClickPlacement(0, placed)) && placed - delay > kClapJustBefore;
}

void TClapClicks::HeardAlone(const TDueClick& c, const TOnset& o, bool whole, IReport& report) {
  // Played where no clap is expected: the click itself, heard.
  if (whole && o.windows == kAlignedWindows && (clickDelay_ < 0 || std::abs(o.delay - clickDelay_) <= kClickSlack))
    RememberClick(c.due, o.delay, o.exact, o.spectrum, c.velocity);
  // See TClickFollower::HeardAloneAt.
  if (whole && o.windows == kAlignedWindows) follower_.HeardAloneAt(o.exact);
  ++aloneHeard_;
  silentClicks_ = aloneSilent_ = 0;
  if (reach_ != rHeard) ReleasePending(report);
  reach_ = rHeard;
}

bool TClapClicks::HoldBack(const TDueClick& c, const TOnset& o, int64_t timeMs, double strength, bool whole,
                           bool stays, const TBins& room, IReport& report) {
  // Not known whether the clicks reach the microphone: the onset is held
  // back until the onsets at the clicks tell. Two of them at one delay,
  // of one velocity and the same sound: the click, learnt, and every
  // onset held back judged against it. A click that nothing followed:
  // those held back were claps.
  // One cut short (see kCutShort) is held back too, not learnt from.
  if (!HeldBackAtAClick(whole, o.windows)) return false;
  TPending& p = Pend(c, o, timeMs, strength, stays, report);
  p.found = c.track.Found() ? c.track.delayMs : -1.0;
  if (BeforeItsClick(p)) {
    ClapsBeforeTheirClicks(room, report);
  } else if (OnACoveredClick(p, c)) {
    // See ClapOnItsClick: the clap, whatever is learnt from the click
    // under it.
    const TPending held = p;
    ClapOnItsClick(c, room, report);
    if (LearnFromPending(held, room) && clickDelay_ >= 0) JudgePending(room, report);
  } else if (LearnFromPending(p, room) && clickDelay_ >= 0) {
    JudgePending(room, report);
  } else {
    LearnFromFollowed(c, room, report);
    ClapsBeforeTheirClicks(room, report);  // see OverAnotherClick
    HeardAloneOnItsClick(c, room, report);
    ClapOnItsClick(c, room, report);
  }
  return true;
}

void TClapClicks::JudgeHeldBack(const TBins& room, IReport& report) {
  if (pendingCount_ > 0 && clickDelay_ >= 0) JudgePending(room, report);
}

bool TClapClicks::HoldBehind(int64_t timeMs, double strength, IReport& report) {
  if (pendingCount_ == 0) return false;
  if (pendingCount_ == kPendings) ReleaseOldest(report);
  TPending& p = pending_[static_cast<size_t>(pendingCount_++)];
  p = TPending{};
  p.time = timeMs;
  p.strength = strength;
  p.clap = true;
  return true;
}
