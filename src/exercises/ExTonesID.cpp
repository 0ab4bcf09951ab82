// SPDX-License-Identifier: GPL-3.0-or-later
// tExTonesID: selection, question pool, question building and playback.
#include "exercises/ExTonesID.h"

#include <algorithm>
#include <map>

#include "data/ExerciseTraits.h"
#include "exercises/ExerciseScreen.h"
#include "theory/NoteUtils.h"

namespace {

// Maps a pitch class to the key, in fifths, whose major tonic it is: 7 gives 1 (G), 10 gives -2 (B
// flat). Pitch class 6 takes the flat side, -6, so every result lies in -6..5.
constexpr std::array<int, 12> kMajorKeyOfClass = {0, -5, 2, -3, 4, -1, -6, 1, -4, 3, -2, 5};
// Tests a pitch class counted from a major tonic. FloorMod first folds negatives and values past
// 11, so -1 becomes 11 and counts as the seventh step.
constexpr bool InMajorScale(int pc) {
  pc = FloorMod(pc, 12);
  return pc == 0 || pc == 2 || pc == 4 || pc == 5 || pc == 7 || pc == 9 || pc == 11;
}

// Packs a short MIDI message into one value: status in the low byte, then the first and second
// data bytes. A note-on on channel 0 for pitch 60 at velocity 100 gives 0x90 | 60 << 8 | 100 <<
// 16.
int32_t MidiValue(int status, int data1, int data2) {
  return int32_t(status & 0xFF) | int32_t(data1 & 0xFF) << 8 | int32_t(data2 & 0xFF) << 16;
}

// Both downward arpeggio styles count as played downwards, with or without the final chord.
bool IsDownStyle(uint8_t s) { return s == ptArpDown || s == ptArpDownKling; }

}  // namespace

// Pitch class of a key's tonic. Seven semitones per fifth, and minor (Mode 1) adds 9 for the
// relative minor. KeyFifths 2 gives 14 mod 12 = 2 (D major); with Mode 1 it gives 23 mod 12 = 11
// (B minor).
int KeyTonicClass(int KeyFifths, int Mode) { return FloorMod(7 * KeyFifths + (Mode == 1 ? 9 : 0), 12); }
// Inverse of KeyTonicClass in major. The pitch class is folded into 0..11 first, so callers may
// pass sums such as tonic + 24 - offset.
int MajorKeyOfClass(int Pc) { return kMajorKeyOfClass[size_t(FloorMod(Pc, 12))]; }
// Tags outside 0..18 give 255, the value this file uses for a tone with no chord type.
int ChordQualityType(int Tag) { return Tag >= 0 && Tag <= 18 ? SuffixChordType[size_t(Tag)] : 255; }

tExTonesID::tExTonesID(uint8_t ExerciseNo, int MaxToneCount, bool ChordLayout, int LibraryItemCount,
                       int SamePitch) {
  // The item index, key index and given tone start at "none". Keys and buttons are counted from 1,
  // so KeyIndex 1 is the first chosen key.
  ExNo = ExerciseNo;
  MaxTones = uint8_t(MaxToneCount);
  ChordMode = ChordLayout ? 1 : 0;
  LibraryItems = LibraryItemCount;
  MaxSamePitch = uint8_t(SamePitch);
  KeyIndex = 1;
  Item = 0;
  GivenTone = -1;
  // The answer holds twice as many slots as the question has tones.
  QuestionTones.assign(MaxTones, tNoteEx{});
  AnswerTones.assign(size_t(2) * MaxTones, tNoteEx{});
  // Only the chord progression exercise needs per-step buffers: kMaxStepTones slots for each of up
  // to kMaxVoicingSteps chords, for the voiced question and for the answer.
  if (ExNo == ex10ChordProg) {
    ProgAnswer.assign(size_t(kMaxVoicingSteps) * kMaxStepTones, tNoteEx{});
    VoicedChords.assign(size_t(kMaxVoicingSteps) * kMaxStepTones, tNoteEx{});
  }
  // Only slot 0 exists here. Every loop over answer buttons counts from 1 and checks the vector's
  // size.
  AnswerButtons.resize(1);
  // Tones are written on the staff without note values: the eraser and the
  // whole note (melodic dictation with rhythm offers more).
  NoteTools = (1 << nvRubber) | (1 << nvWhole);
  // Buttons 1-3: play the question again, play the answer given, check it.
  WinState.ControlButtons[1].ImageIndex = ciPlayQuestion;
  WinState.ControlButtons[2].ImageIndex = ciPlayYourAnswer;
  WinState.ControlButtons[3].ImageIndex = ciEvaluate;
}

tExTonesID::~tExTonesID() = default;

int tExTonesID::NoteIdentification() const {
  // A permission inside niAbsolute..niRelative forces the way notes are identified. Any other
  // stored value leaves the user's NoteID setting in charge.
  const int p = Permissions.NoteIdentification;
  return p >= niAbsolute && p <= niRelative ? p : Settings.NoteID;
}

// ---------------------------------------------------------------------------
// Selection

void tExTonesID::LoadRootsAndKeys(const tRootsNkeySettings& S) {
  // New keys or a new range make the earlier given-tone analysis stale. The next BuildQuestion
  // runs DecideGivenTone again.
  GivenToneDecided_ = false;
  KeyCount = 0;
  // S.Keys holds 13 flags for keys -6..6. The chosen ones are packed into Keys from index 1, so
  // with only C and G ticked Keys[1] = 0, Keys[2] = 1 and KeyCount = 2.
  for (int k = -6; k <= 6; ++k)
    if (S.Keys[k + 6]) Keys[size_t(++KeyCount)] = k;
  // An unknown cycle value falls back to random order, and an unknown root rule falls back to all
  // tones.
  KeyCycle = S.KeyCycle <= ksCyclicCCW ? S.KeyCycle : ksRandom;
  KeyIndex = 1;
  ChooseRootTone = S.ChooseRootTone != 0;
  RootPosition = S.RootPosition <= crDiatonicTriad ? S.RootPosition : crAllTones;
  // When the root comes from the item itself, the key is placed around it, so only the key's tonic
  // is a valid root.
  if (ChooseRootTone) RootPosition = crRootOfKey;
  LowestRoot = S.LowestTone;
  // Width of the root range in semitones: 55..66 gives 11. A highest tone below the lowest gives
  // 0, not a negative width.
  RootRange = uint8_t(std::max(0, int(S.HighestTone) - int(S.LowestTone)));
}

