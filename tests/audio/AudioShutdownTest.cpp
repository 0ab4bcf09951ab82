// SPDX-License-Identifier: GPL-3.0-or-later
// The audio layer's shutdown: after the audio module's Deinit, none of the
// threads the layer started (sound reaper, timer, synthesizer loader, output)
// is running, and a later Init (the next program in the same process) runs
// the layer again. Checked in a fresh process of this test program, so that
// no other test's threads count.
#include "audio/AUUtils.h"
#include "audio/AudioModule.h"
#include "audio/ThreadTimer.h"
#include "audio/platform/AudioOutput.h"
#include "audio/platform/FluidSynthEngine.h"

#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

namespace {

std::set<std::string> ThreadIds() {
  std::set<std::string> ids;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ids.insert(e->d_name);
    ::closedir(d);
  }
  return ids;
}

// A short mono 16-bit wave file.
QString WriteWave(const QString& dir) {
  QByteArray b;
  const auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
  };
  const uint32_t frames = 22050;  // one second: still playing at shutdown
  b.append("RIFF");
  put(36 + frames * 2, 4);
  b.append("WAVEfmt ");
  put(16, 4), put(1, 2), put(1, 2), put(22050, 4), put(44100, 4), put(2, 2), put(16, 2);
  b.append("data");
  put(frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i) put(8000, 2);
  const QString path = dir + "/tone.wav";
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(b);
  return path;
}

std::atomic<int> g_ticks{0};
void Tick(void*, int64_t) { ++g_ticks; }

// Starts every thread of the layer: the null driver's output, the reaper,
// the timer thread and the SoundFont loader.
void StartEveryThread(const std::string& wave) {
  TAudioOutput::Instance().Start();             // the null driver's thread
  ASSERT_TRUE(PlayOneShotSound(wave));          // the reaper
  AddTimerEvent(1, 0, &Tick, nullptr);          // the timer thread (idle until the sequencer runs)
  PrepareBuiltInSynth("/nonexistent.sf2");      // the SoundFont loader
}

void ExpectOnly(const std::set<std::string>& before) {
  for (const std::string& id : ThreadIds()) EXPECT_TRUE(before.count(id)) << "thread " << id << " still runs";
}

void NoThreadRunsAfterDeinit() {
  // A sanitizer starts a thread of its own with the first thread created;
  // let it start before the count is taken.
  std::thread([] {}).join();
  const std::set<std::string> before = ThreadIds();
  const std::string wave = WriteWave(hmtest::FreshDir("audio-shutdown")).toStdString();
  StartEveryThread(wave);
  EXPECT_GE(ThreadIds().size(), before.size() + 3);

  AudioModule().Deinit();
  ExpectOnly(before);
  AudioModule().Deinit();  // a second call (the exit's) is harmless
}

// The next program of the process: Init runs the output and the timer
// thread again, a queued callback is dispatched and a sound plays to its
// end; the next Deinit again leaves no thread behind.
void InitRunsTheLayerAgain() {
  std::thread([] {}).join();
  const std::set<std::string> before = ThreadIds();
  const std::string wave = WriteWave(hmtest::FreshDir("audio-restart")).toStdString();
  StartEveryThread(wave);
  AudioModule().Deinit();
  EXPECT_FALSE(TAudioOutput::Instance().Started());
  EXPECT_FALSE(TimerThread().Running());

  AudioModule().Init();
  EXPECT_TRUE(TAudioOutput::Instance().Started());
  EXPECT_TRUE(TimerThread().Running());
  TimerThread().SetActive(true);
  const int ticks = g_ticks;
  AddTimerEvent(1, 0, &Tick, nullptr);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (g_ticks == ticks && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GT(g_ticks, ticks) << "the timer thread dispatches again";
  TAudioFile player(wave);
  ASSERT_TRUE(player.Play());
  while (player.Playing() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(player.Playing()) << "the output renders the players again";

  AudioModule().Deinit();
  ExpectOnly(before);
}

// Runs one of the cases above in a fresh process of this test program.
void RunInChild(const char* testName) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HM_AUDIO_SHUTDOWN_CHILD", "1");
  env.insert("HARMONAUT_AUDIO", "null");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=AudioShutdown.") + testName});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString out = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

bool InChild() { return std::getenv("HM_AUDIO_SHUTDOWN_CHILD") != nullptr; }

}  // namespace

TEST(AudioShutdown, NoThreadOfTheAudioLayerRunsAfterShutdown) {
  if (InChild()) return NoThreadRunsAfterDeinit();
  RunInChild("NoThreadOfTheAudioLayerRunsAfterShutdown");
}

TEST(AudioShutdown, InitAfterDeinitRunsTheLayerAgain) {
  if (InChild()) return InitRunsTheLayerAgain();
  RunInChild("InitAfterDeinitRunsTheLayerAgain");
}
