// SPDX-License-Identifier: GPL-3.0-or-later
// Tones, keys, spelling and naming.
//
// A tone is a MIDI pitch together with its spelling: the spelling offset is
// the natural pitch of the letter it is written on minus the sounding pitch
// (+1 flat, -1 sharp, +-2 double), so the same pitch shows as C sharp or
// D flat depending on the key. A key is given by its signature fifths k
// (positive = sharps, negative = flats) and its mode (0 major, 1 minor).
//
// The note names, solfege syllables, chord suffixes, step-size texts and the
// key/interval name formats have built-in values and are replaced by the
// language loader through the setters below (main thread only).
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "data/HmTypes.h"

struct TToneDataV5;

// An argument outside a table's index range: ends the calling operation.
class ETheoryRangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// ---------------------------------------------------------------------------
// Constant tables

// Letters 0..6 = C, D, E, F, G, A, B.
enum : int { ltC = 0, ltD, ltE, ltF, ltG, ltA, ltB };

// Natural pitch class of each letter.
inline constexpr std::array<int, 7> LetterPitch = {0, 2, 4, 5, 7, 9, 11};
// Semitones of the natural minor scale's degrees above its tonic (the
// numerals the instruments show for a minor key).
inline constexpr std::array<int, 7> MinorScaleSteps = {0, 2, 3, 5, 7, 8, 10};

struct tSpelledClass {
  int8_t Letter;  // 0..6
  int8_t Count;   // number of flats (FlatSpelling) or sharps (SharpSpelling)
};
inline constexpr std::array<tSpelledClass, 12> FlatSpelling = {{
    {ltC, 0}, {ltD, 1}, {ltD, 0}, {ltE, 1}, {ltE, 0}, {ltF, 0},
    {ltG, 1}, {ltG, 0}, {ltA, 1}, {ltA, 0}, {ltB, 1}, {ltB, 0}}};
inline constexpr std::array<tSpelledClass, 12> SharpSpelling = {{
    {ltC, 0}, {ltC, 1}, {ltD, 0}, {ltD, 1}, {ltE, 0}, {ltF, 0},
    {ltF, 1}, {ltG, 0}, {ltG, 1}, {ltA, 0}, {ltA, 1}, {ltB, 0}}};

// Diatonic steps -14..14 from C, in semitones (C major over four octaves);
// index = step + 14.
inline constexpr std::array<int, 29> StaffStepSemitones = {
    -24, -22, -20, -19, -17, -15, -13, -12, -10, -8, -7, -5, -3, -1, 0,
    2,   4,   5,   7,   9,   11,  12,  14,  16,  17, 19, 21, 23, 24};

// Accidental texts for spelling offsets +2, +1, 0, -1, -2.
inline constexpr std::array<const char*, 5> AccidentalTexts = {"bb", "b", "", "#", "##"};

// Roman numerals by semitones above the tonic.
inline constexpr std::array<const char*, 12> StepNumerals = {
    "I", "bII", "II", "bIII", "III", "IV", "bV", "V", "bVI", "VI", "bVII", "VII"};

// Chord-type number of chord suffix i (0..18) and its inverse for the 120
// chord types (types without a suffix map to 0).
inline constexpr std::array<int, 19> SuffixChordType = {0, 1, 2,  3,  4,  5,  6,  7,  8, 9,
                                                       10, 11, 12, 13, 14, 15, 16, 23, 25};
int ChordSuffixIndex(int chordType);  // 0 for types outside 0..119

// Modulo that always gives 0..m-1.
constexpr int FloorMod(int a, int m) { return ((a % m) + m) % m; }

// A pitch class is black exactly when its flat spelling needs a flat.
constexpr bool IsBlackKey(int pitch) { return FlatSpelling[FloorMod(pitch, 12)].Count != 0; }

// Tonic pitch class of the key with k fifths (-12..12) in mode 0 or 1.
int KeyTonic(int mode, int keyFifths);
// Tonic letter of the key index i = k + 3*mode, -6..12.
int KeyTonicLetter(int keyIndex);
// Letters altered by the signature of k fifths (-6..6) as a bit set (bit = letter).
uint8_t KeySignatureLetters(int keyFifths);

// ---------------------------------------------------------------------------
// Spelling

// Spelling offset of Tone written on its diatonic step Tone.Step of the key.
// With respell a natural pitch written on a neighbouring letter is moved to
// its own letter (Tone.Step changes) and the result is 0. Key index
// keyFifths + 3*mode must lie in -6..12.
int SpellInKey(tNoteEx& tone, int keyFifths, int mode, bool respell);
// Diatonic step 0..6 of the letter the tone is written on, from the tonic.
int DegreeInKey(const tNoteEx& tone, int keyFifths, int mode);
// Spelling offset of a pitch as the signature of keyFifths (-6..6) writes it
// when nothing else is known of the tone: a tone of the key's scale on the
// key's own letter, any other black key sharp in a sharp key and flat
// otherwise, a white key natural.
int PlainSpellingInKey(int pitch, int keyFifths);
// Letter of a definition tone; a tone not on a natural letter is reported
// ("Error in tone definition") and its letter returned anyway.
int ToneLetter(const tBasicNote& note);

