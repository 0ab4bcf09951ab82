// SPDX-License-Identifier: GPL-3.0-or-later
// Rhythm playback: metronome bars, a voice with its clicks, a clapped
// answer; and the clapped answer itself: recording, placing and judging
// the claps against voice 1.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

#include "data/Seams.h"
#include "exercises/ExerciseServices.h"
#include "exercises/Rytme.h"

namespace {

// The target of the per-click calls that QueueRhythmNote sends.
constexpr int kClickCallTarget = 255;
// DeviationMs value meaning no clap was matched.
constexpr int32_t kNoClap = 32767;
// The press time stored after the last clap. It is later than any real press, so the last clap is
// never judged closer to the next clap.
constexpr int32_t kEndMark = 16777215;

void Midi(int track, int status, int data1, int data2, uint16_t param = 0) {
  // The status goes in the low byte, data1 in bits 8..14 and data2 in bits 16..22.
  ExSound().AddPlayEvent(track, status | (data1 & 0x7F) << 8 | (data2 & 0x7F) << 16, param, kPlayEventMidi);
}
void Timer(int track, int32_t ticks) {
  // A length of zero or less queues nothing.
  if (ticks > 0) ExSound().AddPlayEvent(track, ticks, 0, kPlayEventTimer);
}
void Call(int track, int target, int code) {
  ExSound().AddPlayEvent(track, target, static_cast<uint16_t>(code), kPlayEventCall);
}

// Note on, a wait of ticks, then note off with velocity 0, all on the voice's channel.
void Note(int track, const tSoundVoice& s, int velocity, int32_t ticks, uint16_t param = 0) {
  Midi(track, 0x90 | (s.Channel & 15), s.Note, std::clamp(velocity, 0, 127), param);
  Timer(track, ticks);
  Midi(track, 0x80 | (s.Channel & 15), s.Note, 0);
}

// One click of the metronome on the click track; alone: played where no
// clap is expected.
void QueueRhythmNote(int32_t duration, int accentSteps, bool isRest, const tSoundVoice& sound, int callValue,
                     bool alone = false) {
  // The call is queued first, so it fires as the click begins.
  if (callValue > 0) Call(kClickTrack, kClickCallTarget, callValue);
  if (isRest) Timer(kClickTrack, duration);
  else Note(kClickTrack, sound, sound.Velocity - 10 * accentSteps, duration, alone ? kPlayParamNoClapExpected : 0);
}

// A tempo below 1 falls back to kRhythmBaseTempo.
int Tempo(int t) { return t >= 1 ? t : kRhythmBaseTempo; }

}  // namespace

// Pixels for a note of Ticks. For example, 480 ticks gives 60 at spacing 0 and 35 at spacing 1.
// Spacing 3 and above is a fixed 17.
int32_t RhythmNoteSpace(int32_t Ticks, int Spacing) {
  switch (Spacing) {
    case 0: return Ticks / 8;
    case 1: return Ticks / 21 + 13;
    case 2: return Ticks / 45 + 15;
    default: return 17;
  }
}

// A negative NoteSpacing uses the program-wide setting.
int tBasicRhythm::Spacing() const { return NoteSpacing >= 0 ? NoteSpacing : ExKernel().RhythmSpacing(); }

int32_t tBasicRhythm::NoteSpace(int32_t Ticks) const { return RhythmNoteSpace(Ticks, Spacing()); }

void tBasicRhythm::BarClicks(int& Count, int32_t& Ticks) {
  if (CurTimeSig < 1 || CurTimeSig > kTimeSigCount) SetTimeSignature(4);
  const TTaktart& sig = TimeSigs[CurTimeSig];
  Count = sig.Numerator;
  Ticks = BeatTicks;
  // In 6/8, 9/8 and 12/8, the metronome clicks once per first-group length. With groups of 3 in
  // 6/8, that is 2 clicks of 3 beats.
  if (sig.Denominator == 8 && (sig.Numerator == 6 || sig.Numerator == 9 || sig.Numerator == 12)) {
    Count = sig.Numerator / sig.Groups[0].Units;
    Ticks = sig.Groups[0].Units * BeatTicks;
  }
  // The click count is kept within 1..7.
  Count = std::clamp(Count, 1, 7);
}

