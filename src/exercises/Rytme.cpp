// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/Rytme.h"

#include <algorithm>
#include <stdexcept>

#include "data/DataAxs_Convert.h"
#include "data/Seams.h"
#include "exercises/ExerciseServices.h"

bool NoteInputRest = false;
tNoteType NoteInputType = ntNormal;
bool NoteInputTie = false;

namespace {

// Rows are note types (normal, dotted, triplet), columns note values 1..6 from whole to 32nd,
// column 0 unused; e.g. a quarter is 672, a dotted quarter 1008, a triplet quarter 448.
constexpr int32_t kNoteTicks[3][7] = {
    {0, 2688, 1344, 672, 336, 168, 84},
    {0, 4032, 2016, 1008, 504, 252, 126},
    {0, 1792, 896, 448, 224, 112, 56},
};

// Index 0 unused.
const std::array<TTaktart, kTimeSigCount + 1> kTimeSigs = {{
    {},
    {QImage(), 2, 2, 1, true, {{{1, 2}}}},
    {QImage(), 2, 4, 1, false, {{{1, 1}}}},
    {QImage(), 3, 4, 1, false, {{{1, 1}}}},
    {QImage(), 4, 4, 1, false, {{{1, 1}}}},
    {QImage(), 3, 8, 1, false, {{{1, 1}}}},
    {QImage(), 6, 8, 1, false, {{{3, 1}}}},
    {QImage(), 3, 2, 1, true, {{{1, 2}}}},
    {QImage(), 4, 2, 4, true, {{{1, 2}, {1, 2}, {1, 2}, {1, 2}}}},
    {QImage(), 7, 8, 3, false, {{{2, 1}, {2, 1}, {3, 1}}}},
    {QImage(), 9, 8, 1, false, {{{3, 1}}}},
    {QImage(), 12, 8, 1, false, {{{3, 1}}}},
    {QImage(), 5, 4, 1, false, {{{1, 1}}}},
    {QImage(), 4, 8, 1, false, {{{2, 1}}}},
    {QImage(), 5, 8, 2, false, {{{3, 1}, {2, 1}}}},
}};

// Numerator times 32 / denominator, e.g. index 6 (6/8) gives 6 * 4 = 24.
constexpr int kBarLength32[kTimeSigCount + 1] = {0, 32, 16, 24, 32, 12, 24, 48, 64, 28, 36, 48, 40, 16, 20};

// Pattern entries hold the sum of their rows in kPatternRows, e.g. entry 23 (eighth, quarter,
// eighth) is 4 + 8 + 4 = 16.
constexpr int kSetupValueLength32[kSetupValueCount + 1] = {
    0,
    32, 16, 8, 4, 2, 1,       // 1..6 plain values
    32, 16, 8, 4,             // 7..10 triplet groups
    48, 24, 12, 6, 3,         // 11..15 dotted
    8, 12, 4, 6, 8, 2, 4, 16  // 16..23 patterns 1..8
};

// Patterns 2 and 4 (entries 17 and 19, lengths 12 and 6) count with the dotted entries.
constexpr bool TernaryEntry(int v) { return (v >= 11 && v <= 15) || v == 17 || v == 19; }

constexpr tSetupNote N(uint8_t value) { return tSetupNote{value, ntNormal, false, false}; }
const std::array<tSetupNote, 23> kPatternRows = {
    N(4), N(4),              // 1 two eighths
    N(4), N(4), N(4),        // 2 three eighths
    N(5), N(5),              // 3 two 16ths
    N(5), N(5), N(5),        // 4 three 16ths
    N(5), N(5), N(5), N(5),  // 5 four 16ths
    N(6), N(6),              // 6 two 32nds
    N(6), N(6), N(6), N(6),  // 7 four 32nds
    N(4), N(3), N(4),        // 8 syncope: eighth, quarter, eighth
};
// Pattern p owns rows kPatternStart[p - 1] up to but not including kPatternStart[p], e.g. pattern
// 8 owns rows 20..22.
constexpr int kPatternStart[9] = {0, 2, 5, 7, 10, 14, 16, 20, 23};

constexpr int kMinTieValue[9] = {0, 1, 2, 0, 3, 0, 0, 0, 4};

// A tempo below 1 becomes 90, so the tick/ms conversions never divide by zero or a negative
// number.
int EffectiveTempo(int Tempo) { return Tempo < 1 ? kRhythmBaseTempo : Tempo; }

// Clap sound state.
uint8_t g_clapKind = 0;
// The raw pointer ClapSoundPlayer returns stops being valid once this is reset or replaced.
std::unique_ptr<IWavePlayer> g_clapPlayer;

}  // namespace

