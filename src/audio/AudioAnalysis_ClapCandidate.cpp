// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_ClapCandidate.h"

#include <algorithm>

namespace {
// A candidate is a clap once its power, summed over three half blocks, has
// fallen back to the loudest the band recently was, to kClapDecay of its
// peak above that, and its excess over the background's mean to kClapGone
// of its peak. Both are measured on the band's power, which a clap under a
// louder held tone raises by its own power, not its amplitude.
constexpr double kClapDecay = 0.35 * 0.35, kClapGone = 0.5;
// A candidate's excess over its base rising to kClapTakesOver times its
// peak so far is a clap taking it over (see kTakesOverFrom); one still
// rising after its first three half blocks to kSwells times its excess in
// them is a sound swelling, not a clap (see Swells).
// Set against claps under held tones and just after a piano's hammer
// (kClapTakesOver), and held and sung tones starting (kSwells). Measured by taking each away (mic-figures
// --claps-only and --second-room --tuning): with no clap taking over, a voice counting the beats 99.3
// -> 90.8 % found, a piano 12 dB under 99.8 -> 97.8, claps 100-170 ms apart
// over a sung line 100 -> 98.8, the program's click through a laptop 99.6
// -> 98.1 % precision, the second room's drifting clicks 8 -> 14 false,
// though its mechanical metronome 26 -> 21 false (all 163 -> 160); with
// no sound swelling, a held chord swelling 6 dB under 60.0 -> 59.3 % found,
// a sung note rising 12 dB under 99.3 -> 98.7, the second room's classroom
// 33.2 -> 26.4 % found, its TV alone 8 -> 12 false (all 163 -> 173).
constexpr double kClapTakesOver = 5.0, kSwells = 1.5;
// A clap that comes in kTakesOverFrom half blocks or more after a
// candidate's start (a piano's hammer 10 to 40 ms before it) is judged from
// its own onset; one in the very next half block is heard with the start as
// one onset (a struck note's first moment, then its sound). A start that
// rose as a clap's onset does (its strength kClapLikeStart or more: nearly
// every bin kBinRatioCap times its reference) was the clap, and a louder
// sound swelling out of it does not take over; one that rises anew, its
// power over kNewOnset times the half block's before, does (see TakenOver).
constexpr int kTakesOverFrom = 2;
constexpr double kClapLikeStart = 8.0;
// A clap stands out of the loudest the band recently was: its power over
// its three loudest half blocks is at least kStandsOut of that (a talker's
// plosive in babble, as short as a clap, hardly does).
// Measured on mic-figures --quick --claps-only: claps in babble 98.1 / 97.1
// -> 99.0 / 99.0 % (found / precision), no claps on any sound alone.
constexpr double kStandsOut = 0.3;
// Under a tone, a clap whose three loudest half blocks hold the loudest
// recent half block's power kStandsOutOfATone times over three of it stands
// out (see StandsOutOfATone); one whose onset rose over the loudest each bin
// recently was, in nearly every bin (its strength kRoseInEveryBin times the
// threshold), kStandsOutOfAToneAtOnce times over (see RoseInEveryBin).
constexpr double kStandsOutOfATone = 1.0, kStandsOutOfAToneAtOnce = 0.3, kRoseInEveryBin = 1.5;
// Under a tone, a candidate the band's power would drop (gone at once, or
// died away without standing out) whose onset rose in at least kRoseInBins
// bins to kRoseInBinsBy times their Reference is watched on to
// kConfirmHalves, its strength measured against each bin's Reference at its
// start (see WatchInTheBins): a clap when its last kFellOver half blocks
// hold on average under kFellInTheBins of its loudest within its first
// kLoudestWithin, and none from then on over kFellEach of it, that loudest
// kWatchedFrom times the threshold or more (a tone's own unpredictable
// moment, a piano's note or a word's, reaches a little over the threshold
// and may fall back as far). In a live room (RT60 0.9 s) a clap's own
// reverberation falls only some 3 dB over the 46 ms it is watched: a half
// block after its first ones can still hold over 0.6 of its loudest, where
// its last four have fallen under half of it. A sound rising
// meanwhile to kNewOnset times what it held so far, or after its first
// kLoudestWithin suddenly over its loudest in them, is a candidate of its own.
constexpr int kRoseInBins = 10, kFellOver = 4, kLoudestWithin = 3;
constexpr double kRoseInBinsBy = 2.0, kFellInTheBins = 0.5, kFellEach = 0.65, kWatchedFrom = 1.2;
// Under a tone dying away (a counted word's vowel, a sung note's end), a
// clap whose three loudest half blocks hold kOverJustBefore times (10 dB)
// what the band held over the three before its onset stands out of it (see
// StandsOutOfWhatJustSounded).
// One that died away within kGoneAsAClap half blocks (23 ms), as a clap's
// sound does, having risen in most bins at once (its strength over its first
// two half blocks at least kGoneAsAClapRise, whatever the threshold), does at
// kOverJustBeforeGone (6 dB).
constexpr double kOverJustBefore = 10.0, kOverJustBeforeGone = 4.0, kGoneAsAClapRise = 1.8;
// A clap in a live room: its power over three half blocks has fallen under
// kRoomFall of its peak after kConfirmHalves, and then falls by kRoomFalls
// again within kRoomHalves (93 ms); a chord struck or a tone that stays
// does neither. A sound rising to kNewOnset times the half block before
// while it dies away is a new clap.
constexpr double kRoomFall = 0.75, kRoomFalls = 0.7, kNewOnset = 2.0;
// ... and was loudest, over three half blocks, within its first kRoomPeakAge
// (a struck chord's partials beating against each other swell later).
constexpr int kRoomPeakAge = 3;
// ... and does not rise again, while it is watched, over kRoomSwing of
// where it stood after kConfirmHalves.
// Set against a voice counting the beats, whose power swings back up against
// the half blocks, and claps in a live room.
constexpr double kRoomSwing = 1.5;
// A click and a clap a moment apart: the band's power rises again, from
// its second half block on, to kNewOnset times the half block before and
// kOnsetAgain of the loudest it has been.
// Set against claps just before and after the program's clicks through a
// loudspeaker. Measured by taking it away (no click then clap; mic-figures
// --claps-only and --second-room --tuning): claps on and between the clicks, the clicks at the claps'
// level, 100 -> 99.3 % found, the program's metronome through a laptop
// with no count-in 99.1 -> 97.9 (the headphones and loudspeaker rows 99.8
// -> 99.3); on the second room it costs precision: without it, false claps
// with its own click at a steady latency 3 -> 0, drifting 8 -> 3, through
// Bluetooth 4 -> 0 and with nobody clapping 9 -> 0 (all 163 -> 131), its
// drifting clicks with no count-in 97.5 -> 93.7 % found.
constexpr double kOnsetAgain = 0.7;
}  // namespace