void tBasicRhythm::QueueMetronomeBar(int ExNo, int CodeAfter, int MidCode, bool EndTimer, bool Sounding,
                                     uint32_t AloneClicks) {
  QueueBarClicks(ExNo, CodeAfter, MidCode, Sounding, AloneClicks, 0);
  // The optional bar-long timer keeps the note track in step with the clicks.
  if (EndTimer) Timer(kNoteTrack, BarTicks);
  ExSound().Play();
}

void tBasicRhythm::QueueMetronomeBarFrom(int ExNo, int CodeAfter, int MidCode, int32_t From) {
  QueueBarClicks(ExNo, CodeAfter, MidCode, true, 0, std::max(0, From));
}

// Click k begins at (k - 1) × click. Clicks before From are skipped, and a click that straddles
// From becomes a silent timer for the part after From. The per-click code is 256 × n + k when
// sounding.
void tBasicRhythm::QueueBarClicks(int ExNo, int CodeAfter, int MidCode, bool Sounding, uint32_t AloneClicks,
                                  int32_t From) {
  int n = 0;
  int32_t click = 0;
  BarClicks(n, click);
  const tSoundVoice sound = ExKernel().RhythmVoice();
  auto alone = [AloneClicks](int k) { return ((AloneClicks >> (k - 1)) & 1) != 0; };
  // The middle call: after the first click of a bar of one or two, else
  // before the last click.
  auto middle = [&] {
    if (MidCode > 0) Call(kClickTrack, ExNo, MidCode);
  };
  int32_t at = 0;  // where click k begins
  for (int k = 1; k <= n; ++k, at += click) {
    // In a bar of three or more clicks, the middle call comes before the last click. In a bar of
    // one or two clicks, it comes after the first (see below).
    if (k == n && n >= 3) middle();
    if (at >= From)
      QueueRhythmNote(click, k == 1 ? 0 : 2, !Sounding, sound, Sounding ? 256 * n + k : 0, alone(k));
    else if (at + click > From)
      Timer(kClickTrack, at + click - From);
    if (k == 1 && n < 3) middle();
  }
  if (CodeAfter > 0) Call(kClickTrack, ExNo, CodeAfter);
}

void tBasicRhythm::QueueAnswerBars(int ExNo, int Count) {
  // A negative Count plays all bars. Call 6 follows each bar and call 8 follows them all.
  if (Count < 0) Count = NumBars;
  for (int b = 0; b < Count; ++b) QueueMetronomeBar(ExNo, 6, 0, true, PlayOptions.MetronomeWhileClapping);
  Call(kClickTrack, ExNo, 8);
  ExSound().Play();
}

