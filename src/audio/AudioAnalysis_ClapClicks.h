// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own clicks as the clap detector knows them: when each is
// due, whether they reach the microphone, how long after and how each
// velocity sounds there, and the onsets held back at clicks until that is
// known.
#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>

#include "audio/AudioAnalysis_ClapBins.h"
#include "audio/AudioAnalysis_ClapFollow.h"
#include "audio/AudioAnalysis_ClapOwnNotes.h"

// The click model (see TClapDetector::ClickDue for what it learns and how).
// The sequencer's thread hands the clicks and notes over (Due, NoteDue);
// the audio thread takes them with each block (TakeBlock), asks where a
// click reaches the microphone (ClickAt, Sounding, ArrivesIn), and hands it
// each onset at a click as the detector measured it: a click played alone
// (HeardAlone), one held back while it is not known whether the clicks reach
// the microphone (HoldBack), one judged against the click as learnt
// (AddsToClick, BeganBefore, RememberClick). The onsets it holds back and
// later lets go as claps go to the detector's report (IReport), in order.
// Learnt afresh at each opening. Allocates nothing.
class TClapClicks {
 public:
  static constexpr int kBins = kClapBins;
  using TBins = TClapBins;
  // The band's spectrum over the first 22 ms from an onset (a clap up to
  // 18 ms after a click still falls in it): seven windows
  // of 64 samples, from 16 before the onset on, 32 apart.
  static constexpr int kAlignedWindows = 7;
  using TAligned = std::array<std::array<double, kBins>, kAlignedWindows>;
  using TClickLevels = std::array<float, 128>;
  // The band's spectrum over the first 42 ms from a click's onset, windows
  // laid as the aligned spectrum's and on: its ringing and what the room
  // and the loudspeaker add after it (see kCourseWindows).
  static constexpr int kCourseWindows = 14;
  using TCourse = std::array<TBins, kCourseWindows>;

  // One of the program's clicks due (see TClapDetector::ClickDue).
  struct TDueClick {
    int64_t due = 0;
    int velocity = 0;
    bool alone = false;
    bool heard = false;      // an onset was taken for it
    bool onsetNear = false;  // an onset began within its reach
    bool passed = false;     // its reach is over, and whatever it made judged
    bool busy = false;       // the detector was busy with a sound within its reach
    int64_t sample = -1;     // heard: the microphone's sample its sound began at
    bool courseDue = false;  // its course is to be learnt once its samples are in (see CourseDue)
    TClickFollower::TTrack track;  // where it reaches the microphone (see UseReference)
  };
  // Whether the clicks reach the microphone.
  enum TReach { rUnknown, rHeard, rNotHeard };

  // Where the onsets held back and let go as claps are reported, in order:
  // ClapsBefore first (the claps found before them and still watched go
  // first), then Clap for each.
  class IReport {
   public:
    virtual ~IReport() = default;
    virtual void ClapsBefore() = 0;
    virtual void Clap(int64_t timeMs, double strength) = 0;
  };

  // An onset at a click as the detector measured it from the samples.
  struct TOnset {
    int delay = 0;       // its onset's ms after the click's due time
    double exact = 0.0;  // the delay to where its sound begins (to a sample or two), ms
    int windows = 0;     // of its aligned spectrum the samples held
    TAligned spectrum{};
    TBins before{};      // the band's power over the 64 samples before them
    bool onATail = false;  // heard on another sound's tail (see kClickPlaced)
  };

  // Any thread (one at a time), see TClapDetector::ClickDue and NoteDue.
  void Due(int64_t dueMs, int velocity, bool alone);
  void NoteDue(int64_t dueMs) { ownNotes_.Due(dueMs); }
  void KnowClickLevels(const TClickLevels& levels);
  float KnownClickLevel(int velocity) const {
    return velocity >= 0 && velocity < 128 ? clickLevels_[static_cast<size_t>(velocity)].load(std::memory_order_relaxed)
                                           : 0.0f;
  }
  static TClickLevels ClickLevelsOf(const int* velocities, const float* const* renders, int count, int frames);
  // The program's output as it played it (see TClickFollower). Set before
  // the input opens.
  void UseReference(const TEchoReference* reference) { follower_.Use(reference); }