void tExTonesID::LoadSelection(const tChordExSetupV5& Options, int Count, const tString51* Names,
                               const tBasicChord* Defs, const uint8_t* ToneCounts) {
  // Count is held to the library's size, so Names, Defs and ToneCounts are read for at most
  // kLibraryItems entries.
  Count = std::clamp(Count, 0, kLibraryItems);
  GivenToneDecided_ = false;
  CurrentNoteValue = nvWhole;
  StyleCount = 0;
  // Styles is 1-based. The three PlayStyle flags map to style values 0..2, and simultaneous
  // playing is used when none is ticked.
  for (int s = 1; s <= 3; ++s)
    if (Options.PlayStyle[s - 1]) Styles[++StyleCount] = uint8_t(s - 1);
  if (StyleCount == 0) {
    StyleCount = 1;
    Styles[1] = ptSimul;
  }
  LoadRangeAndRoot(Options.RangeAndRoot, Options.RootsNkeys);
  LoadTonicOptions(Options.TonicOptions);
  // Unknown stored values fall back to all-root progression voicing and root-position chord
  // voicing.
  ProgVoicing = Options.ProgVoicing <= cpvRandomInversion ? Options.ProgVoicing : cpvAllRoot;
  AddBassRoot = Options.AddBassRoot != 0;
  Remove5thInDom7 = Options.Remove5thInDom7 != 0;
  ChordVoicing = Options.ChordVoicing <= cvOpen ? Options.ChordVoicing : cvRoot;

  ItemCount = 0;
  // Button width starts at 99 and grows to fit the longest selected name at 7 per character plus
  // 34. A 12-character name needs 118.
  WinState.AnswerButtonWidth = 99;
  for (int i = 1; i <= kLibraryItems; ++i) {
    TSessionRec& rec = ItemRecs[size_t(i)];
    rec.Button = 0;
    // Slots past Count are emptied, so nothing from an earlier, larger library remains.
    if (i > Count) {
      rec.Variants.clear();
      rec.Name.clear();
      continue;
    }
    // At most 12 tones of a definition are used.
    const int tones = std::min<int>(ToneCounts[i - 1], 12);
    // Only ticked items with tones get a button. ButtonItem maps button to item and rec.Button
    // maps back, while unticked items still have their variants loaded below.
    if (Options.Items[i - 1] && tones > 0) {
      const int n = ++ItemCount;
      ButtonItem[size_t(n)] = uint8_t(i);
      rec.Button = n;
      WinState.AnswerButtonWidth =
          std::max<int32_t>(WinState.AnswerButtonWidth, int32_t(Names[i - 1].Str().size() * 7 + 34));
    }
    tChordItem v0;
    for (int j = 0; j < tones; ++j) {
      v0.Tones[size_t(j)] = Defs[i - 1][size_t(j)];
      // Definitions are stored relative to middle C: a definition tone of 64 becomes offset 4, and
      // the root added later gives the pitch.
      v0.Tones[size_t(j)].Tone = int8_t(Defs[i - 1][size_t(j)].Tone - 60);
    }
    v0.Count = uint8_t(tones);
    rec.Variants.assign(1, v0);
    // Inversions are built only for 3- to 7-tone items with closed or open voicing. If building
    // fails, only the root position remains.
    if ((ChordVoicing == cvClosed || ChordVoicing == cvOpen) && tones >= 3 && tones <= 7) {
      try {
        BuildChordInversions(rec.Variants, ChordVoicing);
      } catch (const std::exception&) {
        rec.Variants.resize(1);
      }
    }
    rec.Name = Names ? Names[i - 1].Str() : std::string();
  }
  // Copies of each item in the pool. An open-ended session (LessonQuestions 0) uses 2 copies. A
  // lesson of 10 questions with 4 items gives 9 / 4 + 1 = 3 copies, 12 entries, enough to cover
  // it.
  const int k = LessonQuestions == 0 ? 2 : (ItemCount == 0 ? 0 : (LessonQuestions - 1) / ItemCount + 1);
  Pool.clear();
  for (int n = 1; n <= ItemCount; ++n)
    for (int c = 0; c < k; ++c) Pool.push_back(ButtonItem[size_t(n)]);
  PoolCount = int32_t(Pool.size());
  RefreshAnswerButtons();
}

int tExTonesID::DrawPoolItem() {
  // An empty pool still yields the first button's item, or 0 when nothing is selected.
  // ChooseQuestionItem treats 0 as a failed build.
  if (PoolCount <= 0) return ItemCount > 0 ? ButtonItem[1] : 0;
  // The drawn entry is replaced by the last one and the pool shrinks by one, so order is not kept
  // but each draw costs constant time.
  const int j = Random(PoolCount);
  const int item = Pool[size_t(j)];
  Pool[size_t(j)] = Pool[size_t(PoolCount - 1)];
  --PoolCount;
  Pool.resize(size_t(PoolCount));
  // In an open-ended session the pool is topped up with one more copy of each item once it is down
  // to ItemCount entries. With 3 items it starts at 6, falls to 3 and returns to 6, so it never
  // runs dry.
  if (LessonQuestions == 0 && PoolCount <= ItemCount) {
    for (int n = 1; n <= ItemCount; ++n) Pool.push_back(ButtonItem[size_t(n)]);
    PoolCount = int32_t(Pool.size());
  }
  return item;
}

// ---------------------------------------------------------------------------
// New question

void tExTonesID::NewQuestion() {
  // Melodic dictation asks questions without library items. Every other exercise needs at least
  // one selected item.
  if (ItemCount == 0 && ExNo != ex9MeloDict) return;
  // No flash and no automatic question while this one is asked.
  SetAutoNewTimer(false);
  if (OnScreen()) {
    Screen()->StopButtonFlash();
    Screen()->SetPlayStyleActions(!ExKernel().TutorMode(), -1);
  }
  // The right and wrong frames of the previous answer's buttons are cleared before the new
  // question.
  if (QuestionAsked) {
    WinState.RightFrameButton = WinState.WrongFrameButton = 0;
    WinState.VisibleElements &= ~(ElementBit(ewButtonFrameCorrect) | ElementBit(ewButtonFrameWrong));
  }
  FlashButtonTag = 0;
  AnswerCount = 0;
  UndoCount = 0;
  UndoEnabled = false;
  if (OnScreen()) Screen()->SetUndoEnabled(false);
  Answered = false;
  PlayCount = 0;
  MatchedItem = 0;
  AnsweredDescending = false;
  // The eraser is not a note value for question tones, so a new question starts from whole notes
  // again.
  if (CurrentNoteValue == nvRubber) CurrentNoteValue = nvWhole;
  GivenTone = -1;
  // A given tone the user has hidden stays hidden through later questions. Every other state
  // returns to "not shown".
  if (GivenToneState != psGrayedInvisible) GivenToneState = psNotShown;
  // On failure the question flags and buttons stay as they were, and nothing is played.
  if (!BuildQuestion()) return;
  QuestionAsked = true;
  ShowQuestionInfo();
  ChordQualityPressed = -1;
  ChordQualityPanelEnabled = IsChordProg();
  if (OnScreen()) {
    // The playing-style action of the question's style is ticked.
    const int style = CurrentPlayStyle == ptSimul ? 0 : CurrentPlayStyle == ptArpUp ? 1 : CurrentPlayStyle == ptArpDown ? 2 : -1;
    Screen()->SetPlayStyleActions(!ExKernel().TutorMode(), style);
  }
  DrawInstruments();
  ExKernel().UpdateNoteInputActions();
  SetControlButton(0, !ExKernel().TutorMode());
  SetControlButton(3, true);
  // Mode 1 is a first playing: it includes the tonic when PlayTonic is set and marks where the
  // first tone is shown.
  PlayTones(1);
  TExerciseBaseClass::NewQuestion();
}