void tBasicRhythm::QueueRhythm(int ExNo, int Voice, bool CountIn) {
  // Nobody claps while a count-in and the rhythm are played: the clicks
  // heard alone there (those with no note of the rhythm near them) tell
  // the microphone whether the clicks reach it.
  if (CountIn) QueueMetronomeBar(ExNo, 1, 0, true, true, ~0u);
  const int first = FirstOfVoice(Voice);
  const int last = std::min<int>(LastOfVoice(Voice), Voice == 0 ? kVoiceEvents : kRhythmEvents - 1);
  const tSoundVoice sound = ExKernel().ClapVoice(ClapSoundKind());
  std::vector<int32_t> noteAt;
  int32_t at = 0;
  for (int i = first; i <= last; ++i) {
    const tQuestRhythm& e = Events[i];
    // Tied notes sound as one note whose length is the sum of their play ticks.
    if (e.TiedToPrevious && i > first) continue;  // merged into the note before
    int32_t d = e.PlayTicks;
    for (int j = i + 1; j <= last && Events[j].TiedToPrevious; ++j) d += Events[j].PlayTicks;
    if (e.IsRest) {
      Timer(kNoteTrack, d);
    } else {
      Note(kNoteTrack, sound, sound.Velocity + 10 * (int(e.Weight) - 3), d);
      noteAt.push_back(at);
    }
    at += d;
  }
  int n = 0;
  int32_t click = 0;
  BarClicks(n, click);
  for (int b = 1; b <= NumBars; ++b) {
    uint32_t alone = 0;
    for (int k = 1; k <= n; ++k) {
      const int32_t t = (b - 1) * BarTicks + (k - 1) * click;
      // A click is "alone" unless a note starts within a quarter of the click interval of it. With
      // a click of 480 ticks, a note within 120 ticks makes the click not alone. The max keeps the
      // window at least 1.
      const bool near = std::any_of(noteAt.begin(), noteAt.end(),
                                    [&](int32_t a) { return std::abs(a - t) < std::max(click / 4, 1); });
      if (!near) alone |= 1u << (k - 1);
    }
    // Call 2 ends every bar, and the middle code 3 is sent only in the last bar.
    QueueMetronomeBar(ExNo, 2, b == NumBars ? 3 : 0, false, PlayOptions.MetronomeWhilePlaying, alone);
  }
  ExSound().Play();
}

// ---------------------------------------------------------------------------
// Clapped answers

void tClapRhythm::QueueClaps(int ExNo) {
  // With no claps recorded, nothing is queued.
  if (AnswerCount == 0) return;
  const int T = Tempo(RecordTempo);
  const tSoundVoice sound = ExKernel().ClapVoice(ClapSoundKind());
  if (PlayOptions.LeadIn) {
    // With a lead-in, the note track waits for the first press plus one bar while a count-in bar
    // plays.
    Timer(kNoteTrack, MsToTicks(std::max(0, Answers[1].PressMs), T) + BarTicks);
    QueueMetronomeBar(ExNo, 1, 0, false, true, ~0u);
  } else {
    if (Answers[1].PressMs > 0) Timer(kNoteTrack, MsToTicks(Answers[1].PressMs, T));
    Call(kClickTrack, ExNo, 1);
  }
  // Each clap sounds from press to release, followed by a silence up to the next press. The count
  // stays below kVoiceEvents.
  const int count = std::min<int>(AnswerCount, kVoiceEvents - 1);
  for (int k = 1; k < count; ++k) {
    const tAnswerRhythm& a = Answers[k];
    Note(kNoteTrack, sound, sound.Velocity, std::max(1, MsToTicks(a.ReleaseMs - a.PressMs, T)));
    Timer(kNoteTrack, MsToTicks(Answers[k + 1].PressMs - a.ReleaseMs, T));
  }
  // The last clap sounds until the end of the rhythm.
  const tAnswerRhythm& lastClap = Answers[count];
  // The last clap's note lasts at least 1 tick.
  const int32_t toEnd = NumBars * BarTicks - MsToTicks(lastClap.PressMs, T);
  Note(kNoteTrack, sound, sound.Velocity, std::max<int32_t>(toEnd, 1));
  for (int b = 1; b <= NumBars; ++b) QueueMetronomeBar(ExNo, 2, 0, false, PlayOptions.MetronomeWhilePlaying);
  ExSound().Play();
}

// Converted at the tempo recorded with the claps.
int32_t tClapRhythm::ExpectedMs(int Event) const {
  return TicksToMs(Events[Event].PlayTicks, Tempo(RecordTempo));
}

// Onsets accumulate the expected lengths from 0 for voice 1.
void tClapRhythm::ComputeOnsets() {
  int32_t t = 0;
  const int last = std::min<int>(LastIndex[0], kVoiceEvents - 1);
  for (int i = 1; i <= last; ++i) {
    Events[i].OnsetMs = t;
    t += ExpectedMs(i);
  }
  // The end of the rhythm, kept beside the voice (never in voice 2).
  EndOnsetMs = t;
}

