// SPDX-License-Identifier: GPL-3.0-or-later
// Rhythm model of the rhythm exercises and of the rhythm of melodic
// dictation: the time base (2688 ticks per whole note), the note-value and
// time-signature tables, the event records of a rhythm and the four rhythm
// classes with their beat-group queries. Generation, drawing, playback and
// evaluation work on these structures (they live beside this module).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <QImage>

#include "data/HmTypes.h"
#include "data/NonCopyable.h"

class IWavePlayer;
class QPainter;
class tBasicStaff;
struct TRhythmExSetupV5;

// ---------------------------------------------------------------------------
// Time base

inline constexpr int32_t kWholeNoteTicks = 2688;
// At this tempo one tick lasts one millisecond (the sequencer's time unit).
inline constexpr int kRhythmBaseTempo = 90;

enum tNoteValue : uint8_t { nvRubber = 0, nvWhole, nvHalf, nvQuarter, nvEighth, nv16th, nv32th };
// Set of tNoteValue, bit n = value n.
using tNoteValueSet = uint8_t;
enum tNoteType : uint8_t { ntNormal = 0, ntDotted, ntTriplet };

// Program-wide note-input state beside CurrentNoteValue, set by the note-tool
// actions of the common module and read by the staff sheet and the exercises:
// rest toggle, dotted/triplet toggle (exclusive), tie toggle.
extern bool NoteInputRest;
extern tNoteType NoteInputType;
extern bool NoteInputTie;
enum tHowClose : uint8_t { hcLate = 0, hcEarly, hcWrong, hcCorrect, hcNotEvaluated };
enum tRhythmChangeType : uint8_t { rcRemove = 0, rcDivide };
enum tUndoChangeType : uint8_t { ctInsertTone = 0, ctRemoveTone };
enum tAllowUndo : uint8_t { auNoUndo = 0, auUndoFirstInGroup, auUndoNotFirstInGroup };

// Written length in ticks of a note value 1..6 of a note type; a value
// outside 1..6 or a type outside the three throws std::out_of_range.
int32_t NoteTicks(tNoteType Type, int Value);

// ms = ticks * 90 div T and ticks = ms * T div 90 (64-bit intermediates).
// A tempo below 1 counts as the reference tempo 90.
int32_t TicksToMs(int32_t Ticks, int Tempo);
int32_t MsToTicks(int32_t Ms, int Tempo);

// ---------------------------------------------------------------------------
// Time signatures

inline constexpr int kTimeSigCount = 14;

struct tGroup {
  uint8_t Units = 0;  // length of the beat group in denominator units
  uint8_t Beats = 0;  // beats in that group
};
using TGroups = std::array<tGroup, 4>;

// One time signature.
struct TTaktart {
  QImage Picture;  // from the picture registry (shared, not copied)
  uint8_t Numerator = 0;
  uint8_t Denominator = 0;
  uint8_t GroupCount = 0;  // 1..4
  bool BeamAcrossBeats = false;
  TGroups Groups{};
};

// The fourteen signatures in set-up order (index 1..14; index 0 unused).
const TTaktart& TimeSigTable(int Index);
// Bar length in 32nd notes by signature index 1..14 (0 for other indexes).
int BarLength32(int Index);
// Note value of the beat unit by denominator 1..8 (1, 2, 0, 3, 0, 0, 0, 4).
int MinTieValue(int Denominator);
// Picture names of the rhythm glyphs in the picture registry.
std::string NoteImageName(int Value);      // 1..6 whole..32nd
std::string TimeSigImageName(int Index);   // 1..14

// ---------------------------------------------------------------------------
// The 23 note-value entries of a rhythm set-up

inline constexpr int kSetupValueCount = 23;

struct tSetupNote {
  uint8_t Value = 0;  // 1..6
  tNoteType NoteType = ntNormal;
  bool Flag1 = false;
  bool Flag2 = false;
};

// Length of entry 1..23 in 32nd notes (0 outside).
int SetupValueLength32(int Entry);
// Entries whose length carries a factor 3 (dotted values, patterns 2 and 4).
bool IsTernaryValue(int Entry);
// Rows of pattern p (1..8) of the eight beamed figures.
std::span<const tSetupNote> RhythmPattern(int Pattern);

// A set of small numbers as the stored set-up pages use them.
using tByteSet = std::bitset<256>;

