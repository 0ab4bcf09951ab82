// SPDX-License-Identifier: GPL-3.0-or-later
// tExTonesID: the common engine of the seven exercises that play tones and
// ask the user to name or reproduce them (chord, interval, inversion and
// scale identification, melodic dictation, chord progressions and interval
// singing). It keeps the item selection and the question pool, builds one
// question at a time (key, item, style, variant, mode, root, spelling),
// plays it on the sequencer, takes the answer as tones (instruments, MIDI,
// microphone, staff steps) or as an answer button, and checks and grades it.
//
// The screen instruments and the answer grid belong to the common module:
// it forwards mouse presses as pitches (the instruments' hit tests give
// them) and reads the answer-button captions and states kept here.
#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/DataAxs_Records.h"
#include "data/Seams.h"
#include "data/HmTypes.h"
#include "exercises/ExerciseBase.h"
#include "exercises/ExerciseServices.h"
#include "exercises/Rytme.h"
#include "theory/ChordUtils.h"

// Playing styles, numbered as the sequencer's queueing numbers them.
enum : uint8_t {
  ptSimul = 0, ptArpUp = 1, ptArpDown = 2, ptOmv = 3, ptMelodic = 4, ptArpUpKling = 5, ptArpDownKling = 6
};

enum tInputInstrument : uint8_t { iiNone, iiStaff, iiPiano, iiMicrophone, iiGuitar, iiMidi, iiStaffToneremove };

enum tPreSelectShowState : uint8_t { psNotShown, psInserted, psGrayedVisible, psGrayedInvisible };

// Language texts the tone exercises show.
enum : int {
  txFirstQuestionHint = 268, txToneLine = 269, txCorrect = 230, txWrongPattern = 236, txWrongNoMatch = 234,
  txWrongOther = 235, txSpellingHint = 237, txMelodyRhythmResult = 238, txMelodyResult = 1810,
  txRootsRight = 221, txRootsCount = 222, txTypesRight = 223, txTypesCount = 224, txSingUp = 455,
  txSingDown = 456, txNoLastTone = 1945, txSingNow = 267, txReset = 406, txMelodyYours = 1815,
  txMelodyRight = 1816
};

struct tChordUndoItem {
  tNoteEx Tone;
  tUndoChangeType Change = ctInsertTone;
  int32_t Index = 0;
  bool FirstInGroup = false;
};
inline constexpr int kUndoItems = 24;

struct TSessionRec {
  tChordVariants Variants;
  uint16_t Asked = 0;
  uint16_t Correct = 0;
  std::string Name;
  int32_t Button = 0;  // answer button number, 0 = not selected
};

// The user's settings the tone exercises read (written by the kernel from
// the settings record and the exercise's permissions).
struct tToneSettings {
  tNoteIdentification NoteID = niAbsolute;
  bool PlayToneOnClick = false;
  tAutoAnswer AutoAnswer = aaDisabled;
  bool MidiPendingMode = false;
  bool GreyGivenTone = false;     // the given first tone is shown greyed
  bool GuitarSoundOn = false;     // the fretboard is the answer instrument
  bool GuitarOctave = true;       // the guitar sounds an octave lower
  bool ShowKeySignature = true;   // the staff shows the key (key-relative naming)
  bool MetronomeAudible = true;
  bool MetronomeShown = true;
  bool MetronomeDuringMelody = false;
  bool CountIn = true;
  int InstrumentTranspose = 0;
  int PianoLowest = 21, PianoHighest = 108;  // the piano's shown range
  tSoundVoice PianoSound{0, 0, 95, 60};
  tSoundVoice GuitarSound{1, 24, 95, 60};
  tSoundVoice DownbeatSound{9, 0, 125, 56};
  tSoundVoice BeatSound{9, 0, 110, 37};
  // Chord progressions on the staff: 6 = steps as boxes, else voiced chords.
  uint8_t ProgressionDisplay = 1;
};

class TSheet;
class tPiano;
class tGuitar;
class QPainter;
class QColor;

// The box of a text under the tones from x left to right on the staff, its
// bottom at bottom: two lines high, at least as wide as the tones and 60
// more, wider where the text would need a third line.
QRect StaffLabelBox(const QFontMetrics& fm, const QString& text, int left, int right, int bottom);

// A tone of an item definition (tones counted from C = 60) placed on Root:
// the note moved there (kept within 0 to 127, no chord type) with the
// letter of its definition.
tNoteEx ItemToneOnRoot(const tBasicNote& Def, int Root);