// Events past the last one report the rhythm's end, so a "none" index of last + 1 compares against
// the end.
int32_t tClapRhythm::OnsetOf(int Event) const {
  return Event <= LastIndex[0] ? Events[Event].OnsetMs : EndOnsetMs;
}

// Stores the event a press falls in and its pixel offset there, for drawing the clap marks. An
// empty question puts every clap at event 1, offset 0.
void tClapRhythm::PlaceClap(int k) {
  tAnswerRhythm& a = Answers[k];
  const int last = LastIndex[0];
  a.MatchedNote = -1;
  if (last < 1) {
    a.PressEvent = 1;
    a.PressDX = 0;
    return;
  }
  int e = 1;
  // Gap 13 matches the 4 + 9 pixels the layout adds after a bar's last note.
  PlaceTime(a.PressMs, 1, last, 13, 9, e, a.PressDX);
  a.PressEvent = e;
}

// Takes the last event (from From on) whose onset is before T, and scales the time into it to the
// event's pixel space. A press before the start (T < 0) is scaled by the first event.
void tClapRhythm::PlaceTime(int32_t T, int From, int Last, int Gap, int Slack, int& Event, int32_t& DX) const {
  int e = From;
  while (e < Last && Events[e + 1].OnsetMs < T) ++e;
  int32_t W = NoteSpace(Events[e].Ticks);
  if (T < 0) {
    DX = T * NoteSpace(Events[1].Ticks) / std::max(1, ExpectedMs(1));
  } else {
    const bool barGap = Events[e].BarEnd == 1 && e < Last;
    if (barGap) W += Gap;
    DX = (T - Events[e].OnsetMs) * W / std::max(1, ExpectedMs(e));
    // Near the end of a bar gap, the press moves to the next event with a negative offset. For
    // example, with W 30 + 13, Slack 9 and DX 36, it moves on with DX -7.
    if (barGap && DX > W - Slack) {
      ++e;
      DX -= W;
    }
  }
  Event = e;
}

void tClapRhythm::RecordClap(bool First, int32_t TimeMs) {
  // A TimeMs of 0 reads the clock.
  const int64_t now = TimeMs != 0 ? TimeMs : GetMilliseconds();
  // The tempo is fixed at the start and at the first clap.
  if (First || AnswerCount == 1) RecordTempo = static_cast<int16_t>(Tempo(CurrentTempo));
  if (First) {
    StartHeardMs = 0;
    int64_t start = now;
    // FirstIsBarRest puts the time origin one bar earlier.
    if (FirstIsBarRest) start -= TicksToMs(BarTicks, RecordTempo);
    Answers[0].PressMs = static_cast<int32_t>(start);
    ComputeOnsets();
    // Presses recorded during the count-in hold absolute times. They are rebased to the new origin
    // and placed.
    for (int k = AnswerCount; k >= 1; --k) {
      Answers[k].PressMs = static_cast<int32_t>(Answers[k].PressMs - start);
      PlaceClap(k);
    }
    return;
  }
  // One entry must stay free for EvaluateClaps' end mark.
  if (AnswerCount >= kVoiceEvents - 1) return;  // one entry stays free as the end mark
  tAnswerRhythm& a = Answers[++AnswerCount];
  a = tAnswerRhythm{};
  a.ReleaseEvent = -1;
  if (CountInActive) {
    a.PressMs = static_cast<int32_t>(now);
  } else {
    a.PressMs = static_cast<int32_t>(now - Answers[0].PressMs);
    if (AnswerCount == 1) ComputeOnsets();
    PlaceClap(AnswerCount);
  }
  // The exercise ends the answer time limit when this turns true.
  FirstClapSeen = true;
}

