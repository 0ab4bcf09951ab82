// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/ChordUtils.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <string>
#include <vector>

#include "KeyScaleTable.h"
#include "QStringPrinter.h"
#include "data/DataAxs_Records.h"
#include "data/Seams.h"
#include "theory/NoteUtils.h"

namespace {

// The built-in chord types 1..27 as written in C: semitones above C, "b" a
// flat spelling, "#" a sharp one, "bb" a double flat.
const char* const kChordTypeTexts[27] = {
    "0 4 7",        "0 3b 7",        "0 3b 6b",        "0 4 8#",          "0 2 7",
    "0 5 7",        "0 4 7 10b",     "0 3b 7 10b",     "0 4 7 11",        "0 3b 7 11",
    "0 3b 6b 9bb",  "0 4 6b 10b",    "0 3b 6b 10b",    "0 4 8# 10b",      "0 5 7 10b",
    "0 4 7 9",      "0 3b 7 9",      "0 4 7 9 11",     "0 4 7 11 14",     "0 4 7 9 11 14",
    "0 3b 7 9 14",  "0 3b 7 11 14",  "0 3b 7 9 11 14", "0 4 7 10b 13b",   "0 4 7 10b 14",
    "0 4 7 10b 15#", "0 3b 7 10b 14"};

tBasicNote DefTone(const std::string& token, int base) {
  tBasicNote n;
  size_t end = 0;
  n.Tone = int8_t(base + std::stoi(token, &end));
  const std::string acc = token.substr(end);
  n.Spelling = int8_t(acc == "b" ? 1 : acc == "bb" ? 2 : acc == "#" ? -1 : 0);
  return n;
}

tChordItem ParseChord(const std::string& text, int base) {
  tChordItem c;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = text.find(' ', pos);
    if (next == std::string::npos) next = text.size();
    c.Tones[c.Count++] = DefTone(text.substr(pos, next - pos), base);
    pos = next + 1;
  }
  return c;
}

struct ChordLibraryFixture {
  std::array<tBasicChord, 120> Defs{};
  std::array<uint8_t, 120> Counts{};
  ChordLibraryFixture() {
    for (int t = 0; t < 27; ++t) {
      const tChordItem c = ParseChord(kChordTypeTexts[t], 60);
      Defs[t] = c.Tones;
      Counts[t] = c.Count;
    }
  }
  tChordTypeTable Table() const { return {Defs.data(), Counts.data()}; }
};

const ChordLibraryFixture& Library() {
  static const ChordLibraryFixture lib;
  return lib;
}

tNoteEx Chord(int root, int type, int step = 0) {
  tNoteEx s;
  s.Note.Tone = int8_t(root);
  s.Note.ChordType = uint8_t(type);
  s.Step = int8_t(step);
  return s;
}

struct Built {
  std::vector<tNoteEx> Tones;
  std::vector<int32_t> Starts;
  std::vector<int> Pitches(int step) const {
    std::vector<int> p;
    for (int i = Starts[step]; i < Starts[step + 1]; ++i) p.push_back(Tones[i].Note.Tone);
    return p;
  }
  int Count() const { return Starts.back(); }
};

Built Voice(const std::vector<tNoteEx>& steps, int ref, int progVoicing, bool addBass = false,
            bool dropFifth = false, int keyFifths = 0, int mode = 0,
            const tChordTypeTable& lib = Library().Table()) {
  Built b;
  b.Tones.resize(37);
  b.Starts.resize(13);
  BuildVoicing(steps, int(steps.size()), ref, keyFifths, mode, progVoicing, addBass, dropFifth, lib,
               b.Tones, b.Starts);
  b.Starts.resize(steps.size() + 1);
  b.Tones.resize(b.Count());
  return b;
}

using P = std::vector<int>;

class TScriptedRandom : public IRandomSource {
 public:
  explicit TScriptedRandom(std::vector<int> answers) : Answers(std::move(answers)) {
    SetRandomSource(this);
  }
  ~TScriptedRandom() override { SetRandomSource(nullptr); }
  int Next(int n) override {
    Asked.push_back(n);
    return Answers.at(Asked.size() - 1);
  }
  std::vector<int> Answers, Asked;
};

// ---------------------------------------------------------------------------
// BuildVoicing

