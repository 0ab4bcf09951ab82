// SPDX-License-Identifier: GPL-3.0-or-later
// The two clapped rhythm exercises: rhythm imitation (4), where a rhythm is
// played and clapped back without being shown, and rhythm reading (5),
// where a shown rhythm is clapped at sight. Both run on the sequencer's
// call events: question bars, waiting bars of clicks until the first clap,
// answer bars and the end of the answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/DataAxs_Records.h"
#include "exercises/ExcRhythmCommon.h"
#include "exercises/ExerciseBase.h"
#include "exercises/Rytme.h"

// Language texts of the clap exercises.
enum : int {
  txRhythmReset = 406, txLeadIn = 820, txLeadInCell = 821, txBarCell = 822, txLastCell = 823, txListen = 825,
  txClapNow = 830, txPlayingQuestion = 831, txPlayingAnswer = 832, txReadRhythm = 1006
};

// What the two clap exercises add to the rhythm exercises' shared parts:
// the clap sound, the clap pad and the staff and bar displays.
class tRhythmClapExercise : public tRhythmExercise<tClapExercise> {
 public:
  // The calls both exercises answer alike (an answer bar ended: the cursor
  // moves to the next bar and the page scrolls with it); each exercise
  // passes on the calls it does not answer itself.
  void HandleMessage(int32_t Code) override;
  using tRhythmExercise::SyncPlayOptions;
  // Copies the menu options into the clap rhythm's playback options.
  void SyncPlayOptions();
  // Played length in ticks of a first rest that is not a whole-bar rest (0 otherwise).
  int32_t FirstRestTicks() const;
  bool RepeatRhythmChoosable() const;
  // The text of number N, unless the language loader wrote Field.
  static std::string TextOr(const std::string& Field, int N);
  // The answer time limit ran out before the first clap (that clap ends the
  // limit): the answer is graded as it stands. While the microphone is the
  // clap input the grading waits as at the answer's end, so a clap with its
  // onset before the time-out that the detector reports after it still
  // begins the answer; one with its onset after the time-out is not taken.
  void AnswerTimeUp() override = 0;

 protected:
  void ClapSound(uint8_t Velocity);
  void PageScroll(bool On);
  void MarkBar(int Bar);
  void RepaintStaff();
  void FocusClapPad();
  bool ClapPadHasFocus() const;
  void Call(int Code);
  // A note-on claps, a note-off ends the clap; true for a pressed sustain
  // pedal, which each exercise answers in its own way.
  bool ClapFromMidi(int32_t Message);
  // The first clap of an answer at Time: the answer starts a leading rest
  // before it, the clicks restart from there and the answer bars are
  // queued; BarCounter becomes FirstBar.
  void BeginAnswerAt(int32_t Time, int32_t FirstBar);
  // The first clap came in a waiting bar: the count-in ends and a rhythm of
  // more than one bar has its answer bars queued from Bar on.
  void QueueAnswerBarsFrom(int32_t Bar);
  // Whether the waiting clicks count in before the first clap: the rhythm
  // starts on a note, or with a whole-bar rest.
  bool CountInBeforeFirstClap() const;
  // Whether control button Index can be used: on the screen, else as the
  // window state has it.
  bool ControlEnabled(int Index) const;
  // The answer's last bar is over (or its time ran out): true when it is
  // graded now. A clap from the microphone arrives some time after its
  // onset (the detector listens on to tell a clap from a word's first
  // sound), so while the microphone is the clap input the grading waits
  // until every clap with its onset in the answer can have come: nothing
  // more sounds, the screen stays as it is, and ccClapAnswerHeard comes
  // that much later. Claps from the screen, the keys and MIDI come as they
  // happen: graded at once.
  bool AnswerOver();
  // The answer time ran out while the waiting bars' clicks play and nothing
  // has been clapped (clap with metronome): true when it is graded now. With
  // the microphone the clicks go on from where they are while the grading
  // waits as at the answer's end (ccClapAnswerHeard comes on track 1), so
  // that a first clap with its onset before the time-out that the detector
  // reports after it goes on into the answer as it would have in time; a
  // clap with its onset after the time-out is not taken.
  bool TimeUpInTheWaitingBars();
  // A waiting bar of clicks begins now (its middle call not yet come).
  void WaitingBarBegins();
  // ccClapAnswerHeard: true when an answer waits to be graded.
  bool AnswerHeard() const { return GradingWaits; }
  // Whether a clap with its onset at Time (ms) belongs to the answer: not
  // one from before the answer window opened (a microphone reports it after
  // its onset), and while the grading waits only one from before the
  // answer's end.
  bool InTheAnswer(int32_t Time) const;
  // The answer window opens now: Recording starts.
  void OpenAnswer();
  // Records a clap at Time; the first of an answer ends the answer time limit.
  void RecordAnswerClap(int32_t Time);
  bool GradingWaits = false;
  int32_t AnswerFromMs = 0;
  int32_t AnswerEndMs = 0;
  // When the waiting bar now playing began (ms clock), and whether its
  // middle call has come (the next waiting bar is then queued).
  int32_t WaitingBarMs = 0;
  bool WaitingBarMiddleSeen = false;
  // The constructors' common part: the exercise number, the pictures of
  // control buttons 1 and 3 (button 2 plays the answer), the clap pad and
  // the exercise's other display Shown; no bar counted yet.
  void InitClapExercise(uint8_t ExerciseNo, int32_t Button1Image, int32_t Button3Image, tVisibleElement Shown);
};

