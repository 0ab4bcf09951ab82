// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/NoteUtils.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "KeyScaleTable.h"
#include "QStringPrinter.h"
#include "data/DataAxs_Records.h"
#include "data/LanguageTexts.h"
#include "data/MessageBox.h"

namespace {

tNoteEx ToneOnStep(int pitch, int step) {
  tNoteEx t;
  t.Note.Tone = int8_t(pitch);
  t.Step = int8_t(step);
  return t;
}

tBasicNote Note(int pitch, int spelling = 0, int chordType = 0) {
  tBasicNote n;
  n.Tone = int8_t(pitch);
  n.Spelling = int8_t(spelling);
  n.ChordType = uint8_t(chordType);
  return n;
}

// Every test starts and ends with the built-in tables and letter naming.
class NoteNaming : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetNoteLanguageTables();
    ClearLanguageTexts();
    ToneNamingSetting = 0;
  }
  void TearDown() override {
    ResetNoteLanguageTables();
    ClearLanguageTexts();
    ToneNamingSetting = 0;
  }
  // The English language file names B flat "Bb" (text 3416).
  static void UseEnglishBFlat() { ASSERT_TRUE(ApplyNoteLanguageText(3416, "Bb")); }
};

// ---------------------------------------------------------------------------
// Key tables

TEST(KeyTables, TonicPitchClassOfEveryKey) {
  // Major tonics by fifths -12..12 (circle of fifths, wrapping after 12).
  const int major[25] = {0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5, 0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5, 0};
  for (int k = -12; k <= 12; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(KeyTonic(0, k), major[k + 12]);
    EXPECT_EQ(KeyTonic(1, k), (major[k + 12] + 9) % 12);  // relative minor a minor third below
  }
  EXPECT_EQ(KeyTonic(0, -3), 3);  // E flat major
  EXPECT_EQ(KeyTonic(1, -3), 0);  // c minor
  EXPECT_THROW(KeyTonic(0, 13), ETheoryRangeError);
  EXPECT_THROW(KeyTonic(0, -13), ETheoryRangeError);
  EXPECT_THROW(KeyTonic(2, 0), ETheoryRangeError);
}

TEST(KeyTables, TonicLetterRangeAndMinorSharesLetterOfMajorThreeFifthsUp) {
  const char* letters = "CDEFGAB";
  QString got;
  for (int i = -6; i <= 12; ++i) got += QLatin1Char(letters[KeyTonicLetter(i)]);
  EXPECT_EQ(got, "GDAEBFCGDAEBFCGDAEB");
  EXPECT_THROW(KeyTonicLetter(-7), ETheoryRangeError);
  EXPECT_THROW(KeyTonicLetter(13), ETheoryRangeError);
  // E minor (1 sharp) has index 4: letter E.
  EXPECT_EQ(KeyTonicLetter(1 + 3), ltE);
}

TEST(KeyTables, BlackKeysAndStaffSteps) {
  for (int pc = 0; pc < 12; ++pc) {
    const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
    EXPECT_EQ(IsBlackKey(pc), black) << pc;
    EXPECT_EQ(IsBlackKey(pc + 60), black) << pc;
    EXPECT_EQ(SharpSpelling[pc].Count != 0, black) << pc;
  }
  EXPECT_EQ(StaffStepSemitones[14], 0);
  EXPECT_EQ(StaffStepSemitones[0], -24);
  EXPECT_EQ(StaffStepSemitones[28], 24);
  // Each step is the major scale on C.
  for (int j = 0; j < 29; ++j) {
    const int step = j - 14;
    EXPECT_EQ(StaffStepSemitones[j], 12 * ((step - FloorMod(step, 7)) / 7) + LetterPitch[FloorMod(step, 7)]) << step;
  }
}

TEST(KeyTables, ChordSuffixIndexInvertsSuffixChordType) {
  for (int i = 0; i < 19; ++i) EXPECT_EQ(ChordSuffixIndex(SuffixChordType[i]), i);
  for (int t : {17, 18, 19, 20, 21, 22, 24, 26, 119, 120, -1}) EXPECT_EQ(ChordSuffixIndex(t), 0) << t;
}

// ---------------------------------------------------------------------------
// Spelling

