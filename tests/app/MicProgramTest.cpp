// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone in the running program, end to end: a private sound server
// whose default input is a pipe stands in for the microphone, so what the
// test writes into the pipe reaches the program through PortAudio, ALSA's
// pulse plugin and the program's own capture, analysis, event ring, kernel
// and exercise, as a singer's or clapper's sound would. The exercises' own
// sound plays silently. Where the server can't start, the tests skip.
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/Program.h"
#include "audio/AudioAnalysis_Clap.h"
#include "audio/AudioAnalysis_Mic.h"
#include "audio/MicSignals.h"
#include "audio/Midi.h"
#include "audio/platform/AudioOutput.h"
#include "data/DataAxs.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "exercises/ExcRhythmClap.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/platform/AudioDevices.h"
#include "kernel/platform/MicEventRing.h"
#include "support/PrivateSoundServer.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"

namespace {

using micsignals::kRate;

// Runs the event loop until done() or the time is up; a loaded machine gets
// generous limits, a healthy one leaves as soon as the condition holds.
bool PumpForSeconds(const std::function<bool()>& done, int seconds) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > seconds * 1000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

class MicProgram : public ::testing::Test {
 public:
  void SetUp() override {
    if ((Kind() == TPrivateSoundServer::kLoudspeaker || Kind() == TPrivateSoundServer::kSlowLoudspeaker) &&
        !std::getenv("HARMONAUT_TEST_LOUDSPEAKER"))
      GTEST_SKIP() << "HARMONAUT_TEST_LOUDSPEAKER not set (see the test)";
    server_ = std::make_unique<TPrivateSoundServer>(Kind());
    if (!server_->WhyNot().empty()) GTEST_SKIP() << "no private sound server: " << server_->WhyNot();
    // The exercises' sound goes to the shared output's silent driver (started
    // here as in every program test), or through a loudspeaker to the
    // server; without HARMONAUT_AUDIO=null the program's microphone is
    // PortAudio's default input: the server's pipe. The English texts of the
    // source tree load at start.
    env_ = std::make_unique<hmtest::TProgramEnvironment>("mic-", hmtest::TProgramEnvironment::kBuiltProgramFolder);
    if (Kind() != TPrivateSoundServer::kWithMicrophone) unsetenv("HARMONAUT_AUDIO");
    TAudioOutput::Instance().Start();
    unsetenv("HARMONAUT_AUDIO");
    hmtest::SetSystemUser(program_, "Tess Tester", "tess");
    ASSERT_TRUE(program_.Start());
    ProgramSettingsRec.TutorModeOn = 0;           // free practice
    ProgramSettingsRec.Wave.MicrophoneSetUp = 1;  // no wizard first
  }
  void TearDown() override {
    program_.Shutdown();
    env_.reset();
    server_.reset();
  }

  IKernelDevices& Devices() { return program_.Kernel()->Devices(); }
  IKernelWindows& Windows() { return *program_.Windows()->Windows(); }

  TExerciseBaseClass* Enter(int n) {
    program_.Kernel()->SelectExercise(n);
    PumpForSeconds([] { return false; }, 0);
    return program_.Kernel()->Exercise(n);
  }
  // The microphone as answer input, as the user ticks it.
  bool MicrophoneOn() {
    QAction* mic = program_.Windows()->Common()->Action(ControlName(tControlId::Action_AnswerInput_Microphone));
    if (!mic || !mic->isEnabled()) return false;
    if (!mic->isChecked()) mic->trigger();
    return mic->isChecked();
  }
  std::string Boxes() const {
    std::string s;
    for (const auto& b : boxes_.Shown) s += " [" + b.Caption.toStdString() + ": " + b.Message.toStdString() + "]";
    return s;
  }

  TPrivateSoundServer& Server() { return *server_; }
  // The tests whose names say so have a loudspeaker in the room, or a
  // slow one or slow headphones (whose sink adds 200 ms).
  static TPrivateSoundServer::TKind Kind() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? test->name() : "";
    if (name.find("SlowLoudspeaker") != std::string::npos) return TPrivateSoundServer::kSlowLoudspeaker;
    if (name.find("SlowHeadphones") != std::string::npos) return TPrivateSoundServer::kSlowHeadphones;
    return name.find("Loudspeaker") != std::string::npos ? TPrivateSoundServer::kLoudspeaker
                                                         : TPrivateSoundServer::kWithMicrophone;
  }