class tExTonesID : public tInstrumentExercise {
 public:
  tExTonesID(uint8_t ExerciseNo, int MaxToneCount, bool ChordLayout, int LibraryItemCount, int SamePitch);
  ~tExTonesID() override;

  // --- protocol
  void AutoNewQuestion() override;
  void ResetExercise(bool ClearResults) override;
  void MidiInput(int32_t Message) override;
  void HandleMessage(int32_t Code) override;
  void NewQuestion() override;
  void PlayQuestion() override;
  void PlayAnswer() override;
  void CheckAnswer() override;
  void StopPlaying(bool UserStop, bool AllowAutoNext) override;
  void Undo() override;
  void AttachScreen(IExerciseScreen& Screen) override;

  // --- engine
  virtual void QuestionBuilt() {}
  virtual void ChooseQuestionItem();
  virtual void ShowQuestionInfo();
  virtual void SetShowFirstTone(bool Show);

  void LoadSelection(const tChordExSetupV5& Options, int Count, const tString51* Names, const tBasicChord* Defs,
                     const uint8_t* ToneCounts);
  void LoadRootsAndKeys(const tRootsNkeySettings& Settings);
  // The stored range-and-root byte: random roots in every key within the
  // tone range of its low nibble (bit $10 clear), else the stored roots and
  // keys; KeyCount starts again.
  void LoadRangeAndRoot(uint8_t RangeAndRoot, const tRootsNkeySettings& Stored);
  // The stored tonic byte: PlayTonic and TonicKind (1 to 3).
  void LoadTonicOptions(uint8_t TonicOptions);
  int DrawPoolItem();
  // Builds the question; false when no root tone fits (error box shown).
  bool BuildQuestion();
  // Root tones allowed for the current item, variant and key (inclusive
  // range LowestRoot .. LowestRoot + RootRange, moved by RangeShift).
  std::vector<int> CollectRootCandidates(tChordRootOptions Rule) const;
  // Fills QuestionTones from variant Variant of Item on RootBase.
  void BuildItemTones(int ItemNo, int VariantNo, bool Reverse, std::vector<tNoteEx>& Out, int& Count) const;
  // One step of a progression on RootBase, spelled in the question's key: the
  // question and the answer buttons build their steps alike.
  tNoteEx ProgressionStep(const tBasicNote& Def) const;

  // --- playback
  void PlayTones(int Mode);

  // --- answer entry
  void SetPendingTone(tInputInstrument Source, tBasicNote Note);
  void CommitInputTone(bool Remove, bool Discard);
  void EnterTone(tNoteEx Tone, bool Remove, tAllowUndo UndoMode, int Position);
  void InsertAnswerTone(int Index, const tNoteEx& Tone, tAllowUndo UndoMode);
  void RemoveAnswerTone(int Index, tAllowUndo UndoMode);
  void PushUndo(tUndoChangeType Change, int Index, bool FirstInGroup, const tNoteEx& Tone);
  void RemoveAllAnswerTones();
  void MicrophoneTone(int Pitch);
  void HandleKey(uint16_t& Key, bool Command);
  void InsertStaffTone(int Step);
  void InsertPendingTone();
  // Instruments: the common module gives the pitch its hit test found.
  // StringNo: the fretboard string the tone was taken from (0 = none).
  // Puts every tone without a playable string on the lowest string that holds it.
  static void PlaceOnStrings(const tGuitar& Guitar, tNoteEx* Tones, int Count);
  void InstrumentMouseDown(tInputInstrument Source, int Pitch, int Spelling = 0, int StringNo = 0);
  void InstrumentMouseUp(bool RightButton);
  // A staff click in the key area plays the tonic when it can.
  void StaffKeyAreaClick();

  // --- chord progressions: steps of the answer
  void SetStepChord(bool Clear, int Step, tInputInstrument Source, bool WithUndo, bool Play, tBasicNote Note);
  void ChordQualityButtonClick(int Tag);
  bool StepComplete(int Step) const;

  // --- displays
  void DrawInstruments() override;
  void DrawStaff(TSheet& Sheet);
  void DrawPiano(tPiano& Piano);
  void DrawAnswerLabels(TSheet& Sheet, int Count);
  void DrawFretboard(tGuitar& Guitar);
  // Answer tones shown: the answer, and the right answer after a wrong check.
  int DisplayedToneCount() const;

  // --- checking
  int CountRightTones() const;
  int MatchAnswerItem() const;
  void EvaluateAnswer(int Choice, int Right, int Second);
  std::string AnswerText() const;

  // --- answer buttons
  void SetupAnswerButtons();
  void AnswerButtonClick(int ButtonNo, bool Play);
  void AnswerButtonMouseUp(int ButtonNo, bool RightButton);
  std::string SelectedToneNames();