// Drops the note-value entries that cannot be used with the chosen time
// signatures and adds what a bar needs to be filled. An empty set becomes
// {4} (entry 4 of the table, the eighth).
void FilterRhythmNoteValues(tByteSet& Values, const tByteSet& TimeSigs, bool DropTernary);

// ---------------------------------------------------------------------------
// Event records

// One event of a voice (52 bytes in memory, natural alignment).
struct tQuestRhythm {
  int32_t Ticks = 0;
  uint8_t Value = 0;
  tNoteType NoteType = ntNormal;
  bool IsRest = false;
  bool TiedToPrevious = false;
  bool IsFiller = false;
  int32_t OnsetMs = 0;
  uint8_t TripletPos = 0;
  uint8_t BarNo = 0;
  uint8_t BarEnd = 0;     // 1 ends a bar, 2 last event of the voice
  uint8_t BeamGroup = 0;  // 0 = not beamed
  bool BeatBreak = false;
  bool HookRight = false;
  int32_t GlyphX = 0;
  int32_t GlyphY = 0;
  int32_t DisplayRow = 0;
  int32_t PlayTicks = 0;
  uint8_t Weight = 0;
  tHowClose Verdict = hcLate;
  tHowClose ReleaseVerdict = hcLate;
  int32_t MatchedClap = 0;
  int32_t DeviationMs = 0;
};
static_assert(sizeof(tQuestRhythm) == 52);

// One clap of an answer.
struct tAnswerRhythm {
  int32_t PressMs = 0;
  int32_t ReleaseMs = 0;
  int32_t PressDX = 0;
  int32_t ReleaseDX = 0;
  int32_t PressEvent = 0;
  int32_t ReleaseEvent = 0;  // -1 while the clap is held
  int32_t MatchedNote = 0;   // -1 not evaluated, 0 not accepted, else the note
};
static_assert(sizeof(tAnswerRhythm) == 28);

struct tRhythmChange {
  uint16_t EventIndex = 0;
  tRhythmChangeType Type = rcRemove;
};

struct tRhythmUndoItem {
  tQuestRhythm Event;
  tUndoChangeType Change = ctInsertTone;
  int32_t Index = 0;
  bool FirstInGroup = false;
};

struct tScreenRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// ---------------------------------------------------------------------------
// Rhythm objects

inline constexpr int kVoiceEvents = 770;
inline constexpr int kRhythmEvents = 1541;  // index 0 unused, two voices
// The first event of the second voice (where a written answer begins).
inline constexpr int kFirstAnswer = kVoiceEvents + 1;
// The sequencer track the rhythm exercises' clicks and calls play on, and
// the one their notes play on (it holds a bar while clicks count in).
inline constexpr int kClickTrack = 2;
inline constexpr int kNoteTrack = 1;
inline constexpr int kMaxSetupSteps = 200;
// Longest rhythm: the set-up page offers up to 12 bars (the drawing keeps
// bar ends for 12 bars); 12 bars of 4/2 are 64,512 ticks, so positions are
// 32-bit and a voice of 32nds (768 events) still fits in its 770 slots.
inline constexpr int kMaxRhythmBars = 12;

class tBasicRhythm : private TNonCopyable {
 public:
  // Takes the note and time-signature pictures from the picture registry;
  // a failure on the note pictures shows "error reading noteimages" and
  // construction goes on with the pictures read so far.
  tBasicRhythm();
  virtual ~tBasicRhythm() = default;

  // Makes signature s (1..14) current: BeatTicks, BarTicks, GroupTicks.
  // Outside 1..14 throws std::out_of_range.
  void SetTimeSignature(int s);

  // Beat-group queries on a tick position of the current signature. Before
  // a signature is set the whole bar (BarTicks) counts as one group of one
  // beat, so nothing divides by zero.
  bool IsOnGroupStart(int32_t Pos) const;
  bool IsOnBeat(int32_t Pos) const;
  int32_t GroupLengthAt(int32_t Pos) const;
  int32_t TicksToGroupEnd(int32_t Pos) const;

  // Voice 1 from and to the note list of melodic dictation.
  void LoadFromNotes(std::span<const tNoteEx> Notes, int Count);
  void StoreToNotes(std::span<tNoteEx> Notes) const;