  // Audio thread. A new opening: nothing is known of the clicks.
  void Open();
  // A block of 128 samples heard, its last sample at timeMs: the clicks and
  // notes handed over are taken, clicks whose reach is over passed, onsets
  // held back let go where no click will tell what they were, and the clicks
  // followed where they reach the microphone (room: the room's noise, each
  // bin's background).
  void TakeBlock(const int16_t* heard, int64_t timeMs, const TBins& room, IReport& report);
  TReach Reach() const { return reach_; }
  // The output's reference is followed (see UseReference).
  bool Following() const { return follower_.Following(); }
  // Click c is followed: looked for by the reference, or by the sound of
  // its velocity learnt from the microphone (see TClickFollower::LearnHeard).
  bool Followed(const TDueClick& c) const {
    return follower_.LooksFor(c.velocity, KnownClickLevel(c.velocity) > 0.0f);
  }
  // The clicks heard lie further apart in their delays than the slack: the
  // output's latency drifts (see kClickDrift).
  bool Drifting() const;
  // How long after their due times the clicks reach the microphone (ms),
  // as learnt from the clicks heard (-1: not yet).
  int Delay() const { return clickDelay_; }
  // Onsets are held back at clicks.
  bool HoldingBack() const { return pendingCount_ > 0; }
  // The follower is placing click c near the last delay found.
  bool Placing(const TDueClick& c) const;
  // The click the onset at onsetMs may be (nullptr: none).
  TDueClick* ClickAt(int64_t onsetMs);
  const TDueClick* ClickAt(int64_t onsetMs) const;
  // A click not followed (without the output's reference) and not yet
  // heard that the onset at onsetMs lies after beyond the learnt delay's
  // slack, but within a bar's drift of the delays the clicks were heard at
  // (see kClickDrift); or one followed that the follower did not find, the
  // onset that late after the output ran dry (see kRanDryLate): the click
  // moved, if the onset sounds as it (SoundsAsClick). nullptr: none.
  TDueClick* MovedClickAt(int64_t onsetMs);
  // An onset's aligned spectrum is the click of this velocity as learnt,
  // again: one sound with it and adding nothing to it.
  bool SoundsAsClick(const TAligned& heard, int windows, const TBins& before, int velocity,
                     const TBins& room) const;
  // A click not yet heard that reaches the microphone in (startMs, endMs],
  // more than a click's slack after `afterMs` (nullptr: none; the delay
  // known and the clicks heard).
  const TDueClick* ArrivesIn(double startMs, double endMs, int64_t afterMs) const;
  // Where the clicks are followed: a click the follower found reaching the
  // microphone from `gap` ms after afterMs up to nowMs (fFound), or one it
  // is still placing near the last delay found that may (fPlacing). See
  // TClapDetector's kClapBeforeFollowedClick.
  enum TFollowedAfter { fNone, fPlacing, fFound };
  TFollowedAfter FollowedAfter(int64_t afterMs, double gap, int64_t nowMs) const;
  // One of the clicks reaches the microphone (or rings on) in the samples
  // from fromMs to toMs (see kClickRinging).
  bool Sounding(int64_t fromMs, int64_t toMs) const;
  // Every click within reach before the onset knows something was heard;
  // before nowMs, that the detector was busy.
  void NoteOnset(int64_t onsetMs);
  void NoteBusy(int64_t nowMs);
  // Whether an onset lies where one of the program's notes reaches the
  // microphone: at the clicks' delay once it is learnt, within a click's
  // reach while it is not; never while the clicks are known not to reach
  // the microphone (headphones: the notes don't either).
  bool OwnNoteAt(int64_t onsetMs) const;
  // A click heard on another sound's tail, `exact` ms after its due time,
  // lies more than kClickPlaced before where the clicks of its velocity
  // begin (placed: there).
  bool PlacedLater(int velocity, double exact, double& placed) const;
  // A sound `delay` ms after a click's due time began more than
  // kClapJustBefore ms before where the clicks of its velocity (or of any)
  // begin: a clap.
  bool BeganBefore(int velocity, double delay) const;
  // A clap on a click adds clearly to the click's spectrum as learnt.
  // The first window where it does (-1: none).
  int AddsToClick(const TAligned& heard, int windows, const TBins& before, int velocity, const TBins& room) const;
  // The same against a click's spectrum given, adding clearly meaning
  // clapOnClick times it in a window's median (kLateClapOnClick more after
  // the first windows).
  static int AddsTo(const TAligned& heard, int windows, const TBins& before, const TAligned& click,
                    double clapOnClick, const TBins& room, int from = 0);

