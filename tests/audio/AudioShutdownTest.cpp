// SPDX-License-Identifier: GPL-3.0-or-later
// The audio layer's shutdown: after it, none of the threads the layer started
// (sound reaper, timer, synthesizer loader, output) is running. Checked in a
// fresh process of this test program, so that no other test's threads count.
#include "audio/AUUtils.h"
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

void RunInChild() {
  // A sanitizer starts a thread of its own with the first thread created;
  // let it start before the count is taken.
  std::thread([] {}).join();
  const std::set<std::string> before = ThreadIds();
  const std::string wave = WriteWave(hmtest::FreshDir("audio-shutdown")).toStdString();
  TAudioOutput::Instance().Start();             // the null driver's thread
  ASSERT_TRUE(PlayOneShotSound(wave));          // the reaper
  AddTimerEvent(1, 0, &Tick, nullptr);          // the timer thread (idle until the sequencer runs)
  PrepareBuiltInSynth("/nonexistent.sf2");      // the SoundFont loader
  EXPECT_GE(ThreadIds().size(), before.size() + 3);

  ShutdownAudioLayer();
  const std::set<std::string> after = ThreadIds();
  for (const std::string& id : after) EXPECT_TRUE(before.count(id)) << "thread " << id << " still runs";
  ShutdownAudioLayer();  // a second call (the exit's) is harmless
}

}  // namespace

TEST(AudioShutdown, NoThreadOfTheAudioLayerRunsAfterShutdown) {
  if (std::getenv("HM_AUDIO_SHUTDOWN_CHILD")) {
    RunInChild();
    return;
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HM_AUDIO_SHUTDOWN_CHILD", "1");
  env.insert("HARMONAUT_AUDIO", "null");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=AudioShutdown.NoThreadOfTheAudioLayerRunsAfterShutdown"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString out = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}