bool tExTonesID::BuildQuestion() {
  // The hold-back flags start clear and are only ever raised, by HoldBackTellingKey, until the
  // next question or reset.
  KeyHeldBack_ = KeyNameHeldBack_ = false;
  if (KeyCount > 0) {
    switch (KeyCycle) {
      case ksRandom: KeyIndex = Random(KeyCount) + 1; break;
      // Cyclic order wraps at both ends. With 3 keys, clockwise goes 3 to 1 and counter-clockwise
      // goes 1 to 3.
      case ksCyclicCW: KeyIndex = KeyIndex + 1 > KeyCount ? 1 : KeyIndex + 1; break;
      case ksCyclicCCW: KeyIndex = KeyIndex - 1 < 1 ? KeyCount : KeyIndex - 1; break;
    }
    // Keeps a KeyIndex from an earlier, longer key list inside the current one.
    KeyIndex = std::clamp(KeyIndex, 1, KeyCount);
    StaffKey = Keys[size_t(KeyIndex)];
  } else if (ExNo != ex9MeloDict) {
    StaffKey = 0;
  }
  BuildFailed_ = false;
  // The fretboard shown or hidden moves the range: the decision goes with it.
  if (!GivenToneDecided_ || DecidedOnFretboard_ != RangeOnFretboard()) DecideGivenTone();
  ChooseQuestionItem();
  if (BuildFailed_) return false;

  if (IsChordProg()) {
    const int total = StepStart[ToneCount];
    // A progression with no voiced tones gets the range 60..60.
    HighestTone = LowestTone = total > 0 ? VoicedChords[0].Note.Tone : 60;
    bool firstSeen = false;
    for (int j = 0; j < ToneCount; ++j)
      for (int i = StepStart[size_t(j)] + (AddBassRoot ? 1 : 0); i < StepStart[size_t(j + 1)]; ++i) {
        const int p = VoicedChords[size_t(i)].Note.Tone;
        if (!firstSeen) HighestTone = LowestTone = p;
        firstSeen = true;
        HighestTone = std::max<int32_t>(HighestTone, p);
        LowestTone = std::min<int32_t>(LowestTone, p);
      }
  } else if (ToneCount > 0) {
    HighestTone = LowestTone = QuestionTones[0].Note.Tone;
    for (int i = 1; i < ToneCount; ++i) {
      HighestTone = std::max<int32_t>(HighestTone, QuestionTones[size_t(i)].Note.Tone);
      LowestTone = std::min<int32_t>(LowestTone, QuestionTones[size_t(i)].Note.Tone);
    }
  }
  // Piano and fretboard show the question's range before any tone of it is
  // placed on them (the given first tone among them).
  if (OnScreen()) Screen()->KeepPianoRangeAround(HighestTone, LowestTone);
  // The clef is chosen after the range is known.
  ChooseClef();

  if (!IsChordProg()) {
    for (int i = 0; i < ToneCount; ++i) {
      tNoteEx& t = QuestionTones[size_t(i)];
      try {
        // The spelling depends on the key just drawn. A key past the spelling table leaves the
        // plain spelling, 0.
        t.Note.Spelling = int8_t(SpellInKey(t, StaffKey, StaffMode, false));
      } catch (const std::exception&) {
        t.Note.Spelling = 0;
      }
    }
    // Places the given first tone again for this question when the setting is on.
    SetShowFirstTone(ShowFirstTone);
  } else {
    // Each step of a progression answer starts as one slot with no chord type (255), marked as a
    // step end. The last slot is marked 2, and StepChord maps steps to slot starts, with
    // StepChord[ToneCount] closing the last step.
    for (int j = 0; j < ToneCount; ++j) {
      tNoteEx& a = AnswerTones[size_t(j)];
      a = tNoteEx{};
      a.Note.ChordType = 255;
      a.EndMark = 1;
      QuestionTones[size_t(j)].EndMark = 1;
      StepChord[size_t(j)] = j;
    }
    for (int i = 0; i < int(ProgAnswer.size()); ++i) ProgAnswer[size_t(i)] = tNoteEx{};
    // Every step already has its answer slot, so the answer counts as full length from the start.
    AnswerCount = uint8_t(ToneCount);
    if (ToneCount > 0) {
      AnswerTones[size_t(ToneCount - 1)].EndMark = 2;
      QuestionTones[size_t(ToneCount - 1)].EndMark = 2;
    }
    StepChord[ToneCount] = ToneCount;
    StepCursor = 0;
  }
  HoldBackTellingKey();
  ShowStaffKey();
  return true;
}

std::vector<int> tExTonesID::CollectRootCandidates(tChordRootOptions Rule) const {
  std::vector<int> out;
  const TSessionRec& rec = ItemRecs[Item];
  // A variant index that does not fit the item's variants gives no roots, and ChooseQuestionItem
  // then reports that no root fits.
  if (rec.Variants.empty() || Variant < 0 || Variant >= int(rec.Variants.size())) return out;
  const tChordItem& v = rec.Variants[size_t(Variant)];
  // The tone that is to lie in the range: the reference tone; a scale's
  // first tone (each scale begins on the key's tonic, and were the root of
  // its parent key in the range, the octave of the first tone would name the
  // scale at the range's edges).
  const int anchor = RefOffset + (ExNo == ex8ScaleID && v.Count > 0 ? v.Tones[0].Tone : 0);
  // RangeShift is not const, so this const method casts to call it.
  const int shift = const_cast<tExTonesID*>(this)->RangeShift(v.Tones, std::max<int>(v.Count, 1), anchor);
  const int tonic = KeyTonicClass(StaffKey, StaffMode);
  const int majorTonic = KeyTonicClass(StaffKey, 0);
  // The window moves the root so that the anchor tone, not the root, lies in
  // LowestRoot..LowestRoot + RootRange. With 55, 11 and anchor 4, r runs 51..62 and r + 4 spans
  // 55..66.
  const int from = LowestRoot - anchor + shift;
  const int to = LowestRoot + RootRange - anchor + shift;  // inclusive
  // p is counted from the mode's tonic. In minor, adding 9 turns it into a degree of the relative
  // major, so the minor tonic (p 0) tests as 9 and passes.
  auto inScale = [&](int pc) { return InMajorScale(pc + (StaffMode == 1 ? 9 : 0)); };
  auto keyTone = [&](int pitch) { return InMajorScale(pitch - majorTonic); };
  // Variant 0 takes the tones after the reference in turn, wrapping past the last. Inversions
  // always use tones 1 and 2.
  auto nextIndex = [&](int after) {
    if (Variant == 0) return v.Count > 0 ? (after + 1) % v.Count : 0;
    return after + 1;  // tone 2, tone 3 of the other variants (0-based 1, 2)
  };
  for (int r = from; r <= to; ++r) {
    // Roots whose reference tone would be a negative pitch are skipped.
    if (r + RefOffset < 0) continue;
    // p is the reference tone's pitch class above the key's tonic; FloorMod keeps it in 0..11.
    const int p = FloorMod(r + 24 + RefOffset - tonic, 12);
    bool ok = false;
    switch (Rule) {
      case crAllTones: ok = true; break;
      case crScaleTones: ok = inScale(p); break;
      // Steps I, IV and V: 0, 5 and 7 semitones above the tonic.
      case crStep145: ok = p == 0 || p == 5 || p == 7; break;
      case crRootOfKey: ok = p == 0; break;
      // For an interval, the reference tone and the next tone must both lie in the key. For a
      // triad, the tone after that must too.
      case crDiatonicInterval:
      case crDiatonicTriad: {
        ok = inScale(p);
        if (!ok) break;
        const int n1 = Variant == 0 ? nextIndex(RefIndex) : 1;
        if (n1 < v.Count) ok = keyTone(r + v.Tones[size_t(n1)].Tone);
        if (ok && Rule == crDiatonicTriad && v.Count > 2) {
          const int n2 = Variant == 0 ? nextIndex(n1) : 2;
          if (n2 < v.Count) ok = keyTone(r + v.Tones[size_t(n2)].Tone);
        }
        break;
      }
    }
    if (ok) out.push_back(r);
  }
  // When no triad fits the range and key, the interval rule is tried instead. The rule changes, so
  // this recurses at most once.
  if (out.empty() && Rule == crDiatonicTriad) return CollectRootCandidates(crDiatonicInterval);
  return out;
}

int tExTonesID::ItemMode(int ItemNo) const {
  const TSessionRec& rec = ItemRecs[size_t(std::clamp(ItemNo, 0, kLibraryItems))];
  if (rec.Variants.empty()) return 0;
  const tChordItem& def = rec.Variants[0];
  if (IsChordProg()) {
    // A vote of the steps: minor chords on the steps of a minor key (and
    // major ones off them) make the key minor.
    int vote = 10;
    auto minorType = [](int t) { return t == 1 || t == 2 || t == 7 || t == 9 || t == 10 || t == 12 || t == 16; };
    for (int j = 0; j < def.Count; ++j) {
      const int r = FloorMod(def.Tones[size_t(j)].Tone, 12);
      const bool mi = minorType(def.Tones[size_t(j)].ChordType);
      if (r == 2 || r == 4 || r == 9) vote += mi ? 1 : -1;
      if (r == 0 || r == 3) vote += mi ? -1 : 1;
    }
    // Worked example: Cm, Fm, G, Cm scores -1 for each Cm and -1 for the closing Cm, so the vote
    // is 7 and the key is minor.
    if (def.Count > 0) {
      const tBasicNote& last = def.Tones[size_t(def.Count - 1)];
      if (FloorMod(last.Tone, 12) == 0) vote += minorType(last.ChordType) ? -1 : 1;
    }
    // A tie of 10 stays major.
    return vote < 10 ? 1 : 0;
  }
  // A chord with a minor third above its first tone is asked in minor.
  if (ExNo == ex1ChordID && def.Count >= 3) {
    const int first = def.Tones[0].Tone;
    return def.Tones[1].Tone - first == 3 || def.Tones[2].Tone - first == 3 ? 1 : 0;
  }
  return 0;
}