  std::unique_ptr<TPrivateSoundServer> server_;
  std::unique_ptr<hmtest::TProgramEnvironment> env_;
  TScriptedMessageBoxes boxes_;
  THarmonautProgram program_;
};

// Interval singing: after the question's first note the student sings the
// second; the sung tone (harmonics, vibrato, breath noise) at the given RMS
// reaches the exercise as that note, and the answer is graded right.
void SingTheSecondNote(MicProgram& t, double rms) {
  auto* ex = dynamic_cast<tExTonesID*>(t.Enter(12));
  ASSERT_NE(ex, nullptr);
  ASSERT_TRUE(t.MicrophoneOn()) << "boxes:" << t.Boxes();
  ASSERT_EQ(t.Devices().MicInputMode(), 12);
  // A question whose note to sing lies in the singing range.
  int expected = 0;
  for (int tries = 0; tries < 30 && expected == 0; ++tries) {
    t.Windows().Execute(tControlId::Action_ExCtrl_NewQuestion);
    ASSERT_TRUE(PumpForSeconds([&] { return !ex->Answered && ex->ToneCount == 2; }, 10));
    const int note = ex->QuestionTones[size_t(1 - std::clamp<int>(ex->RefIndex, 0, 1))].Note.Tone;
    if (note >= 43 && note <= 81) expected = note;
  }
  ASSERT_NE(expected, 0) << "no question with its note to sing between 43 and 81";
  // The first note has played.
  ASSERT_TRUE(PumpForSeconds([&] { return !t.Windows().Enabled(tControlId::Action_ExCtrl_Stop); }, 30));

  t.Server().Queue(micsignals::SungTone(expected, kRate * 3, rms));
  std::set<int> heard;
  const bool gotIt = PumpForSeconds(
      [&] {
        if (ex->PendingSource == iiMicrophone) heard.insert(ex->PendingTone.Tone);
        return ex->PendingSource == iiMicrophone && ex->PendingTone.Tone == expected;
      },
      30);
  ASSERT_TRUE(gotIt) << "sung " << expected << ", pending " << int(ex->PendingTone.Tone) << " from source "
                     << int(ex->PendingSource);
  EXPECT_EQ(heard, std::set<int>{expected}) << "another note was heard on the way";

  t.Windows().Execute(tControlId::Action_ExCtrl_Button4);  // the answer is checked
  ASSERT_TRUE(PumpForSeconds([&] { return ex->Answered; }, 10));
  EXPECT_TRUE(ex->LastCorrect);
  ASSERT_GE(ex->AnswerCount, 2);
  EXPECT_TRUE(ex->AnswerTones[0].Note.Tone == expected || ex->AnswerTones[1].Note.Tone == expected);
}

// Where a student claps the rhythm: the onset of each note not tied to the
// one before, in ms from the rhythm's start at its tempo.
std::vector<double> ClapOnsetsMs(const tClapRhythm& r) {
  const int tempo = r.CurrentTempo >= 1 ? r.CurrentTempo : kRhythmBaseTempo;
  std::vector<double> onsetsMs;
  int32_t atMs = 0;
  for (int i = 1; i <= r.LastIndex[0]; ++i) {
    const tQuestRhythm& e = r.Events[size_t(i)];
    if (!e.IsRest && !e.TiedToPrevious) onsetsMs.push_back(atMs);
    atMs += TicksToMs(e.PlayTicks, tempo);
  }
  return onsetsMs;
}

// An error reported by the analysis on the audio thread is shown on the main
// thread, and the microphone stays on; a sung tone is then heard and graded.
TEST_F(MicProgram, SungSecondNoteOfAnIntervalIsHeardAndGradedRight) {
  ASSERT_NE(dynamic_cast<tExTonesID*>(Enter(12)), nullptr);
  ASSERT_TRUE(MicrophoneOn()) << "boxes:" << Boxes();
  auto* devices = dynamic_cast<TAudioDevices*>(&Devices());
  ASSERT_NE(devices, nullptr);
  std::thread([devices] { devices->MicEvents().AnalysisError("GetMidiTone", "Error in FFT or FreqToMidi"); }).join();
  ASSERT_TRUE(PumpForSeconds([&] { return !boxes_.Shown.empty(); }, 10));
  EXPECT_EQ(boxes_.Shown.front().Caption, "GetMidiTone");
  EXPECT_EQ(boxes_.Shown.front().Message, "Error in FFT or FreqToMidi");
  EXPECT_EQ(Devices().MicInputMode(), 12);
  SingTheSecondNote(*this, 8000.0);
}