  // Counts of items 1..min(LibraryItems, Capacity) for the result record;
  // returns how many were written.
  int StoreItemCounts(uint16_t* Asked, uint16_t* Correct, int Capacity) const;

  tToneSettings Settings;

  // --- data
  std::array<tChordUndoItem, kUndoItems> UndoItems{};
  int32_t UndoCount = 0;
  std::vector<tNoteEx> ProgAnswer;
  std::vector<tNoteEx> VoicedChords;
  std::array<int32_t, 25> StepChord{};
  std::array<int32_t, 13> StepStart{};
  int32_t StepCursor = 0;
  std::array<TSessionRec, kLibraryItems + 1> ItemRecs;  // 1..120
  std::array<uint8_t, kLibraryItems + 2> ButtonItem{};  // 1..121
  std::vector<uint8_t> Pool;
  int32_t PoolCount = 0;
  int32_t LibraryItems = 0;
  std::array<uint8_t, 4> Styles{};  // 1..3
  uint8_t StyleCount = 1;
  std::array<int32_t, 14> Keys{};   // 1..13
  int32_t KeyCount = 0;
  tKeySignCycleV5 KeyCycle = ksRandom;
  int32_t KeyIndex = 1;
  tChordRootOptions RootPosition = crAllTones;
  bool ChooseRootTone = false;
  tChordVoicingV5 ChordVoicing = cvRoot;
  uint8_t CurrentPlayStyle = ptSimul;
  std::vector<tNoteEx> QuestionTones;
  bool Reversed = false;
  uint16_t ToneCount = 0;
  uint8_t Item = 0;
  int32_t Variant = 0;
  uint8_t PrevItem = 0;
  uint8_t RootBase = 60;
  uint8_t PrevRoot = 0;
  int32_t RootStep = 0;
  int32_t RefOffset = 0;
  int32_t RefIndex = 0;
  uint8_t MaxTones = 12;
  uint8_t AnswerCount = 0;
  std::vector<tNoteEx> AnswerTones;
  int32_t GivenTone = -1;
  tPreSelectShowState GivenToneState = psNotShown;
  bool ShowFirstTone = false;
  bool PlayTonic = false;
  bool WithRhythm = false;
  uint8_t TonicKind = 1;
  tChordProgVoicingV5 ProgVoicing = cpvAllRoot;
  bool AddBassRoot = false;
  bool Remove5thInDom7 = false;
  bool TonicPlaying = false;
  std::string InfoText;

  int32_t RefTonePitch = 0;
  tBasicNote PendingTone{};
  tInputInstrument PendingSource = iiNone;
  uint8_t MaxSamePitch = 1;
  uint8_t MatchedItem = 0;
  bool AnsweredDescending = false;  // interval singing: the sung answer lay below
  bool FirstQuestion = true;
  bool QuestionAsked = false;
  int32_t ChordQualityPressed = -1;  // chord-quality button shown pressed (-1 no alteration)
  std::vector<int> HeldKeys;         // MIDI keys held down

  // Answer grid: captions and states of buttons 1..ButtonsCreated.
  struct tAnswerButtonState {
    std::string Caption;
    bool Enabled = false;
    bool Visible = false;
  };
  std::vector<tAnswerButtonState> AnswerButtons;  // [0] unused
  int32_t FlashButtonTag = 0;                     // 4 = the right button flashes
  std::array<bool, 19> ChordQualityShown{};       // chord-quality buttons 0..18
  bool ChordQualityPanelEnabled = false;
  bool TipNineShown = false;
  int32_t LastCountInBars = 0;  // count-in bars of the last melodic playback