  // Generator (Rytme_Generator.cpp). LoadSetup prepares the steps, fill
  // lengths and options of a set-up (values out of range are clamped:
  // bars 1..12, strictness 0..2, corrections 0..5); Generate builds voice 1.
  void LoadSetup(const TRhythmExSetupV5& Setup);
  void Generate();
  // Beam groups / partial-beam directions and swing-adjusted PlayTicks of
  // voice 0 or 1; neither touches an event outside the voice.
  void ComputeBeams(int Voice);
  void ComputePlayTicks(int Voice);
  // Playback (Rytme_Playback.cpp): the options of the main window's menu
  // (clicks while a rhythm plays, clicks while the user claps, a lead-in
  // bar before a clapped answer), set by the exercise.
  struct tPlayOptions {
    bool MetronomeWhilePlaying = true;
    bool MetronomeWhileClapping = true;
    bool LeadIn = false;
  };
  tPlayOptions PlayOptions;
  // One bar of clicks (track 2) of the current signature; CodeAfter and
  // MidCode call events go to exercise ExNo; EndTimer holds track 1 a bar.
  // AloneClicks: bit k - 1 set when click k is played where no clap is
  // expected (a count-in, clicks of a rhythm played with no note near).
  void QueueMetronomeBar(int ExNo, int CodeAfter, int MidCode, bool EndTimer, bool Sounding, uint32_t AloneClicks = 0);
  // What is left of a sounding bar of clicks From ticks into it (the bar
  // goes on after the sequencer was stopped there): what is left of a click
  // already begun is a silent wait, the clicks and calls from From on come
  // at their places; a MidCode whose place has passed comes at once (0: none,
  // it has come). Track 1 and starting the sequencer are the caller's.
  void QueueMetronomeBarFrom(int ExNo, int CodeAfter, int MidCode, int32_t From);
  // The clicks of a bar of the current signature and the ticks between them.
  void BarClicks(int& Count, int32_t& Ticks);
  // Count < 0 = NumBars bars of clapping clicks, then call code 8.
  void QueueAnswerBars(int ExNo, int Count);
  // A voice on track 1 (ties merged into one note) with its bar clicks.
  void QueueRhythm(int ExNo, int Voice, bool CountIn);
  // Horizontal space of a duration by the spacing setting (0, 1, 2, else fixed).
  int32_t NoteSpace(int32_t Ticks) const;
  // The spacing setting: NoteSpacing when set (0 or more), else the user's.
  int Spacing() const;
  int NoteSpacing = -1;

  // Drawing (Rytme_Layout.h / Rytme_Draw.cpp). ApplyLayout stores the glyph
  // positions of a voice laid out at Width and the bar ends; Draw lays the
  // voice out at its staff's paint-box width, paints it off screen and hands
  // the picture to the paint box (sized to the rows it needs). The second
  // form paints onto a canvas inside a paint handler.
  void ApplyLayout(int Voice, int32_t Width, int32_t MinHeight = 0);
  void Draw(int Voice);
  void Draw(int Voice, QPainter& Canvas, int32_t Width, int32_t MinHeight = 0);
  // The voice as a picture of Width (height as the rows need), background white.
  QImage RenderVoice(int Voice, int32_t Width);
  // Paints Voice in a paint handler of its own staff, laid out at that
  // staff's paint-box width (the last width used without a staff).
  void PaintOnStaff(int Voice, QPainter& Canvas);
  // The verdict icon under each evaluated event of voice 1.
  void DrawVerdicts();
  void DrawVerdicts(QPainter& Canvas) const;
  // One verdict icon (tHowClose) under event Index, as laid out last.
  void PaintVerdictIcon(QPainter& Canvas, int Index, int Verdict) const;
  // The yellow ring that marks event Index (painted below the notes).
  void PaintMarkRing(QPainter& Canvas, int Index) const;
  // Bar cursor under bar Bar of Voice (outside 1..NumBars: erase on every
  // row); the request goes to RhythmMarkState and the paint box repaints.
  void MarkBar(int Bar, int Voice);
  void EraseCursor(QPainter& Canvas);
  void DrawCursor(int32_t X1, int32_t X2, int32_t Y, QPainter& Canvas);
  // Paints a pending cursor request of RhythmMarkState (paint handlers).
  // With Voice 0 or 1 only a cursor meant for that voice's staff.
  void PaintPendingCursor(QPainter& Canvas, int Voice = -1);
  std::array<int32_t, 2> LaidWidth{};   // width of the last layout per voice
  std::array<int32_t, 2> LaidHeight{};  // its paint-box height