// A fresh user's settings (no assistant run) hear a quiet singer: a tone at
// -30 dBFS RMS.
TEST_F(MicProgram, QuietSingingIsGradedAtAFreshUsersSettings) {
  ASSERT_EQ(ProgramSettingsRec.Wave.PitchLevel, kDefaultPitchLevel);
  SingTheSecondNote(*this, 32768.0 * std::pow(10.0, -30.0 / 20.0));
}

// Rhythm imitation: after the question the student claps its rhythm; each
// clap reaches the exercise with the moment it went into the pipe (within
// 10 ms), and the clapped rhythm is graded right. track: the sound of claps
// starting at the given samples.
void ClapTheRhythm(MicProgram& t, const std::function<std::vector<int16_t>(const std::vector<int>&)>& track) {
  auto* ex = dynamic_cast<TRhythmImitation*>(t.Enter(4));
  ASSERT_NE(ex, nullptr);
  ASSERT_TRUE(t.MicrophoneOn()) << "boxes:" << t.Boxes();
  ASSERT_EQ(t.Devices().MicInputMode(), 4);
  // Free clapping: the first clap starts the answer (the Options menu's
  // "Clap with the metronome" off).
  if (ProgramSettingsRec.ClapWithMetronome) {
    auto* item = t.program_.MainWindow()->findChild<QAction*>(ControlName(tControlId::Menub_ClapRhythmWithMetronome));
    ASSERT_NE(item, nullptr);
    item->trigger();
  }
  ASSERT_EQ(ProgramSettingsRec.ClapWithMetronome, 0);

  const auto asked = ex->Questions;
  t.Windows().Execute(tControlId::Action_ExCtrl_NewQuestion);
  // The rhythm plays, then the exercise waits for the claps.
  ASSERT_TRUE(PumpForSeconds([&] { return ex->Recording; }, 60));
  tClapRhythm& r = *ex->ClapRhythm;

  // The claps: one on each note that is not tied to the one before, at the
  // rhythm's tempo, from the first of them.
  std::vector<double> onsetsMs = ClapOnsetsMs(r);
  ASSERT_FALSE(onsetsMs.empty());
  const double first = onsetsMs.front();
  for (double& o : onsetsMs) o -= first;
  const int lead = kRate * 3 / 10;
  std::vector<int> starts;
  for (double o : onsetsMs) starts.push_back(lead + int(std::lround(o * kRate / 1000.0)));
  t.Server().Queue(track(starts));

  ASSERT_TRUE(PumpForSeconds([&] { return r.AnswerCount >= onsetsMs.size() || ex->Answered; }, 60))
      << r.AnswerCount << " of " << onsetsMs.size() << " claps arrived";
  ASSERT_EQ(r.AnswerCount, onsetsMs.size());
  const double trackStart = t.Server().LastStartMs();
  ASSERT_GE(trackStart, 0.0);
  for (size_t k = 1; k <= onsetsMs.size(); ++k) {
    // The exercise keeps the answer's start and each clap after it (32-bit ms).
    const uint32_t got = uint32_t(r.Answers[0].PressMs) + uint32_t(r.Answers[k].PressMs);
    const double want = trackStart + (lead * 1000.0 / kRate) + onsetsMs[k - 1];
    const int32_t off = int32_t(got - uint32_t(int64_t(std::llround(want))));
    EXPECT_LE(std::abs(off), 10) << "clap " << k << " is " << off << " ms off";
  }

  // Graded once the answer's bars are over (a new question may follow at once).
  ASSERT_TRUE(PumpForSeconds([&] { return ex->Questions > asked; }, 60));
  EXPECT_TRUE(ex->LastCorrect) << "score " << int(ex->LastScore);
}

TEST_F(MicProgram, ClappedRhythmReachesRhythmImitationOnTime) {
  ClapTheRhythm(*this, [](const std::vector<int>& starts) {
    return micsignals::ClapsAt(starts, starts.back() + kRate, 17);
  });
}