// ---------------------------------------------------------------------------
// Naming

// Name of the key's tonic; lower case for minor keys. keyFifths -12..12.
QString KeyName(int keyFifths, int mode);
// Letter name with accidental; "???" for a spelling outside -2..2.
QString ToneName(const tBasicNote& note);
QString ToneNameOf(int pitch, int spelling);
// Name with octave number (60 = C3); sharps or flats for black keys.
QString MidiToneName(int pitch, bool sharps);
// Chromatic solfege syllable counted from the major tonic of keyFifths.
QString SolfegeName(int keyFifths, const tBasicNote& note);
// Label of a spelled tone in the user's tone naming (ToneNamingSetting).
QString ToneLabel(int keyFifths, bool useKey, const tBasicNote& note);

// How the piano and the fretboard label what they show: the numerals of the
// scale on NumeralRoot (none when 0, not written unless NumeralsShown), the
// marks by their order number (ShowNumbers) or by tone name (ToneLabel in
// Key when KeyFollows).
struct tInstrumentLabels {
  int NumeralRoot = 0;
  bool NumeralsShown = true;
  bool ShowNumbers = false;
  bool KeyFollows = false;
  int Key = 0;
  bool MinorNumerals = false;
  // Semitones above the root of numeral i (0..6): minor or major scale.
  int NumeralStep(int i) const { return MinorNumerals ? MinorScaleSteps[size_t(i)] : LetterPitch[size_t(i)]; }
  QString NameOf(const tBasicNote& note) const { return ToneLabel(Key, KeyFollows, note); }
};
// Roman-numeral symbol of a progression step (tone relative to the tonic).
QString ChordStepSymbol(const tBasicNote& step);
QString StepSymbolInKey(const tNoteEx& step, int tonicPc);
// Steps joined with " - "; "error" when count exceeds the 12 steps.
QString ProgressionText(const tBasicChord& steps, int count);
// Name of an interval item as offered for singing: 1 unison, 2..25 ascending
// items, 26..49 descending items 2..25. nameOf gives the library name of an
// interval item (1-based); the second form takes the names of a library. A
// language format that does not take one text gives the plain name.
QString IntervalItemName(int item, const std::function<QString(int)>& nameOf);
QString IntervalItemName(int item, const TToneDataV5& library);
QString RemoveSpaces(const QString& s);

// ---------------------------------------------------------------------------
// User choice and language-set tables

// Tone naming chosen by the user: 0 letter names, 1 fixed do, 2 movable do.
// Written by the kernel's tone-naming menu, read by ToneLabel.
extern uint8_t ToneNamingSetting;

// Read access to the language-set tables.
QString NoteNameTable(int pc);          // 12 entries by pitch class
QString SolfegeSharpNames(int idx);     // 12
QString SolfegeFlatNames(int idx);      // 12
QString ChordSymbols(int idx);          // 0..18
QString FractionTexts(int semitones);   // 1..4
// Formats with one string placeholder, from the language texts 3001/3003
// and 3190/3192; built-in English ones until a language is loaded.
QString KeyNameFormat(int mode);
QString IntervalNameFormat(bool descending);

// Setters; an index the table does not offer for replacement is ignored and
// false returned. Solfege syllables keep at most 4 characters.
bool SetNoteName(int pc, const QString& text);  // pc 0,2,4,5,7,9,10,11
bool SetSolfegeSharpName(int idx, const QString& text);
bool SetSolfegeFlatName(int idx, const QString& text);
bool SetChordSymbol(int idx, const QString& text);  // 1..18
bool SetFractionText(int semitones, const QString& text);

// The language loader's single entry: assigns the text of language text
// number `number` to the table entry it belongs to (3400..3406, 3416,
// 3500..3506, 3511..3516, 3520..3525, 322, 3581..3584). Returns false when
// the number is not one of these tables'.
bool ApplyNoteLanguageText(int number, const QString& text);
// After every load: chord suffixes 2..18 := names of chord types
// SuffixChordType[2..18] (0-based chord-type number given to nameOfType).
void RefreshChordSymbols(const std::function<QString(int)>& nameOfType);
void RefreshChordSymbols(const TToneDataV5& library);
// Restore every language-set table to its built-in values.
void ResetNoteLanguageTables();