  // First and last event index of a voice (last < first when empty).
  static int FirstOfVoice(int Voice) { return Voice == 0 ? 1 : kVoiceEvents + 1; }
  int LastOfVoice(int Voice) const { return LastIndex[Voice == 0 ? 0 : 1]; }

  // Range-checked event access (0..1540).
  tQuestRhythm& Event(int Index);
  const tQuestRhythm& Event(int Index) const;

  tScreenRect CursorRect;
  std::array<QImage, 7> NoteImages{};  // 1..6, from the picture registry
  std::array<tSetupNote, kMaxSetupSteps + 1> SetupNotes{};
  std::array<int32_t, kMaxSetupSteps + 1> StepFirst{};
  std::array<int32_t, kMaxSetupSteps + 1> StepTicks{};
  int32_t StepCount = 0;
  uint32_t SyncopeSteps = 0;  // set of 0..23
  std::array<int32_t, kMaxSetupSteps + 1> PossibleSteps{};
  int32_t PossibleCount = 0;
  std::array<int32_t, kMaxSetupSteps + 1> AltSteps{};
  int32_t AltCount = 0;
  std::array<int32_t, 13> FillLengths{};
  int32_t FillCount = 0;
  std::array<uint8_t, kTimeSigCount + 1> TimeSigList{};  // 1..14
  uint8_t TimeSigCount = 0;
  bool TiesOn = false;
  bool RestsOn = false;
  int32_t SwingBits = 0;
  std::array<tBasicStaff*, 2> StaffHolders{};  // lent by the exercise
  std::array<TTaktart, kTimeSigCount + 1> TimeSigs{};  // 1..14
  std::array<tQuestRhythm, kRhythmEvents> Events{};
  std::array<uint16_t, 2> LastIndex{0, kVoiceEvents};
  uint8_t CurTimeSig = 0;
  int32_t BarTicks = kWholeNoteTicks;
  int32_t BeatTicks = 0;
  std::array<uint16_t, 5> GroupTicks{};  // 1..4
  uint8_t NumBars = 0;
  int32_t FinalValue = 0;
  std::array<std::array<int32_t, 13>, 2> BarEndX{};  // [voice][1..12]
  std::array<std::array<int32_t, 13>, 2> BarRow{};
  bool CountInActive = false;
  bool FirstIsBarRest = false;
  bool EvaluateLength = false;
  uint8_t Corrections = 0;
  int32_t StrictnessLevel = 1;
  bool FirstClapSeen = false;

 private:
  struct tGroupTable {
    int n;
    int32_t bar;
    std::array<int32_t, 5> g;      // 1..4
    std::array<int32_t, 5> beat;   // beat length per group 1..4
  };
  tGroupTable Groups() const;
  // The clicks and calls of a bar from From ticks into it on (see the two
  // above); no closing wait, the sequencer not started.
  void QueueBarClicks(int ExNo, int CodeAfter, int MidCode, bool Sounding, uint32_t AloneClicks, int32_t From);
};

class tClapRhythm : public tBasicRhythm {
 public:
  tClapRhythm();
  // The release of the last press (0 = now): stores its time relative to
  // the answer start; ignored when no clap is held.
  void RecordRelease(int32_t TimeMs);
  // With First the answer starts at TimeMs (0 = now): claps taken during a
  // count-in are made relative to it. Otherwise a press at TimeMs.
  // RecordTempo is taken from CurrentTempo (never below 1).
  void RecordClap(bool First, int32_t TimeMs);
  // The answer starts on the beat of the clicks due at DueMs (0 = now): at
  // the moment the student hears it, the kernel's HeardDelayMs later (held
  // to kMaxHeardDelayMs). Every clap is judged against the beat so heard.
  void RecordStartOnClicks(int32_t DueMs = 0);
  static constexpr int32_t kMaxHeardDelayMs = 1000;
  // How long after its due time the answer's start was heard: the heard
  // delay for an answer started on the clicks, 0 for one its first clap
  // started (RecordClap). The answer's end is heard that much later too.
  int32_t StartHeardMs = 0;
  // Judges the claps against voice 1; the percent score and the result text.
  uint8_t EvaluateClaps(std::string& ResultText);
  // Plays the clapped answer back.
  void QueueClaps(int ExNo);
  // Expected onsets of voice 1 in ms at RecordTempo; EndOnsetMs is the end.
  void ComputeOnsets();
  int32_t ExpectedMs(int Event) const;
  int32_t OnsetOf(int Event) const;
  void PlaceClap(int k);
  // The event time T (ms) falls in, searched from event From up to Last,
  // and T's x offset from that event's glyph. An event that ends a bar is
  // Gap wider; an offset past that width less Slack belongs to the next
  // event.
  void PlaceTime(int32_t T, int From, int Last, int Gap, int Slack, int& Event, int32_t& DX) const;
  int32_t EndOnsetMs = 0;
  // Clap marks under voice 1 (Rytme_Draw.cpp). Immediate stores the mark
  // in RhythmMarkState and repaints its rectangle; otherwise (inside a
  // paint handler) the mark is painted onto Canvas.
  void DrawClaps(bool Immediate, QPainter* Canvas = nullptr);
  void DrawClap(int k, bool Immediate, QPainter* Canvas = nullptr);
  static void PaintClapMark(QPainter& Canvas, int32_t X1, int32_t Y1, bool Accepted, int32_t RowEnd, int32_t Y2,
                            int32_t X2);
  // Paints a pending clap mark of RhythmMarkState (paint handlers).
  static void PaintPendingClapMark(QPainter& Canvas);

