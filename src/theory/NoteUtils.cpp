// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/NoteUtils.h"

#include <algorithm>
#include <string>

#include "data/DataAxs_Records.h"
#include "data/LanguageTexts.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"

uint8_t ToneNamingSetting = 0;

namespace {

// Tonic letter for key index -6..12 (G flat major ... B sharp).
constexpr std::array<int, 19> kKeyTonicLetter = {4, 1, 5, 2, 6, 3, 0, 4, 1, 5,
                                                 2, 6, 3, 0, 4, 1, 5, 2, 6};

// Letters altered by the key signature, k = -6..6 (bit n = letter n).
constexpr uint8_t Bits(std::initializer_list<int> letters) {
  // Sets bit l for each letter l: {ltC, ltF} gives 1 + 8 = 9.
  uint8_t b = 0;
  for (int l : letters) b |= uint8_t(1u << l);
  return b;
}
// Indexed by k + 6: entry 6 (k = 0) alters nothing, entry 7 (one sharp) alters F, entry 5 (one
// flat) alters B.
constexpr std::array<uint8_t, 13> kKeySignatureLetters = {
    Bits({ltC, ltD, ltE, ltG, ltA, ltB}), Bits({ltD, ltE, ltG, ltA, ltB}),
    Bits({ltD, ltE, ltA, ltB}),           Bits({ltE, ltA, ltB}),
    Bits({ltE, ltB}),                     Bits({ltB}),
    0,                                    Bits({ltF}),
    Bits({ltC, ltF}),                     Bits({ltC, ltF, ltG}),
    Bits({ltC, ltD, ltF, ltG}),           Bits({ltC, ltD, ltF, ltG, ltA}),
    Bits({ltC, ltD, ltE, ltF, ltG, ltA})};

// ---- language-set tables -------------------------------------------------

struct TLanguageTables {
  // ToneNameOf only reads the white-key entries and entry 10, which is the name of B written with
  // flats. The other black-key entries are placeholders.
  std::array<QString, 12> NoteNames;
  std::array<QString, 12> SolfegeSharp;
  std::array<QString, 12> SolfegeFlat;
  // Indexed by chord suffix (ChordSuffixIndex); entry 0, the empty suffix, is left bare.
  std::array<QString, 19> ChordSymbols;
  std::array<QString, 5> Fractions;  // 1..4 used
};

// Used until the language file gives its own formats.
const char* const kKeyNameFormats[2] = {"%s major", "%s minor"};
const char* const kIntervalNameFormats[2] = {"%s up", "%s down"};

// An empty language text, such as one not loaded, falls back to the built-in format.
QString FormatText(int number, const char* builtIn) {
  const QString text = LanguageText(number);
  return text.isEmpty() ? QString::fromLatin1(builtIn) : text;
}

TLanguageTables BuiltInTables() {
  TLanguageTables t;
  t.NoteNames = {"C", " ", "D", " ", "E", "F", " ", "G", " ", "A", "B", "B"};
  t.SolfegeSharp = {"do", "di", "re", "ri", "mi", "fa", "fi", "sol", "si", "la", "li", "ti"};
  t.SolfegeFlat = {"do", "ra", "re", "me", "mi", "fa", "se", "sol", "le", "la", "te", "ti"};
  t.ChordSymbols = {"",      "mi",       "mb5",    "+",         "sus2",   "sus4", "7",
                    "mi7",   "maj7",     "mi,maj7", "dim7",     "7(b5)",  "mi7(b5)",
                    "7(#5)", "sus4,7",   "6",      "mi6",       "7(b9)",  "7(#9)"};
  t.Fractions = {"", QString::fromUtf8("\u00BD"), "1", QString::fromUtf8("1\u00BD"), "2"};
  return t;
}

// The function-local static is built on first use and changed in place by the setters;
// ResetNoteLanguageTables assigns fresh built-ins.
TLanguageTables& Tables() {
  static TLanguageTables tables = BuiltInTables();
  return tables;
}

// The index is the fifths of the major key on the same tonic, since minor adds 3: A minor (k = 0,
// mode 1) gives 3, whose tonic letter is A.
int CheckedKeyIndex(int keyFifths, int mode) {
  if (mode < 0 || mode > 1) throw ETheoryRangeError("mode out of range");
  const int i = keyFifths + 3 * mode;
  if (i < -6 || i > 12) throw ETheoryRangeError("key out of range");
  return i;
}

// Accepts -12..12, wider than the key-index range, for callers that only need the tonic pitch.
void CheckFifths(int keyFifths) {
  if (keyFifths < -12 || keyFifths > 12) throw ETheoryRangeError("key out of range");
}

// Keeps at most the first four characters of a syllable.
QString Syllable(const QString& text) { return text.left(4); }

}  // namespace

