// SPDX-License-Identifier: GPL-3.0-or-later
// What the screen shows of a question before its answer, over the set-up
// options that change it (key entries as keys or as root tones, the root
// rules, the first tone given, the key signature shown, the tone range and
// the fretboard it is moved onto): every question the set-up can ask is
// built, and no screen may leave one item only.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ExTonesIDTestSupport.h"
#include "exercises/ExcChords.h"
#include "theory/NoteUtils.h"

using namespace tonetest;

namespace {

// Every sequence of the draws one question makes, in turn: each draw takes
// the values 0 .. n-1 of its range, later draws varying first.
class EveryDraw : public IRandomSource {
 public:
  int Next(int n) override {
    if (n <= 0) return 0;
    if (At < Path.size()) {
      Draw& d = Path[At++];
      d.Range = n;
      return d.Value < n ? d.Value : 0;
    }
    Path.push_back({0, n});
    ++At;
    return 0;
  }
  // Goes on to the next sequence; false after the last one.
  bool Advance() {
    Path.resize(At);
    At = 0;
    while (!Path.empty()) {
      if (Path.back().Value + 1 < Path.back().Range) {
        ++Path.back().Value;
        return true;
      }
      Path.pop_back();
    }
    return false;
  }

 private:
  struct Draw {
    int Value, Range;
  };
  std::vector<Draw> Path;
  size_t At = 0;
};

// What the staff, the instruments, the info line and the answer buttons
// show before the answer. The playing style is shown (the info text says it)
// and drawn apart from the item; the given tone counts by its pitch, octave
// and all (where it lies in the set-up's range can be read off the
// instruments); the answer buttons by which of them can be pressed.
using tShown = std::tuple<int, int, int, int, int, int, int>;
constexpr int kNone = 999;

// The tone range: the set-up's own (55 to 67), or one of the three simple
// ranges (which take every key and diatonic roots), with or without the
// fretboard shown, which moves the lowest tone onto its lowest pitch.
enum tRange { rgSetup, rgSimple0, rgSimple1, rgSimple2 };

struct SetupCase {
  uint8_t ExNo;
  std::vector<int> Items;
  std::vector<int> Keys;
  bool RootTones;
  tChordRootOptions Rule;
  bool Given;
  tChordVoicingV5 Voicing;
  tRange Range = rgSetup;
  bool Fretboard = false;
};

std::string Describe(const SetupCase& c) {
  std::ostringstream s;
  s << "exercise " << int(c.ExNo) << " items";
  for (int i : c.Items) s << ' ' << i;
  s << " keys";
  for (int k : c.Keys) s << ' ' << k;
  s << (c.RootTones ? " as root tones" : " as keys") << " rule " << int(c.Rule)
    << (c.Given ? " first tone given" : "") << (c.Voicing == cvClosed ? " inversions" : "");
  if (c.Range != rgSetup) s << " simple range " << int(c.Range) - 1;
  if (c.Fretboard) s << " fretboard shown";
  return s.str();
}

struct Tally {
  int Questions = 0;
  int Telling = 0;
  std::vector<std::string> Examples;
  // By root choice (keys or root tones, the rule) and the first tone given.
  std::map<std::string, std::pair<int, int>> ByKind;  // telling, questions
  int GivenAsked = 0, ToneKeptBack = 0;  // questions asked with the first tone given, and without it
};

std::string KindOf(const SetupCase& c) {
  static const char* rules[] = {"any tone", "scale tones", "steps 1-4-5", "diatonic", "tonic", "diatonic"};
  std::ostringstream s;
  if (c.Range != rgSetup)
    s << "simple range" << (c.Fretboard ? " on the fretboard" : "");
  else
    s << (c.RootTones ? "root tones" : std::string("keys, ") + rules[c.Rule]);
  s << (c.Given ? ", first tone" : "");
  return s.str();
}

// Every question the exercise can draw from its set-up (EveryDraw walks
// each random choice), each from a fresh pool with no previous item or root
// to avoid: `each` sees the screen as it stands before the answer.
template <class E, class Each>
void AskEveryDraw(ToneFixture& f, E& ex, Each&& each) {
  EveryDraw draws;
  RandomScope rs(&draws);
  ex.LoadSettings();
  ex.SetupAnswerButtons();
  f.Screen.Attach(ex);
  const std::vector<uint8_t> pool = ex.Pool;
  do {
    ex.Pool = pool;
    ex.PoolCount = int32_t(pool.size());
    ex.Item = 0;
    ex.PrevRoot = 0;
    ex.NewQuestion();
    each();
  } while (draws.Advance() && !::testing::Test::HasFatalFailure());
}

template <class E>
void CountTelling(const SetupCase& c, tChordExSetupV5 tExerciseSetupV5::*Options, Tally& withSignature,
                  Tally& withoutSignature) {
  ToneFixture f;
  E ex;
  ex.SetupSource = &f.Setup;
  tChordExSetupV5& o = f.Setup.*Options;
  SelectItems(o, {}, {}, 55, 67, c.Rule);
  for (int i : c.Items) o.Items[size_t(i - 1)] = 1;
  for (int k : c.Keys) o.RootsNkeys.Keys[size_t(k + 6)] = 1;
  o.RootsNkeys.ChooseRootTone = c.RootTones ? 1 : 0;
  o.PlayStyle[0] = o.PlayStyle[1] = o.PlayStyle[2] = 1;
  o.ChordVoicing = c.Voicing;
  o.TonicOptions = 0;
  if (c.Range != rgSetup) o.RangeAndRoot = uint8_t(c.Range - rgSimple0);
  ex.ShowFirstTone = c.Given;
  ex.Settings.ShowKeySignature = true;
  if (c.Fretboard) ex.WinState.VisibleElements |= ElementBit(ewGuitar);

  struct Asked {
    tShown With, Without;
    int Item;
  };
  std::vector<Asked> asked;
  std::map<tShown, std::set<int>> itemsWith, itemsWithout;
  AskEveryDraw(f, ex, [&] {
    ASSERT_GE(ex.ItemCount, 2) << Describe(c);
    ASSERT_GT(ex.ToneCount, 0) << Describe(c);
    const bool nameShown = f.Screen.KeyNameShown;
    int givenPitch = kNone, givenSpelling = kNone;
    if (ex.GivenTone >= 0) {
      EXPECT_EQ(ex.AnswerCount, 1);
      givenPitch = ex.AnswerTones[0].Note.Tone;
      givenSpelling = ex.AnswerTones[0].Note.Spelling;
    }
    int buttons = 0;
    for (int n = 1; n <= ex.ItemCount; ++n) buttons |= ex.AnswerButtons[size_t(n)].Enabled ? 1 << n : 0;
    // Numerals stand on the tonic with the key's name.
    const int numerals = c.ExNo == ex10ChordProg && nameShown ? FloorMod(ex.RootBase, 12) : kNone;
    const int style = ex.CurrentPlayStyle * 2 + (ex.Reversed ? 1 : 0);
    const tShown with{f.Screen.StaffKey, nameShown ? f.Screen.StaffMode : kNone, numerals, givenPitch, givenSpelling,
                      style, buttons};
    const tShown without{kNone, kNone, numerals, givenPitch, givenSpelling, style, buttons};
    asked.push_back({with, without, ex.Item});
    if (c.Given && c.ExNo != ex10ChordProg) {
      ++withSignature.GivenAsked;
      withSignature.ToneKeptBack += ex.GivenTone < 0;
    }
    itemsWith[with].insert(ex.Item);
    itemsWithout[without].insert(ex.Item);
  });
  if (::testing::Test::HasFatalFailure()) return;

  for (const Asked& a : asked) {
    withSignature.Questions++;
    withoutSignature.Questions++;
    withSignature.ByKind[KindOf(c)].second++;
    withoutSignature.ByKind[KindOf(c)].second++;
    auto note = [&](Tally& t, const tShown& s) {
      ++t.Telling;
      t.ByKind[KindOf(c)].first++;
      if (t.Examples.size() < 8) {
        std::ostringstream e;
        e << Describe(c) << ": key " << std::get<0>(s) << " mode " << std::get<1>(s) << " given tone "
          << std::get<3>(s) << " spelling " << std::get<4>(s) << " style " << std::get<5>(s) << " buttons "
          << std::get<6>(s) << " -> item " << a.Item;
        t.Examples.push_back(e.str());
      }
    };
    if (itemsWith[a.With].size() == 1) note(withSignature, a.With);
    if (itemsWithout[a.Without].size() == 1) note(withoutSignature, a.Without);
  }
}

const std::vector<std::vector<int>> kKeySets = {
    {-6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6}, {-1, 0, 1}, {-3, 0, 2}, {6}};

std::vector<SetupCase> SetupsOf(uint8_t exNo, const std::vector<std::vector<int>>& itemSets,
                                const std::vector<tChordRootOptions>& rules, bool withInversions) {
  std::vector<SetupCase> out;
  for (const auto& items : itemSets)
    for (const auto& keys : kKeySets)
      for (bool given : {false, true})
        for (tChordVoicingV5 v : withInversions ? std::vector<tChordVoicingV5>{cvRoot, cvClosed}
                                                : std::vector<tChordVoicingV5>{cvRoot}) {
          out.push_back({exNo, items, keys, true, crRootOfKey, given, v});
          for (tChordRootOptions r : rules) out.push_back({exNo, items, keys, false, r, given, v});
        }
  // The simple ranges take their own keys and roots.
  for (const auto& items : itemSets)
    for (tRange range : {rgSimple0, rgSimple1, rgSimple2})
      for (bool fretboard : {false, true})
        for (bool given : {false, true})
          for (tChordVoicingV5 v : withInversions ? std::vector<tChordVoicingV5>{cvRoot, cvClosed}
                                                  : std::vector<tChordVoicingV5>{cvRoot})
            out.push_back({exNo, items, {}, false, crDiatonicInterval, given, v, range, fretboard});
  return out;
}

const std::vector<tChordRootOptions> kAllRules = {crAllTones, crScaleTones, crStep145, crDiatonicInterval,
                                                  crRootOfKey};

template <class E>
void ExpectNothingTells(const std::vector<SetupCase>& setups, tChordExSetupV5 tExerciseSetupV5::*Options) {
  Tally with, without;
  for (const SetupCase& c : setups) {
    CountTelling<E>(c, Options, with, without);
    if (::testing::Test::HasFatalFailure()) return;
  }
  std::cout << "  " << setups.size() << " set-ups: " << with.Telling << " of " << with.Questions
            << " questions tell the item with the key signature shown, " << without.Telling
            << " without it; the first tone waits for the answer in " << with.ToneKeptBack << " of "
            << with.GivenAsked << " asked with it\n";
  for (const auto& [kind, n] : with.ByKind)
    if (n.first > 0 || without.ByKind[kind].first > 0)
      std::cout << "    " << kind << ": " << n.first << " / " << without.ByKind[kind].first << " of " << n.second
                << "\n";
  EXPECT_EQ(with.Telling, 0);
  EXPECT_EQ(without.Telling, 0);
  for (const std::string& e : with.Examples) ADD_FAILURE() << e;
  for (const std::string& e : without.Examples) ADD_FAILURE() << "(no signature) " << e;
}

// Major and augmented chords on the roots G3 to G4 under three flats, played
// so that the top tone is given: an augmented chord on B then has F double
// sharp on top, a spelling that names the chord.
void AskChordsUnderThreeFlatsWithTheTopGiven(ToneFixture& f, tExChordID& ex) {
  ex.SetupSource = &f.Setup;
  SelectItems(f.Setup.Ex1, {1, 4}, {-3}, 55, 67, crAllTones);
  f.Setup.Ex1.PlayStyle[0] = f.Setup.Ex1.PlayStyle[1] = 0;
  f.Setup.Ex1.PlayStyle[2] = 1;  // arpeggio down: the top tone is given
  ex.ShowFirstTone = true;
}

}  // namespace

