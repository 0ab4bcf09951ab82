// SPDX-License-Identifier: GPL-3.0-or-later
// The clap detector's candidate (audio thread): whether the detector is
// armed, follows a sound that rose over the threshold, or waits for quiet,
// and that sound's measures from its start with the rules that read them.
#pragma once

#include <array>
#include <cstdint>

#include "audio/AudioAnalysis_ClapBackground.h"

// A sound louder than the band has lately been starts a candidate: from its
// start it is measured against what the band held then (the background's
// mean, the loudest each bin and the loudest half block lately), and its
// course over the half blocks is followed (its power over three half blocks
// above that loudest and over the mean, their peaks, where it was loudest,
// in a live room where it stood after 8). The rules here read only those:
// whether it died away as a clap's sound does, stood out, swelled, rings as
// in a live room, fell away bin by bin. What the sound as heard, the
// program's clicks and another metronome's blocks say of it, and what is
// done on each rule's word, are the detector's (see TClapDetector::
// WhileCandidate). The candidate's place (its time and onset sample, and
// where its sound started) is set by the detector. Allocates nothing.
class TClapCandidate {
 public:
  static constexpr int kBins = TClapBackground::kBins;
  using TBins = TClapBackground::TBins;
  // The half blocks a clap dies away within (see TClapDetector::kConfirmHalves).
  static constexpr int kConfirmHalves = 8;
  using TCourse = std::array<double, kConfirmHalves + 1>;
  // After a new sound (and after the background is first learnt) the
  // detector settles for this many half blocks: meanwhile only a sudden
  // rise starts a candidate.
  static constexpr int kSettleHalves = 20;
  // A clap in a live room is watched to kRoomHalves half blocks (93 ms).
  static constexpr int kRoomHalves = 16;
  // A clap's sound is gone within kGoneAsAClap half blocks (23 ms).
  static constexpr int kGoneAsAClap = 4;
  // A clap on a sound starting is loudest within its first kOnSoundPeakAge
  // half blocks and falls under kOnSoundFalls of that (see the detector's
  // ClapOnASoundStarting, which says what they were set against).
  static constexpr int kOnSoundPeakAge = 4;
  static constexpr double kOnSoundFalls = 0.6;

  // Armed (a rise over the threshold starts a candidate), a candidate
  // followed, or waiting for quiet after a clap or a new sound.
  enum TState { sArmed, sCandidate, sWaiting };
  TState State() const { return state_; }
  void Arm() { state_ = sArmed; }
  // An onset watched while armed (in the prediction error) is followed as
  // the candidate again, to be judged.
  void Resume() { state_ = sCandidate; }
  // Waiting for five quiet half blocks (after a clap, a struck block).
  void Wait() {
    state_ = sWaiting;
    quietCount_ = 0;
  }
  // Waiting, and settling (after a new sound, a rise while settling).
  void Settle() {
    Wait();
    settling_ = kSettleHalves;
  }
  // Settling from now on (the background just learnt), or at least so long
  // (a sound has ended).
  void SettleFromNow() { settling_ = kSettleHalves; }
  void SettleAtLeast() { settling_ = settling_ > kSettleHalves ? settling_ : kSettleHalves; }
  // Another start of sampling: a candidate dropped, nothing quiet yet.
  void Restart();
  int Settling() const { return settling_; }
  int QuietCount() const { return quietCount_; }
  // Armed, a half block heard: one less to settle.
  void ArmedHalf() {
    if (settling_ > 0) --settling_;
  }
  // Waiting, a half block of this strength heard: quiet (under quietLevel)
  // or a rise over the threshold settling again. True when it re-armed.
  bool Waited(double strength, double quietLevel, double threshold);

  // A candidate starts on this half block (its band magnitudes, their power
  // summed, its strength), measured against what the band holds now;
  // lastSum: the band's power in the half block before; tonal: the sound
  // is tonal.
  void Start(const TClapBackground& background, const double* bands, double sum, double strength, double lastSum,
             bool tonal);
  // A clap much stronger took the candidate over (see TakenOver): its
  // course, and its course bin by bin, are followed anew from this half
  // block (its band magnitudes `bands`).
  void TakeOver(const double* bands, double sum, double excess, double strength, double lastSum);
  // Measured from now on against what the band held before the click just
  // before it (each bin's long reference), not the click's own loudest.
  void AgainstTheLongReference(const TClapBackground& background);
  // The next half block (its band magnitudes): a half block older, and,
  // while it may be watched in the bins, its strength against each bin at
  // its start kept.
  void NextHalf(const double* bands);
  // The half block's power over the background's mean at the start.
  double Excess(double sum) const { return sum - base_; }
  // Its course followed with this half block: its power over three half
  // blocks above the loudest lately (aboveRun) and over the mean (overRun).
  void Follow(double sum, double excess, double strength, double& aboveRun, double& overRun);
  // What aboveRun would be with a half block of this power, not followed.
  double AboveRun(double sum) const { return sum - loudest_ + above_[0] + above_[1]; }