TEST(BuildVoicing, SingleChordWithoutReferenceStaysInRootPosition) {
  const Built b = Voice({Chord(60, 0)}, 0, cpvLastIsRoot);
  EXPECT_EQ(b.Pitches(0), (P{60, 64, 67}));
  EXPECT_EQ(b.Starts, (std::vector<int32_t>{0, 3}));
  // Letters are the distances above the root, steps the letters in the key.
  const int letters[3] = {0, 2, 4};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(b.Tones[j].Letter, letters[j]);
    EXPECT_EQ(b.Tones[j].Step, letters[j]);
    EXPECT_EQ(b.Tones[j].Note.Spelling, 0);
    EXPECT_EQ(b.Tones[j].Weight, 3);
    EXPECT_EQ(b.Tones[j].Mark, qrCorrect);
    EXPECT_EQ(b.Tones[j].NoteValue, 0);
    EXPECT_EQ(b.Tones[j].LowerStaff, 0);
  }
  EXPECT_EQ(b.Tones[0].EndMark, 0);
  EXPECT_EQ(b.Tones[1].EndMark, 0);
  EXPECT_EQ(b.Tones[2].EndMark, 2);
}

TEST(BuildVoicing, ReferencePitchPutsTheNearestMemberOnTop) {
  struct Case {
    int root, type, ref;
    P pitches;
  } cases[] = {
      {60, 0, 72, {64, 67, 72}},       // C major below C5: first inversion
      {60, 0, 67, {60, 64, 67}},       // top member already at the reference
      {65, 0, 67, {57, 60, 65}},       // F major around G: F on top
      {67, 6, 72, {62, 65, 67, 71}},   // G7 around C: B on top
      {62, 7, 72, {62, 65, 69, 72}},   // Dm7 around C: C already on top
      {60, 0, 54, {48, 52, 55}},       // G a semitone above: an octave down
  };
  for (const auto& c : cases) {
    const Built b = Voice({Chord(c.root, c.type)}, c.ref, cpvLastIsRoot);
    EXPECT_EQ(b.Pitches(0), c.pitches) << c.root << ":" << c.type << " around " << c.ref;
  }
  // The voiced members keep their letters.
  const Built b = Voice({Chord(60, 0)}, 72, cpvLastIsRoot);
  EXPECT_EQ(b.Tones[0].Letter, 2);
  EXPECT_EQ(b.Tones[2].Letter, 0);
  // No voicing at all: every chord in root position.
  EXPECT_EQ(Voice({Chord(60, 0)}, 72, cpvAllRoot).Pitches(0), (P{60, 64, 67}));
}

TEST(BuildVoicing, ProgressionKeepsTopVoicesNearTheLastChord) {
  // ii7 - V7 - Imaj7 in C, reference from the last chord's top member (71).
  const Built b = Voice({Chord(62, 7, 1), Chord(67, 6, 4), Chord(60, 8, 0)}, 0, cpvLastIsRoot);
  EXPECT_EQ(b.Starts, (std::vector<int32_t>{0, 4, 8, 12}));
  EXPECT_EQ(b.Pitches(2), (P{60, 64, 67, 71}));
  EXPECT_EQ(b.Pitches(1), (P{62, 65, 67, 71}));
  EXPECT_EQ(b.Pitches(0), (P{62, 65, 69, 72}));
  EXPECT_EQ(b.Tones[3].EndMark, 1);
  EXPECT_EQ(b.Tones[7].EndMark, 1);
  EXPECT_EQ(b.Tones[11].EndMark, 2);
}

TEST(BuildVoicing, RandomInversionDrawsTheReferenceMember) {
  TScriptedRandom random({1});
  const Built b = Voice({Chord(65, 0), Chord(60, 0)}, 0, cpvRandomInversion);
  EXPECT_EQ(random.Asked, (std::vector<int>{3}));   // one draw among the 3 members
  EXPECT_EQ(b.Pitches(1), (P{55, 60, 64}));          // E (member 2) on top
  EXPECT_EQ(b.Pitches(0), (P{57, 60, 65}));
}