  // The click c was heard, its sound beginning at the microphone's sample
  // `sample`; one played alone, heard whole, is learnt over its course.
  void HeardAt(TDueClick& c, int64_t sample, bool whole);
  // A click whose course is to be learnt, its samples all in by
  // `samplesIn` (nullptr: none); KnowCourse learns it.
  TDueClick* CourseDue(int64_t samplesIn);
  void KnowCourse(TDueClick& c, const TCourse& course);
  // A click heard clean under the answer, whole: its course learnt too.
  void KnowCourse(int velocity, const TCourse& course);
  // The click heard last whose course holds the onset at `onsetSample`
  // (nullptr: none).
  const TDueClick* RingingAt(int64_t onsetSample) const;
  // An onset `at` samples into a click's course (see kCourseWindows): the
  // course heard there (`windows` of it in; before: the band's power over
  // the 64 samples before it) adds clearly to the click's as learnt in a
  // window from the one the onset lies in on. Unknown (no course learnt
  // at the click's velocity, nor one known to sound alike scaled): true.
  bool AddsToCourse(const TCourse& heard, int windows, int at, const TBins& before, int velocity,
                    const TBins& room) const;
  // A click's course heard (`windows` of it in, from its onset; before: as
  // AddsToCourse's) holds a clap come in past its aligned windows (see
  // kCourseFrom's late clap): the window the clap rose in (-1: none, or no
  // course known).
  int ClapLateInTheCourse(const TCourse& heard, int windows, const TBins& before, int velocity,
                          const TBins& room) const;

  // The onset at click c: a click played alone, heard (whole: its sound
  // heard to the end).
  void HeardAlone(const TDueClick& c, const TOnset& o, bool whole, IReport& report);
  // While it is not known whether the clicks reach the microphone: the
  // onset held back as perhaps the click (timeMs, strength: the clap it
  // would be; stays: a sound that stayed, no clap if not a click), and the
  // click learnt from those held back where they tell it. False: not held
  // back (cut short, see kCutShort).
  bool HoldBack(const TDueClick& c, const TOnset& o, int64_t timeMs, double strength, bool whole, bool stays,
                const TBins& room, IReport& report);
  void RememberClick(int64_t due, int delay, double exact, const TAligned& spectrum, int velocity,
                     double arrival = -1.0);
  // The delay learnt: the onsets still held back are judged.
  void JudgeHeldBack(const TBins& room, IReport& report);
  // Heard at a known delay while the follower has not yet decided where
  // click c reached the microphone: the onset is held back and judged, in
  // order, once it has (the output's latency jumps by 5 to 20 ms from bar
  // to bar on a busy machine, and the click judged against the last bar's
  // delay took a clap just before it for the click, or the click for a
  // clap). whole: false for an onset split off from a second just after
  // it (see kSplitOff). False: not held back.
  bool HoldUntilPlaced(const TDueClick& c, const TOnset& o, int64_t timeMs, double strength, bool stays, bool whole,
                       IReport& report);
  // A clap away from the clicks: it waits behind the onsets held back at
  // clicks before it (claps are reported in order). False: none are held.
  bool HoldBehind(int64_t timeMs, double strength, IReport& report);

  // Two aligned spectra are one sound at two levels, over the bins that
  // stand out of the room's noise `room`, their median apart under
  // `within` (see kSameSound, kNearRoomSound).
  // level: the log of a's power over b's (the bins' median), when told;
  // windows: only the first ones compared.
  static bool SameSound(const TAligned& a, const TAligned& b, const TBins& room, double within,
                        double* level = nullptr, int windows = kAlignedWindows);
  // Two onsets held back at clicks, at one delay, were the click (see
  // LearnFromPending): one sound over the bins that stand out of the room's
  // noise `room`, of one velocity, or of two the program knows sound alike
  // at the levels it knows (known: a's click power over b's, 0 where
  // nothing is known; see kKnownLevelOff).
  static bool OneClickHeldBack(const TAligned& a, const TAligned& b, const TBins& room, bool oneVelocity,
                               double known);
  // While it is not known whether the clicks reach the microphone, an
  // onset at a click is held back to be judged against the click once
  // learnt (false: let go as a sound of its own): whole (its sound heard to
  // the end, not one of two onsets split) and `windows` of its aligned
  // spectrum in (see kCutShort).
  static bool HeldBackAtAClick(bool whole, int windows);

