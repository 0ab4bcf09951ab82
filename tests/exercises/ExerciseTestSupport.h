// SPDX-License-Identifier: GPL-3.0-or-later
// Test stand-ins for what the exercises reach outside their layer: a kernel
// with settings and texts, a recording sequencer and sound layer, a picture
// source of small numbered pictures.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "exercises/ExerciseServices.h"

namespace exercisetest {

// Every query returns a public field that the test sets beforehand, and every notification only
// counts its calls, so a test can both steer the exercise and check how often it asked; Current
// and CurrentObject also decide which exercise receives call events when a track is drained.
class TestKernel : public TSettingsExerciseKernel {
 public:
  int CurrentExercise() const override { return Current; }
  TExerciseBaseClass* CurrentExerciseObject() const override { return CurrentObject; }
  bool TutorMode() const override { return Tutor; }
  int AnswerTimeLimitSeconds() const override { return TimeLimit; }
  int ClapReportDelay(int) const override { return ClapDelay; }
  int HeardDelayMs() const override { return HeardDelay; }
  int CurrentTutorKind() const override { return TutorKind; }
  // Each check is counted, and the answer is whatever LessonEnds holds, so a test can end a tutor
  // lesson at a chosen moment.
  bool CheckTutorLessonEnd() override {
    ++LessonChecks;
    return LessonEnds;
  }
  void ShowLessonInfo() override { ++LessonInfoCalls; }
  void UpdateLimitLabels() override { ++LimitLabelCalls; }
  void UpdateNoteInputActions() override { ++NoteInputCalls; }
  void UpdateNoteCursor() override { ++NoteCursorCalls; }
  // A number that has not been put into Texts gives an empty string; for example, with {220, "%d /
  // %d"} set, an exercise with no questions yet shows "0 / 0".
  std::string LanguageText(int Number) const override {
    auto it = Texts.find(Number);
    return it == Texts.end() ? std::string() : it->second;
  }
  void ShowErrorBox(const std::string& Caption, const std::string& Message) override {
    ErrorBoxes.emplace_back(Caption, Message);
  }
  int PassThreshold() const override { return Pass; }
  bool FeedbackSoundsOn() const override { return Feedback; }
  std::string FeedbackSoundName(bool Right) const override { return Right ? RightSound : WrongSound; }
  // The group asked for is stored in the mutable LastClefGroup, because this method is const.
  int ClefChoice(int Group) const override {
    LastClefGroup = Group;
    return Clef;
  }
  int SoundCardDelay() const override { return Delay; }
  // Kind & 1 reduces any kind to index 0 or 1, so ClapFiles is never read past its two entries;
  // for example, kind 3 reads ClapFiles[1].
  std::string ClapSoundFileName(int Kind) const override { return ClapFiles[Kind & 1]; }
  bool SendProgramChangeOn() const override { return ProgramChange; }
  tSoundVoice ClapVoice(int Kind) const override { return Voices[Kind & 1]; }
  tSoundVoice RhythmVoice() const override { return Metronome; }
  std::string MediaFolder() const override { return Media; }

  int Current = 0;
  TExerciseBaseClass* CurrentObject = nullptr;
  bool Tutor = false;
  int TimeLimit = 0;
  int ClapDelay = 0;  // the microphone as the clap input, its claps this late
  int HeardDelay = 0;  // the clicks are heard this long after their due times
  int TutorKind = 0;
  bool LessonEnds = false;
  int LessonChecks = 0, LessonInfoCalls = 0, LimitLabelCalls = 0, NoteInputCalls = 0, NoteCursorCalls = 0;
  std::map<int, std::string> Texts;
  std::vector<std::pair<std::string, std::string>> ErrorBoxes;
  int Pass = 90;
  bool Feedback = false;
  std::string RightSound = "Correct.wav", WrongSound = "Wrong.wav";
  int Clef = 1;
  mutable int LastClefGroup = 0;
  int Delay = 0;
  std::string ClapFiles[2];
  bool ProgramChange = false;
  // Indexed by Kind & 1, in the same way as ClapFiles.
  tSoundVoice Voices[2] = {tSoundVoice{9, 0, 110, 39}, tSoundVoice{8, 0, 110, 60}};
  tSoundVoice Metronome{9, 0, 110, 37};
  std::string Media = "/media/";
};

// The fields follow the argument order of AddPlayEvent, so a recorded event can be built as
// {Track, Value, Param, Kind} and replayed in that order.
struct PlayEvent {
  int Track;
  int32_t Value;
  uint16_t Param;
  uint8_t Kind;
};

class TestWavePlayer : public IWavePlayer {
 public:
  explicit TestWavePlayer(std::string f) : File(std::move(f)) {}
  // The comma expression counts the play and always reports success.
  bool Play() override { return ++Plays, true; }
  void Stop() override { ++Stops; }
  std::string FileName() const override { return File; }
  std::string File;
  int Plays = 0, Stops = 0;
};

// Records everything that would sound (queued tones and clicks only where a
// test adds them).
class TestSound : public TNullExerciseSound {
 public:
  // Events are appended in arrival order; Play only counts, so nothing is consumed until a test
  // drains Queued itself.
  void AddPlayEvent(int Track, int32_t Value, uint16_t Param, uint8_t Kind) override {
    Queued.push_back({Track, Value, Param, Kind});
  }
  void Play() override { ++Plays; }
  // Clearing the queue here matters: an exercise that stops before queuing a new question leaves
  // only that question's events in Queued.
  void Stop() override {
    ++Stops;
    Queued.clear();
  }
  void SendProgramChange(int Program, int Channel) override { ProgramChanges.emplace_back(Program, Channel); }
  void SendNoteOn(int Channel, int Note, int Velocity) override { NoteOns.push_back({Channel, Note, Velocity}); }
  void SendNoteOff(int Channel, int Note) override { NoteOffs.emplace_back(Channel, Note); }
  bool PlayCachedSound(const std::string& FileName) override {
    CachedSounds.push_back(FileName);
    return true;
  }
  void StopOneShotSounds() override { ++OneShotStops; }
  // Each call returns a new player that owns its own copy of the file name, and that player counts
  // its own plays and stops.
  std::unique_ptr<IWavePlayer> CreatePlayer(const std::string& FileName) override {
    return std::make_unique<TestWavePlayer>(FileName);
  }