TEST(ScreenBeforeTheAnswer, ChordIdentificationTellsNoChord) {
  ExpectNothingTells<tExChordID>(SetupsOf(ex1ChordID, {{1, 2}, {1, 2, 3, 4}, {1, 4}, {7, 8, 9}}, kAllRules, true),
                                 &tExerciseSetupV5::Ex1);
}

TEST(ScreenBeforeTheAnswer, ChordInversionsTellNoInversion) {
  ExpectNothingTells<tExChordInvID>(SetupsOf(ex7ChordInv, {{1, 2, 3}, {1, 4}, {1, 2, 3, 4, 5, 6}}, kAllRules, false),
                                    &tExerciseSetupV5::Ex7);
}

TEST(ScreenBeforeTheAnswer, ScaleIdentificationTellsNoScale) {
  ExpectNothingTells<tExScaleID>(SetupsOf(ex8ScaleID, {{1, 6}, {1, 6, 8, 9}, {1, 2, 3, 4, 5, 6, 7}}, {crRootOfKey}, false),
                                 &tExerciseSetupV5::Ex8);
}

TEST(ScreenBeforeTheAnswer, IntervalIdentificationTellsNoInterval) {
  ExpectNothingTells<tExIntervalID>(SetupsOf(ex2IntvID, {{4, 5}, {1, 5, 8, 13}, {2, 3, 4, 5}}, kAllRules, false),
                                    &tExerciseSetupV5::Ex2);
}