// ---------------------------------------------------------------------------
// Tables

int ChordSuffixIndex(int chordType) {
  // Types 0..16 are their own suffix, and 23 and 25 map to 17 and 18, the inverse of
  // SuffixChordType. Every other type gets 0.
  if (chordType >= 0 && chordType <= 16) return chordType;
  if (chordType == 23) return 17;
  if (chordType == 25) return 18;
  return 0;
}

int KeyTonic(int mode, int keyFifths) {
  CheckFifths(keyFifths);
  if (mode < 0 || mode > 1) throw ETheoryRangeError("mode out of range");
  // The major tonic is 7k mod 12 and minor adds 9. Example: k = -3, mode 1 gives -21 + 9 = -12,
  // which is 0, C minor.
  return FloorMod(7 * keyFifths + (mode == 1 ? 9 : 0), 12);
}

int KeyTonicLetter(int keyIndex) {
  if (keyIndex < -6 || keyIndex > 12) throw ETheoryRangeError("key out of range");
  return kKeyTonicLetter[keyIndex + 6];
}

uint8_t KeySignatureLetters(int keyFifths) {
  if (keyFifths < -6 || keyFifths > 6) throw ETheoryRangeError("key out of range");
  return kKeySignatureLetters[keyFifths + 6];
}

// ---------------------------------------------------------------------------
// Spelling

int SpellInKey(tNoteEx& tone, int keyFifths, int mode, bool respell) {
  const int tonicLetter = KeyTonicLetter(CheckedKeyIndex(keyFifths, mode));
  const int letter = FloorMod(tonicLetter + tone.Step, 7);
  const int pc = FloorMod(tone.Note.Tone, 12);
  // The natural pitch of the letter minus the pitch class, folded into -5..6. Example: letter D
  // and pc 1 give (2 + 17 - 1) mod 12 - 5 = 1, D flat; letter C and pc 1 give -1, C sharp.
  const int offset = FloorMod(LetterPitch[letter] + 17 - pc, 12) - 5;
  // Without respell, or for a black key, the offset is returned as is and Step is left unchanged.
  if (!respell || IsBlackKey(pc)) return offset;
  // A natural pitch goes onto its own letter. For a neighbouring letter
  // (offsets +-1, +-2) this is one letter down or up; farther letters are
  // moved all the way so that the returned 0 is really the spelling.
  if (offset != 0) {
    const int own = FlatSpelling[pc].Letter;
    // Example: E (pc 4) on letter F gives offset 1. Its own letter E is one below F, so Step drops
    // by 1.
    tone.Step = int8_t(FloorMod(tone.Step + (own - letter), 7));
  }
  return 0;
}

int DegreeInKey(const tNoteEx& tone, int keyFifths, int mode) {
  const int tonicLetter = KeyTonicLetter(CheckedKeyIndex(keyFifths, mode));
  // Tone plus spelling is the natural pitch of the written letter, so FlatSpelling gives that
  // letter. The degree is that letter minus the tonic letter, mod 7.
  const int npc = FloorMod(tone.Note.Tone + tone.Note.Spelling, 12);
  return FloorMod(FlatSpelling[npc].Letter - tonicLetter, 7);
}