void TClapCandidate::Restart() {
  quietCount_ = 0;
  settling_ = 0;
  if (state_ == sCandidate) state_ = sArmed;
}

bool TClapCandidate::Waited(double strength, double quietLevel, double threshold) {
  // Re-armed after five quiet half blocks in a row (after a new sound still
  // settling, see TClapDetector::WhileArmed).
  if (strength < quietLevel)
    ++quietCount_;
  else
    quietCount_ = 0;
  if (settling_ > 0) --settling_;
  // A sound rising meanwhile starts the settling again.
  if (strength > threshold) settling_ = std::max(settling_, kSettleHalves);
  if (quietCount_ <= 4) return false;
  state_ = sArmed;
  return true;
}

void TClapCandidate::Start(const TClapBackground& background, const double* bands, double sum, double strength,
                           double lastSum, bool tonal) {
  state_ = sCandidate;
  // Measured against the background's mean (followed, and over the recent
  // half blocks) and against the loudest it recently was.
  loudest_ = 0.0;
  for (int k = 0; k < kBins; ++k) {
    reference_[static_cast<size_t>(k)] = background.Reference(k);
    loudest_ += background.Reference(k);
    ceiling_[static_cast<size_t>(k)] = background.Levels()[static_cast<size_t>(k)];
  }
  loudestHalf_ = background.LoudestHalf();
  justBefore_ = background.JustBefore();
  slot_ = background.Slot();
  base_ = std::max(background.Sum(), background.RecentMean());
  BeginCourse(bands, sum, sum - base_, strength, lastSum);
  underATone_ = tonal;
  watchedInTheBins_ = false;
  judgedInTheError = false;
  course_[0] = strength;
  clickAfterClap = false;
  ringOfOwnClick = false;
  clickAwaited = false;
  outOfQuiet = false;
  takenOver = false;
}