TEST(ScreenBeforeTheAnswer, ChordProgressionsTellNoProgression) {
  ExpectNothingTells<tExChordProgID>(SetupsOf(ex10ChordProg, {{1, 2}, {1, 3}, {17, 18, 19, 20}, {1, 2, 8}, {1, 8, 21, 33}}, {crRootOfKey}, false),
                                     &tExerciseSetupV5::Ex10);
}

// Under three flats an augmented chord on B has F double sharp on top, a
// major chord on C has G: given as the top tone, the spelling named the
// chord. Until the answer the tone is written as the key writes its pitch;
// the answer brings the chord's own spelling.
TEST(ScreenBeforeTheAnswer, AGivenToneIsWrittenAsTheKeyShownWritesIt) {
  ToneFixture f;
  tExChordID ex;
  AskChordsUnderThreeFlatsWithTheTopGiven(f, ex);
  int respelled = 0;
  AskEveryDraw(f, ex, [&] {
    ASSERT_EQ(f.Screen.StaffKey, -3);
    ASSERT_EQ(ex.AnswerCount, 1);
    const tBasicNote asked = ex.QuestionTones[size_t(ex.GivenTone)].Note;
    ASSERT_EQ(ex.AnswerTones[0].Note.Tone, asked.Tone);
    EXPECT_EQ(ex.AnswerTones[0].Note.Spelling, PlainSpellingInKey(asked.Tone, -3))
        << "item " << int(ex.Item) << " top tone " << ToneName(asked).toStdString();
    respelled += asked.Spelling != PlainSpellingInKey(asked.Tone, -3);
    ex.CheckAnswer();
    EXPECT_EQ(ex.AnswerTones[0].Note.Spelling, asked.Spelling) << "the answer spells the chord";
  });
  EXPECT_GT(respelled, 0) << "some chord spells its top tone otherwise than the key";
}

