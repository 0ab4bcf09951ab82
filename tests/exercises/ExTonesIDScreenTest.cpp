// SPDX-License-Identifier: GPL-3.0-or-later
// What the screen shows of a question before its answer, over the set-up
// options that change it (key entries as keys or as root tones, the root
// rules, the first tone given, the key signature shown): every question the
// set-up can ask is built, and no screen may leave one item only.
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

// What the staff, the instruments and the info line show before the answer.
// The playing style is shown (the info text says it) and drawn apart from
// the item; pitches count by class (the range is the set-up's).
using tShown = std::tuple<int, int, int, int, int, int, int>;
constexpr int kNone = 99;

struct SetupCase {
  uint8_t ExNo;
  std::vector<int> Items;
  std::vector<int> Keys;
  bool RootTones;
  tChordRootOptions Rule;
  bool Given;
  tChordVoicingV5 Voicing;
};

std::string Describe(const SetupCase& c) {
  std::ostringstream s;
  s << "exercise " << int(c.ExNo) << " items";
  for (int i : c.Items) s << ' ' << i;
  s << " keys";
  for (int k : c.Keys) s << ' ' << k;
  s << (c.RootTones ? " as root tones" : " as keys") << " rule " << int(c.Rule)
    << (c.Given ? " first tone given" : "") << (c.Voicing == cvClosed ? " inversions" : "");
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
  s << (c.RootTones ? "root tones" : std::string("keys, ") + rules[c.Rule]) << (c.Given ? ", first tone" : "");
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
  ex.ShowFirstTone = c.Given;
  ex.Settings.ShowKeySignature = true;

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
    int givenPc = kNone, givenSpelling = kNone;
    if (ex.GivenTone >= 0) {
      EXPECT_EQ(ex.AnswerCount, 1);
      givenPc = FloorMod(ex.AnswerTones[0].Note.Tone, 12);
      givenSpelling = ex.AnswerTones[0].Note.Spelling;
    }
    // Numerals stand on the tonic with the key's name.
    const int numerals = c.ExNo == ex10ChordProg && nameShown ? FloorMod(ex.RootBase, 12) : kNone;
    const int style = ex.CurrentPlayStyle * 2 + (ex.Reversed ? 1 : 0);
    const tShown with{f.Screen.StaffKey, nameShown ? f.Screen.StaffMode : kNone, numerals, givenPc, givenSpelling,
                      style, 0};
    const tShown without{kNone, kNone, numerals, givenPc, givenSpelling, style, 0};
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
        e << Describe(c) << ": key " << std::get<0>(s) << " mode " << std::get<1>(s) << " given pc "
          << std::get<3>(s) << " spelling " << std::get<4>(s) << " style " << std::get<5>(s) << " -> item " << a.Item;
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
  ExpectNothingTells<tExChordProgID>(SetupsOf(ex10ChordProg, {{1, 2}, {1, 3}, {17, 18, 19, 20}}, {crRootOfKey}, false),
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
      EXPECT_EQ(f.Screen.Info.find(" - ") != std::string::npos, c.ToneGiven) << f.Screen.Info;
      ex.CheckAnswer();
      EXPECT_EQ(f.Screen.StaffKey, ex.StaffKey);
    }
  }
}