class TRhythmImitation : public tRhythmClapExercise {
 public:
  TRhythmImitation();

  void AutoNewQuestion() override { NewQuestion(); }
  void ListenAgain() override;
  void LoadSettings() override;
  void ResetExercise(bool ClearResults) override;
  void MidiInput(int32_t Message) override;
  void HandleMessage(int32_t Code) override;
  void NewQuestion() override;
  void PlayQuestion() override;
  void PlayAnswer() override;
  // Button 3 shows the rhythm.
  void CheckAnswer() override;
  void StopPlaying(bool UserStop, bool AllowAutoNext) override;
  void AttachScreen(IExerciseScreen& Screen) override;
  void ClapDown(bool Silent, int32_t Time, uint8_t Velocity) override;

  void EvaluateAnswer(bool NoFollowUp);
  void AnswerTimeUp() override;
  void SetBarLights(int Value);
  void MakeNewRhythm();
  // Caption of cell i (1..NumBars + 2) of the bar display.
  // The bar display's captions, cell by cell.
  std::vector<std::string> BarCellCaptions() const;
  // The current rhythm's time signature picture (null before the first rhythm).
  const QImage& BarTimeSignature() const;

  bool RhythmShown = false;
  uint8_t BarLights = 0;
  bool AutoNextRunning = false;
  bool ClapSoundOn = true;
  // A wrong answer's question is played again at once: its verdict stays on
  // the info line while it plays, until the answer window opens.
  bool VerdictStays = false;
  std::string ListenText, UnusedText, ClapNowText, LeadInCellText, BarCellFormat, LastCellText;
};

class TRhythmReading : public tRhythmClapExercise {
 public:
  TRhythmReading();

  void AutoNewQuestion() override { NewQuestion(); }
  void ListenAgain() override {}
  void LoadSettings() override;
  void ResetExercise(bool ClearResults) override;
  void MidiInput(int32_t Message) override;
  void HandleMessage(int32_t Code) override;
  void NewQuestion() override;
  // Button 1: start clapping.
  void PlayQuestion() override;
  void PlayAnswer() override;
  // Button 3 plays the rhythm.
  void CheckAnswer() override;
  void StopPlaying(bool UserStop, bool AllowAutoNext) override;
  void ClapDown(bool Silent, int32_t Time, uint8_t Velocity) override;

  void MakeNewRhythm();
  void EvaluateAnswer();
  void AnswerTimeUp() override;

  std::string ClapNowText;

 private:
  void PlayBack(bool Answer);
};