// Claps at -24 dBFS peak while the student holds a sung tone 12 dB under
// them (it starts before the first clap): every clap is timed, none is added.
TEST_F(MicProgram, ClapsUnderAHeldToneAreAllTimed) {
  ClapTheRhythm(*this, [](const std::vector<int>& starts) {
    const int total = starts.back() + kRate;
    const auto claps = micsignals::ClapsAt(starts, total, 23);
    const double peak = micsignals::DbToAmp(-24.0);
    return micsignals::ToPcm(micsignals::ClapsOverTone(claps, peak, micsignals::SungTone(57, total, peak / 4.0)));
  });
}

// The clicks the sequencer tells the clap detector of, noted on the way (the
// sequencer's thread tells them) and passed on as the program passes them.
struct TClicksTold {
  TClapDetector* claps = nullptr;
  std::mutex lock;
  std::vector<std::pair<int64_t, int>> told;  // due ms, velocity

  // As the program tells the detector.
  static void Forward(void* claps, int64_t dueMs, int velocity, TSequencer::TDueSound sound) {
    auto* c = static_cast<TClapDetector*>(claps);
    if (sound == TSequencer::TDueSound::Note)
      c->NoteDue(dueMs);
    else
      c->ClickDue(dueMs, velocity, sound == TSequencer::TDueSound::ClickAlone);
  }
  static void Told(void* context, int64_t dueMs, int velocity, TSequencer::TDueSound sound) {
    auto* self = static_cast<TClicksTold*>(context);
    if (sound != TSequencer::TDueSound::Note) {
      std::lock_guard<std::mutex> guard(self->lock);
      self->told.emplace_back(dueMs, velocity);
    }
    Forward(self->claps, dueMs, velocity, sound);
  }
  std::vector<std::pair<int64_t, int>> Copy() {
    std::lock_guard<std::mutex> guard(lock);
    return told;
  }
};

// How long after they are due the clicks reach the microphone from the
// loudspeaker: for each click told, the first sound the loudspeaker began
// from 30 ms before it to a click's reach after it, sorted (a click heard
// 30 ms early counts, to be seen).
std::vector<double> HeardAfterDue(const std::vector<std::pair<int64_t, int>>& told, const std::vector<double>& heard) {
  std::vector<double> after;
  for (const auto& c : told)
    for (double o : heard)
      if (o - double(c.first) >= -30.0 && o - double(c.first) <= 350.0) {
        after.push_back(o - double(c.first));
        break;
      }
  std::sort(after.begin(), after.end());
  return after;
}