int PlainSpellingInKey(int pitch, int keyFifths) {
  const int pc = FloorMod(pitch, 12);
  // Signatures beyond six fifths are clamped to -6..6, the range the letter tables cover.
  const int k = std::clamp(keyFifths, -6, 6);
  const int degree = FloorMod(pc - KeyTonic(0, k), 12);
  // Maps the semitones above the major tonic to a scale step; -1 marks a chromatic pitch.
  static constexpr std::array<int, 12> kStep = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
  if (kStep[size_t(degree)] >= 0) {
    const int letter = FloorMod(KeyTonicLetter(k) + kStep[size_t(degree)], 7);
    // Example: k = 2 (tonic D), pc 6 has degree 4 and step 2, letter F, so the offset is (5 + 17 -
    // 6) mod 12 - 5 = -1, F sharp.
    return FloorMod(LetterPitch[size_t(letter)] + 17 - pc, 12) - 5;
  }
  if (!IsBlackKey(pc)) return 0;
  // A chromatic white key stays natural; a black key is sharp (-1) in sharp keys and flat (+1) in
  // C and flat keys.
  return k > 0 ? -1 : 1;
}

int ToneLetter(const tBasicNote& note) {
  // This must be a white key for a valid definition. A black key shows an error box but goes on,
  // returning the letter above it from FlatSpelling.
  const int npc = FloorMod(note.Tone + note.Spelling, 12);
  if (IsBlackKey(npc)) {
    ShowErrorBox(QStringLiteral("Error in tone definition"), QString());
  }
  return FlatSpelling[npc].Letter;
}

// ---------------------------------------------------------------------------
// Naming

QString ToneNameOf(int pitch, int spelling) {
  // Only -2..2 can index AccidentalTexts.
  if (spelling < -2 || spelling > 2) return QStringLiteral("???");
  int npc = FloorMod(pitch + spelling, 12);
  int acc = spelling;
  if (npc == 11 && acc > 0) {  // B flat and B double flat use entry 10
    // B flat (pitch 10, spelling 1) gives npc 11 and acc 1, so the name is entry 10 alone. B
    // double flat gets entry 10 plus one flat.
    npc = 10;
    acc -= 1;
  }
  // Index 2 - acc turns +1 into "b" and -1 into "#".
  return Tables().NoteNames[npc] + QLatin1String(AccidentalTexts[2 - acc]);
}

QString ToneName(const tBasicNote& note) { return ToneNameOf(note.Tone, note.Spelling); }

QString KeyName(int keyFifths, int mode) {
  const int pc = KeyTonic(mode, keyFifths);
  // A sharp key spells its tonic with sharps (negative offset), any other key with flats. Example:
  // k = 6 gives pc 6 as F sharp, k = -6 gives G flat.
  const int offset = keyFifths > 0 ? -SharpSpelling[pc].Count : FlatSpelling[pc].Count;
  QString name = ToneNameOf(pc, offset);
  return mode == 1 ? name.toLower() : name;
}

QString MidiToneName(int pitch, bool sharps) {
  const int pc = FloorMod(pitch, 12);
  const int spelling = sharps ? -SharpSpelling[pc].Count : FlatSpelling[pc].Count;
  // pitch - pc is a multiple of 12, so the division is exact even below 0: pitch -1 gives pc 11
  // and octave -3.
  const int octave = (pitch - pc) / 12 - 2;  // octave of the pitch, also below 0
  return ToneNameOf(pitch, spelling) + QString::number(octave);
}

QString SolfegeName(int keyFifths, const tBasicNote& note) {
  if (note.Spelling < -2 || note.Spelling > 2) return QStringLiteral("???");
  const int tonic = KeyTonic(0, keyFifths);  // the major tonic, also for minor keys
  const int idx = FloorMod(note.Tone - tonic, 12);
  // Example with k = 0: pitch 3 spelled flat (E flat) gives "me", spelled sharp (D sharp) gives
  // "ri".
  return note.Spelling > 0 ? Tables().SolfegeFlat[idx] : Tables().SolfegeSharp[idx];
}