  std::array<tAnswerRhythm, kVoiceEvents + 1> Answers{};
  uint16_t AnswerCount = 0;
  int16_t CurrentTempo = kRhythmBaseTempo;
  int16_t RecordTempo = kRhythmBaseTempo;
};

class tCorrectionRhythm : public tBasicRhythm {
 public:
  // Chooses Corrections (1..5) changes, never two on neighbouring events,
  // and builds voice 2 with them. False (and a message) when voice 1 offers
  // no place for a change; voice 2 is then left as it was.
  bool MakeChanges();
  std::array<tRhythmChange, 6> Changes{};  // 1..5, sorted by event index
  uint8_t ChangeCount = 0;
};

class tNotationRhythm : public tBasicRhythm {
 public:
  tNotationRhythm();
  // Editing voice 2 (Rytme_Notation.cpp). Index > 0 inserts before that
  // event, 0 appends; a delete outside the voice takes the last event.
  void InsertEvent(int32_t Index, const tQuestRhythm& Event, tAllowUndo AllowUndo);
  void DeleteEvent(int32_t Index, tAllowUndo AllowUndo);
  void InsertFillerRest(int32_t Index, uint8_t Value, tNoteType NoteType);
  void AddUndo(tUndoChangeType Change, int32_t Index, bool FirstInGroup, const tQuestRhythm& Event);
  // Makes every bar of voice 2 one bar long with filler rests by beat group.
  void CompleteBars();
  // Bar numbers, weights, bar ends, beat breaks, beams and PlayTicks of voice 2.
  void Relayout();
  // Percent of voice 1's notes the answer got right (extra notes count
  // against them) and the result text.
  uint8_t EvaluateNotation(std::string& ResultText);
  void AddRests(int32_t Len, bool DotOK, int Value, int32_t& At);
  std::array<tRhythmUndoItem, 24> UndoItems{};
  int32_t UndoCount = 0;
};

// NoteSpace of one spacing setting.
int32_t RhythmNoteSpace(int32_t Ticks, int Spacing);

// Pending marks of the rhythm display, read by the clap exercises' paint
// handler.
struct tRhythmMarkState {
  bool ClapPending = false;
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, RowEnd = 0;
  bool Accepted = false;
  bool CursorErase = false;
  bool CursorDraw = false;
  int32_t CursorLeft = 0, CursorRight = 0, CursorY = 0;
  void* CursorTarget = nullptr;
};
extern tRhythmMarkState RhythmMarkState;

// ---------------------------------------------------------------------------
// Clap sound of the rhythm exercises (program-wide)

// 0 short, 1 held.
uint8_t ClapSoundKind();
// Stores the kind; with a sound-card delay (wave clap) the sound of a
// changed kind is loaded.
void SetClapSoundKind(uint8_t Kind);
// Loads the wave clap of the current kind from the media folder, or frees
// it when that kind has no file name. Exceptions are passed on.
void LoadClapSound();
// The loaded wave clap (nullptr when none).
IWavePlayer* ClapSoundPlayer();
// Frees the clap player and sets the kind back to 0 (shutdown, tests).
void ResetClapSound();