// Rhythm imitation with "Clap with the metronome" on (a fresh user's
// setting): the student claps the rhythm from a waiting bar's downbeat on,
// on the clicks as they hear them. Every clap is timed (none is taken for a
// click, no click for a clap) and the answer is graded right. heardAfter:
// how long after their due times the clicks reached the microphone (as they
// come steadily, over the question's clicks; 0 through headphones).
void ClapOnTheClicks(MicProgram& t, bool loudspeaker, double* heardAfter = nullptr) {
  auto* ex = dynamic_cast<TRhythmImitation*>(t.Enter(4));
  ASSERT_NE(ex, nullptr);
  ASSERT_TRUE(t.MicrophoneOn()) << "boxes:" << t.Boxes();
  if (!ProgramSettingsRec.ClapWithMetronome) {
    auto* item = t.program_.MainWindow()->findChild<QAction*>(ControlName(tControlId::Menub_ClapRhythmWithMetronome));
    ASSERT_NE(item, nullptr);
    item->trigger();
  }
  ASSERT_NE(ProgramSettingsRec.ClapWithMetronome, 0);
  auto* devices = dynamic_cast<TAudioDevices*>(&t.Devices());
  ASSERT_NE(devices, nullptr);
  ASSERT_NE(MidiOut(), nullptr);
  TClicksTold clicks;
  clicks.claps = &devices->Mic().Claps();
  TSequencer& sequencer = MidiOut()->Sequencer();
  sequencer.SetSoundListener(&TClicksTold::Told, &clicks);
  struct TRestore {
    TSequencer& s;
    TClapDetector* c;
    ~TRestore() { s.SetSoundListener(&TClicksTold::Forward, c); }
  } restore{sequencer, clicks.claps};

  const auto asked = ex->Questions;
  t.Windows().Execute(tControlId::Action_ExCtrl_NewQuestion);
  ASSERT_TRUE(PumpForSeconds([&] { return ex->Recording; }, 60));
  tClapRhythm& r = *ex->ClapRhythm;
  const double barMs = TicksToMs(r.BarTicks, r.CurrentTempo >= 1 ? r.CurrentTempo : kRhythmBaseTempo);
  // The claps from the bar's downbeat.
  const std::vector<double> onsetsMs = ClapOnsetsMs(r);
  ASSERT_FALSE(onsetsMs.empty());
  if (r.FirstIsBarRest) GTEST_SKIP() << "the rhythm starts with a bar's rest";

  // The waiting bar's clicks so far give its downbeat; the claps start on
  // the downbeat of the bar after next (the detector hears a bar of clicks
  // first).
  ASSERT_TRUE(PumpForSeconds([&] { return clicks.Copy().size() >= 3; }, 10));
  const auto told = clicks.Copy();
  // The first click after the output starts may come later than the others
  // (a sound server fills its buffers first): the student goes by the rest.
  const std::vector<std::pair<int64_t, int>> steady(told.begin() + 1, told.end());
  // Heard through a loudspeaker, the student claps when the clicks sound.
  double heardMs = 0.0;
  std::string heardText;
  if (loudspeaker) {
    // A click the server plays far later than the rest, as a busy machine's
    // can as the output starts, is left to the student's ear.
    std::vector<double> after;
    const double lastDue = double(steady.back().first);
    ASSERT_TRUE(PumpForSeconds(
        [&] {
          after = HeardAfterDue(steady, t.Server().LoudspeakerOnsetsMs());
          return after.size() == steady.size() || (!after.empty() && double(GetMilliseconds()) > lastDue + 1000.0);
        },
        5))
        << after.size() << " of " << steady.size() << " clicks heard" << [&] {
             std::string s = "; due:";
             for (const auto& c : told) s += " " + std::to_string(c.first);
             s += "; sounds began:";
             for (double o : t.Server().LoudspeakerOnsetsMs()) s += " " + std::to_string(int64_t(o));
             return s;
           }();
    heardMs = after[after.size() / 2];
    for (double a : after) heardText += " " + std::to_string(int(std::lround(a)));
    // Through a device the clicks sound once the program's output has
    // played them out, never before they are due. (Where the loudspeaker
    // ran dry, as on a busy machine, a sound it plays on afterwards begins
    // again there: a click's first sound can be an earlier one's.)
    const int ranDry = t.Server().LoudspeakerRanDry();
    EXPECT_GE(ranDry == 0 ? after.front() : after[after.size() / 2], 0.0)
        << "clicks heard after their due times (ms):" << heardText;
    heardText += "; the loudspeaker ran dry " + std::to_string(ranDry) + " times";
  }
  const int perBar = std::max(1, int(std::lround(barMs / double(told[1].first - told[0].first))));
  const int64_t firstDownbeat = told[told.size() - 1 - ((told.size() - 1) % size_t(perBar))].first;
  const double now = double(GetMilliseconds());
  double downbeat = double(firstDownbeat);
  while (downbeat < now + barMs) downbeat += barMs;
  // The claps go into the pipe at their moment (a tenth of a second of
  // silence first), however late a busy machine runs the feed.
  const int lead = kRate / 10;
  std::vector<int> starts;
  for (double o : onsetsMs) starts.push_back(lead + int(std::lround(o * kRate / 1000.0)));
  t.Server().QueueAt(micsignals::ClapsAt(starts, starts.back() + kRate, 29), downbeat + heardMs - lead * 1000.0 / kRate);

  ASSERT_TRUE(PumpForSeconds([&] { return ex->Questions > asked; }, 60)) << r.AnswerCount << " claps arrived";
  const double trackStart = t.Server().LastStartMs();
  ASSERT_GE(trackStart, 0.0);
  // Placed on the clicks as heard within what a clapper's hand wanders.
  const double clapsAt = trackStart + lead * 1000.0 / kRate - heardMs;
  const double off = clapsAt - downbeat;
  ASSERT_LE(std::abs(off), 30.0) << "the claps started " << off << " ms from the downbeat";
  const auto all = clicks.Copy();
  int onClicks = 0;
  for (double o : onsetsMs) {
    for (const auto& c : all)
      if (std::abs(double(c.first) - (clapsAt + o)) < 40.0) {
        ++onClicks;
        break;
      }
  }
  EXPECT_GE(onClicks, 1) << "no clap fell on a click";
  if (loudspeaker && heardAfter) {
    // How late the clicks were heard over the whole question as they come
    // steadily: the lower quartile (on a busy machine up to half of them are
    // held back by stalls and heard 50-150 ms later than the rest).
    const std::vector<double> after = HeardAfterDue(all, t.Server().LoudspeakerOnsetsMs());
    if (!after.empty()) *heardAfter = after[after.size() / 4];
  }
  EXPECT_TRUE(ex->LastCorrect) << "score " << int(ex->LastScore) << ", " << onsetsMs.size() << " claps, " << onClicks
                               << " on clicks; clicks heard after their due times (ms):" << heardText;
}