int tExTonesID::RootToneKeyShift(int ItemNo) const {
  const TSessionRec& rec = ItemRecs[size_t(std::clamp(ItemNo, 0, kLibraryItems))];
  if (IsChordProg() || rec.Variants.empty()) return ItemMode(ItemNo);
  // Semitones between the item's first tone and the tonic of the key it is asked in, plus 3 for
  // minor. A minor item starting on offset 0 gives 3, a major one 0. Items with equal shifts share
  // key signatures when the root is drawn.
  return FloorMod(3 * ItemMode(ItemNo) - rec.Variants[0].Tones[0].Tone, 12);
}

void tExTonesID::KeyKeptBack(bool Given, int Style, bool& Whole, bool& Name) const {
  bool modesDiffer = false, shiftsDiffer = false;
  // Every selected item is compared with the first button's item, so one differing item sets the
  // flag.
  for (int n = 2; n <= ItemCount; ++n) {
    const int first = ButtonItem[1], other = ButtonItem[size_t(n)];
    modesDiffer = modesDiffer || ItemMode(first) != ItemMode(other);
    shiftsDiffer = shiftsDiffer || RootToneKeyShift(first) != RootToneKeyShift(other);
  }
  Whole = false;
  switch (ExNo) {
    // The key signature is that of the scale's parent key: with the first
    // tone (or the key's tonic played before) it names the scale.
    case ex8ScaleID: Whole = true; break;
    // With the root tone drawn from the entries the signature follows the
    // item. Roots placed by the key (its tonic, its main steps, chords
    // within the key) make the key and a given tone tell the chord or its
    // inversion.
    case ex1ChordID:
      Whole = (ChooseRootTone && shiftsDiffer) ||
              (Given && RootPosition != crAllTones && RootPosition != crScaleTones);
      break;
    case ex7ChordInv: Whole = (ChooseRootTone && shiftsDiffer) || (Given && RootPosition != crAllTones); break;
    case ex10ChordProg: Whole = ChooseRootTone && shiftsDiffer; break;
    default: break;
  }
  // Wherever else the shown key and the given tone would leave one item
  // only, the key goes too.
  if (Given && !Whole) Whole = GivenToneDecided_ && (KeyBackStyles_ >> Style & 1) != 0;
  // The name says the mode, which is the chord's quality or the
  // progression's, wherever the items differ in it.
  Name = Whole || modesDiffer;
}

void tExTonesID::HoldBackTellingKey() {
  bool whole = false, name = false;
  // Judged with the style as drawn. CurrentPlayStyle may already be ptArpUp for a reversed
  // question.
  KeyKeptBack(GivenTone >= 0, DrawnStyle_, whole, name);
  KeyHeldBack_ = KeyHeldBack_ || whole;
  KeyNameHeldBack_ = KeyNameHeldBack_ || name;
}

tExTonesID::tGivenToneView tExTonesID::GivenToneView() const {
  bool whole = false, name = false;
  KeyKeptBack(true, CurrentPlayStyle, whole, name);
  const TSessionRec& rec = ItemRecs[Item];
  const bool down = IsDownStyle(CurrentPlayStyle);
  // A downward question in ChordMode 0 is written from variant 0 reversed, so its given tone is
  // variant 0's last tone. Otherwise the first tone of the drawn variant is used.
  const int vn = std::clamp<int>(down && ChordMode == 0 ? 0 : Variant, 0, std::max<int>(0, int(rec.Variants.size()) - 1));
  int given = 0;
  if (!rec.Variants.empty() && rec.Variants[size_t(vn)].Count > 0) {
    const tChordItem& v = rec.Variants[size_t(vn)];
    given = v.Tones[size_t(down ? v.Count - 1 : 0)].Tone;
  }
  // Key signature 0 when held back. The name code is 0 when held back, otherwise 1 + key + 6 + 13
  // × mode, from 1 to 26: D major (2) gives 9, B minor (2, 1) gives 22.
  return {whole ? 0 : StaffKey, name ? 0 : 1 + StaffKey + 6 + 13 * StaffMode, given, CurrentPlayStyle};
}

int64_t tExTonesID::GivenToneScreen(const tGivenToneView& View, int Root, bool Octave) {
  // One integer per screen, with fields from high to low: key + 6, name (fits below 32), the given
  // tone's pitch or only its pitch class, spelling + 2, then the style in the lowest 3 bits. So
  // screen % 8 is the style.
  const int pitch = std::clamp(Root + View.Given, 0, 127);
  return ((((int64_t(View.ShownKey + 6) * 32 + View.ShownName) * 128 + (Octave ? pitch : FloorMod(pitch, 12))) * 8 +
           PlainSpellingInKey(pitch, View.ShownKey) + 2) * 8) + View.Style;
}

void tExTonesID::DropTellingRoots(std::vector<int>& Roots) const {
  // TellingScreens_ is sorted, since it is filled in map key order, which lets binary_search test
  // each root.
  if (TellingScreens_.empty()) return;
  const tGivenToneView view = GivenToneView();
  std::vector<int> kept;
  for (int r : Roots)
    if (!std::binary_search(TellingScreens_.begin(), TellingScreens_.end(), GivenToneScreen(view, r, true)))
      kept.push_back(r);
  // The decision leaves a root to every question; should none be left the
  // question is still asked.
  if (!kept.empty()) Roots.swap(kept);
}

void tExTonesID::DecideGivenTone() {
  GivenToneDecided_ = true;
  DecidedOnFretboard_ = RangeOnFretboard();
  // The given-tone analysis starts empty. An early return below leaves nothing held back and no
  // root dropped.
  KeyBackStyles_ = ToneBackStyles_ = 0;
  TellingScreens_.clear();
  // Only where the answer tones name an item can the screen tell it (not a
  // progression, a dictated melody or a sung interval).
  if (!ExTraits(ExNo).NamesMatchedItem || ItemCount < 2 || KeyCount == 0) return;
  // eachQuestion overwrites item, style, key and variant, and PlaceItem changes mode and reference
  // tone. All of them are saved here and restored at the end.
  const uint8_t item = Item, style = CurrentPlayStyle, mode = StaffMode;
  const int32_t variant = Variant, key = StaffKey, refIndex = RefIndex, refOffset = RefOffset;
  // Every question the set-up can ask with the first tone given (numbered
  // by key, item, variant, style and tonic), each of its roots with what the
  // screen shows before the answer.
  auto eachQuestion = [&](bool octave, auto&& each) {
    int question = 0;
    for (int k = 1; k <= KeyCount; ++k)
      for (int n = 1; n <= ItemCount; ++n) {
        Item = ButtonItem[size_t(n)];
        const TSessionRec& rec = ItemRecs[Item];
        const int variants = int(rec.Variants.size());
        if (variants == 0) continue;
        // The same variant choices as ChooseQuestionItem: open voicing skips root position, root
        // voicing uses only variant 0.
        const int firstVariant = ChordVoicing == cvOpen && variants > 1 ? 1 : 0;
        const int lastVariant = ChordVoicing == cvRoot ? 0 : variants - 1;
        for (int vn = firstVariant; vn <= lastVariant; ++vn)
          for (int s = 1; s <= StyleCount; ++s)
            for (int tonicMode = 0; tonicMode <= (ExNo == ex8ScaleID && !ChooseRootTone ? 1 : 0); ++tonicMode) {
              Variant = vn;
              CurrentPlayStyle = Styles[size_t(s)];
              StaffKey = Keys[size_t(k)];
              PlaceItem(tonicMode);
              const tChordItem& v = rec.Variants[size_t(IsDownStyle(CurrentPlayStyle) && ChordMode == 0 ? 0 : vn)];
              if (v.Count == 0) continue;
              // Counted only when the variant has tones, so question numbers stay the same in both
              // passes over the same set-up.
              ++question;
              const tGivenToneView view = GivenToneView();
              for (int r : CollectRootCandidates(RootPosition)) each(GivenToneScreen(view, r, octave), question);
            }
      }
  };
  // Screens that belong to one item only (with the playing style last).
  auto onlyScreens = [&](bool octave) {
    std::map<int64_t, int> itemOf;  // screen -> its item, or -1 for several
    eachQuestion(octave, [&](int64_t screen, int) {
      // A screen reached by a second item is marked -1, so only screens reached by one item alone
      // are kept.
      auto [at, added] = itemOf.emplace(screen, Item);
      if (!added && at->second != Item) at->second = -1;
    });
    std::vector<int64_t> only;
    for (const auto& [screen, one] : itemOf)
      if (one >= 0) only.push_back(screen);
    return only;
  };
  auto stylesOf = [](const std::vector<int64_t>& screens) {
    uint8_t styles = 0;
    for (int64_t screen : screens) styles = uint8_t(styles | 1 << (screen % 8));
    return styles;
  };
  // By the tone's name: the key first (the given tone stays to answer
  // from), else the given tone waits for the answer.
  KeyBackStyles_ = stylesOf(onlyScreens(false));
  // The second pass runs with KeyBackStyles_ set, so the views already hide the key for those
  // styles. Screens still unique then show that the given tone itself must wait.
  if (KeyBackStyles_ != 0) ToneBackStyles_ = stylesOf(onlyScreens(false));
  // By where it lies in the range: at the range's edges (and where the
  // fretboard moves the range by the item's lowest tone) the given tone's
  // octave can belong to one item only. Such roots are not drawn; a
  // question left without a root keeps its style's given tone back instead.
  std::vector<int64_t> telling;
  // Octave-exact screens that name one item, in styles that still show the given tone.
  for (int64_t screen : onlyScreens(true))
    if ((ToneBackStyles_ >> (screen % 8) & 1) == 0) telling.push_back(screen);
  if (!telling.empty()) {
    std::map<int, int> rootsLeft;  // question -> roots it keeps
    std::map<int, uint8_t> styleOf;
    eachQuestion(true, [&](int64_t screen, int question) {
      // Counts, per question, the roots that do not tell the item.
      rootsLeft[question] += std::binary_search(telling.begin(), telling.end(), screen) ? 0 : 1;
      styleOf[question] = uint8_t(screen % 8);
    });
    uint8_t stranded = 0;
    for (const auto& [question, left] : rootsLeft)
      if (left == 0) stranded = uint8_t(stranded | 1 << styleOf[question]);
    ToneBackStyles_ = uint8_t(ToneBackStyles_ | stranded);
    for (int64_t screen : telling)
      if ((stranded >> (screen % 8) & 1) == 0) TellingScreens_.push_back(screen);
  }
  Item = item;
  CurrentPlayStyle = style;
  StaffMode = mode;
  Variant = variant;
  StaffKey = key;
  RefIndex = refIndex;
  RefOffset = refOffset;
}