void TClapCandidate::TakeOver(const double* bands, double sum, double excess, double strength, double lastSum) {
  // A candidate started by a waver of the background just before a clap (a
  // piano's hammer, a note's first moment, up to tens of ms before it): the
  // clap, much stronger, gives the time, and its sound is judged from its
  // own onset, as a candidate's is from its start (whether it swells after
  // its first three half blocks, dies away within eight), against what
  // sounded before the waver. Measured from the waver, the clap's rise
  // after it was a sound swelling: a new sound.
  // Bin by bin too, against each bin at the waver's start: the clap's own
  // rise, not the waver's, begins its course there.
  BeginCourse(bands, sum, excess, strength, lastSum);
  course_[0] = TClapBackground::StrengthAgainst(bands, reference_);
  takenOver = true;
}

void TClapCandidate::BeginCourse(const double* bands, double sum, double excess, double strength, double lastSum) {
  // A course begins from its onset: what it was over the background and the
  // loudest, its peak and rise, and in how many bins it rose, against what
  // sounded before it.
  age_ = 0;
  room_ = false;
  ringing_ = false;
  roomSwell_ = false;
  roomSwellFew_ = false;
  roomSwellRun_ = 0.0;
  confirmedAt_ = 0;
  aboveMin_ = 1e300;
  peakAge_ = 0;
  earlyPeak_ = 0.0;
  dip_ = 1e300;
  lull_ = 1e300;
  sumPeak_ = sum;
  peak_ = early_ = excess;
  above_ = {sum - loudest_, lastSum - loudest_};
  abovePeak_ = above_[0] + std::max(0.0, above_[1]);
  over_ = {excess, std::max(0.0, lastSum - base_)};
  overPeak_ = over_[0] + over_[1];
  strength_ = strength;
  rise_ = strength;
  roseInBins_ = 0;
  for (int k = 0; k < kBins; ++k) roseInBins_ += bands[k] * bands[k] >= kRoseInBinsBy * reference_[static_cast<size_t>(k)];
}

void TClapCandidate::AgainstTheLongReference(const TClapBackground& background) {
  loudest_ = 0.0;
  for (int k = 0; k < kBins; ++k) loudest_ += background.LongReference(k);
}

void TClapCandidate::NextHalf(const double* bands) {
  ++age_;
  if (underATone_ && roseInBins_ >= kRoseInBins && age_ <= kConfirmHalves)
    course_[static_cast<size_t>(age_)] = TClapBackground::StrengthAgainst(bands, reference_);
}