  std::vector<PlayEvent> Queued;
  int Plays = 0, Stops = 0, OneShotStops = 0;
  std::vector<std::pair<int, int>> ProgramChanges;  // program, channel
  struct NoteOn { int Channel, Note, Velocity; };
  std::vector<NoteOn> NoteOns;
  std::vector<std::pair<int, int>> NoteOffs;  // channel, note
  std::vector<std::string> CachedSounds;
};

// A picture for every name: its width is the number the name ends with.
class TestPictures : public IPictureSource {
 public:
  // The name held in Missing throws, so tests can follow the path of a missing picture. Any other
  // name gives a black picture one pixel high. Its width is the trailing number, so "Note12" gives
  // width 12, and a name without trailing digits gives width 1.
  QImage Picture(const std::string& Name) override {
    if (Name == Missing) throw std::runtime_error("picture missing: " + Name);
    size_t i = Name.size();
    while (i > 0 && isdigit(static_cast<unsigned char>(Name[i - 1]))) --i;
    // If i reached the end, no digits were found and the width falls back to 1.
    const int n = i < Name.size() ? std::stoi(Name.substr(i)) : 1;
    QImage image(n, 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
  }
  std::string Missing;
};

// Installs services for one test and restores the defaults afterwards.
class ServiceScope {
 public:
  // A null argument installs the default for that service. Tests declare the scope after the
  // kernel and sound objects it installs, so it is destroyed first and no installed pointer
  // outlives its object.
  ServiceScope(IExerciseKernel* k, IExerciseSound* s, IPictureSource* p) {
    SetExerciseKernel(k);
    SetExerciseSound(s);
    SetPictureSource(p);
  }
  // All three services are reset, including any that the constructor was given as null.
  ~ServiceScope() {
    SetExerciseKernel(nullptr);
    SetExerciseSound(nullptr);
    SetPictureSource(nullptr);
  }
};

}  // namespace exercisetest

#include "exercises/ExerciseBase.h"
#include "exercises/ExerciseScreen.h"

namespace exercisetest {

// An exercise screen that records every label, button state and timer; what
// it does not record answers as the null screen.
class TestScreen : public TNullExerciseScreen {
 public:
  // Holds the last state the exercise gave a control button; Width starts at 150 and Left at 0,
  // and these are what the layout queries return until the exercise moves the button.
  struct Button {
    bool Enabled = false;
    std::string Caption;
    int Image = -1;
    tScreenRect CaptionArea;
    int Left = 0;
    int Width = 150;
  };

  // at() throws std::out_of_range for any index outside 0 to 4, so a wrong button number fails the
  // test loudly.
  void SetControlAction(int i, bool enabled, const std::string& caption) override {
    Buttons.at(i).Enabled = enabled;
    Buttons.at(i).Caption = caption;
  }
  void SetControlActionEnabled(int i, bool enabled) override { Buttons.at(i).Enabled = enabled; }
  bool ControlActionEnabled(int i) const override { return Buttons.at(i).Enabled; }
  // Every executed action is logged. Action 4 also behaves as the stop button: if an exercise is
  // attached, it is told that the user stopped playback, and StoppedByUser records that this
  // happened.
  void ExecuteControlAction(int i) override {
    Executed.push_back(i);
    if (i == 4 && Attached) {
      StoppedByUser = true;
      Attached->StopPlaying(true, true);
    }
  }
  void SetControlButtonPicture(int i, int image, const tScreenRect& area) override {
    Buttons.at(i).Image = image;
    Buttons.at(i).CaptionArea = area;
  }
  int ControlButtonLeft(int i) const override { return Buttons.at(i).Left; }
  int ControlButtonWidth(int i) const override { return Buttons.at(i).Width; }
  void SetControlButtonLeft(int i, int left) override { Buttons.at(i).Left = left; }
  void FocusControlButton(int i) override { Focused = i; }
  int MainClientWidth() const override { return ClientWidth; }
  void SetUndoEnabled(bool e) override { Undo = e; }
  bool UndoActionEnabled() const override { return Undo; }