 private:
  // The power of a click of `velocity` over one of `other`, when the two
  // are known to be one sound scaled (0: not known).
  double KnownClickScale(int velocity, int other) const;
  void TakeDueClicks(int64_t nowMs, IReport& report);
  void ClickPassed(TDueClick& c, IReport& report);
  // No click was handed over a beat after the last one.
  bool MetronomeStopped(int64_t nowMs) const;
  // The loudest velocity of a click an onset was heard at, and whether
  // onsets held back lie at one delay: a click nothing followed then tells
  // nothing (see ClickPassed).
  int LoudestHeard() const;
  bool HeardInPart() const;
  void LearnClickDelay();
  // Where the clicks of this velocity (0: any) heard at the learnt delay
  // begin after their due time, in their median (false: none heard).
  bool ClickPlacement(int velocity, double& exact) const;
  // The same around `delay` (the clicks heard within the slack of it).
  bool ClickPlacementAt(int velocity, int delay, double& exact) const;
  // The click of this velocity as learnt (false: none heard).
  bool ClickSpectrum(int velocity, TAligned& out) const;
  // A click was found where it reaches the microphone (see UseReference):
  // the delay learnt follows it, and a click heard clean there tells that
  // the clicks reach the microphone.
  void FollowClicks(const TBins& room, IReport& report);
  void ClickFollowed(const TDueClick& c, const TBins& room, IReport& report);
  // Where the click due at `due` was found to reach the microphone: its
  // track's delay; not found, where the click heard there began (exact,
  // click) or, for an onset held back there, where the clicks were found
  // lately (-1: nowhere yet; it is not moved).
  double ArrivalOf(int64_t due, double exact, bool click) const;
  // The clicks learnt and the onsets held back at clicks placed where the
  // clicks are now found (followedAt_): each moved by how far that lies
  // from where its own click was found.
  void PlaceClicks();
  template <class T>
  void Place(T& heard) const;
  // An onset held back at a click the follower found clean there is the
  // click: learnt, and the others judged against it (see kOnTheTrack).
  void LearnFromFollowed(const TDueClick& c, const TBins& room, IReport& report);
  const TDueClick* DueClick(int64_t due) const;
  // An onset held back on a click the follower found with nothing heard
  // on it is the click: no longer held (see TClickFollower::JudgeAlone).
  void HeardAloneOnItsClick(const TDueClick& c, const TBins& room, IReport& report);
  // An onset held back on a click the follower found covered by a sound of
  // its own is a clap (see TClickFollower::kCoveredGrowth).
  void ClapOnItsClick(const TDueClick& c, const TBins& room, IReport& report);
  // An onset held back as perhaps a click is reported as the clap it was.
  void ReleasePending(IReport& report);
  // The oldest onset held back is reported as the clap it was (with the
  // claps held behind it up to the next onset at a click).
  void ReleaseOldest(IReport& report);
  // Two onsets held back at clicks are one sound at one delay (of one
  // velocity, or of two the program knows sound alike, see KnowClickLevels):
  // the click, learnt; the others are judged against it.
  struct TPending;
  // An onset held back, remembered as a click where it was heard.
  void RememberPending(const TPending& p);
  // An onset held back lies where the clap came in on click c, found
  // covered (see kCoveredAfter). Held back so, it is reported as that clap
  // before anything is learnt from the click under it: learnt first, as
  // one sound with a click heard alone (the clap 10 ms after the click, in
  // the spectrum's last windows only), it was judged against itself and
  // lost (second family of scenes, no count-in, latency drifting, tuning
  // half: 98.2 -> 98.6 % found; no other figure moved).
  bool OnACoveredClick(const TPending& p, const TDueClick& c) const;
  // An onset at a click held back (the oldest released when all are held):
  // its record filled afresh and placed where the clicks are followed.
  TPending& Pend(const TDueClick& c, const TOnset& o, int64_t timeMs, double strength, bool stays, IReport& report);
  bool LearnFromPending(const TPending& p, const TBins& room);
  // Without the reference: two held back up to a bar's drift apart in
  // their delays, one sound closely, were the click (see kAlikeApart).
  bool LearnAtTwoDelays(const TPending& p, const TBins& room);
  // Without the reference: two held back whose cracks match as two clicks
  // the follower learns from do were the click.
  bool LearnFromCracks(const TPending& p, const TBins& room);
  // The follower learns the click from p's crack (see
  // TClickFollower::LearnCrack).
  void LearnCrackOf(const TPending& p, bool ownToo);
  // Two held back learnt as the click: the follower learns it from their
  // cracks where they match (see CracksOfTwo in the source).
  void CracksOfTwo(const TPending& a, const TPending& b);
  // a adds clearly to b scaled to it (see kClapOnClick).
  bool AddsToOther(const TPending& a, const TPending& b, const TBins& room) const;
  bool OneClickApart(const TPending& a, const TPending& b, const TBins& room) const;
  // a and b are one sound (within `same`, their levels `levelOff` from
  // known, a's power over b's) and neither adds clearly to the other scaled
  // to it, from window `from` on.
  bool OneSoundNeitherAdding(const TPending& a, const TPending& b, const TBins& room, double known, double same,
                             double levelOff, int from) const;
  // The delay an onset held back is judged against (see kAlikeApart).
  int JudgedDelay(const TPending& p) const;
  // An onset held back began before where the follower found its click,
  // or at a click it found nowhere near where the clicks were: a clap.
  // Those are reported, in order, up to the first onset still held back.
  bool BeforeItsClick(const TPending& p) const;
  // An onset held back whose sound begins where the follower found its
  // click (within kOnTheTrack).
  bool OnItsClick(const TPending& p) const;
  // Two begin alike against where their clicks were found (kPlacedAlike).
  static bool PlacedAlike(const TPending& a, const TPending& b);
  // Two onsets on their clicks, of two velocities known to sound alike,
  // were the click (see kFoundLevelOff).
  bool OneClickOnTheirClicks(const TPending& a, const TPending& b, const TBins& room) const;
  // One on its click adds clearly to another on its own, scaled to its
  // velocity (see kOverAnother): a clap (window: the first window it adds
  // in).
  bool OverAnotherClick(const TPending& p, const TBins& room, int* window) const;
  void ClapsBeforeTheirClicks(const TBins& room, IReport& report);
  // Two held back at one delay, the click known one sound, alike at their
  // start only (a clap came in on one, or on both, a few ms after the
  // click): the click, learnt from the two (see kCleanStart).
  bool LearnFromCleanStarts(const TPending& p, const TBins& room);
  // Three held back at one delay, near the room's noise: the click.
  bool HeardThriceNearTheRoom(const TPending& p, const TBins& room);
  void JudgePending(const TBins& room, IReport& report);
  // One onset held back, judged against the click as learnt: a clap (time:
  // where it is reported; offClick: it did not lie on the click, whose own
  // onset may come after it).
  bool JudgedClap(const TPending& p, const TBins& room, int64_t& time, bool* offClick = nullptr) const;
  // See HoldUntilPlaced: the onsets held back whose clicks the follower has
  // decided are judged, in order up to the first whose click it has not.
  void JudgePlaced(const TBins& room, IReport& report);