void TClapCandidate::Follow(double sum, double excess, double strength, double& aboveRun, double& overRun) {
  if (age_ < 3) early_ = std::max(early_, excess);
  sumPeak_ = std::max(sumPeak_, sum);
  peak_ = std::max(peak_, excess);
  strength_ = std::max(strength_, strength);
  if (age_ <= 1) rise_ = std::max(rise_, strength);
  if (age_ >= 2) lull_ = std::min(lull_, strength);
  // Both over three half blocks (17 ms, more than a low voice's period): a
  // voice's pulses, loud in one half block and nearly gone in the next, keep
  // them up; a clap's die away. Above the loudest recent half blocks, a
  // periodic tone swinging up again after a clap does not count; over the
  // mean, a talker's syllable, which falls back under a louder one before
  // it, still does.
  const double above = sum - loudest_;
  aboveRun = above + above_[0] + above_[1];
  above_ = {above, above_[0]};
  if (aboveRun > abovePeak_) {
    abovePeak_ = aboveRun;
    peakAge_ = age_;
  }
  // Its loudest within its first kOnSoundPeakAge and the least since.
  if (age_ <= kOnSoundPeakAge && aboveRun > earlyPeak_) {
    earlyPeak_ = aboveRun;
    dip_ = 1e300;
  } else {
    dip_ = std::min(dip_, aboveRun);
  }
  if (age_ >= 3) aboveMin_ = std::min(aboveMin_, aboveRun);
  overRun = excess + over_[0] + over_[1];
  over_ = {excess, over_[0]};
  overPeak_ = std::max(overPeak_, overRun);
}

bool TClapCandidate::GoneAtOnce(double excess) const {
  // Gone under the background in the very next half block: a click (a low
  // voice's pulse), not a clap, whose sound lasts.
  return age_ == 1 && excess < 0.0;
}

bool TClapCandidate::DiedAway(double aboveRun, double overRun) const {
  // Fallen back both towards the loudest the band recently was and towards
  // the background's mean, as a clap's sound does within a few half blocks.
  return aboveRun < kClapDecay * abovePeak_ && overRun < kClapGone * overPeak_;
}

bool TClapCandidate::StandsOut() const {
  // Risen well out of what the band recently was: a talker's plosive in
  // babble, as short as a clap, hardly does.
  return abovePeak_ >= kStandsOut * loudest_;
}

bool TClapCandidate::StandsOutOfATone(bool tonal, double threshold) const {
  // Under a tone with many partials (a piano playing, a sung line in a
  // live room), each bin's loudest over the recent half blocks comes at
  // another moment (another note, the partials' swing against the half
  // blocks), and their sum lies well over the band's power in any one half
  // block: a clap barely over that sum may still stand far out of every
  // half block the tone sounded. It does when its three loudest half
  // blocks hold at least kStandsOutOfATone times the loudest recent half
  // block over three of it (a hammer's knock or a note's first moment
  // seldom does).
  if (!tonal) return false;
  const double runPeak = abovePeak_ + 3.0 * loudest_;
  const double over = RoseInEveryBin(threshold) ? kStandsOutOfAToneAtOnce : kStandsOutOfATone;
  return runPeak - 3.0 * loudestHalf_ >= over * loudestHalf_;
}

bool TClapCandidate::StandsOutOfWhatJustSounded(bool tonal) const {
  // A tone dying away (a word's vowel as it ends, a sung note let go) is
  // still held, as loud as it was, by the recent half blocks a clap is
  // measured against: a clap at its end, no louder than the tone's loudest,
  // does not stand out of them, but it stands far out of what the band
  // held just before it: its three loudest half blocks hold kOverJustBefore
  // times the three before its onset (a tone's own pulses and swings, a
  // note's or a word's next moment rise by under three times, a talker's
  // plosive in babble by up to seven), or kOverJustBeforeGone times when it
  // died away as fast as a clap's sound (a clap inside a loud vowel, that
  // the vowel's pulses keep from standing out further).
  if (!tonal) return false;
  const double run = abovePeak_ + 3.0 * loudest_;
  return run >= (GoneAsAClap() ? kOverJustBeforeGone : kOverJustBefore) * justBefore_;
}

bool TClapCandidate::GoneAsAClap() const {
  // A clap's sound is gone within a few half blocks of its onset (its own
  // decay, 10 to 15 ms); a talker's plosive runs on into its breath and its
  // vowel, and a tone's own swing rises and falls over a period or more. Its
  // noise rose at once in most bins, where a talker's short syllable in
  // babble rises in those of its formants.
  return age_ <= kGoneAsAClap && rise_ >= kGoneAsAClapRise;
}