  void SetScoreLabel(const std::string& t) override { ScoreLabel = t; }
  bool ScoreLabelVisible() const override { return ScoreVisible; }
  void SetCorrectTotalLabel(const std::string& t) override { CorrectTotal = t; }
  void SetProgressValue(int p) override { Progress = p; }
  int ProgressValue() const override { return Progress; }

  void ShowInfoIcon(tInfoIconState s) override { Icon = s; }
  void PlaceInfoLabel(bool clapPad) override { InfoRightOfClapPad = clapPad; }
  void SetInfoLabel(const std::string& t) override { Info = t; }
  void SetInfoLabel2(const std::string& t) override { Info2 = t; }
  void SetInfoLabel2Visible(bool v) override { Info2Visible = v; }
  void LayoutAnswerArea() override { ++Layouts; }
  // which & 3 keeps the index inside the four entries of StaffVisible.
  void SetStaffVisible(int which, bool v) override { StaffVisible[which & 3] = v; }
  void ScrollStaff(int pos) override { StaffScroll = pos; }
  void UpdateExerciseTime() override { ++TimeUpdates; }

  void BindAutoRepeatQuestion(TExerciseBaseClass* e) override { AutoRepeatTarget = e; }
  // Once any positive limit has been started, the limit counts as running; nothing here resets
  // TimeLimitSeconds, so it stays running.
  bool QuestionTimeLimitRunning() const override { return TimeLimitSeconds > 0; }
  void StartQuestionTimeLimit(int s) override { TimeLimitSeconds = s; }
  void EnableAutoRepeatTimer() override { AutoRepeatEnabled = true; }

  void SetStaffClef(int c) override { Clef = c; }
  void SetStaffKey(bool chord, int mode, int key, bool nameShown) override {
    ChordLayout = chord;
    StaffMode = mode;
    StaffKey = key;
    KeyNameShown = nameShown;
  }
  int FretboardLowestPitch() const override { return FretLowest; }
  // Only staff 1 can be present; every other index gives nullptr.
  tBasicStaff* Staff(int which) const override { return which == 1 ? Staff1 : nullptr; }
  tGuitar* Fretboard() const override { return Guitar; }
  tPiano* Piano() const override { return PianoBoard; }
  void HookClapArea(tClapExercise* e) override { ClapTarget = e; }
  void SetClapPadActive(bool a) override { ClapPadActive = a; }
  void StopClapAnimationTimer() override { ClapTimerOn = false; }

  // Attaches E to this screen as the kernel does.
  void Attach(TExerciseBaseClass& e) {
    // While AttachScreen runs, the exercise is in esSelectedNotActive, and it becomes esActive
    // only after the call returns. Attached is set first, so a stop action issued during attaching
    // already reaches the exercise.
    e.ExState = esSelectedNotActive;
    Attached = &e;
    e.AttachScreen(*this);
    e.ExState = esActive;
  }

  TExerciseBaseClass* Attached = nullptr;
  // One entry for each control button index 0 to 4, which is the range the at() calls accept.
  std::array<Button, 5> Buttons{};
  std::vector<int> Executed;
  bool StoppedByUser = false;
  int Focused = -1;
  int ClientWidth = 800;
  bool Undo = false;
  // Starting as "?" shows whether the exercise ever wrote these labels.
  std::string ScoreLabel = "?", CorrectTotal = "?";
  bool ScoreVisible = true;
  // -1 marks a progress value that has never been set.
  int Progress = -1;
  tInfoIconState Icon = iiNothing;
  bool InfoRightOfClapPad = false;
  std::string Info, Info2;
  bool Info2Visible = false;
  int Layouts = 0;
  bool StaffVisible[4] = {};
  int StaffScroll = -1;
  int TimeUpdates = 0;
  TExerciseBaseClass* AutoRepeatTarget = nullptr;
  int TimeLimitSeconds = 0;
  bool AutoRepeatEnabled = false;
  int Clef = -1;
  bool ChordLayout = false;
  int StaffMode = -1, StaffKey = -99;
  bool KeyNameShown = true;
  int FretLowest = 40;
  tBasicStaff* Staff1 = nullptr;
  tGuitar* Guitar = nullptr;
  tPiano* PianoBoard = nullptr;
  tClapExercise* ClapTarget = nullptr;
  bool ClapPadActive = true;
  bool ClapTimerOn = true;
};

}  // namespace exercisetest