tRhythmMarkState RhythmMarkState;

int32_t NoteTicks(tNoteType Type, int Value) {
  if (Type > ntTriplet || Value < 1 || Value > 6)
    throw std::out_of_range("note value " + std::to_string(Value) + " out of range");
  return kNoteTicks[Type][Value];
}

int32_t TicksToMs(int32_t Ticks, int Tempo) {
  // The multiply is done in 64 bits, then the divide truncates, e.g. 2688 ticks at tempo 180 give
  // 2688 * 90 / 180 = 1344 ms.
  return static_cast<int32_t>(int64_t(Ticks) * kRhythmBaseTempo / EffectiveTempo(Tempo));
}

int32_t MsToTicks(int32_t Ms, int Tempo) {
  // Both directions truncate, so a round trip can lose a unit: 100 ms at tempo 91 give 101 ticks,
  // which give 99 ms.
  return static_cast<int32_t>(int64_t(Ms) * EffectiveTempo(Tempo) / kRhythmBaseTempo);
}

const TTaktart& TimeSigTable(int Index) {
  if (Index < 1 || Index > kTimeSigCount)
    throw std::out_of_range("time signature " + std::to_string(Index) + " out of range");
  return kTimeSigs[Index];
}

int BarLength32(int Index) { return Index >= 1 && Index <= kTimeSigCount ? kBarLength32[Index] : 0; }

int MinTieValue(int Denominator) { return Denominator >= 1 && Denominator <= 8 ? kMinTieValue[Denominator] : 0; }

std::string NoteImageName(int Value) { return "RytmeOps.SpeedButton" + std::to_string(Value); }
std::string TimeSigImageName(int Index) { return "RytmeOps.SpeedButton" + std::to_string(Index + 10); }

int SetupValueLength32(int Entry) {
  return Entry >= 1 && Entry <= kSetupValueCount ? kSetupValueLength32[Entry] : 0;
}

bool IsTernaryValue(int Entry) { return TernaryEntry(Entry); }

std::span<const tSetupNote> RhythmPattern(int Pattern) {
  if (Pattern < 1 || Pattern > 8) throw std::out_of_range("rhythm pattern out of range");
  const int first = kPatternStart[Pattern - 1];
  return std::span<const tSetupNote>(kPatternRows).subspan(first, kPatternStart[Pattern] - first);
}

void FilterRhythmNoteValues(tByteSet& Values, const tByteSet& TimeSigs, bool DropTernary) {
  FilterSetupNoteValues(Values, TimeSigs, DropTernary);
}

// ---------------------------------------------------------------------------

tBasicRhythm::tBasicRhythm() {
  IPictureSource& pictures = ExPictures();
  try {
    // Only the note pictures are guarded: a throw ends this loop with the later note images left
    // empty, while failures on the signature pictures below propagate.
    for (int v = 1; v <= 6; ++v) NoteImages[v] = pictures.Picture(NoteImageName(v));
  } catch (const std::exception& e) {
    ExKernel().ShowErrorBox("error reading noteimages", e.what());
  }
  for (int s = 1; s <= kTimeSigCount; ++s) {
    TimeSigs[s] = kTimeSigs[s];
    TimeSigs[s].Picture = pictures.Picture(TimeSigImageName(s));
  }
}

void tBasicRhythm::SetTimeSignature(int s) {
  const TTaktart& sig = TimeSigTable(s);
  CurTimeSig = static_cast<uint8_t>(s);
  // e.g. 6/8: BeatTicks = 2688 / 8 = 336, BarTicks = 6 * 336 = 2016, group 1 = 3 * 336 = 1008,
  // groups 2..4 = 0.
  BeatTicks = kWholeNoteTicks / sig.Denominator;
  BarTicks = sig.Numerator * BeatTicks;
  for (int k = 1; k <= 4; ++k)
    GroupTicks[k] = k <= sig.GroupCount ? static_cast<uint16_t>(sig.Groups[k - 1].Units * BeatTicks) : 0;
}