bool TClapCandidate::RoseInEveryBin(double threshold) const {
  // Under a loud voice in a live room, what the predictor leaves of the
  // voice's reverberation (the notes before still ringing, each partial
  // smeared by the vibrato) is a dense, noise-like rest, and its loudest
  // half block over the last 230 ms lies near a clap's own power: a clap
  // may hold no more than that over three half blocks. A clap's noise rises
  // at once in every bin over the loudest each bin has been lately (its
  // strength, the mean of the bins' capped ratios with the four that rose
  // most left out, well over the threshold); what the tone does not
  // predict of itself (a hammer's knock, a note's first moment, a talker's
  // vowel in babble) rises in some bins, or barely over their loudest. Such
  // a clap stands out of the tone with less (see kStandsOutOfAToneAtOnce).
  return strength_ >= kRoseInEveryBin * threshold;
}

bool TClapCandidate::Swells(double excess) const {
  // Still rising after its first three half blocks: a sound swelling (a
  // tone starting), not a clap, whose sound is loudest at once.
  return age_ >= 3 && excess > kSwells * early_;
}

bool TClapCandidate::MuchStronger(double excess) const { return excess > kClapTakesOver * peak_; }

bool TClapCandidate::TakenOver(double sum, double lastSum) const {
  // A clap that came in kTakesOverFrom half blocks or more after the start
  // takes the candidate over; one whose start rose as a clap's onset does
  // was that start, unless the stronger sound rose anew, suddenly on its own
  // (not swelling out of the start): the start was then a short sound of
  // its own, a plosive's burst opening a counted word ("two": out of the
  // quiet between the words it rises in every bin as a clap's onset does,
  // weak and over within a few ms), and the stronger sound a clap just
  // after it.
  return age_ >= kTakesOverFrom && (strength_ < kClapLikeStart || sum > kNewOnset * lastSum);
}

bool TClapCandidate::RisesAgain(double strength, double sum, double lastSum, double threshold) const {
  return age_ >= 2 && strength > threshold && sum > kNewOnset * lastSum && sum > kOnsetAgain * sumPeak_;
}

bool TClapCandidate::LoudestAtOnce() const { return age_ >= 2 && peakAge_ <= kRoomPeakAge && StandsOut(); }

bool TClapCandidate::NewClapWhileRinging(double strength, double sum, double lastSum, double threshold) const {
  // A new sound rising suddenly while the candidate's sound was dying away
  // as a clap's does in a live room: the candidate was a clap, and the new
  // sound is looked at on its own (claps in quick succession).
  return age_ >= kConfirmHalves && peakAge_ <= kRoomPeakAge && strength > threshold && sum > kNewOnset * lastSum &&
         aboveMin_ < kRoomFall * abovePeak_ && abovePeak_ >= kStandsOut * loudest_;
}

bool TClapCandidate::RingsAsInALiveRoom(double aboveRun, double overRun, bool tonal, double threshold) {
  // Loudest at once, and after kConfirmHalves fallen well under its start
  // and still falling: a clap in a live room, whose reverberation dies away
  // more slowly than the clap (it is watched a while longer). A sound that
  // stays (a tone, a new background, a talker, a struck chord) is no clap.
  if (StandsOut() && peakAge_ <= kRoomPeakAge && aboveRun > 0.0 && aboveRun < kRoomFall * abovePeak_ &&
      overRun < kRoomFall * overPeak_) {
    room_ = true;
    roomShift_ = 0.0;
    roomRun_ = aboveRun;
    return true;
  }
  // Under a loud voice in a live room, a clap's reverberation rings on over
  // what the predictor leaves of the voice, and after kConfirmHalves its
  // run lies under the sum of each bin's loudest lately (the tone's bins
  // each loudest at another moment), where the rule above measures it.
  // A clap that rose at once in every bin and stood out of the tone is
  // measured above the loudest recent half block instead (three of it): it
  // rings as in a live room when it has fallen there as that rule asks, and
  // it is watched on as such.
  if (!tonal || !RoseInEveryBin(threshold) || !StandsOutOfATone(tonal, threshold) || peakAge_ > kRoomPeakAge)
    return false;
  const double shift = ToneRunShift(), run = aboveRun + shift;
  if (!(run > 0.0 && run < kRoomFall * (abovePeak_ + shift) && overRun < kRoomFall * overPeak_)) return false;
  room_ = true;
  roomShift_ = ToneRunShift();
  roomRun_ = aboveRun + roomShift_;
  return true;
}