// A list whose last step is not a chord takes its reference from the last
// chord, so nothing is voiced around pitch 0.
TEST(BuildVoicing, LastStepWithoutChordTakesReferenceFromLastChord) {
  tNoteEx single;
  single.Note.Tone = 72;
  single.Note.ChordType = kSingleToneStep;
  tNoteEx empty;
  for (const tNoteEx& last : {empty, single}) {
    for (bool addBass : {false, true}) {
      const Built b = Voice({Chord(65, 0), Chord(60, 0), last}, 0, cpvLastIsRoot, addBass);
      for (const tNoteEx& t : b.Tones) EXPECT_GE(t.Note.Tone, 0);
      if (!addBass) {
        EXPECT_EQ(b.Pitches(1), (P{60, 64, 67}));
        EXPECT_EQ(b.Pitches(0), (P{57, 60, 65}));
      } else {
        EXPECT_EQ(b.Pitches(1), (P{48, 60, 64, 67}));
        EXPECT_EQ(b.Pitches(0), (P{41, 57, 60, 65}));
      }
    }
  }
  TScriptedRandom random({0});
  const Built r = Voice({Chord(60, 0), empty}, 0, cpvRandomInversion);
  EXPECT_EQ(random.Asked, (std::vector<int>{3}));
  EXPECT_EQ(r.Pitches(0), (P{52, 55, 60}));
}

TEST(BuildVoicing, PitchesStayInsideTheMidiRange) {
  // A reference far below the chord, a bass below pitch 12, a single tone
  // lowered by the bass option: no tone is negative or above 127.
  const std::vector<Built> cases = {
      Voice({Chord(60, 0)}, 3, cpvLastIsRoot, true),
      Voice({Chord(14, 6)}, 0, cpvAllRoot, true),
      Voice({Chord(120, 19)}, 0, cpvAllRoot, false),
  };
  for (const Built& b : cases)
    for (const tNoteEx& t : b.Tones) {
      EXPECT_GE(t.Note.Tone, 0);
      EXPECT_LE(t.Note.Tone, 127);
    }
  tNoteEx low;
  low.Note.Tone = 5;
  low.Note.ChordType = kSingleToneStep;
  const Built s = Voice({low}, 0, cpvAllRoot, true);
  EXPECT_EQ(s.Pitches(0), (P{5}));
}

TEST(BuildVoicing, DropFifthOnlyForItsChordTypes) {
  EXPECT_EQ(Voice({Chord(60, 6)}, 0, cpvAllRoot, false, true).Pitches(0), (P{60, 64, 70}));
  EXPECT_EQ(Voice({Chord(60, 6)}, 0, cpvAllRoot, false, false).Pitches(0), (P{60, 64, 67, 70}));
  EXPECT_EQ(Voice({Chord(60, 0)}, 0, cpvAllRoot, false, true).Pitches(0), (P{60, 64, 67}));
  EXPECT_EQ(Voice({Chord(60, 8)}, 0, cpvAllRoot, false, true).Pitches(0), (P{60, 64, 71}));
  EXPECT_EQ(Voice({Chord(60, 18)}, 0, cpvAllRoot, false, true).Pitches(0), (P{60, 64, 71, 74}));
  // Chord type 11 has no plain fifth: nothing is dropped.
  EXPECT_EQ(Voice({Chord(60, 11)}, 0, cpvAllRoot, false, true).Pitches(0), (P{60, 64, 66, 70}));
  // On another root the fifth of the C-based definition is still the one dropped.
  EXPECT_EQ(Voice({Chord(67, 6)}, 0, cpvAllRoot, false, true).Pitches(0), (P{67, 71, 77}));
}

TEST(BuildVoicing, AddedBassIsTheRootOneOrTwoOctavesDown) {
  const Built b = Voice({Chord(48, 0)}, 0, cpvAllRoot, true);
  EXPECT_EQ(b.Pitches(0), (P{36, 48, 52, 55}));
  EXPECT_EQ(b.Tones[0].LowerStaff, 1);
  EXPECT_EQ(b.Tones[0].Letter, 0);
  // C major voiced around C4 starts on E below: the bass goes down once more.
  const Built low = Voice({Chord(60, 0)}, 60, cpvLastIsRoot, true);
  EXPECT_EQ(low.Pitches(0), (P{36, 52, 55, 60}));
  EXPECT_EQ(low.Tones[0].LowerStaff, 1);
  // Bass tones reaching farther above middle C than below: one staff.
  const Built high = Voice({Chord(84, 0), Chord(72, 0)}, 0, cpvAllRoot, true);
  EXPECT_EQ(high.Pitches(0), (P{72, 84, 88, 91}));
  EXPECT_EQ(high.Pitches(1), (P{60, 72, 76, 79}));
  for (const tNoteEx& t : high.Tones) EXPECT_EQ(t.LowerStaff, 0);
  // Balanced around middle C: the basses stay on the lower staff.
  const Built both = Voice({Chord(72, 0), Chord(48, 0)}, 0, cpvAllRoot, true);
  EXPECT_EQ(both.Tones[both.Starts[0]].LowerStaff, 1);
  EXPECT_EQ(both.Tones[both.Starts[1]].LowerStaff, 1);
}