void tExTonesID::ChooseQuestionItem() {
  // PrevItem and PrevRoot let a repeated item avoid its last root below.
  PrevItem = Item;
  Item = uint8_t(DrawPoolItem());
  TSessionRec& rec = ItemRecs[Item];
  // Item 0 means no item could be drawn. An item without variants cannot be placed either.
  if (Item == 0 || rec.Variants.empty()) {
    BuildFailed_ = true;
    return;
  }
  // Style.
  if (ExNo == ex12IntvSing)
    CurrentPlayStyle = Item <= 25 ? Styles[1] : Styles[std::min<int>(2, StyleCount)];
  else
    CurrentPlayStyle = Styles[size_t(Random(StyleCount) + 1)];
  // Keeps the style as drawn before a downward question is turned into ptArpUp below.
  DrawnStyle_ = CurrentPlayStyle;
  // Variant.
  const int variants = int(rec.Variants.size());
  switch (ChordVoicing) {
    case cvClosed: Variant = Random(variants); break;
    // Open voicing never draws variant 0, the root position, when other variants exist.
    case cvOpen: Variant = variants <= 1 ? 0 : Random(variants - 1) + 1; break;
    default: Variant = 0; break;
  }
  const tChordItem& v = rec.Variants[size_t(Variant)];
  ToneCount = v.Count;
  // Key, mode and reference tone must be set before the root candidates, which depend on them.
  PlaceItem(ExNo == ex8ScaleID && !ChooseRootTone ? Random(2) : 0);
  // Root.
  std::vector<int> roots = CollectRootCandidates(RootPosition);
  DropTellingRoots(roots);
  if (roots.empty()) {
    ExKernel().ShowErrorBox("Error: unable to choose a root tone with current limitations on tone range",
                            std::string());
    BuildFailed_ = true;
    return;
  }
  // When the item repeats, its last root is removed if another remains, so the same question does
  // not come twice in a row.
  if (Item == PrevItem && roots.size() > 1) {
    auto it = std::find(roots.begin(), roots.end(), int(PrevRoot));
    if (it != roots.end()) {
      *it = roots.back();
      roots.pop_back();
    }
  }
  RootBase = uint8_t(std::clamp(roots[size_t(Random(int(roots.size())))], 0, 127));
  PrevRoot = RootBase;
  if (IsChordProg()) {
    BuildProgressionQuestion();
    return;
  }
  // Diatonic step of the definition's C in the key.
  const int refPc = FloorMod(RootBase + RefOffset, 12);
  const int refLetter = StaffKey > 0 ? SharpSpelling[size_t(refPc)].Letter : FlatSpelling[size_t(refPc)].Letter;
  int tonicLetter = 0;
  try {
    // Three fifths up turns a minor key into the major key of its tonic: A minor (0, 1) asks for
    // KeyTonicLetter(3), the letter A.
    tonicLetter = KeyTonicLetter(StaffKey + 3 * StaffMode);
  } catch (const std::exception&) {
    // A key past the table counts its tonic as C; the root step stays in range.
  }
  RootStep = FloorMod(refLetter + 7 - tonicLetter, 7);
  // Counts RootStep back by the reference tone's letter in the definition, so the step refers to
  // the definition's offset 0.
  if (RefIndex > 0) {
    tBasicNote refDef = v.Tones[size_t(RefIndex)];
    refDef.Tone = int8_t(refDef.Tone + 60);
    RootStep = FloorMod(RootStep - ToneLetter(refDef), 7);
  }
  // A downward question without ChordMode is written as variant 0 reversed and played upwards, so
  // the stored order is the order heard.
  Reversed = IsDownStyle(CurrentPlayStyle) && ChordMode == 0;
  if (Reversed) CurrentPlayStyle = ptArpUp;
  int count = 0;
  BuildItemTones(Item, Reversed ? 0 : Variant, Reversed, QuestionTones, count);
  ToneCount = uint16_t(count);
}

void tExTonesID::PlaceItem(int TonicMode) {
  const TSessionRec& rec = ItemRecs[Item];
  const tChordItem& v = rec.Variants[size_t(Variant)];
  // Mode.
  const tChordItem& def = rec.Variants[0];
  StaffMode = uint8_t(ItemMode(Item));
  if (IsChordProg()) {
    // A minor progression with a chosen root gets the signature three fifths flatter, and wraps
    // into -6..6. C (0) becomes -3; -5 becomes -8, then 4.
    if (StaffMode == 1 && ChooseRootTone) {
      StaffKey -= 3;
      if (StaffKey < -6) StaffKey += 12;
    }
  } else if (ChooseRootTone) {
    // Sets the key so that the item's first tone has the drawn key's tonic as its root. Drawn G
    // (tonic 7) and a minor item on offset 0 give 7 + 24 + 3 = 34, class 10, key -2: G minor.
    StaffKey = MajorKeyOfClass(KeyTonicClass(StaffKey, 0) + 24 + 3 * StaffMode - def.Tones[0].Tone);
  } else if (ExNo == ex8ScaleID) {
    // A scale put on the key as a mode of it would begin on a tone of its
    // own: with a few keys the first tone would name the scale. Every scale
    // begins on the key's major or minor tonic (TonicMode), drawn alike for all.
    const int tonic = KeyTonicClass(StaffKey, TonicMode);
    // Tonic D (key 2, major) and a scale whose first offset is 2 give 24, class 0, so the scale is
    // written with the C major signature.
    StaffKey = MajorKeyOfClass(tonic + 24 - def.Tones[0].Tone);
  }
  // Reference tone.
  RefIndex = 0;
  RefOffset = 0;
  // An interval played downwards is placed by its second tone.
  if (ExTraits(ExNo).LibraryPart == lpIntervals && IsDownStyle(CurrentPlayStyle) && v.Count >= 2) {
    RefIndex = 1;
    RefOffset = v.Tones[1].Tone;
  } else if (ExNo == ex7ChordInv && def.Tones[0].ChordType != 255 && v.Count > 0) {
    // The reference index counts back from the end by the stored value: 3 tones and a value of 1
    // give index 2.
    RefIndex = FloorMod(v.Count - def.Tones[1].ChordType, v.Count);
    RefOffset = v.Tones[size_t(RefIndex)].Tone;
  } else if (ExNo == ex1ChordID) {
    for (int j = 0; j < v.Count; ++j)
      if (FloorMod(v.Tones[size_t(j)].Tone, 12) == 0) {
        RefIndex = j;
        break;
      }
  }
}