// The tones the user enters before the answer are written as the key shows
// them too: a clicked G took the spelling F double sharp of the question's
// augmented chord on B and named it. The answer brings the chord's spellings
// to what was entered, by every instrument.
TEST(ScreenBeforeTheAnswer, EnteredTonesAreWrittenAsTheKeyShownWritesThem) {
  using tPitches = std::vector<int>;
  struct Input {
    const char* Name;
    void (*Enter)(tExChordID&, const tPitches&);
    bool WholeChord;  // a new chord played replaces the answer, the given tone too
  };
  const Input inputs[] = {
      {"piano", [](tExChordID& e, const tPitches& ps) {
         for (int p : ps) e.InstrumentMouseDown(iiPiano, p), e.InstrumentMouseUp(false);
       }, false},
      {"fretboard", [](tExChordID& e, const tPitches& ps) {
         for (int p : ps) e.InstrumentMouseDown(iiGuitar, p, 0, 3), e.InstrumentMouseUp(false);
       }, false},
      // The keys held together, as a chord is played.
      {"midi", [](tExChordID& e, const tPitches& ps) {
         for (int p : ps) e.MidiInput(NoteOn(p));
         for (int p : ps) e.MidiInput(NoteOff(p));
       }, true},
      {"midi waiting for the insert key", [](tExChordID& e, const tPitches& ps) {
         e.Settings.MidiPendingMode = true;
         for (int p : ps) {
           e.MidiInput(NoteOn(p));
           uint16_t key = 17;
           e.HandleKey(key, false);
         }
         for (int p : ps) e.MidiInput(NoteOff(p));
       }, true},
      {"microphone", [](tExChordID& e, const tPitches& ps) {
         for (int p : ps) {
           e.MicrophoneTone(p);
           uint16_t key = 45;
           e.HandleKey(key, false);
           e.MicrophoneTone(0);
         }
       }, false},
  };
  for (const Input& in : inputs) {
    SCOPED_TRACE(in.Name);
    ToneFixture f;
    tExChordID ex;
    AskChordsUnderThreeFlatsWithTheTopGiven(f, ex);
    int doubleSharps = 0;
    AskEveryDraw(f, ex, [&] {
      ASSERT_EQ(f.Screen.StaffKey, -3);
      ASSERT_EQ(ex.AnswerCount, 1);
      tPitches entered;
      for (int j = 0; j < ex.ToneCount; ++j)
        if (j != ex.GivenTone || in.WholeChord) entered.push_back(ex.QuestionTones[size_t(j)].Note.Tone);
      in.Enter(ex, entered);
      ASSERT_EQ(ex.AnswerCount, ex.ToneCount);
      std::string asked;
      for (int j = 0; j < ex.ToneCount; ++j) {
        asked += ToneName(ex.QuestionTones[size_t(j)].Note).toStdString() + " ";
        doubleSharps += ex.QuestionTones[size_t(j)].Note.Spelling == -2;
      }
      for (int i = 0; i < ex.AnswerCount; ++i) {
        const tBasicNote& n = ex.AnswerTones[size_t(i)].Note;
        EXPECT_EQ(n.Spelling, PlainSpellingInKey(n.Tone, -3))
            << "asked " << asked << "entered " << ToneName(n).toStdString();
      }
      ex.CheckAnswer();
      EXPECT_TRUE(ex.LastCorrect);
      for (int i = 0; i < ex.AnswerCount; ++i) {
        const tBasicNote& n = ex.AnswerTones[size_t(i)].Note;
        for (int j = 0; j < ex.ToneCount; ++j) {
          if (ex.QuestionTones[size_t(j)].Note.Tone != n.Tone) continue;
          EXPECT_EQ(n.Spelling, ex.QuestionTones[size_t(j)].Note.Spelling) << "the answer spells the chord " << asked;
        }
      }
    });
    EXPECT_GT(doubleSharps, 0) << "some augmented chord on B was asked";
  }
}