TEST(BuildVoicing, FlatNinthChordLosesItsSemitoneCluster) {
  // C7(b9) around E: 55 58 60 61 64 before thinning; C# above C goes.
  const Built b = Voice({Chord(60, 23)}, 64, cpvLastIsRoot);
  EXPECT_EQ(b.Pitches(0), (P{55, 58, 60, 64}));
  // In root position nothing is thinned.
  EXPECT_EQ(Voice({Chord(60, 23)}, 0, cpvLastIsRoot).Pitches(0), (P{60, 64, 67, 70, 73}));
}

TEST(BuildVoicing, SingleTonesAndEmptySteps) {
  tNoteEx single;
  single.Note.Tone = 66;
  single.Note.ChordType = kSingleToneStep;
  single.Step = 10;  // reduced to 3: written on F
  tNoteEx empty;
  const Built b = Voice({single, Chord(60, 0), empty}, 0, cpvLastIsRoot);
  EXPECT_EQ(b.Starts, (std::vector<int32_t>{0, 1, 4, 5}));
  EXPECT_EQ(b.Tones[0].Note.Tone, 66);
  EXPECT_EQ(b.Tones[0].Step, 3);
  EXPECT_EQ(b.Tones[0].Note.Spelling, -1);  // F sharp
  EXPECT_EQ(b.Tones[0].EndMark, 1);
  EXPECT_EQ(b.Tones[4].Note.Tone, 0);
  EXPECT_EQ(b.Tones[4].EndMark, 2);
  // With the bass option a single tone sounds an octave lower, on the bass staff.
  const Built bass = Voice({single}, 0, cpvAllRoot, true);
  EXPECT_EQ(bass.Tones[0].Note.Tone, 54);
  EXPECT_EQ(bass.Tones[0].LowerStaff, 1);
}

TEST(BuildVoicing, InvalidArgumentsAreErrors) {
  std::vector<tNoteEx> tones(37);
  std::vector<int32_t> starts(13);
  const auto lib = Library().Table();
  std::vector<tNoteEx> nine(9, Chord(60, 0));
  EXPECT_THROW(BuildVoicing(nine, 0, 0, 0, 0, 0, false, false, lib, tones, starts), ETheoryRangeError);
  EXPECT_THROW(BuildVoicing(nine, 9, 0, 0, 0, 0, false, false, lib, tones, starts), ETheoryRangeError);
  EXPECT_NO_THROW(BuildVoicing(nine, 8, 0, 0, 0, 0, false, false, lib, tones, starts));
  const std::vector<tNoteEx> emptySlot = {Chord(60, 40)};
  EXPECT_THROW(BuildVoicing(emptySlot, 1, 0, 0, 0, 0, false, false, lib, tones, starts), ETheoryRangeError);
  const std::vector<tNoteEx> badType = {Chord(60, 130)};
  EXPECT_THROW(BuildVoicing(badType, 1, 0, 0, 0, 0, false, false, lib, tones, starts), ETheoryRangeError);
  const std::vector<tNoteEx> one = {Chord(60, 19)};  // six tones
  std::vector<tNoteEx> shortTones(5);
  EXPECT_THROW(BuildVoicing(one, 1, 0, 0, 0, 0, false, false, lib, shortTones, starts), ETheoryRangeError);
  std::vector<int32_t> shortStarts(1);
  EXPECT_THROW(BuildVoicing(one, 1, 0, 0, 0, 0, false, false, lib, tones, shortStarts), ETheoryRangeError);
  EXPECT_THROW(BuildVoicing(one, 1, 0, 10, 1, 0, false, false, lib, tones, starts), ETheoryRangeError);

  // Twelve tones fit a step; twelve plus a bass do not.
  ChordLibraryFixture big;
  for (int j = 0; j < 12; ++j) big.Defs[30][j].Tone = int8_t(60 + j);
  for (int j : {1, 3, 6, 8, 10}) big.Defs[30][j].Spelling = 1;
  big.Counts[30] = 12;
  const std::vector<tNoteEx> twelve = {Chord(60, 30)};
  EXPECT_NO_THROW(BuildVoicing(twelve, 1, 0, 0, 0, 0, false, false, big.Table(), tones, starts));
  EXPECT_THROW(BuildVoicing(twelve, 1, 0, 0, 0, 0, true, false, big.Table(), tones, starts), ETheoryRangeError);
}