tNoteEx ItemToneOnRoot(const tBasicNote& Def, int Root) {
  tNoteEx t{};
  t.Note = Def;
  // The sounding pitch is the root plus the offset, held within MIDI's 0..127.
  t.Note.Tone = int8_t(std::clamp(Root + Def.Tone, 0, 127));
  t.Note.ChordType = 0;
  tBasicNote def = Def;
  // The letter comes from the definition written on middle C, not from the transposed pitch.
  // BuildItemTones shifts it by RootStep.
  def.Tone = int8_t(def.Tone + 60);
  t.Letter = int8_t(ToneLetter(def));
  return t;
}

void tExTonesID::BuildItemTones(int ItemNo, int VariantNo, bool Reverse, std::vector<tNoteEx>& Out,
                                int& Count) const {
  Count = 0;
  // The item number is clamped, and an item with no variants gives Count 0.
  const TSessionRec& rec = ItemRecs[size_t(std::clamp(ItemNo, 0, kLibraryItems))];
  if (rec.Variants.empty()) return;
  VariantNo = std::clamp(VariantNo, 0, int(rec.Variants.size()) - 1);
  const tChordItem& v = rec.Variants[size_t(VariantNo)];
  // At most Out.size() tones are written; longer variants are cut.
  const int n = std::min<int>(v.Count, int(Out.size()));
  for (int j = 0; j < n; ++j) {
    tNoteEx t = ItemToneOnRoot(v.Tones[size_t(j)], RootBase);
    // The staff step is the definition's letter moved by RootStep, within 0..6.
    t.Step = int8_t(FloorMod(t.Letter + 7 + RootStep, 7));
    t.NoteValue = uint8_t(CurrentNoteValue == nvRubber ? nvWhole : CurrentNoteValue);
    t.EndMark = 0;
    t.Mark = qrCorrect;
    // Reverse writes from the back, so the last definition tone is played first.
    Out[size_t(Reverse ? n - 1 - j : j)] = t;
  }
  Count = n;
}

tNoteEx tExTonesID::ProgressionStep(const tBasicNote& Def) const {
  tNoteEx q{};
  q.Note = Def;
  // The step's chord root, on RootBase.
  q.Note.Tone = int8_t(std::clamp(RootBase + Def.Tone, 0, 127));
  tBasicNote d = Def;
  d.Tone = int8_t(d.Tone + 60);
  d.ChordType = 0;
  q.Letter = int8_t(ToneLetter(d));
  // The letter is used as the step unchanged, with no RootStep shift here.
  q.Step = q.Letter;
  try {
    q.Note.Spelling = int8_t(SpellInKey(q, StaffKey, StaffMode, true));
  } catch (const std::exception&) {
    // A key past the spelling table keeps the tone's plain spelling.
  }
  return q;
}

void tExTonesID::BuildProgressionQuestion() {
  const tChordItem& def = ItemRecs[Item].Variants[0];
  // Buttons of progressions of other lengths would leave only those of the
  // question's length before a chord is heard (one alone names it): every
  // button can be pressed until the progression has sounded.
  for (int n = 1; n <= ItemCount && n < int(AnswerButtons.size()); ++n)
    AnswerButtons[size_t(n)].Enabled = !ItemRecs[ButtonItem[size_t(n)]].Variants.empty();
  // A progression longer than kMaxVoicingSteps is cut to that many chords.
  ToneCount = std::min<uint16_t>(def.Count, kMaxVoicingSteps);
  for (int j = 0; j < ToneCount; ++j) {
    tNoteEx& q = QuestionTones[size_t(j)];
    q = ProgressionStep(def.Tones[size_t(j)]);
    q.Mark = qrCorrect;
  }
  // One start index per step plus one past the last step.
  std::array<int32_t, kMaxVoicingSteps + 1> starts{};
  try {
    BuildVoicing(std::span<const tNoteEx>(QuestionTones.data(), ToneCount), ToneCount, 0, StaffKey, StaffMode,
                 ProgVoicing, AddBassRoot, Remove5thInDom7, ChordTypeTableOf(Library()), VoicedChords, starts);
  } catch (const std::exception& e) {
    ExKernel().ShowErrorBox("Error voicing chord progression", e.what());
    BuildFailed_ = true;
    return;
  }
  // StepStart[j]..StepStart[j + 1] - 1 are the voiced tones of step j.
  for (int j = 0; j <= ToneCount; ++j) StepStart[size_t(j)] = starts[size_t(j)];
}

void tExTonesID::ShowQuestionInfo() {
  // With no info text set, the exercise's own language text is used, number 200 × ExNo + 11.
  std::string text = InfoText.empty() ? ExKernel().LanguageText(200 * ExNo + 11) : InfoText;
  if (ShowFirstTone && AnswerInstruments != 1) {
    // Text 214 for progressions, 213 for simultaneous tones and 212 otherwise.
    const int n = IsChordProg() ? 214 : CurrentPlayStyle == ptSimul ? 213 : 212;
    // Held back, the tone is not silently missing: the line says why.
    text += " - " + (GivenToneKeptBack() ? FirstToneHeldBackNote(ExKernel()) : ExKernel().LanguageText(n));
  }
  SetInfoText(text);
}

void tExTonesID::SetShowFirstTone(bool Show) {
  // The setting is kept even when nothing can be shown now. BuildQuestion applies it to the next
  // question.
  ShowFirstTone = Show;
  if (!OnScreen() || Answered || ToneCount == 0) return;
  if (Show) {
    // A tone already given, or one held back, is not inserted again.
    if (GivenTone >= 0 || GivenToneKeptBack()) return;
    // The first tone played: the top one of a chord played downwards; a
    // descending scale is stored in the order it is played.
    GivenTone = IsDownStyle(CurrentPlayStyle) ? ToneCount - 1 : 0;
    GivenToneState = Settings.GreyGivenTone ? psGrayedVisible : psInserted;
    // What of the key would tell the item beside the given tone goes first.
    HoldBackTellingKey();
    ShowStaffKey();
    tNoteEx t = GivenToneAsShown();
    t.Mark = qrPreselected;
    // The given tone becomes answer tone 0 without an undo step, so the user cannot undo it away.
    InsertAnswerTone(0, t, auNoUndo);
  } else {
    // Only a given tone actually placed in the answer is removed.
    if (GivenTone >= 0 && (GivenToneState == psInserted || GivenToneState == psGrayedVisible) && AnswerCount > 0)
      RemoveAnswerTone(0, auNoUndo);
    // Hidden while greyed, it stays hidden: NewQuestion keeps psGrayedInvisible.
    if (GivenToneState == psGrayedVisible) GivenToneState = psGrayedInvisible;
    GivenTone = -1;
  }
}

// ---------------------------------------------------------------------------
// Playback