// Wearing headphones: the program's clicks are told to the clap detector but
// never reach the microphone.
TEST_F(MicProgram, ClapsOnTheMetronomesClicksThroughHeadphonesAreAllTimed) { ClapOnTheClicks(*this, false); }

// Through a loudspeaker: the microphone hears the program's own sound (its
// clicks, the rhythm played to the student) from the server's output beside
// the claps, and the student claps with the clicks as they sound.
//
// Run only where HARMONAUT_TEST_LOUDSPEAKER is set: it does not pass every
// time yet. The clicks sound 25-70 ms after they are due (the output reports
// 17 ms; the server and the loudspeaker's buffer add the rest), the first
// after the output starts 50-90 ms later than the others, and on a busy
// machine the delay moves by 10-40 ms within a run (the server's stream
// falls behind). The clap detector finds each click by what the output
// played and follows the delay (4 of 4 runs passed here; 3 of 4 with the
// delay learnt first kept).
TEST_F(MicProgram, ClapsOnTheMetronomesClicksThroughALoudspeakerAreAllTimed) {
  if (TAudioOutput::Instance().Silent()) GTEST_SKIP() << "PortAudio found no output on the sound server";
  ClapOnTheClicks(*this, true);
}

// Through a sound server whose sink adds 200 ms, as a Bluetooth speaker's
// or headset's does: the sound system reports the delay (the output's
// latency follows the server's figure for its sink), the clicks are heard
// that late, and the student, clapping on the clicks as heard, is graded on
// the beat. Wearing headphones (the clicks never reach the microphone) the
// answer's beat is taken where the sound system says the clicks are heard;
// through a loudspeaker, where the clap detector hears them.
void ClapOnTheClicksHeardLate(MicProgram& t, bool loudspeaker) {
  if (TAudioOutput::Instance().Silent()) GTEST_SKIP() << "PortAudio found no output on the sound server";
  double heard = 0.0;
  ClapOnTheClicks(t, true, &heard);
  if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
  const double reported = TAudioOutput::Instance().OutputLatencySeconds() * 1000.0;
  auto* ex = dynamic_cast<TRhythmImitation*>(t.program_.Kernel()->Exercise(4));
  ASSERT_NE(ex, nullptr);
  const int graded = ex->ClapRhythm->StartHeardMs;
  EXPECT_GE(heard, TPrivateSoundServer::kSlowSinkMs - 40) << "the clicks were heard (ms after due)";
  // Read after the answer: on a machine loaded past its cores what is heard
  // moves by 20-30 ms either way from bar to bar (the blocks rendered late,
  // the server's stream falling behind), and the output's latency with it.
  EXPECT_NEAR(reported, heard, 50.0) << "the output's latency as the sound system reports it (ms)";
  EXPECT_NEAR(graded, heard, loudspeaker ? 25.0 : 40.0) << "the delay the claps were graded with (ms)";
  EXPECT_GE(int(ex->LastScore), 95) << "heard " << heard << " ms after due; reported " << reported
                                    << " ms; graded with " << graded << " ms";
}

TEST_F(MicProgram, ClapsOnTheClicksThroughSlowHeadphonesAreGradedOnTheBeatAsHeard) {
  ClapOnTheClicksHeardLate(*this, false);
}

// Run only where HARMONAUT_TEST_LOUDSPEAKER is set, as the loudspeaker's
// test above, and for its reason: on a busy machine the clicks reach the
// microphone 5-20 ms earlier or later from bar to bar (the server's sink
// runs dry now and then); the detector follows them by what the output
// played (3 of 4 runs passed here on a loaded machine; none of 4 with the
// delay learnt first kept).
TEST_F(MicProgram, ClapsOnTheClicksThroughASlowLoudspeakerAreGradedOnTheBeatAsHeard) {
  ClapOnTheClicksHeardLate(*this, true);
}

}  // namespace