// With the keys F, C and G a major scale put on the key as a mode of it
// began on F, C or G, a minor one on D, A or E: the first tone named the
// mode. Every scale now begins on the same tonics.
TEST(ScreenBeforeTheAnswer, EveryScaleBeginsOnTheSameTonicsOfTheKeys) {
  ToneFixture f;
  tExScaleID ex;
  ex.SetupSource = &f.Setup;
  SelectItems(f.Setup.Ex8, {1, 6, 2}, {-1, 0, 1}, 55, 67, crRootOfKey);
  f.Setup.Ex8.PlayStyle[0] = f.Setup.Ex8.PlayStyle[2] = 0;
  f.Setup.Ex8.PlayStyle[1] = 1;
  ex.ShowFirstTone = true;
  std::map<int, std::set<int>> firstTones;  // by scale
  AskEveryDraw(f, ex, [&] {
    ASSERT_EQ(ex.AnswerCount, 1);
    EXPECT_EQ(f.Screen.StaffKey, 0) << "the key comes with the answer";
    firstTones[ex.Item].insert(FloorMod(ex.AnswerTones[0].Note.Tone, 12));
  });
  const std::set<int> tonics = {5, 2, 0, 9, 7, 4};  // F, d, C, a, G, e
  ASSERT_EQ(firstTones.size(), 3u);
  for (const auto& [item, tones] : firstTones) EXPECT_EQ(tones, tonics) << "scale " << item;
}