tBasicRhythm::tGroupTable tBasicRhythm::Groups() const {
  tGroupTable t{};
  t.bar = BarTicks > 0 ? BarTicks : kWholeNoteTicks;
  bool loaded = CurTimeSig >= 1 && CurTimeSig <= kTimeSigCount;
  if (loaded) {
    const TTaktart& sig = TimeSigs[CurTimeSig];
    t.n = std::clamp<int>(sig.GroupCount, 1, 4);
    for (int k = 1; k <= t.n; ++k) {
      t.g[k] = GroupTicks[k];
      const int beats = std::max<int>(1, sig.Groups[k - 1].Beats);
      t.beat[k] = t.g[k] / beats;
      // Any zero group or beat length drops the table to the one-group fallback, so the modulo and
      // division users never get zero.
      if (t.g[k] <= 0 || t.beat[k] <= 0) loaded = false;
    }
  }
  if (!loaded) {
    // No signature yet: the bar is one group of one beat.
    t = tGroupTable{};
    t.bar = BarTicks > 0 ? BarTicks : kWholeNoteTicks;
    t.n = 1;
    t.g[1] = t.bar;
    t.beat[1] = t.bar;
  }
  return t;
}

namespace {
int32_t BarPos(int32_t Pos, int32_t Bar) {
  // % keeps the sign of Pos, so a negative position is moved up one bar, e.g. -100 in a bar of
  // 2688 becomes 2588.
  int32_t r = Pos % Bar;
  return r < 0 ? r + Bar : r;
}

// Whether bar position R falls on a whole number of Step[k] from the start
// of its group k (groups G[1..n]).
bool OnStepOfGroup(int n, const std::array<int32_t, 5>& G, const std::array<int32_t, 5>& Step, int32_t R) {
  // Groups are tried from the last one back; because of >, a position exactly on a group boundary
  // is tested in the earlier group.
  if (n >= 4 && R > G[1] + G[2] + G[3]) return (R - G[1] - G[2] - G[3]) % Step[4] == 0;
  if (n >= 3 && R > G[1] + G[2]) return (R - G[1] - G[2]) % Step[3] == 0;
  if (n >= 2 && R > G[1]) return (R - G[1]) % Step[2] == 0;
  return R % Step[1] == 0;
}
}  // namespace

bool tBasicRhythm::IsOnGroupStart(int32_t Pos) const {
  const tGroupTable t = Groups();
  // With whole group lengths as steps: in 7/8 (groups 672, 672, 1008) the positions 0, 672 and
  // 1344 are group starts; the single group of 6/8 repeats, so 1008 is a start too.
  return OnStepOfGroup(t.n, t.g, t.g, BarPos(Pos, t.bar));
}

bool tBasicRhythm::IsOnBeat(int32_t Pos) const {
  const tGroupTable t = Groups();
  return OnStepOfGroup(t.n, t.g, t.beat, static_cast<uint16_t>(BarPos(Pos, t.bar)));
}

int32_t tBasicRhythm::GroupLengthAt(int32_t Pos) const {
  const tGroupTable t = Groups();
  // Subtracting stops once D goes negative, so a position on a boundary belongs to the later
  // group; e.g. 7/8 at 1400: D = 728, then 56, then -952, giving 1008.
  int32_t D = BarPos(Pos, t.bar) - t.g[1];
  int k = 1;
  while (D >= 0 && t.n > k) {
    ++k;
    D -= t.g[k];
  }
  return t.g[k];
}

int32_t tBasicRhythm::TicksToGroupEnd(int32_t Pos) const {
  const tGroupTable t = Groups();
  int32_t D = BarPos(Pos, t.bar);
  int k = 1;
  // k stays at the last group, so a one-group bar repeats it: 6/8 at 1200 leaves D = 192 and
  // returns 1008 - 192 = 816. Groups never yields a zero length, so the loop ends.
  while (t.g[k] <= D) {
    D -= t.g[k];
    if (k < t.n) ++k;
  }
  return t.g[k] - D;
}

tQuestRhythm& tBasicRhythm::Event(int Index) {
  if (Index < 0 || Index >= kRhythmEvents) throw std::out_of_range("rhythm event index out of range");
  return Events[Index];
}

const tQuestRhythm& tBasicRhythm::Event(int Index) const {
  if (Index < 0 || Index >= kRhythmEvents) throw std::out_of_range("rhythm event index out of range");
  return Events[Index];
}