void tExTonesID::PlayTones(int Mode) {
  IExerciseSound& snd = ExSound();
  // Both play buttons stay off while sound runs. StopPlaying turns them back on.
  SetControlButton(1, false);
  SetControlButton(2, false);
  AutoReplayStopped = false;
  snd.Stop();
  tSoundVoice voice = Settings.GuitarSoundOn ? Settings.GuitarSound : Settings.PianoSound;
  // Melodic dictation plays 15 velocity steps softer, but only when the velocity is above 20.
  if (ExNo == ex9MeloDict && voice.Velocity > 20) voice.Velocity -= 15;
  // Only the low four bits give the MIDI channel, 0..15.
  const int ch = voice.Channel & 0x0F;
  auto on = [&](int p) { snd.AddPlayEvent(1, MidiValue(0x90 + ch, std::clamp(p, 0, 127), voice.Velocity), 0, kPlayEventMidi); };
  auto off = [&](int p) { snd.AddPlayEvent(1, MidiValue(0x80 + ch, std::clamp(p, 0, 127), 0), 0, kPlayEventMidi); };
  auto wait = [&](int t) { snd.AddPlayEvent(1, t, 0, kPlayEventTimer); };
  // Call events carry the exercise number and a code; the codes queued here are those
  // HandleMessage switches on.
  auto call = [&](int code) { snd.AddPlayEvent(1, ExNo, uint16_t(code), kPlayEventCall); };
  auto chord = [&](std::initializer_list<int> ps, int len) {
    for (int p : ps) on(p);
    wait(len);
    for (int p : ps) off(p);
  };

  int tonicLength = 0;
  // Mode 1 plays the tonic only when PlayTonic is set; mode 4 always plays it, and only it.
  const bool tonic = (Mode == 1 && PlayTonic) || Mode == 4;
  if (tonic) {
    // The tonic is placed against the lowest question tone, or against 60 when there are no tones.
    int base = 60;
    if (IsChordProg() ? StepStart[ToneCount] > 0 : ToneCount > 0) {
      base = 127;
      if (IsChordProg())
        for (int i = 0; i < StepStart[ToneCount]; ++i) base = std::min<int>(base, VoicedChords[size_t(i)].Note.Tone);
      else
        for (int i = 0; i < ToneCount; ++i) base = std::min<int>(base, QuestionTones[size_t(i)].Note.Tone);
    }
    int pc = KeyTonicClass(StaffKey, StaffMode);
    if (ExNo == ex9MeloDict && RefOffset != 0) pc = FloorMod(KeyTonicClass(StaffKey, 0) + RefOffset, 12);
    // The tonic lands at most an octave below the lowest tone: pc 0 with base 64 gives 60, and pc
    // 11 with base 60 gives 71, then 59.
    int r = pc + 12 * (base / 12);
    if (r > base)
      r -= 12;
    else if (r <= base - 12)
      r += 12;
    if (Settings.GuitarSoundOn && Settings.GuitarOctave) r -= 12;
    // Chord cadences are raised until the tonic is at least 40.
    if (TonicKind == 2 || TonicKind == 3)
      while (r < 40) r += 12;
    // Kept for HandleMessage code 1, which turns it into the pending answer tone.
    RefTonePitch = r;
    const int m = StaffMode;
    switch (TonicKind) {
      case 2:
        chord({r, r + 4 - m, r + 7, r + 12}, 1344);
        chord({r - 7, r + 5, r + 9 - m, r + 12}, 672);
        chord({r - 5, r + 2, r + 5, r + 11}, 672);
        chord({r, r + 4 - m, r + 7, r + 12}, 1344);
        wait(1344);
        tonicLength = 5376;
        break;
      case 3:
        // One tonic triad and a pause: 2688 ticks.
        chord({r, r + 4 - m, r + 7}, 1344);
        wait(1344);
        tonicLength = 2688;
        break;
      default:
        on(r);
        wait(1344);
        off(r);
        // Code 1 between the tonic and its octave sets the octave as a pending tone. Code 2 after
        // the octave commits it.
        call(1);
        on(r + 12);
        wait(1344);
        off(r + 12);
        // Controller 123 is MIDI's All Notes Off on the channel.
        snd.AddPlayEvent(1, MidiValue(0xB0 + ch, 123, 0), 0, kPlayEventMidi);
        call(2);
        wait(1344);
        // Three 1344-tick parts: tone, octave and pause.
        tonicLength = 4032;
        TonicPlaying = true;
        break;
    }
  }
  if (ShowFirstTone && Mode == 1) call(3);

  // Metronome of melodic dictation with rhythm.
  if (ExNo == ex9MeloDict && WithRhythm && (Mode == 1 || Mode == 2) &&
      (Settings.MetronomeAudible || Settings.MetronomeShown)) {
    int melodyTicks = 0;
    for (int i = 0; i < ToneCount; ++i) {
      const int nv = QuestionTones[size_t(i)].NoteValue;
      // Only note values 1..6 add length; other values count as zero.
      melodyTicks += nv >= 1 && nv <= 6 ? NoteTicks(ntNormal, nv) : 0;
    }
    // Count-in bars cover the tonic in whole bars of 2688 ticks, at least one: a tonic of 4032
    // gives 2 bars, and none gives 1.
    const int countInBars = Settings.CountIn ? (tonicLength > 0 ? (tonicLength - 1) / 2688 + 1 : 1) : 0;
    // Only whole bars of the melody get clicks; a remainder shorter than a bar is not clicked.
    const int bars = (Settings.MetronomeDuringMelody ? melodyTicks / 2688 : 0) + countInBars;
    // Without a count-in, the metronome track waits for the tonic to end.
    if (Settings.MetronomeDuringMelody && !Settings.CountIn && tonicLength > 0)
      snd.AddPlayEvent(2, tonicLength, 0, kPlayEventTimer);
    for (int b = 0; b < bars; ++b)
      for (int beat = 1; beat <= 4; ++beat)
        snd.QueueRhythmNote(672, beat == 1 ? 0 : 2, !Settings.MetronomeAudible,
                            beat == 1 ? Settings.DownbeatSound : Settings.BeatSound, uint16_t(1024 + beat));
    // Code 4 on the metronome track, which HandleMessage takes without action.
    if (Settings.CountIn && !Settings.MetronomeDuringMelody) snd.AddPlayEvent(2, ExNo, 4, kPlayEventCall);
    // Pads the tones' track to the end of the count-in's last bar: a 4032-tick tonic waits 1344
    // more, reaching 5376, two full bars.
    if (Settings.CountIn) {
      if (tonicLength == 0)
        wait(2688);
      else if (tonicLength % 2688 != 0)
        wait(tonicLength % 2688);
    }
    LastCountInBars = countInBars;
  }

  if (Mode == 1 || Mode == 2) {
    // PlayCount is compared with PlayLimit in StopPlaying to enable a replay.
    ++PlayCount;
    if (IsChordProg()) {
      QueueStepChords(VoicedChords, StepStart.data(), ToneCount);
    } else if (ExNo == ex12IntvSing && !Answered) {
      // Before the answer, interval singing plays the reference tone alone.
      if (RefIndex < ToneCount) snd.QueueTones(QuestionTones, RefIndex, RefIndex, CurrentPlayStyle, voice);
    } else if (ToneCount > 0) {
      int last = ToneCount - 1;
      // A unison played simultaneously sounds one tone, not the same pitch twice on one channel.
      if (ExNo == ex2IntvID && CurrentPlayStyle == ptSimul && ToneCount == 2 &&
          QuestionTones[0].Note.Tone == QuestionTones[1].Note.Tone)
        last = 0;
      snd.QueueTones(QuestionTones, 0, last, CurrentPlayStyle, voice);
    }
  } else if (Mode == 3 && AnswerCount > 0) {
    if (IsChordProg()) {
      // A progression's answer is played by steps, with StepChord as the start of each step in
      // ProgAnswer.
      QueueStepChords(ProgAnswer, StepChord.data(), AnswerCount);
    } else {
      int last = AnswerCount - 1;
      if (ExNo == ex2IntvID && CurrentPlayStyle == ptSimul && AnswerCount == 2 &&
          AnswerTones[0].Note.Tone == AnswerTones[1].Note.Tone)
        last = 0;
      snd.QueueTones(AnswerTones, 0, last, CurrentPlayStyle, voice);
    }
  }
  // Only a question heard before it is answered counts. Code 5 uses this to narrow the answer
  // buttons.
  QuestionSounding_ = (Mode == 1 || Mode == 2) && !Answered;
  // Code 5 at the end of everything queued leads to StopPlaying.
  call(5);
  // Control button 4 is on and focused only while sound runs; StopPlaying turns it off.
  SetControlButton(4, true);
  FocusControlButton(4);
  snd.Play();
}

