// SPDX-License-Identifier: GPL-3.0-or-later
// Chord building: the tones of chord progressions in a key with their
// voicing, and the inversions and open orderings of a chord.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "data/DataAxs_Records.h"
#include "data/HmTypes.h"

// The chord-type part of an item library: Defs[t] and Counts[t] are the
// C-based definition (pitches around 60) and tone count of chord type t
// (0-based, 0..119); count 0 is an empty slot.
struct tChordTypeTable {
  const tBasicChord* Defs = nullptr;
  const uint8_t* Counts = nullptr;
};
// The chord-type part of a library (ToneData or DefaultItemLibrary()).
tChordTypeTable ChordTypeTableOf(const TToneDataV5& library);

// Chord type marking a progression step that is a single tone.
inline constexpr uint8_t kSingleToneStep = 255;
// Working limits of BuildVoicing.
inline constexpr int kMaxVoicingSteps = 8;
inline constexpr int kMaxStepTones = 12;

// Builds the tones of Steps[0..count-1] in the key (keyFifths, mode).
// Each step gives Note.Tone (root or single pitch, 0 = empty step),
// Note.ChordType (0..119, or kSingleToneStep) and Step (diatonic step of the
// root). refPitch is the pitch the top voices keep near (0 = taken from the
// last chord of the list); progVoicing, addBass, dropFifth are the
// progression options. Fills tones[0..T-1] and stepStart[0..count]
// (stepStart[count] = T). Random inversions draw with Random(n).
// Throws ETheoryRangeError for count outside 1..8, an unknown or empty chord
// type, a step with too many tones, a negative root, a key outside the
// spelling tables, or result arrays that are too short.
void BuildVoicing(std::span<const tNoteEx> steps, int count, int refPitch, int keyFifths, int mode,
                  int progVoicing, bool addBass, bool dropFifth, const tChordTypeTable& chordTypes,
                  std::span<tNoteEx> tones, std::span<int32_t> stepStart);

#pragma pack(push, 1)
// One chord: its tones (relative pitches in the inversion builder, root C = 0)
// and the number of tones used.
struct tChordItem {
  tBasicChord Tones{};
  uint8_t Count = 0;
};
#pragma pack(pop)
static_assert(sizeof(tChordItem) == 49);

// Entry 0 is the chord as given, entries 1.. its variants.
using tChordVariants = std::vector<tChordItem>;

// Replaces Variants[1..] by the close inversions (cvClosed) or the open
// orderings (cvOpen) of Variants[0]; any other mode, or an empty list,
// leaves Variants unchanged. A chord of more than 12 tones is an error.
void BuildChordInversions(tChordVariants& variants, int mode);

// Orderings of 3, 4 and 5 chord members (numbered from 1): every ordering
// except the identity and its rotations, in lexicographic order.
using tVoicingOrder = std::array<uint8_t, 5>;
extern const std::array<tVoicingOrder, 138> VoicingOrders;
inline constexpr std::array<int, 6> VoicingOrderCount = {0, 0, 0, 3, 20, 115};  // by size 0..5
inline constexpr std::array<int, 6> VoicingOrderFirst = {0, 0, 0, 0, 3, 23};