// Diatonic triads and seventh chords on every degree of every key are spelled
// on the letters of the key's scale, with our chord types and with those of
// the built-in library.
class DiatonicChords : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Libraries, DiatonicChords, ::testing::Values(false, true));

TEST_P(DiatonicChords, OfAllKeysAreSpelledOnTheScaleLetters) {
  const tChordTypeTable lib = GetParam() ? ChordTypeTableOf(DefaultItemLibrary()) : Library().Table();
  ResetNoteLanguageTables();
  ApplyNoteLanguageText(3416, "Bb");
  // Chord types (0-based) of the triads and sevenths on each degree.
  const int majorTriads[7] = {0, 1, 1, 0, 0, 1, 2}, minorTriads[7] = {1, 2, 0, 1, 1, 0, 0};
  const int majorSevenths[7] = {8, 7, 7, 8, 6, 7, 12}, minorSevenths[7] = {7, 12, 8, 7, 7, 8, 6};
  for (const keytable::TKey& key : keytable::kKeys) {
    if (!key.Scale) continue;
    const QStringList scale = QString(key.Scale).split(' ');
    for (int seventh = 0; seventh <= 1; ++seventh) {
      std::vector<tNoteEx> steps;
      for (int d = 0; d < 7; ++d) {
        const int root = keytable::DegreePitch(key, d);
        const int type = seventh ? (key.Mode ? minorSevenths[d] : majorSevenths[d])
                                 : (key.Mode ? minorTriads[d] : majorTriads[d]);
        steps.push_back(Chord(root, type, d));
      }
      const Built b = Voice(steps, 0, cpvAllRoot, false, false, key.Fifths, key.Mode, lib);
      for (int d = 0; d < 7; ++d) {
        QStringList names, expected;
        for (int i = b.Starts[d]; i < b.Starts[d + 1]; ++i) names << ToneName(b.Tones[i].Note);
        for (int j = 0; j < 3 + seventh; ++j) expected << scale[(d + 2 * j) % 7];
        EXPECT_EQ(names, expected) << key.Scale << " degree " << d + 1 << (seventh ? " seventh" : " triad");
      }
    }
  }
  ResetNoteLanguageTables();
}

// ---------------------------------------------------------------------------
// Inversions

std::vector<P> Variants(const tChordVariants& v) {
  std::vector<P> out;
  for (size_t i = 1; i < v.size(); ++i) {
    P p;
    for (int k = 0; k < v[i].Count; ++k) p.push_back(v[i].Tones[k].Tone);
    out.push_back(p);
  }
  return out;
}

tChordVariants Inversions(const char* chord, int mode) {
  tChordVariants v = {ParseChord(chord, 0)};
  BuildChordInversions(v, mode);
  return v;
}

TEST(BuildChordInversions, ClosePositionInversions) {
  EXPECT_EQ(Variants(Inversions("0 4 7", cvClosed)), (std::vector<P>{{4, 7, 12}, {7, 12, 16}}));
  EXPECT_EQ(Variants(Inversions("0 4 7 10b", cvClosed)),
            (std::vector<P>{{4, 7, 10, 12}, {7, 10, 12, 16}, {-2, 0, 4, 7}}));
  // Five tones and more keep the root in the bass and give count - 2 variants.
  EXPECT_EQ(Variants(Inversions("0 4 7 11 14", cvClosed)),
            (std::vector<P>{{0, 7, 11, 14, 16}, {0, 11, 14, 16, 19}, {-12, 2, 4, 7, 11}}));
  EXPECT_EQ(Inversions("0 4 7 9 11 14", cvClosed).size(), 5u);
  // Spellings travel with their tones.
  const tChordVariants minor = Inversions("0 3b 7", cvClosed);
  EXPECT_EQ(minor[1].Tones[0].Spelling, 1);
  EXPECT_EQ(minor[1].Tones[2].Spelling, 0);
  EXPECT_EQ(minor[2].Tones[2].Tone, 15);
  EXPECT_EQ(minor[2].Tones[2].Spelling, 1);
  for (size_t i = 1; i < minor.size(); ++i) EXPECT_EQ(minor[i].Count, 3);
}