  // The course of this velocity as learnt, each bin the median of those
  // learnt (false: none).
  bool CourseOf(int velocity, TCourse& out) const;
  // As CourseOf, or one known to sound alike scaled to this velocity.
  bool KnownCourse(int velocity, TCourse& out) const;

  // Courses learnt (see KnowCourse), the oldest overwritten first.
  static constexpr int kCourses = 8;
  struct TLearntCourse {
    int velocity = 0;
    TCourse course{};
  };
  std::array<TLearntCourse, kCourses> courses_{};
  int courseCount_ = 0, courseNext_ = 0;
  // The program's notes handed over (see NoteDue).
  TClapOwnNotes ownNotes_;
  // See KnowClickLevels (written by any thread, read on the audio thread).
  std::array<std::atomic<float>, 128> clickLevels_{};
  // Clicks handed over (single writer: Due; single reader: the audio thread).
  static constexpr uint32_t kClickRing = 32;
  std::array<TDueClick, kClickRing> clickRing_{};
  std::atomic<uint32_t> clickWritten_{0}, clickRead_{0};
  // The clicks due lately, the latest last, and the onsets heard as clicks:
  // their delay after the due time, energy and velocity.
  static constexpr int kDueClicks = 8, kClicksHeard = 16;
  std::array<TDueClick, kDueClicks> dueClicks_{};
  int dueCount_ = 0;
  // The last click's due time and the beat before it (0: not known).
  int64_t lastDue_ = INT64_MIN;
  int clickBeat_ = 0;
  struct THeardClick {
    int64_t due = 0;
    int delay = 0;
    // As heard (delay, exact), and where its click was found (or the
    // clicks were, or it began, see ArrivalOf): delay and exact are these
    // placed where the clicks are now found (see PlaceClicks).
    int delay0 = 0;
    double exact0 = 0.0, arrival = 0.0;
    // Its arrival is where it began: its click was not found (see
    // kOnsetMovedWithin).
    bool byOnset = false;
    double exact = 0.0;  // the delay to where its sound begins (SharpOnset), ms
    TAligned spectrum{};
    int velocity = 0;
    // Played alone, and how well the follower matched its click where it
    // began (0: not found there), and whether it found nothing heard on it
    // (TClickFollower::JudgeAlone; see kTornUnder).
    bool alone = false;
    double match = 0.0;
    bool heardAlone = false;
  };
  std::array<THeardClick, kClicksHeard> heardClicks_{};
  int heardCount_ = 0, heardNext_ = 0;
  int clickDelay_ = -1;
  // Whether the clicks reach the microphone, and what tells so far: clicks
  // in a row nothing followed, clicks played alone nothing followed, and
  // clicks played alone that were heard.
  TReach reach_ = rUnknown;
  int silentClicks_ = 0, aloneSilent_ = 0, aloneHeard_ = 0;
  // Onsets at clicks in a row while it is not known whether clicks are
  // heard: held back until the clicks after them tell whether they were the
  // clicks or claps (see TClapDetector::OwnClick).
  struct TPending {
    int64_t time = 0, due = 0;
    int delay = 0, velocity = 0;
    int delay0 = 0;  // as THeardClick's
    double exact0 = 0.0, arrival = 0.0;
    double exactDelay = 0.0, strength = 0.0;
    double found = -1.0;  // where its own click was found, as heard (negative: not)
    bool stays = false;  // a sound that stayed: no clap if not a click
    bool clap = false;   // a clap away from the clicks, reported after those before it
    bool over = false;   // a clap on its click (see OverAnotherClick)
    int windows = 0;     // of its aligned spectrum (see kCutShort)
    bool splitOff = false;  // held until placed, split off from a second onset (see kSplitOff)
    TAligned spectrum{};
    TBins before{};
    bool cracked = false;  // without the reference: its crack heard (see LearnFromCracks)
    TClickFollower::TCrack crack{};
  };
  static constexpr int kPendings = 32;
  std::array<TPending, kPendings> pending_{};
  int pendingCount_ = 0;
  // Claps on their clicks reported while the click is not learnt: each
  // still holds the click, under its clap, and is weighed with the onsets
  // held back to learn it (Partner: the i-th of those and these).
  static constexpr int kSpent = 8;
  std::array<TPending, kSpent> spent_{};
  int spentCount_ = 0, spentNext_ = 0;
  const TPending& Partner(int i) const;
  static bool NotAClick(const TPending& p) { return p.clap && !p.over; }
  TClickFollower follower_;
  // The followed delay the clicks learnt are placed at (negative: none yet).
  double followedAt_ = -1.0;
  // The best match of any click the follower found in this stream.
  double bestMatch_ = 0.0;
  // A click played alone that matched far under the best (see kTornUnder).
  bool Torn(const THeardClick& h) const;
  // Where click c was found is where an onset heard `exact` ms after its
  // due time reached the microphone (see kOnsetMovedWithin).
  static bool FoundAt(const TDueClick* c, double exact);
};