TEST(SpellInKey, ExamplesInCMajor) {
  struct Case {
    int pitch, step, offset;
  } cases[] = {
      {61, 1, +1},  // D flat
      {60, 6, -1},  // B sharp
      {66, 3, -1},  // F sharp
      {66, 4, +1},  // G flat
      {64, 3, +1},  // F flat
      {62, 2, +2},  // E double flat
      {62, 0, -2},  // C double sharp
      {60, 0, 0},   {127, 4, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    tNoteEx t = ToneOnStep(c.pitch, c.step);
    EXPECT_EQ(SpellInKey(t, 0, 0, false), c.offset) << c.pitch << " on step " << c.step;
    EXPECT_EQ(t.Step, c.step);
  }
}

TEST(SpellInKey, RespellMovesNaturalsToTheirOwnLetter) {
  tNoteEx f = ToneOnStep(64, 3);  // E written as F flat
  EXPECT_EQ(SpellInKey(f, 0, 0, true), 0);
  EXPECT_EQ(f.Step, 2);
  tNoteEx b = ToneOnStep(60, 6);  // C written as B sharp
  EXPECT_EQ(SpellInKey(b, 0, 0, true), 0);
  EXPECT_EQ(b.Step, 0);
  tNoteEx black = ToneOnStep(66, 4);  // G flat: a black key keeps its letter
  EXPECT_EQ(SpellInKey(black, 0, 0, true), 1);
  EXPECT_EQ(black.Step, 4);

  // Every natural pitch on every step of every key ends up on a letter where
  // it needs no accidental, so the 0 returned is the true spelling.
  for (int k = -6; k <= 9; ++k)
    for (int mode = 0; mode <= 1; ++mode) {
      if (k + 3 * mode > 12) continue;
      for (int pitch = 48; pitch < 72; ++pitch) {
        if (IsBlackKey(pitch)) continue;
        for (int step = -7; step < 14; ++step) {
          tNoteEx t = ToneOnStep(pitch, step);
          ASSERT_EQ(SpellInKey(t, k, mode, true), 0);
          ASSERT_EQ(SpellInKey(t, k, mode, false), 0) << "key " << k << "/" << mode << " pitch " << pitch
                                                        << " step " << step;
        }
      }
    }
}

TEST(SpellInKey, KeyOutsideTheTablesIsAnError) {
  tNoteEx t = ToneOnStep(60, 0);
  EXPECT_THROW(SpellInKey(t, -7, 0, false), ETheoryRangeError);  // C flat major
  EXPECT_THROW(SpellInKey(t, 10, 1, false), ETheoryRangeError);
  EXPECT_THROW(DegreeInKey(t, -7, 0), ETheoryRangeError);
  EXPECT_NO_THROW(SpellInKey(t, -7, 1, false));  // a flat minor
  EXPECT_NO_THROW(SpellInKey(t, 12, 0, false));
}

// The scales of all 15 major and 15 minor keys (natural minor), spelled on
// their diatonic steps, named, and given their key name.
TEST_F(NoteNaming, ScalesOfAllKeysAreSpelledAndNamed) {
  UseEnglishBFlat();
  for (const keytable::TKey& key : keytable::kKeys) {
    SCOPED_TRACE(std::string(key.Name) + (key.Mode ? " minor" : " major"));
    EXPECT_EQ(KeyName(key.Fifths, key.Mode), key.Name);
    EXPECT_EQ(KeyTonic(key.Mode, key.Fifths), key.TonicPitch % 12);
    if (!key.Scale) {
      tNoteEx t = ToneOnStep(key.TonicPitch, 0);
      EXPECT_THROW(SpellInKey(t, key.Fifths, key.Mode, false), ETheoryRangeError);
      continue;
    }
    QStringList names;
    for (int d = 0; d < 7; ++d) {
      const int pitch = keytable::DegreePitch(key, d);
      tNoteEx t = ToneOnStep(pitch, d);
      t.Note.Spelling = int8_t(SpellInKey(t, key.Fifths, key.Mode, false));
      names << ToneName(t.Note);
      EXPECT_EQ(DegreeInKey(t, key.Fifths, key.Mode), d);
    }
    EXPECT_EQ(names.join(' '), key.Scale);
  }
}

// A pitch written as the signature writes it: the key's own tones on its
// letters (C flat under six flats, E sharp under six sharps), a black key
// outside the scale sharp under sharps and flat otherwise, a white key
// outside it natural.
TEST_F(NoteNaming, PlainSpellingIsTheSignaturesOwn) {
  UseEnglishBFlat();
  for (const keytable::TKey& key : keytable::kKeys) {
    if (key.Mode != 0 || !key.Scale || key.Fifths < -6 || key.Fifths > 6) continue;
    SCOPED_TRACE(key.Name);
    QStringList scale, outside;
    std::array<bool, 12> inScale{};
    for (int d = 0; d < 7; ++d) {
      const int pitch = keytable::DegreePitch(key, d);
      inScale[size_t(pitch % 12)] = true;
      scale << ToneNameOf(pitch, PlainSpellingInKey(pitch, key.Fifths));
    }
    EXPECT_EQ(scale.join(' '), key.Scale);
    for (int pitch = 60; pitch < 72; ++pitch) {
      if (inScale[size_t(pitch % 12)]) continue;
      const int spelling = PlainSpellingInKey(pitch, key.Fifths);
      EXPECT_EQ(spelling, !IsBlackKey(pitch) ? 0 : key.Fifths > 0 ? -1 : 1) << pitch;
    }
  }
  EXPECT_EQ(ToneNameOf(71, PlainSpellingInKey(71, -6)), "Cb");
  EXPECT_EQ(ToneNameOf(65, PlainSpellingInKey(65, 6)), "E#");
  EXPECT_EQ(ToneNameOf(67, PlainSpellingInKey(67, -3)), "G");  // F double sharp in an augmented chord on B
  EXPECT_EQ(ToneNameOf(60, PlainSpellingInKey(60, 2)), "C");   // B sharp in an augmented chord on E
}

TEST(KeyTables, SignatureLettersAreTheAlteredLettersOfTheMajorScale) {
  for (int k = -6; k <= 6; ++k) {
    uint8_t altered = 0;
    const int tonic = KeyTonic(0, k);
    for (int d = 0; d < 7; ++d) {
      tNoteEx t = ToneOnStep(60 + tonic + keytable::kMajorSteps[d], d);
      if (SpellInKey(t, k, 0, false) != 0) altered |= uint8_t(1u << ((KeyTonicLetter(k) + d) % 7));
    }
    EXPECT_EQ(KeySignatureLetters(k), altered) << k;
  }
  EXPECT_THROW(KeySignatureLetters(7), ETheoryRangeError);
}

TEST(DegreeInKey, CountsLettersFromTheTonic) {
  tNoteEx t;
  t.Note = Note(61, +1);                  // D flat
  EXPECT_EQ(DegreeInKey(t, 0, 0), 1);     // second degree of C major
  EXPECT_EQ(DegreeInKey(t, -5, 0), 0);    // tonic of D flat major
  t.Note = Note(61, -1);                  // C sharp
  EXPECT_EQ(DegreeInKey(t, 0, 1), 2);     // third degree of a minor
  t.Note = Note(60, -1);                  // B sharp
  EXPECT_EQ(DegreeInKey(t, 4, 1), 6);     // leading letter of c sharp minor
}

struct TRecordedBoxes : IMessageBoxes {
  TRecordedBoxes() { SetMessageBoxes(this); }
  ~TRecordedBoxes() override { SetMessageBoxes(nullptr); }
  int MessageBox(const QString&, const QString& caption, const QString& message, uint32_t) override {
    Shown << caption + "|" + message;
    return IDOK;
  }
  QStringList Shown;
};

TEST_F(NoteNaming, ToneLetterReportsTonesOffTheNaturalLetters) {
  TRecordedBoxes boxes;
  EXPECT_EQ(ToneLetter(Note(67)), ltG);
  EXPECT_EQ(ToneLetter(Note(63, +1)), ltE);   // E flat
  EXPECT_EQ(ToneLetter(Note(68, -1)), ltG);   // G sharp
  EXPECT_EQ(ToneLetter(Note(74)), ltD);       // ninth above C
  EXPECT_EQ(ToneLetter(Note(57, +2)), ltB);   // B double flat
  EXPECT_TRUE(boxes.Shown.isEmpty());
  EXPECT_EQ(ToneLetter(Note(61, 0)), ltD);    // a black key without spelling
  EXPECT_EQ(boxes.Shown, QStringList{"Error in tone definition|"});
}

// ---------------------------------------------------------------------------
// Naming

TEST_F(NoteNaming, ToneNamesWithBuiltInTables) {
  struct Case {
    int pitch, spelling;
    const char* name;
  } cases[] = {{61, +1, "Db"}, {61, -1, "C#"}, {70, +1, "B"},   {69, +2, "Bb"}, {71, 0, "B"},
               {60, +3, "???"}, {60, -3, "???"}, {62, -2, "C##"}, {62, +2, "Ebb"}, {64, +1, "Fb"},
               {65, -1, "E#"}, {60, -1, "B#"},  {71, +1, "Cb"}, {61, 0, " "}};
  for (const auto& c : cases) EXPECT_EQ(ToneNameOf(c.pitch, c.spelling), c.name) << c.pitch << "/" << c.spelling;
  EXPECT_EQ(ToneName(Note(61, +1)), "Db");
}

TEST_F(NoteNaming, MidiToneNamesCarryTheOctave) {
  EXPECT_EQ(MidiToneName(60, true), "C3");
  EXPECT_EQ(MidiToneName(60, false), "C3");
  EXPECT_EQ(MidiToneName(61, true), "C#3");
  EXPECT_EQ(MidiToneName(61, false), "Db3");
  EXPECT_EQ(MidiToneName(58, false), "B2");  // entry 10 of the built-in names
  EXPECT_EQ(MidiToneName(0, false), "C-2");
  EXPECT_EQ(MidiToneName(127, true), "G8");
  EXPECT_EQ(MidiToneName(59, false), "B2");
  EXPECT_EQ(MidiToneName(11, true), "B-2");
  UseEnglishBFlat();
  EXPECT_EQ(MidiToneName(58, false), "Bb2");
  EXPECT_EQ(MidiToneName(58, true), "A#2");
}

TEST_F(NoteNaming, KeyNamesOfTheDocumentedExamples) {
  EXPECT_EQ(KeyName(0, 0), "C");
  EXPECT_EQ(KeyName(0, 1), "a");
  EXPECT_EQ(KeyName(-3, 1), "c");
  EXPECT_EQ(KeyName(4, 1), "c#");
  EXPECT_EQ(KeyName(-6, 1), "eb");
  EXPECT_EQ(KeyName(1, 1), "e");
  // Seven and more accidentals take the plain enharmonic name.
  EXPECT_EQ(KeyName(7, 0), "C#");
  EXPECT_EQ(KeyName(12, 0), "C");
  EXPECT_EQ(KeyName(-7, 0), "B");
  EXPECT_THROW(KeyName(13, 0), ETheoryRangeError);
  // Language names are lowered too.
  ASSERT_TRUE(ApplyNoteLanguageText(3400, "Do"));
  EXPECT_EQ(KeyName(-3, 1), "do");
}

TEST_F(NoteNaming, SolfegeSyllables) {
  EXPECT_EQ(SolfegeName(0, Note(69)), "la");  // a minor: A is la, not do
  EXPECT_EQ(SolfegeName(1, Note(67)), "do");  // G major
  EXPECT_EQ(SolfegeName(1, Note(66, -1)), "ti");
  EXPECT_EQ(SolfegeName(0, Note(61, +1)), "ra");
  EXPECT_EQ(SolfegeName(0, Note(61, -1)), "di");
  EXPECT_EQ(SolfegeName(-3, Note(63)), "do");  // E flat major
  EXPECT_EQ(SolfegeName(-3, Note(62, 0)), "ti");
  EXPECT_EQ(SolfegeName(0, Note(60, 3)), "???");
  EXPECT_EQ(SolfegeName(-12, Note(0)), "do");
  EXPECT_THROW(SolfegeName(13, Note(60)), ETheoryRangeError);
}

TEST_F(NoteNaming, ToneLabelFollowsTheUserNaming) {
  const tBasicNote fSharp = Note(66, -1);
  struct Case {
    uint8_t naming;
    bool useKey;
    const char* label;
  } cases[] = {{0, true, "F#"}, {1, true, "fi"}, {1, false, "fi"}, {2, true, "ti"}, {2, false, "fi"},
               {3, true, "???"}, {255, false, "???"}};
  for (const auto& c : cases) {
    ToneNamingSetting = c.naming;
    EXPECT_EQ(ToneLabel(1, c.useKey, fSharp), c.label) << int(c.naming) << c.useKey;
  }
}

TEST_F(NoteNaming, ChordStepSymbols) {
  struct Case {
    int tone, type;
    const char* symbol;
  } cases[] = {{2, 7, "II mi7"},  {7, 6, "V 7"},     {0, 0, "I"},        {10, 20, "bVII"},
               {11, 10, "VII dim7"}, {-1, 10, "VII dim7"}, {-7, 1, "IV mi"}, {1, 11, "bII 7(b5)"},
               {7, 23, "V 7(b9)"}, {7, 25, "V 7(#9)"}, {7, 24, "V"},      {5, 17, "IV"},
               {0, 119, "I"},     {0, 120, "I"},     {3, 255, "bIII"},   {8, 16, "bVI mi6"}};
  for (const auto& c : cases)
    EXPECT_EQ(ChordStepSymbol(Note(c.tone, 0, c.type)), c.symbol) << c.tone << ":" << c.type;

  tNoteEx step;
  step.Note = Note(69 - 48, 0, 1);  // a minor chord in a minor
  EXPECT_EQ(StepSymbolInKey(step, 9), "I mi");
  step.Note = Note(64, 0, 6);       // E7 in a minor
  EXPECT_EQ(StepSymbolInKey(step, 9), "V 7");
}

TEST_F(NoteNaming, ProgressionTexts) {
  tBasicChord steps{};
  steps[0] = Note(5, 0, 0);
  steps[1] = Note(7, 0, 6);
  steps[2] = Note(0, 0, 0);
  EXPECT_EQ(ProgressionText(steps, 0), "");
  EXPECT_EQ(ProgressionText(steps, -1), "");
  EXPECT_EQ(ProgressionText(steps, 1), "IV");
  EXPECT_EQ(ProgressionText(steps, 3), "IV - V 7 - I");
  EXPECT_EQ(ProgressionText(steps, 12).count(" - "), 11);
  EXPECT_EQ(ProgressionText(steps, 13), "error");
}

TEST_F(NoteNaming, IntervalItemNames) {
  auto nameOf = [](int item) { return QStringLiteral("iv%1").arg(item); };
  EXPECT_EQ(IntervalItemName(1, nameOf), "iv1");
  EXPECT_EQ(IntervalItemName(2, nameOf), "iv2 up");
  EXPECT_EQ(IntervalItemName(25, nameOf), "iv25 up");
  EXPECT_EQ(IntervalItemName(26, nameOf), "iv2 down");
  EXPECT_EQ(IntervalItemName(49, nameOf), "iv25 down");
  SetLanguageText(3190, "%s ascending");
  SetLanguageText(3192, "descending %s (100%%)");
  EXPECT_EQ(IntervalItemName(13, nameOf), "iv13 ascending");
  EXPECT_EQ(IntervalItemName(37, nameOf), "descending iv13 (100%)");
  SetLanguageText(3190, "%d semitones");  // a damaged format: the plain name
  EXPECT_EQ(IntervalItemName(13, nameOf), "iv13");
  SetLanguageText(3190, "%s ascending");
  EXPECT_THROW(IntervalItemName(0, nameOf), ETheoryRangeError);

  // Names from a library.
  TToneDataV5 lib = DefaultItemLibrary();
  lib.Intervals.Names[0] = "Unison";
  lib.Intervals.Names[1] = "Minor second";
  EXPECT_EQ(IntervalItemName(1, lib), "Unison");
  EXPECT_EQ(IntervalItemName(2, lib), "Minor second ascending");
  EXPECT_EQ(IntervalItemName(26, lib), "descending Minor second (100%)");
}

TEST(TextRoutines, RemoveSpaces) {
  EXPECT_EQ(RemoveSpaces(" I - V 7\t- I "), "I-V7\t-I");
  EXPECT_EQ(RemoveSpaces(""), "");
}

// ---------------------------------------------------------------------------
// Language-set tables

TEST_F(NoteNaming, LanguageTextsReplaceTheirEntries) {
  struct Case {
    int number;
    bool taken;
  } numbers[] = {{3400, true}, {3406, true}, {3407, false}, {3416, true}, {3500, true}, {3506, true},
                 {3511, true}, {3513, false}, {3516, true}, {3520, true}, {3522, false}, {3525, true},
                 {322, true},  {3581, true}, {3584, true}, {3585, false}, {3001, false}, {3190, false}};
  for (const auto& n : numbers) EXPECT_EQ(ApplyNoteLanguageText(n.number, "x"), n.taken) << n.number;

  ResetNoteLanguageTables();
  ApplyNoteLanguageText(3406, "H");
  ApplyNoteLanguageText(3416, "B");
  EXPECT_EQ(NoteNameTable(11), "H");
  EXPECT_EQ(ToneNameOf(70, +1), "B");   // B flat named by entry 10 alone
  EXPECT_EQ(ToneNameOf(69, +2), "Bb");  // B double flat: entry 10 and one flat
  EXPECT_EQ(ToneNameOf(71, 0), "H");

  ApplyNoteLanguageText(3500, "Ut");
  EXPECT_EQ(SolfegeSharpNames(0), "Ut");
  EXPECT_EQ(SolfegeFlatNames(0), "Ut");
  ApplyNoteLanguageText(3511, "rahhh");  // syllables keep 4 characters
  EXPECT_EQ(SolfegeFlatNames(1), "rahh");
  EXPECT_EQ(SolfegeSharpNames(1), "di");
  ApplyNoteLanguageText(3525, "lii");
  EXPECT_EQ(SolfegeSharpNames(10), "lii");
  ApplyNoteLanguageText(322, "m");
  EXPECT_EQ(ChordSymbols(1), "m");
  EXPECT_EQ(ChordStepSymbol(Note(9, 0, 1)), "VI m");
  ApplyNoteLanguageText(3583, "1.5");
  EXPECT_EQ(FractionTexts(3), "1.5");
  EXPECT_EQ(FractionTexts(1), QString::fromUtf8("\u00BD"));
  EXPECT_EQ(KeyNameFormat(1), "%s minor");  // built-in until the language gives one
  SetLanguageText(3003, "%s-moll");
  EXPECT_EQ(KeyNameFormat(1), "%s-moll");
  EXPECT_EQ(KeyNameFormat(0), "%s major");

  // Black keys other than B flat have no language name.
  EXPECT_FALSE(SetNoteName(1, "x"));
  EXPECT_EQ(NoteNameTable(1), " ");

  ResetNoteLanguageTables();
  EXPECT_EQ(NoteNameTable(11), "B");
  EXPECT_EQ(SolfegeFlatNames(1), "ra");
}

TEST_F(NoteNaming, ChordSymbolsFollowTheLibraryNamesAfterALoad) {
  RefreshChordSymbols([](int type) { return QStringLiteral("t%1").arg(type); });
  EXPECT_EQ(ChordSymbols(1), "mi");  // entry 1 comes from its own text
  EXPECT_EQ(ChordSymbols(2), "t2");
  EXPECT_EQ(ChordSymbols(16), "t16");
  EXPECT_EQ(ChordSymbols(17), "t23");
  EXPECT_EQ(ChordSymbols(18), "t25");
  EXPECT_EQ(ChordStepSymbol(Note(7, 0, 23)), "V t23");
  EXPECT_EQ(ChordStepSymbol(Note(0, 0, 0)), "I");
  // From a library: suffixes 2..18 are the names of chord types 2..16, 23, 25.
  TToneDataV5 lib = DefaultItemLibrary();
  lib.ChordTypes.Names[6] = "dom7";
  lib.ChordTypes.Names[25] = "alt";
  RefreshChordSymbols(lib);
  EXPECT_EQ(ChordStepSymbol(Note(7, 0, 6)), "V dom7");
  EXPECT_EQ(ChordStepSymbol(Note(7, 0, 25)), "V alt");
  EXPECT_EQ(ChordStepSymbol(Note(7, 0, 1)), "V mi");
  // An empty name leaves the step without suffix.
  RefreshChordSymbols([](int) { return QString(); });
  EXPECT_EQ(ChordStepSymbol(Note(7, 0, 6)), "V");
}

}  // namespace