// Thirds within the key: under C major the third on E can only be minor. With
// every key the signature waits for the answer and the given tone stays;
// with C major alone (known from the set-up) the given tone waits too, and
// the info line does not say it is given.
TEST(ScreenBeforeTheAnswer, IntervalsWithinTheKeyKeepBackWhatWouldNameThem) {
  struct Case {
    std::initializer_list<int> Keys;
    bool KeyShown, ToneGiven;
  };
  for (const Case& c : {Case{{-6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6}, false, true}, Case{{0}, true, false}}) {
    SCOPED_TRACE(c.Keys.size());
    ToneFixture f;
    f.Kernel.Texts[212] = f.Kernel.Texts[213] = "the first tone is given";
    f.Kernel.Texts[6080] = "held back";
    tExIntervalID ex;
    ex.SetupSource = &f.Setup;
    SelectItems(f.Setup.Ex2, {4, 5}, c.Keys, 55, 67, crDiatonicInterval);
    f.Setup.Ex2.PlayStyle[1] = f.Setup.Ex2.PlayStyle[2] = 0;
    f.Setup.Ex2.PlayStyle[0] = 1;
    ex.ShowFirstTone = true;
    SeededRandom r(3);
    RandomScope rs(&r);
    ex.LoadSettings();
    ex.SetupAnswerButtons();
    f.Screen.Attach(ex);
    for (int q = 0; q < 8; ++q) {
      ex.NewQuestion();
      EXPECT_EQ(f.Screen.StaffKey, c.KeyShown ? ex.StaffKey : 0);
      EXPECT_EQ(ex.GivenTone >= 0, c.ToneGiven);
      EXPECT_EQ(ex.AnswerCount, c.ToneGiven ? 1 : 0);
      // Held back, the tone is said to be held back, not left unmentioned.
      const std::string note = c.ToneGiven ? " - the first tone is given" : " - held back";
      EXPECT_TRUE(f.Screen.Info.ends_with(note)) << f.Screen.Info;
      ex.CheckAnswer();
      EXPECT_EQ(f.Screen.StaffKey, ex.StaffKey);
    }
  }
}