  // The rules (each says why in the .cpp).
  bool GoneAtOnce(double excess) const;
  bool DiedAway(double aboveRun, double overRun) const;
  bool StandsOut() const;
  bool StandsOutOfATone(bool tonal, double threshold) const;
  bool StandsOutOfWhatJustSounded(bool tonal) const;
  bool GoneAsAClap() const;
  bool RoseInEveryBin(double threshold) const;
  bool Swells(double excess) const;
  // Much stronger than its peak so far; then taken over by a clap of its
  // own (not one onset with the start).
  bool MuchStronger(double excess) const;
  bool TakenOver(double sum, double lastSum) const;
  // Rising again, suddenly and nearly to its loudest, from its second half
  // block on (a click then a clap, see TClapDetector::ClickThenClap).
  bool RisesAgain(double strength, double sum, double lastSum, double threshold) const;
  // Loudest at once and standing out (a clap before one of the clicks).
  bool LoudestAtOnce() const;
  bool NewClapWhileRinging(double strength, double sum, double lastSum, double threshold) const;
  // Rings on as a clap's sound does in a live room (from now on watched
  // so, true), fell on there, or swung back up over where it stood.
  bool RingsAsInALiveRoom(double aboveRun, double overRun, bool tonal, double threshold);
  bool InALiveRoom() const { return room_; }
  bool FellOnInTheRoom(double aboveRun) const;
  bool SwingsBackUp(double aboveRun) const;
  // A clap on a sound starting: its run fell from its first peak, or, having
  // risen as a clap's onset does, dipped under `under` of its loudest within
  // its first kOnSoundPeakAge before the sound swelled.
  bool FellFromItsStart(double aboveRun) const;
  bool RunDipped(double under) const;
  // Watched bin by bin (see WatchInTheBins in the .cpp): true when it is
  // from now on; fell away there; a sound rising anew over it.
  bool WatchInTheBins(bool tonal);
  bool WatchedInTheBins() const { return watchedInTheBins_; }
  void StopWatchingInTheBins() { watchedInTheBins_ = false; }
  bool FellInTheBins(double threshold) const { return FellAwayInTheBins(course_, threshold); }
  bool RisesAnewInTheBins(int age, bool sudden) const { return RisesAnewInTheBins(course_, age, sudden); }
  // The same of a course (its strength against each bin at its start, from
  // its start to kConfirmHalves on).
  static bool FellAwayInTheBins(const TCourse& course, double threshold);
  static bool RisesAnewInTheBins(const TCourse& course, int age, bool sudden);
  // Rings as a struck block does (set by the detector).
  bool Ringing() const { return ringing_; }
  void SetRinging() { ringing_ = true; }
  // Swelled as a clap's sound far across a live room does (set by the
  // detector, with what the swell added in each bin and whether that lay
  // in a few bins, see TClapDetector::WhileRoomSwells); its run over three
  // half blocks when it first was watched so (set by the first call with
  // that run).
  bool RoomSwell() const { return roomSwell_; }
  bool RoomSwellInAFewBins() const { return roomSwellFew_; }
  void SetRoomSwell(const TBins& swell, bool fewBins) {
    roomSwell_ = true;
    roomSwellFew_ = fewBins;
    swell_ = swell;
  }
  const TBins& Swell() const { return swell_; }
  // Watched on as a room's swell from its confirmation (set by the
  // detector, see TClapDetector::WatchOnAsARoomSwell): the age it was then
  // (0: it was not).
  void ConfirmAsARoomSwell() { confirmedAt_ = age_; }
  int ConfirmedAt() const { return confirmedAt_; }
  double RoomSwellRun(double aboveRun) {
    if (roomSwellRun_ == 0.0) roomSwellRun_ = aboveRun;
    return roomSwellRun_;
  }
  // Its strength over its first two half blocks, the half block its run
  // was loudest at and that loudest.
  double Rise() const { return rise_; }
  // Its least strength from its second half block on, followed so far (a
  // soft clap's own sound gone before its room's sound swells).
  double Lull() const { return lull_; }
  int PeakAge() const { return peakAge_; }
  double AbovePeak() const { return abovePeak_; }