TEST(BuildChordInversions, OpenOrderings) {
  EXPECT_EQ(Variants(Inversions("0 4 7", cvOpen)), (std::vector<P>{{0, 7, 16}, {4, 12, 19}, {7, 16, 24}}));
  const struct {
    const char* chord;
    size_t variants;
  } counts[] = {{"0", 0},           {"0 7", 0},           {"0 4 7 10b", 20},  {"0 4 7 11 14", 20},
                {"0 4 7 9 11 14", 115}, {"0 3b 7 9 11 14 17", 115}};
  for (const auto& c : counts) EXPECT_EQ(Inversions(c.chord, cvOpen).size(), 1 + c.variants) << c.chord;

  // The last ordering of a seventh chord (4 3 2 1) spans more than two
  // octaves and is centred down.
  const tChordVariants seventh = Inversions("0 4 7 10b", cvOpen);
  EXPECT_EQ(Variants(seventh).back(), (P{-14, -5, 4, 12}));

  // Every ordering keeps the chord's pitch classes, ascends, and (from five
  // tones on) keeps the root lowest.
  for (const char* chord : {"0 4 7 10b", "0 4 7 11 14", "0 3b 7 9 11 14 17"}) {
    const tChordVariants v = Inversions(chord, cvOpen);
    std::vector<int> basePcs;
    for (int k = 0; k < v[0].Count; ++k) basePcs.push_back(FloorMod(v[0].Tones[k].Tone, 12));
    std::sort(basePcs.begin(), basePcs.end());
    for (const P& p : Variants(v)) {
      std::vector<int> pcs;
      for (int t : p) pcs.push_back(FloorMod(t, 12));
      std::sort(pcs.begin(), pcs.end());
      EXPECT_EQ(pcs, basePcs) << chord;
      EXPECT_TRUE(std::is_sorted(p.begin(), p.end())) << chord;
      if (p.size() >= 5) {
        EXPECT_EQ(FloorMod(p[0], 12), 0) << chord;
      }
    }
  }
}

TEST(BuildChordInversions, OtherModesAndEmptyListsChangeNothing) {
  tChordVariants v = {ParseChord("0 4 7", 0), ParseChord("1 2", 0)};
  for (int mode : {int(cvRoot), 3, -1}) {
    BuildChordInversions(v, mode);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].Count, 2);
  }
  tChordVariants none;
  BuildChordInversions(none, cvClosed);
  EXPECT_TRUE(none.empty());
  tChordVariants bad(1);
  bad[0].Count = 13;
  EXPECT_THROW(BuildChordInversions(bad, cvOpen), ETheoryRangeError);
}

TEST(VoicingOrders, RowsByChordSize) {
  using R = tVoicingOrder;
  EXPECT_EQ(VoicingOrders[0], (R{1, 3, 2, 0, 0}));
  EXPECT_EQ(VoicingOrders[1], (R{2, 1, 3, 0, 0}));
  EXPECT_EQ(VoicingOrders[2], (R{3, 2, 1, 0, 0}));
  EXPECT_EQ(VoicingOrders[3], (R{1, 2, 4, 3, 0}));
  EXPECT_EQ(VoicingOrders[22], (R{4, 3, 2, 1, 0}));
  EXPECT_EQ(VoicingOrders[23], (R{1, 2, 3, 5, 4}));
  EXPECT_EQ(VoicingOrders[137], (R{5, 4, 3, 2, 1}));
  for (const R& r : VoicingOrders) {
    EXPECT_NE(r, (R{2, 3, 1, 0, 0}));
    EXPECT_NE(r, (R{3, 4, 1, 2, 0}));
    EXPECT_NE(r, (R{2, 3, 4, 5, 1}));
  }
}

}  // namespace