void tBasicRhythm::LoadFromNotes(std::span<const tNoteEx> Notes, int Count) {
  if (Count < 0 || Count > kVoiceEvents || static_cast<size_t>(Count) > Notes.size())
    throw std::out_of_range("melody note count out of range");
  for (int i = 1; i <= Count; ++i) {
    const tNoteEx& n = Notes[i - 1];
    tQuestRhythm& e = Event(i);
    // Every note counts as a plain value; a NoteValue outside 1..6 throws after the earlier events
    // were written, leaving LastIndex as it was.
    e.Ticks = NoteTicks(ntNormal, n.NoteValue);
    e.Value = n.NoteValue;
    e.IsRest = false;
    e.TiedToPrevious = false;
    e.Weight = n.Weight;
    e.BarEnd = n.EndMark;
    e.BeamGroup = n.BeamGroup;
    e.HookRight = n.HookRight;
  }
  LastIndex[0] = static_cast<uint16_t>(Count);
}

void tBasicRhythm::StoreToNotes(std::span<tNoteEx> Notes) const {
  const int count = std::min<int>(LastIndex[0], static_cast<int>(Notes.size()));
  for (int i = 1; i <= count; ++i) {
    const tQuestRhythm& e = Event(i);
    tNoteEx& n = Notes[i - 1];
    n.NoteValue = e.Value;
    n.EndMark = e.BarEnd;
    n.Weight = e.Weight;
    n.BeamGroup = e.BeamGroup;
    n.HookRight = e.HookRight;
    // Duration gets the played length, not the written Ticks.
    n.Duration = e.PlayTicks;
  }
}

tClapRhythm::tClapRhythm() {
  AnswerCount = 0;
  EvaluateLength = false;
}

void tClapRhythm::RecordRelease(int32_t TimeMs) {
  if (AnswerCount == 0 || AnswerCount > kVoiceEvents) return;
  tAnswerRhythm& clap = Answers[AnswerCount];
  // Without EvaluateLength ReleaseEvent is not set here, so a further call overwrites ReleaseMs.
  if (clap.ReleaseEvent > 0) return;
  const int64_t now = TimeMs != 0 ? TimeMs : GetMilliseconds();
  int64_t rel = now - Answers[0].PressMs;
  // The count-in bar is taken off at the recording tempo, e.g. 2688 ticks at tempo 120 remove 2016
  // ms.
  if (CountInActive) rel -= TicksToMs(BarTicks, RecordTempo);
  clap.ReleaseMs = static_cast<int32_t>(rel);
  if (!EvaluateLength) return;
  // The event the release falls in and its x offset from that glyph.
  const int last = std::min<int>(LastIndex[0], kVoiceEvents - 1);
  if (last < 1) return;
  int k = 1;
  // The search starts at the press's event held into 1..last, with a bar-end gap of 4 and no
  // slack.
  PlaceTime(clap.ReleaseMs, std::clamp<int>(clap.PressEvent, 1, last), last, 4, 0, k, clap.ReleaseDX);
  clap.ReleaseEvent = k;
}

tNotationRhythm::tNotationRhythm() { UndoCount = 0; }

// ---------------------------------------------------------------------------

uint8_t ClapSoundKind() { return g_clapKind; }

IWavePlayer* ClapSoundPlayer() { return g_clapPlayer.get(); }

void ResetClapSound() {
  g_clapPlayer.reset();
  g_clapKind = 0;
}

void LoadClapSound() {
  const std::string name = ExKernel().ClapSoundFileName(g_clapKind);
  if (name.empty()) {
    g_clapPlayer.reset();
    return;
  }
  const std::string file = ExKernel().MediaFolder() + name;
  // A player of another kind's file is replaced, so a change between two
  // wave kinds sounds the new kind.
  if (g_clapPlayer && g_clapPlayer->FileName() != file) g_clapPlayer.reset();
  // A player is made only when none is left, so a repeat call for the same file keeps the loaded
  // player.
  if (!g_clapPlayer) g_clapPlayer = ExSound().CreatePlayer(file);
}

void SetClapSoundKind(uint8_t Kind) {
  const bool changed = Kind != g_clapKind;
  g_clapKind = Kind;
  // Reloads only on a changed kind with a nonzero sound-card delay; otherwise the stored kind
  // waits for a later LoadClapSound.
  if (ExKernel().SoundCardDelay() != 0 && changed) LoadClapSound();
}