  // What it is measured against: each bin's reference at its start, the
  // background then (a clap's tail is kept at most at it) and the recent
  // slot it began at.
  const TBins& Reference() const { return reference_; }
  const TBins& Ceiling() const { return ceiling_; }
  int Slot() const { return slot_; }
  int Age() const { return age_; }
  double Strength() const { return strength_; }
  double SumPeak() const { return sumPeak_; }

  // Its time (ms) and onset sample, and where its sound started (a clap
  // that took it over starts it anew; one in the half block after its
  // start gives it only its time).
  int64_t Time() const { return time_; }
  int64_t Onset() const { return onset_; }
  int64_t StartTime() const { return startTime_; }
  int64_t StartOnset() const { return startOnset_; }
  void Place(int64_t time, int64_t onset) { time_ = time, onset_ = onset; }
  void PlaceStart(int64_t time, int64_t onset) { time_ = startTime_ = time, onset_ = startOnset_ = onset; }
  void PlaceAtStart() { time_ = startTime_, onset_ = startOnset_; }
  void SetTime(int64_t time) { time_ = time; }

  // Set by the detector, cleared at each start: the candidate is a click
  // that interrupted a clap's sound (see TClapDetector::ClapThenClick), it
  // began while one of the program's clicks rang on (that ringing is the
  // click's), it is judged in the prediction error (against the band as
  // heard before it), it waits for the follower to place a click expected
  // in one of its half blocks (see TClapDetector::ClapThenClick), it rose
  // out of a near silence while the detector settled (see TClapDetector's
  // kOutOfQuiet), a clap much stronger took it over (TakeOver; its time is
  // that clap's).
  bool clickAfterClap = false, ringOfOwnClick = false, judgedInTheError = false, clickAwaited = false,
       outOfQuiet = false, takenOver = false;

 private:
  void BeginCourse(const double* bands, double sum, double excess, double strength, double lastSum);
  double ToneRunShift() const;
  TState state_ = sArmed;
  int quietCount_ = 0;
  int settling_ = 0;  // half blocks a new sound still needs to settle
  int age_ = 0;
  TBins reference_{}, ceiling_{};
  int slot_ = 0;
  // Its power above the loudest recent half blocks and over the
  // background's mean, in the last half block and the one before it, and
  // the largest of each summed over three half blocks.
  std::array<double, 2> above_{}, over_{};
  double loudest_ = 0.0, abovePeak_ = 0.0, overPeak_ = 0.0;
  double base_ = 0.0, peak_ = 0.0, early_ = 0.0, strength_ = 0.0;
  // The loudest recent half block's band power at its start, and the band's
  // power over the three half blocks before.
  double loudestHalf_ = 0.0, justBefore_ = 0.0;
  // Fell as a clap's sound does in a live room; rings as a struck block.
  bool room_ = false, ringing_ = false;
  // Swelled as a clap's room sound far from the microphone; its run then
  // and what the swell added in each bin.
  bool roomSwell_ = false, roomSwellFew_ = false;
  double roomSwellRun_ = 0.0;
  TBins swell_{};
  int confirmedAt_ = 0;
  int peakAge_ = 0;
  double sumPeak_ = 0.0;
  double roomRun_ = 0.0, aboveMin_ = 0.0;
  // While it rings as in a live room: what its run is measured above, over
  // each bin's loudest lately (0; under a tone, see ToneRunShift).
  double roomShift_ = 0.0;
  // Its strength over its first two half blocks, its run's loudest within
  // its first kOnSoundPeakAge and the least since, its least strength from
  // its second half block on.
  double rise_ = 0.0, earlyPeak_ = 0.0, dip_ = 1e300, lull_ = 1e300;
  // Whether the sound was tonal at its start, the bins its onset rose in,
  // its strength against each bin's reference at its start (while it may be
  // watched in the bins), and whether it is watched so.
  bool underATone_ = false, watchedInTheBins_ = false;
  int roseInBins_ = 0;
  TCourse course_{};
  int64_t time_ = 0, onset_ = 0, startTime_ = 0, startOnset_ = 0;
};