QString ToneLabel(int keyFifths, bool useKey, const tBasicNote& note) {
  switch (ToneNamingSetting) {
    case 0: return ToneName(note);
    // Fixed do counts from C. Movable do counts from the key only when useKey, otherwise from C as
    // well.
    case 1: return SolfegeName(0, note);
    case 2: return SolfegeName(useKey ? keyFifths : 0, note);
    default: return QStringLiteral("???");
  }
}

QString ChordStepSymbol(const tBasicNote& step) {
  QString numeral = QLatin1String(StepNumerals[FloorMod(step.Tone, 12)]);
  // Types of 120 and up, such as kSingleToneStep, get no suffix, and an empty suffix leaves the
  // bare numeral.
  if (step.ChordType < 120) {
    const QString& s = Tables().ChordSymbols[ChordSuffixIndex(step.ChordType)];
    if (!s.isEmpty()) return numeral + QLatin1Char(' ') + s;
  }
  return numeral;
}

QString StepSymbolInKey(const tNoteEx& step, int tonicPc) {
  tBasicNote n = step.Note;
  // Made relative to the tonic: tonic 7 and tone 2 give 7, "V".
  n.Tone = int8_t(FloorMod(step.Note.Tone - tonicPc, 12));
  return ChordStepSymbol(n);
}

QString ProgressionText(const tBasicChord& steps, int count) {
  if (count < 1) return QString();
  // A count larger than the array gives "error" instead of reading past it.
  if (count > int(steps.size())) return QStringLiteral("error");
  QString text = ChordStepSymbol(steps[0]);
  for (int i = 1; i < count; ++i) text += QStringLiteral(" - ") + ChordStepSymbol(steps[i]);
  return text;
}

QString IntervalItemName(int item, const std::function<QString(int)>& nameOf) {
  if (item < 1 || item > 120 + 24) throw ETheoryRangeError("interval item out of range");
  if (!nameOf) throw ETheoryRangeError("no interval names");
  if (item == 1) return nameOf(1);
  // Items above 25 are descending: 30 names item 6 and uses the descending format.
  const bool descending = item > 25;
  const QString name = nameOf(descending ? item - 24 : item);
  bool ok = false;
  const QString text = FormatChecked(IntervalNameFormat(descending), {name}, &ok);
  // When FormatChecked reports that the format did not take the name, the plain name is used.
  return ok ? text : name;
}

QString IntervalItemName(int item, const TToneDataV5& library) {
  return IntervalItemName(item, [&library](int i) {
    // Library names are stored 0-based while items are 1-based.
    return QString::fromStdString(library.Intervals.Names[i - 1].Str());
  });
}

// Removes only plain spaces; other whitespace stays.
QString RemoveSpaces(const QString& s) {
  QString r;
  r.reserve(s.size());
  for (QChar c : s)
    if (c != QLatin1Char(' ')) r += c;
  return r;
}

// ---------------------------------------------------------------------------
// Language-set tables

namespace {
// Entry i of a language-set table, i in [first, last].
template <size_t N>
QString TableEntry(const std::array<QString, N>& table, int i, int first, int last, const char* what) {
  // Range checked before indexing, so a bad index throws instead of reading past the array.
  if (i < first || i > last) throw ETheoryRangeError(what);
  return table[size_t(i)];
}
}  // namespace

QString NoteNameTable(int pc) { return TableEntry(Tables().NoteNames, pc, 0, 11, "pitch class out of range"); }
QString SolfegeSharpNames(int idx) { return TableEntry(Tables().SolfegeSharp, idx, 0, 11, "syllable out of range"); }
QString SolfegeFlatNames(int idx) { return TableEntry(Tables().SolfegeFlat, idx, 0, 11, "syllable out of range"); }
QString ChordSymbols(int idx) { return TableEntry(Tables().ChordSymbols, idx, 0, 18, "chord symbol out of range"); }
QString FractionTexts(int semitones) {
  return TableEntry(Tables().Fractions, semitones, 1, 4, "fraction out of range");
}
QString KeyNameFormat(int mode) {
  if (mode < 0 || mode > 1) throw ETheoryRangeError("mode out of range");
  return FormatText(mode == 0 ? 3001 : 3003, kKeyNameFormats[mode]);
}
QString IntervalNameFormat(bool descending) {
  return descending ? FormatText(3192, kIntervalNameFormats[1]) : FormatText(3190, kIntervalNameFormats[0]);
}