// E major asked as E G sharp B with the key kept back until the answer (the
// key shown is C, which writes the black key as A flat). What an instrument
// gives comes without a spelling of its own and takes the question's with
// the answer; what the user wrote on the staff stays as written, and a right
// answer spelled otherwise than the question says so.
TEST(ScreenBeforeTheAnswer, TonesWrittenOnTheStaffKeepTheirSpellingAndAreJudgedByIt) {
  using tEnter = void (*)(tExChordID&, int pitch, int spelling);
  struct Case {
    const char* Name;
    tEnter Enter;
    int Spelling;  // written on the staff; instruments: the accidental choice
    int Kept;      // the black key's spelling after the answer
    bool Remark;
  };
  const tEnter staff = [](tExChordID& e, int p, int s) {
    e.InstrumentMouseDown(iiStaff, p, s);
    e.InstrumentMouseUp(false);
  };
  const Case cases[] = {
      {"staff, A flat", staff, 1, 1, true},
      {"staff, G sharp", staff, -1, -1, false},
      {"piano", [](tExChordID& e, int p, int s) { e.InstrumentMouseDown(iiPiano, p, s), e.InstrumentMouseUp(false); },
       1, -1, false},
      {"fretboard", [](tExChordID& e, int p, int) { e.InstrumentMouseDown(iiGuitar, p, 0, 3), e.InstrumentMouseUp(false); },
       0, -1, false},
      {"midi, the keys held together", [](tExChordID& e, int p, int) { e.MidiInput(NoteOn(p)); }, 0, -1, false},
      {"microphone", [](tExChordID& e, int p, int) {
         e.MicrophoneTone(p);
         uint16_t key = 45;
         e.HandleKey(key, false);
         e.MicrophoneTone(0);
       }, 0, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ToneFixture f;
    f.Kernel.Texts[txCorrect] = "Right";
    f.Kernel.Texts[txSpellingHint] = "check the spelling of the notes";
    tExChordID ex;
    ex.SetupSource = &f.Setup;
    // Major and minor chords on E as root tones: the key follows the chord
    // and waits for the answer.
    SelectItems(f.Setup.Ex1, {1, 2}, {4}, 64, 64, crRootOfKey);
    f.Setup.Ex1.RootsNkeys.ChooseRootTone = 1;
    f.Setup.Ex1.PlayStyle[0] = 1;
    f.Setup.Ex1.PlayStyle[1] = f.Setup.Ex1.PlayStyle[2] = 0;
    ScriptedRandom r;  // the first of every draw: the major chord
    RandomScope rs(&r);
    ex.LoadSettings();
    ex.SetupAnswerButtons();
    f.Screen.Attach(ex);
    ex.AnswerInstruments = 1 << aiPiano | 1 << aiGuitar | 1 << aiStaff;
    ex.NewQuestion();
    ASSERT_EQ(ex.Item, 1);
    ASSERT_EQ(ex.ToneCount, 3);
    ASSERT_EQ(ex.QuestionTones[1].Note.Tone, 68);
    ASSERT_EQ(ex.QuestionTones[1].Note.Spelling, -1) << "G sharp";
    ASSERT_EQ(f.Screen.StaffKey, 0) << "the key waits for the answer";
    for (int p : {64, 68, 71}) c.Enter(ex, p, p == 68 ? c.Spelling : 0);
    ASSERT_EQ(ex.AnswerCount, 3);
    ex.CheckAnswer();
    EXPECT_TRUE(ex.LastCorrect);
    EXPECT_EQ(ex.AnswerTones[1].Note.Spelling, c.Kept);
    EXPECT_EQ(f.Screen.Info.find("check the spelling") != std::string::npos, c.Remark) << f.Screen.Info;
  }
}

// Two progressions of two chords and one of three: the buttons narrowed to
// the question's length before a chord was heard left the three-chord one
// alone, the answer. Every button stays until the progression has sounded to
// its end (stopped early, it has not); then those of other lengths go.
TEST(ScreenBeforeTheAnswer, ProgressionButtonsNarrowOnlyOnceTheProgressionHasSounded) {
  ToneFixture f;
  tExChordProgID ex;
  ex.SetupSource = &f.Setup;
  SelectItems(f.Setup.Ex10, {1, 2, 8}, {0}, 55, 67, crRootOfKey);
  f.Setup.Ex10.TonicOptions = 0;
  SeededRandom r(5);
  RandomScope rs(&r);
  ex.LoadSettings();
  ex.SetupAnswerButtons();
  f.Screen.Attach(ex);
  auto enabled = [&] {
    std::set<int> items;
    for (int n = 1; n <= ex.ItemCount; ++n)
      if (ex.AnswerButtons[size_t(n)].Enabled) items.insert(ex.ButtonItem[size_t(n)]);
    return items;
  };
  std::set<int> asked;
  for (int q = 0; q < 12; ++q) {
    ex.NewQuestion();
    asked.insert(ex.Item);
    EXPECT_EQ(enabled(), (std::set<int>{1, 2, 8})) << "item " << int(ex.Item) << " before a chord is heard";
    f.Screen.ExecuteControlAction(4);  // stopped by the user
    f.Sound.Drain(ex);
    EXPECT_EQ(enabled(), (std::set<int>{1, 2, 8})) << "item " << int(ex.Item) << " stopped before its end";
    ex.PlayQuestion();
    f.Sound.Drain(ex);
    const std::set<int> sameLength = ex.Item == 8 ? std::set<int>{8} : std::set<int>{1, 2};
    EXPECT_EQ(enabled(), sameLength) << "item " << int(ex.Item) << " heard";
  }
  EXPECT_TRUE(asked.count(8) && asked.size() > 1);
}

// A sixth chord on C asked, the diminished seventh chosen by its button: the
// chosen chord keeps its own B double flat, though the question has that
// pitch as A.
TEST(ScreenBeforeTheAnswer, AChosenItemKeepsItsOwnSpelling) {
  ToneFixture f;
  tExChordID ex;
  ex.SetupSource = &f.Setup;
  SelectItems(f.Setup.Ex1, {11, 16}, {0}, 60, 60, crRootOfKey);
  f.Setup.Ex1.PlayStyle[0] = 1;
  f.Setup.Ex1.PlayStyle[1] = f.Setup.Ex1.PlayStyle[2] = 0;
  ScriptedRandom r{0, 2};  // the key, then the sixth chord from the pool 11 11 16 16
  RandomScope rs(&r);
  ex.LoadSettings();
  ex.SetupAnswerButtons();
  f.Screen.Attach(ex);
  ex.AnswerInstruments = 1 << aiMultipleChoice | 1 << aiStaff;
  ex.NewQuestion();
  ASSERT_EQ(ex.Item, 16);
  ASSERT_EQ(ex.QuestionTones[3].Note.Tone, 69);
  ASSERT_EQ(ex.QuestionTones[3].Note.Spelling, 0) << "A";
  ASSERT_EQ(ex.ButtonItem[1], 11);
  ex.AnswerButtonMouseUp(1, false);
  ASSERT_TRUE(ex.Answered);
  EXPECT_FALSE(ex.LastCorrect);
  ASSERT_EQ(ex.AnswerCount, 4);
  EXPECT_EQ(ex.AnswerTones[3].Note.Tone, 69);
  EXPECT_EQ(ex.AnswerTones[3].Note.Spelling, 2) << "B double flat";
}