double TClapCandidate::ToneRunShift() const {
  // Each bin's loudest lately, summed (what aboveRun is measured above), less
  // the loudest recent half block, three times over.
  return 3.0 * std::max(0.0, loudest_ - loudestHalf_);
}

bool TClapCandidate::FellOnInTheRoom(double aboveRun) const {
  // Fallen on within kRoomHalves, as a live room's reverberation does.
  return room_ && aboveRun + roomShift_ < kRoomFalls * roomRun_;
}

bool TClapCandidate::SwingsBackUp(double aboveRun) const {
  // Risen again over where it stood when it seemed to ring on: a voice's
  // or a tone's power swinging with where its pulses fall in the half
  // blocks (a low voice's period near theirs), not a room's reverberation,
  // which only falls.
  return room_ && aboveRun + roomShift_ > kRoomSwing * roomRun_;
}

bool TClapCandidate::FellFromItsStart(double aboveRun) const {
  return peakAge_ <= kOnSoundPeakAge && aboveRun < kOnSoundFalls * abovePeak_;
}

bool TClapCandidate::RunDipped(double under) const { return rise_ >= kClapLikeStart && dip_ < under * earlyPeak_; }

bool TClapCandidate::WatchInTheBins(bool tonal) {
  // Under a loud voice in a live room the band's power is the voice's: its
  // low partials' reverberation, swinging with where its pulses fall in the
  // half blocks, hold most of it, and a clap's noise, about as loud over the
  // band, is lost in that sum (gone under the background's mean a half
  // block later, or never standing out of the loudest recent half block).
  // Bin by bin it is not: in the bins between and above the voice's
  // partials, where the voice leaves little, the clap's noise rose at once
  // to twice what each held lately (in at least kRoseInBins bins; what the
  // voice does not predict of itself seldom rises so), and measured against
  // what each bin held at its start it dies away as a clap's sound does, its
  // own decay and the room's tail, where a tone's moment or a word rings on
  // in its partials or swings with its pulses. Such a candidate is watched
  // on to kConfirmHalves so (see FellAwayInTheBins), and not dropped.
  if (!tonal || !underATone_ || roseInBins_ < kRoseInBins || age_ >= kConfirmHalves) return false;
  watchedInTheBins_ = true;
  return true;
}

bool TClapCandidate::RisesAnewInTheBins(const TCourse& course, int age, bool sudden) {
  const auto a = static_cast<size_t>(age);
  const double now = course[a];
  const double sofar = *std::max_element(course.begin(), course.begin() + static_cast<long>(a));
  const double loudest = *std::max_element(course.begin(), course.begin() + kLoudestWithin);
  return now > kNewOnset * sofar || (age >= kLoudestWithin && now > loudest && sudden);
}

bool TClapCandidate::FellAwayInTheBins(const TCourse& course, double threshold) {
  const double loudest = *std::max_element(course.begin(), course.begin() + kLoudestWithin);
  double last = 0.0, most = 0.0;
  for (int a = kConfirmHalves - kFellOver + 1; a <= kConfirmHalves; ++a) last += course[static_cast<size_t>(a)] / kFellOver;
  for (int a = kLoudestWithin; a <= kConfirmHalves; ++a) most = std::max(most, course[static_cast<size_t>(a)]);
  return loudest >= kWatchedFrom * threshold && last < kFellInTheBins * loudest && most < kFellEach * loudest;
}