void tClapRhythm::RecordStartOnClicks(int32_t DueMs) {
  const int64_t due = DueMs != 0 ? DueMs : GetMilliseconds();
  // The start is moved on by the heard delay, kept within 0..kMaxHeardDelayMs. StartHeardMs is set
  // after RecordClap because RecordClap resets it.
  const int32_t heard = std::clamp(ExKernel().HeardDelayMs(), 0, kMaxHeardDelayMs);
  RecordClap(true, static_cast<int32_t>(due + heard));
  StartHeardMs = heard;
}

uint8_t tClapRhythm::EvaluateClaps(std::string& ResultText) {
  FirstClapSeen = false;
  const int last = std::min<int>(LastIndex[0], kVoiceEvents - 1);
  if (AnswerCount == 0) {
    // With no claps, every note is wrong and rests are not judged.
    for (int i = 1; i <= last; ++i) Events[i].Verdict = Events[i].IsRest ? hcNotEvaluated : hcWrong;
    // A verdict of its own, so that the wrong mark does not stand alone.
    ResultText = ExKernel().LanguageText(6081);
    return 0;
  }
  try {
    // Strictness 0 and 2 are kept, any other value becomes 1. The windows are 700, 280 and 120 ms,
    // and T, the tolerance for "correct", is a sixth of the window: 116, 46 or 20 ms.
    const int level = StrictnessLevel == 0 || StrictnessLevel == 2 ? StrictnessLevel : 1;
    const int32_t W = level == 0 ? 700 : level == 2 ? 120 : 280;
    const int32_t T = W / 6;
    // When lengths are judged, a last clap still held is released now.
    if (EvaluateLength && Answers[AnswerCount].ReleaseEvent < 0) RecordRelease(0);
    ComputeOnsets();
    for (int i = 1; i <= last; ++i) {
      Events[i].DeviationMs = kNoClap;
      Events[i].MatchedClap = 0;
    }
    const int claps = AnswerCount;
    Answers[claps + 1].PressMs = kEndMark;
    int extra = 0;

    auto isNote = [&](int i) { return !Events[i].IsRest && !(Events[i].TiedToPrevious && i > 1); };
    auto nextNote = [&](int i) {
      ++i;
      while (i <= last && !isNote(i)) ++i;
      return i;  // last + 1 = none
    };
    int q = nextNote(0);
    int n = nextNote(q);
    // For each clap, q moves to the note nearest the press. The clap is matched when it is closer
    // to q than the next clap is, and the matched note is then used up. Otherwise the clap is
    // extra.
    for (int k = 1; k <= claps && q <= last; ++k) {
      const int32_t P = Answers[k].PressMs;
      while (n <= last && std::abs(OnsetOf(q) - P) > std::abs(OnsetOf(n) - P)) {
        q = n;
        n = nextNote(q);
      }
      const int32_t Pn = Answers[k + 1].PressMs;
      if (std::abs(OnsetOf(q) - P) < std::abs(OnsetOf(q) - Pn)) {
        Events[q].DeviationMs = P - OnsetOf(q);
        Events[q].MatchedClap = k;
        // Notes tied on after q share its clap.
        for (int t = q + 1; t < n && t <= last; ++t)
          if (Events[t].TiedToPrevious) Events[t].MatchedClap = k;
        if (n <= last) {
          q = n;
          n = nextNote(q);
        }
      } else {
        ++extra;
      }
      // Reset here; set again below only for claps whose note is not wrong.
      Answers[k].MatchedNote = 0;
    }

    int skipped = 0, wrong = 0;
    int64_t onsetSum = 0;
    for (int e = 1; e <= last; ++e) {
      tQuestRhythm& ev = Events[e];
      int32_t penalty = 0;
      if (ev.IsRest || (ev.TiedToPrevious && e > 1)) {
        ++skipped;
        ev.Verdict = hcNotEvaluated;
        continue;
      }
      // An unclapped note costs the full window. Lateness beyond T costs its excess, and an excess
      // beyond the window makes the note wrong.
      if (ev.DeviationMs == kNoClap) {
        penalty = W;
        ev.Verdict = hcWrong;
      } else {
        const int32_t d = ev.DeviationMs;
        if (std::abs(d) < T) {
          ev.Verdict = hcCorrect;
        } else {
          ev.Verdict = d > 0 ? hcLate : hcEarly;
          penalty = std::abs(d) - T;
          if (penalty > W) {
            penalty = W;
            ev.Verdict = hcWrong;
          }
        }
        if (ev.Verdict != hcWrong && ev.MatchedClap >= 1 && ev.MatchedClap <= claps)
          Answers[ev.MatchedClap].MatchedNote = e;
      }
      if (ev.Verdict == hcWrong) ++wrong;
      // Each note's penalty is scaled to 0..10000.
      onsetSum += int64_t(penalty) * 10000 / W;
    }
    const int N = last - skipped;
    // Each extra clap costs half a missed note. With no notes to judge, the result is the worst
    // score.
    const int64_t onsetP = N > 0 ? (extra * 5000 + onsetSum) / N : 10000;
    int64_t P = onsetP;
    int lenFails = 0;
    int64_t lenP = 0;
    if (EvaluateLength) {
      for (int e = 1; e <= last; ++e) {
        tQuestRhythm& ev = Events[e];
        // Release is judged once per clapped note, with its ties merged, against the merged note's
        // end.
        if (ev.Verdict != hcLate && ev.Verdict != hcEarly && ev.Verdict != hcCorrect) continue;
        int32_t end = ev.OnsetMs + ExpectedMs(e);
        int f = e;
        while (f + 1 <= last && Events[f + 1].TiedToPrevious) end += ExpectedMs(++f);
        const tAnswerRhythm& clap = Answers[ev.MatchedClap];
        const int32_t D = clap.ReleaseMs - end;
        int32_t lo, hi;
        // Before a rest or the end, the window is ±(T + 80). Before another note, the window
        // allows earlier releases: 100 + 3T plus a tenth of the note's length.
        if (f == last || Events[f + 1].IsRest) {
          lo = -(T + 80);
          hi = T + 80;
        } else {
          lo = -100 - 3 * T - ExpectedMs(e) / 10;
          hi = T + 20;
        }
        if (D < lo) ev.ReleaseVerdict = hcEarly, ++lenFails;
        else if (D > hi) ev.ReleaseVerdict = hcLate, ++lenFails;
        else ev.ReleaseVerdict = hcCorrect;
        e = f;
      }
      lenP = N > 0 ? int64_t(lenFails) * 10000 / N : 10000;
      // The onset score weighs 70% and the length score 30%.
      P = (7 * onsetP + 3 * lenP) / 10;
    }
    P = std::min<int64_t>(P, 10000);
    // P is capped at 10000 so the percentage never drops below 0.
    const int percent = static_cast<int>((10000 - P) / 100);
    if (percent == 100) {
      ResultText = ExKernel().LanguageText(811);
    } else if (percent >= 95) {
      ResultText = ExKernel().LanguageText(812);
    } else {
      // The share of wrong notes picks the text when the score is below 95.
      const int wrongPct = N > 0 ? wrong * 100 / N : 0;
      if (wrongPct >= 100) ResultText = ExKernel().LanguageText(816);
      else if (wrongPct == 0 && EvaluateLength && 2 * onsetP < lenP)
        ResultText = FormatText(ExKernel().LanguageText(817), {lenFails});
      else if (wrongPct == 0) ResultText = ExKernel().LanguageText(813);
      else ResultText = FormatText(ExKernel().LanguageText(814), {N - wrong, N});
    }
    return static_cast<uint8_t>(std::clamp(percent, 0, 100));
  } catch (const std::exception& e) {
    ExKernel().ShowErrorBox("Error calculating result", e.what());
    ResultText = "Error";
    return 0;
  }
}