void tExTonesID::EnableButtonsOfQuestionLength() {
  if (!IsChordProg() || Item == 0 || ItemRecs[Item].Variants.empty()) return;
  // Buttons stay on only for progressions with as many steps as the question: after a 4-chord
  // question, 3-chord items turn off.
  const int count = ItemRecs[Item].Variants[0].Count;
  for (int n = 1; n <= ItemCount && n < int(AnswerButtons.size()); ++n) {
    const TSessionRec& rec = ItemRecs[ButtonItem[size_t(n)]];
    AnswerButtons[size_t(n)].Enabled = !rec.Variants.empty() && rec.Variants[0].Count == count;
  }
}

void tExTonesID::QueueStepChords(const std::vector<tNoteEx>& Tones, const int32_t* Starts, int Steps) {
  tSoundVoice voice = Settings.GuitarSoundOn ? Settings.GuitarSound : Settings.PianoSound;
  for (int j = 0; j < Steps; ++j) {
    const int a = Starts[j], b = Starts[j + 1] - 1;
    // A step is played only if its slice lies inside the tones and its first tone is not pitch 0,
    // an empty slot.
    if (a >= 0 && b >= a && b < int(Tones.size()) && Tones[size_t(a)].Note.Tone != 0)
      ExSound().QueueTones(Tones, a, b, CurrentPlayStyle, voice);
  }
}

// Mode 2 replays the question without the tonic; mode 3 plays the answer given.
void tExTonesID::PlayQuestion() { PlayTones(2); }
void tExTonesID::PlayAnswer() { PlayTones(3); }

void tExTonesID::HandleMessage(int32_t Code) {
  switch (Code) {
    case 1: {
      tBasicNote n{};
      int p = RefTonePitch + 12 + (Settings.GuitarSoundOn && Settings.GuitarOctave ? 12 : 0);
      // Held within 21..108, the 88 keys of a piano.
      n.Tone = int8_t(std::clamp(p, 21, 108));
      PendingTone = n;
      PendingSource = iiNone;
      break;
    }
    case 2:
      CommitInputTone(false, true);
      // After a progression the tonic still counts as playing until code 5.
      if (!IsChordProg()) TonicPlaying = false;
      break;
    case 4: break;
    case 5:
      if (IsChordProg()) TonicPlaying = false;
      // Heard to its end, the progression's length is known: only the
      // buttons of progressions as long stay to be pressed.
      if (QuestionSounding_ && !Answered) EnableButtonsOfQuestionLength();
      StopPlaying(false, true);
      break;
    case 7: ArmAnswerTimers(); break;
    default: break;
  }
}

void tExTonesID::StopPlaying(bool UserStop, bool AllowAutoNext) {
  ExSound().Stop();
  QuestionSounding_ = false;
  // Stopping by hand with unlimited plays ends automatic replay for this question.
  if (UserStop && PlayLimit == 0) AutoReplayStopped = true;
  // Answer timers start when the question is open and either the time limit is on but the screen's
  // timer is not running, or auto replay is on.
  if (!Answered && ((TimeLimitOn && !(OnScreen() && Screen()->QuestionTimeLimitRunning())) || AutoReplay))
    ArmAnswerTimers();
  // A pending tone from the microphone or MIDI input stays. Any other pending tone is dropped.
  if (PendingTone.Tone != 0 && PendingSource != iiNone && PendingSource != iiMicrophone &&
      PendingSource != iiMidi) {
    PendingTone = tBasicNote{};
    PendingSource = iiNone;
  }
  // Replay is allowed after answering, with no limit, or while plays remain: PlayLimit 3 and
  // PlayCount 3 turn it off.
  SetControlButton(1, Answered || PlayLimit == 0 || PlayLimit > PlayCount);
  SetControlButton(2, (Answered || Settings.PlayToneOnClick) && AnswerCount > 0);
  SetControlButton(4, false);
  FocusControlButton(Answered ? 0 : 3);
  TonicPlaying = false;
  // The next question comes by timer only after an answer, and only a correct one when
  // AutoNewOnlyIfCorrect is set.
  if (AllowAutoNext && Answered && AutoNewQuestionOn && (LastCorrect || !AutoNewOnlyIfCorrect)) SetAutoNewTimer(true);
}

void tExTonesID::AutoNewQuestion() {
  // While a tone waits to be committed the automatic question is skipped.
  if (PendingTone.Tone == 0) NewQuestion();
}

void tExTonesID::LoadRangeAndRoot(uint8_t RangeAndRoot, const tRootsNkeySettings& Stored) {
  KeyCount = 0;
  // With bit 0x10 clear the range is preset: all 13 keys, random order, diatonic intervals. The
  // low four bits choose a range, and any value above 2 uses the third: 55..66, 50..73, 48..83.
  RootToGuitar = (RangeAndRoot & 0x10) == 0;
  if (RootToGuitar) {
    tRootsNkeySettings r{};
    for (auto& k : r.Keys) k = 1;
    r.KeyCycle = ksRandom;
    r.ChooseRootTone = 0;
    r.RootPosition = crDiatonicInterval;
    static constexpr uint8_t hi[3] = {66, 73, 83}, lo[3] = {55, 50, 48};
    const int n = std::min(RangeAndRoot & 0x0F, 2);
    r.HighestTone = hi[n];
    r.LowestTone = lo[n];
    LoadRootsAndKeys(r);
  } else {
    LoadRootsAndKeys(Stored);
  }
}

void tExTonesID::LoadTonicOptions(uint8_t TonicOptions) {
  PlayTonic = (TonicOptions & 0x0F) != 0;
  // Low four bits: play the tonic. High four bits: its kind, 1..3, with anything else taken as 1.
  // 0x21 plays the cadence (kind 2).
  TonicKind = uint8_t(TonicOptions >> 4);
  if (TonicKind < 1 || TonicKind > 3) TonicKind = 1;
}

void tExTonesID::ResetExercise(bool ClearResults) {
  TExerciseBaseClass::ResetExercise(ClearResults);
  ResetControlButtons(3, true, txReset);
  RootBase = 60;
  HighestTone = LowestTone = 60;
  // The last question's key goes with it: the staff shows C major again.
  StaffKey = 0;
  StaffMode = 0;
  KeyHeldBack_ = KeyNameHeldBack_ = false;
  ShowStaffKey();
  CurrentPlayStyle = ptSimul;
  Reversed = false;
  ToneCount = 0;
  AnswerCount = 0;
  TonicPlaying = false;
  WinState.RightFrameButton = WinState.WrongFrameButton = 0;
  WinState.VisibleElements &= ~(ElementBit(ewButtonFrameCorrect) | ElementBit(ewButtonFrameWrong));
  // Answered and correct with no pending tone: nothing counts as an open question after a reset.
  Answered = true;
  LastCorrect = true;
  PendingTone = tBasicNote{};
  PendingSource = iiNone;
  UndoCount = 0;
  // Per-item counts and the first-question flag are cleared only when the results go.
  if (ClearResults) {
    for (auto& r : ItemRecs) r.Asked = r.Correct = 0;
    FirstQuestion = true;
  }
  StepCursor = 0;
  for (int i = 0; i <= 10; ++i) StepChord[size_t(i)] = 0;
  DrawInstruments();
}

void tExTonesID::AttachScreen(IExerciseScreen& S) {
  HeldKeys.clear();
  IExerciseKernel& kernel = ExKernel();
  // Sends the program of both the piano and the guitar voice before the screen is attached, so
  // either can sound at once.
  if (kernel.SendProgramChangeOn()) {
    ExSound().SendProgramChange(Settings.PianoSound.Program, Settings.PianoSound.Channel);
    ExSound().SendProgramChange(Settings.GuitarSound.Program, Settings.GuitarSound.Channel);
  }
  tInstrumentExercise::AttachScreen(S);
  DrawInstruments();
}

int tExTonesID::StoreItemCounts(uint16_t* Asked, uint16_t* Correct, int Capacity) const {
  // The count is the smaller of the library's item count and Capacity, within 0..kLibraryItems.
  // Item i goes to index i - 1, and a null array is skipped.
  const int n = std::clamp(std::min(LibraryItems, Capacity), 0, kLibraryItems);
  for (int i = 1; i <= n; ++i) {
    if (Asked) Asked[i - 1] = ItemRecs[size_t(i)].Asked;
    if (Correct) Correct[i - 1] = ItemRecs[size_t(i)].Correct;
  }
  return n;
}