bool SetNoteName(int pc, const QString& text) {
  // Only the entries ToneNameOf reads, the white keys and 10, can be replaced.
  if (pc < 0 || pc > 11 || (IsBlackKey(pc) && pc != 10)) return false;
  Tables().NoteNames[pc] = text;
  return true;
}
bool SetSolfegeSharpName(int idx, const QString& text) {
  if (idx < 0 || idx > 11) return false;
  Tables().SolfegeSharp[idx] = Syllable(text);
  return true;
}
bool SetSolfegeFlatName(int idx, const QString& text) {
  if (idx < 0 || idx > 11) return false;
  Tables().SolfegeFlat[idx] = Syllable(text);
  return true;
}
bool SetChordSymbol(int idx, const QString& text) {
  if (idx < 1 || idx > 18) return false;
  Tables().ChordSymbols[idx] = text;
  return true;
}
bool SetFractionText(int semitones, const QString& text) {
  if (semitones < 1 || semitones > 4) return false;
  Tables().Fractions[semitones] = text;
  return true;
}

bool ApplyNoteLanguageText(int number, const QString& text) {
  // Texts 3400..3406 are the letters C..B, turned into pitch classes through LetterPitch; 3416 is
  // the name at entry 10.
  if (number >= 3400 && number <= 3406) return SetNoteName(LetterPitch[number - 3400], text);
  if (number == 3416) return SetNoteName(10, text);
  if (number >= 3500 && number <= 3506) {
    const int pc = LetterPitch[number - 3500];
    // A natural syllable is the same in both tables, so it is stored twice.
    SetSolfegeSharpName(pc, text);
    return SetSolfegeFlatName(pc, text);
  }
  // Chromatic syllables: flats 3511, 3512, 3514, 3515, 3516 and sharps
  // 3520, 3521, 3523, 3524, 3525 for pitch classes 1, 3, 6, 8, 10.
  static constexpr std::array<int, 6> kChromatic = {1, 3, -1, 6, 8, 10};
  // 3513 and 3522 hit the -1 entry and fall through to the later checks, ending with false.
  if (number >= 3511 && number <= 3516 && kChromatic[number - 3511] >= 0)
    return SetSolfegeFlatName(kChromatic[number - 3511], text);
  if (number >= 3520 && number <= 3525 && kChromatic[number - 3520] >= 0)
    return SetSolfegeSharpName(kChromatic[number - 3520], text);
  // Only suffix 1 comes from a language text; 2..18 are set by RefreshChordSymbols and entry 0
  // stays empty.
  if (number == 322) return SetChordSymbol(1, text);
  if (number >= 3581 && number <= 3584) return SetFractionText(number - 3580, text);
  return false;
}

void RefreshChordSymbols(const std::function<QString(int)>& nameOfType) {
  if (!nameOfType) return;
  // Overwrites suffixes 2..18 with chord-type names, so it must run after each load for the names
  // to follow the library.
  for (int i = 2; i <= 18; ++i) Tables().ChordSymbols[i] = nameOfType(SuffixChordType[i]);
}

void RefreshChordSymbols(const TToneDataV5& library) {
  RefreshChordSymbols([&library](int type) {
    // A type outside the library gives an empty suffix.
    return type >= 0 && type < kLibraryItems ? QString::fromStdString(library.ChordTypes.Names[type].Str())
                                             : QString();
  });
}

// Resets the five tables; the key and interval formats are read from the language texts on each
// call and are not affected.
void ResetNoteLanguageTables() { Tables() = BuiltInTables(); }