 protected:
  struct tStaffLabel {
    int First, Last;  // the tones the text stands under
    std::string Text;
    const QColor& Color;
  };
  bool KeyRelativeNaming() const;
  // A key that would tell the question's item is kept back until the
  // answer brings it: the whole key (the staff shows C without a name, tone
  // names are absolute), or only its name where just the mode would tell.
  int32_t ShownStaffKey() const override { return KeyHeldBack_ && !Answered ? 0 : StaffKey; }
  bool KeyNameShown() const override { return Answered || !(KeyHeldBack_ || KeyNameHeldBack_); }
  // Decides what of the question's key is kept back (never less than so far
  // in this question: what was kept back has not been seen).
  void HoldBackTellingKey();
  // What of the key a set-up keeps back: the whole key, or its name only,
  // with a given tone (Given) or without, in a playing style.
  void KeyKeptBack(bool Given, int Style, bool& Whole, bool& Name) const;
  // Mode, key and reference tone of Item in its Variant and the playing
  // style, on the key entry in StaffKey (TonicMode: the entry's major or
  // minor tonic where a scale begins on it).
  void PlaceItem(int TonicMode);
  // Over every question of the set-up with the first tone given: keeps the
  // key back, or else the given tone, in the playing styles where the
  // screen would tell the item.
  void DecideGivenTone();
  bool GivenToneKeptBack() const { return GivenToneDecided_ && (ToneBackStyles_ >> DrawnStyle_ & 1) != 0; }
  // What the screen shows of the question as placed with its first tone
  // given, but for the root: the key and its name as shown, the given tone
  // above the root, the playing style.
  struct tGivenToneView {
    int ShownKey, ShownName, Given, Style;
  };
  tGivenToneView GivenToneView() const;
  // All of it as one number with the question on Root: the given tone as
  // written, by its pitch (Octave) or its pitch class.
  static int64_t GivenToneScreen(const tGivenToneView& View, int Root, bool Octave);
  // The root candidates less those whose given tone would single out the
  // item by where it lies in the range.
  void DropTellingRoots(std::vector<int>& Roots) const;
  // The mode of the key an item is asked in (0 major, 1 minor).
  int ItemMode(int ItemNo) const;
  // With the root tone drawn from the key entries: how an item moves the
  // key signature away from the major key of its root tone (items with the
  // same value get the same signature on the same root tone).
  int RootToneKeyShift(int ItemNo) const;
  template <class Args>
  void FillInstrumentArgs(Args& a) const;
  void DrawStaffLabels(TSheet& Sheet, QPainter& P, const std::vector<tStaffLabel>& Labels) const;
  void DrawProgressionStaff(TSheet& Sheet);
  // The two lines of step j go at Xs[j] (centre) and Tops[j]; a step whose
  // Xs is negative has no place on the staff and is left out.
  void DrawStepTexts(QPainter& P, const std::vector<int>& Xs, const std::vector<int>& Tops) const;
  int NoteIdentification() const;
  void RefreshAnswerButtons();
  void AfterAnswerChange();
  int ReferenceLetterOffset() const;
  void BuildProgressionQuestion();
  void VoiceAnswerSteps();
  void CheckProgression();
  void FinishEvaluation();
  // Chord progressions: the answer buttons of progressions as long as the
  // question's (once it has been heard).
  void EnableButtonsOfQuestionLength();
  void QueueStepChords(const std::vector<tNoteEx>& Tones, const int32_t* Starts, int Steps);
  bool IsChordProg() const { return ExNo == ex10ChordProg; }
  void SoundPending(const tBasicNote& Note, tInputInstrument Source);
  void ReleasePendingSound();
  tBasicNote DefaultSpelled(int Pitch) const;
  // A copy of the given question tone as the answer shows it.
  tNoteEx GivenToneAsShown() const;
  // Whether answer tones take the question's spellings (with the answer).
  bool SpelledAsAsked() const;
  // The answer brings the question's own spellings to the answer tones that
  // came without one (from an instrument, MIDI or the microphone, written as
  // the key shown writes them), the given tone among them; tones written on
  // the staff keep the user's spelling (call before the staff shows the key
  // of the answer).
  void SpellAnswerAsAsked();
  bool BuildFailed_ = false;
  bool KeyHeldBack_ = false;
  bool KeyNameHeldBack_ = false;
  bool GivenToneDecided_ = false;
  uint8_t KeyBackStyles_ = 0;   // playing styles (bits) whose given tone needs the key kept back
  uint8_t ToneBackStyles_ = 0;  // and those whose given tone waits for the answer
  std::vector<int64_t> TellingScreens_;  // sorted: screens of one item only, whose roots are not drawn
  int DecidedOnFretboard_ = -1;          // RangeOnFretboard when the decision was made
  uint8_t DrawnStyle_ = ptSimul;  // the playing style drawn for the question
  bool QuestionSounding_ = false;  // the question is played (its end reached: HandleMessage 5)
  bool UndoRefusedGroup_ = false;  // a group longer than the undo list is not kept
  tBasicNote PendingStep_{};
  int SoundingPending_ = 0;
  int EchoedMidi_[128] = {};
};

// Pitch class tone of a key signature (fifths) in a mode, 0..11.
int KeyTonicClass(int KeyFifths, int Mode);
// Major key signature whose tonic has pitch class Pc.
int MajorKeyOfClass(int Pc);
// Chord-type number of chord-quality button Tag (0..18), 255 for none.
int ChordQualityType(int Tag);
