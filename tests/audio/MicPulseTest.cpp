// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone path end to end: a private sound server whose default input
// is a pipe, so that samples written into the pipe reach the program through
// PortAudio and ALSA exactly as a microphone's would. The test starts the
// server in a temporary folder and stops it again; where the server can't
// start the tests are skipped with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "MicSignals.h"
#include "support/PrivateSoundServer.h"
#include "audio/AudioAnalysis_Mic.h"
#include "audio/WaveInput.h"
#include "audio/platform/AudioDeviceList.h"
#include "audio/platform/MicStream.h"
#include "data/Seams.h"

using namespace micsignals;

namespace {

// Events arrive on the audio thread.
struct TLockedEvents final : IMicEvents {
  std::mutex m;
  std::vector<int> buffers;
  std::vector<int32_t> claps;
  void WaveBuffer(int index) override {
    std::lock_guard<std::mutex> l(m);
    buffers.push_back(index);
  }
  void Clap(int32_t t) override {
    std::lock_guard<std::mutex> l(m);
    claps.push_back(t);
  }
  void PeakLevel(int, int32_t) override {}
  void AnalysisError(const char*, const char*) override {}
};

// Pitch detection on the buffers announced while a queued tone plays: until
// `enough` buffers had a tone, or the tone has been in the pipe for a while
// (the buffers after it are announced) and a loaded machine had its time.
struct TPitched {
  int pitched = 0, right = 0;
  size_t seen = 0;
};
TPitched ListenForTone(TPrivateSoundServer& server, TMicInput& mic, TLockedEvents& ev, int note, int enough) {
  TPitched p;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::chrono::steady_clock::time_point played{};
  while (std::chrono::steady_clock::now() < until) {
    if (played == std::chrono::steady_clock::time_point{} && server.Idle()) played = std::chrono::steady_clock::now();
    if (played != std::chrono::steady_clock::time_point{} &&
        std::chrono::steady_clock::now() - played > std::chrono::seconds(3))
      break;
    std::vector<int> now;
    {
      std::lock_guard<std::mutex> l(ev.m);
      now.assign(ev.buffers.begin() + long(p.seen), ev.buffers.end());
      p.seen = ev.buffers.size();
    }
    for (int b : now) {
      int cents = 0;
      double f = 0;
      const int got = mic.GetMidiTone(b, cents, f);
      if (got > 0) ++p.pitched;
      if (got == note) ++p.right;
    }
    if (p.pitched >= enough) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return p;
}

// The program's microphone on the server's default input, through PortAudio.
struct TServerMic {
  std::unique_ptr<IMicStream> stream = MakePortAudioMicStream();
  TLockedEvents ev;
  TMicInput mic{*stream, ev};
  TPitched Listen(TPrivateSoundServer& server, int note, int enough) {
    return ListenForTone(server, mic, ev, note, enough);
  }
  void Stop() {
    mic.StopMicInput();
    mic.CloseMicInput();
  }
  // Until `count` claps have come, 30 s at the most.
  void WaitForClaps(size_t count) {
    auto claps = [&] {
      std::lock_guard<std::mutex> l(ev.m);
      return ev.claps.size();
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (claps() < count && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Each clap found once, at the moment it went into the pipe (the queued
  // track started at startMs), to within 10 ms; `more` goes into a failure.
  void ExpectClapsAt(double startMs, const std::vector<double>& onsetsMs, const std::string& more = "") {
    std::lock_guard<std::mutex> l(ev.m);
    ASSERT_EQ(ev.claps.size(), onsetsMs.size());
    for (size_t i = 0; i < onsetsMs.size(); ++i)
      EXPECT_NEAR(ev.claps[i], startMs + onsetsMs[i], 10.0) << "clap " << i << more;
  }
};

}  // namespace

// A tone sung into the microphone reaches pitch detection as its note.
TEST(MicThroughSoundServer, SungToneGivesItsNote) {
  TPrivateSoundServer server;
  if (!server.WhyNot().empty()) GTEST_SKIP() << server.WhyNot();
  TServerMic m;
  ASSERT_TRUE(m.mic.StartMicInput(12, 2, 1, false)) << m.mic.LastError();
  // A sung-like tone: a sawtooth with vibrato would do; the voice of the
  // synthesizer is closer to singing.
  const std::string sf = TFluidSynthEngine::FindSoundFont();
  std::vector<int16_t> tone;
  if (!sf.empty()) {
    TFluidSynthEngine synth(kHiRate);
    if (synth.LoadNow(sf)) tone = RenderTone(synth, 53, 57, kRate * 2, 20.0, 3);
  }
  if (tone.empty()) tone = MakeTone(TWave::Sawtooth, MidiToHz(57), kRate * 2, 8000.0, 20.0);
  server.Queue(tone);
  const TPitched p = m.Listen(server, 57, 8);
  m.Stop();
  EXPECT_GE(p.pitched, 4) << "buffers announced: " << p.seen;
  EXPECT_GE(p.right, p.pitched - 1) << "of " << p.pitched << " pitched buffers";
}

// Claps reach clap detection with the moments they went into the pipe: the
// sample count keeps their spacing, the promptest callback their place.
TEST(MicThroughSoundServer, ClapsKeepTheirTiming) {
  TPrivateSoundServer server;
  if (!server.WhyNot().empty()) GTEST_SKIP() << server.WhyNot();
  TServerMic m;
  ASSERT_TRUE(m.mic.StartMicInput(4, 2, 2, false)) << m.mic.LastError();
  std::vector<double> onsets;
  const auto track = ClapTrack(4, 9, onsets);
  server.Queue(track);
  m.WaitForClaps(onsets.size());
  const double start = server.LastStartMs();
  const double latency = m.stream->InputLatencyMs();
  m.Stop();
  ASSERT_GE(start, 0.0);
  // Each clap at the moment it went into the pipe, to within 10 ms (the
  // stream's reported latency is buffering the sample clock leaves out).
  m.ExpectClapsAt(start, onsets, ", reported latency " + std::to_string(latency) + " ms");
}

// At a fresh user's settings through the sound server: a quiet sung tone
// (-30 dBFS RMS) is named, and claps at -24 dBFS peak under a held sung tone
// 12 dB under them are each found once, on time.
TEST(MicThroughSoundServer, AFreshUsersSettingsHearQuietSingingAndClapsUnderAHeldTone) {
  TPrivateSoundServer server;
  if (!server.WhyNot().empty()) GTEST_SKIP() << server.WhyNot();
  {
    TServerMic m;
    ASSERT_TRUE(m.mic.StartMicInput(12)) << m.mic.LastError();
    ASSERT_EQ(m.mic.Pitch().PitchThreshold(), kPitchRatios[kDefaultPitchLevel]);
    server.Queue(SungTone(57, kRate * 2, DbToAmp(-30.0)));
    const TPitched p = m.Listen(server, 57, 6);
    m.Stop();
    EXPECT_GE(p.pitched, 4) << "buffers announced: " << p.seen;
    EXPECT_EQ(p.right, p.pitched);
  }
  {
    TServerMic m;
    ASSERT_TRUE(m.mic.StartMicInput(4)) << m.mic.LastError();
    std::vector<double> onsets;
    const auto claps = ClapTrack(4, 9, onsets);
    const double peak = DbToAmp(-24.0);
    // The tone held from before the first clap.
    server.Queue(ToPcm(ClapsOverTone(claps, peak, SungTone(52, int(claps.size()), peak / 4.0))));
    m.WaitForClaps(onsets.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // nothing more comes
    const double start = server.LastStartMs();
    m.Stop();
    m.ExpectClapsAt(start, onsets);
  }
}

// The device report through the sound server: its device is listed with
// inputs, and a test stream opens on it.
TEST(MicThroughSoundServer, DeviceReportListsTheServersInput) {
  TPrivateSoundServer server;
  if (!server.WhyNot().empty()) GTEST_SKIP() << server.WhyNot();
  auto devices = MakePortAudioDeviceList();
  const std::vector<std::string> lines = AudioDeviceReport(*devices);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  const auto pulse = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("    Device: pulse ", 0) == 0 || l.rfind("    Device: default ", 0) == 0;
  });
  ASSERT_NE(pulse, lines.end()) << text;
  ASSERT_LT(pulse + 1, lines.end());
  EXPECT_EQ(pulse[1].rfind("        Channels: ", 0), 0u) << text;
  for (auto it = pulse + 1; it != lines.end() && it->rfind("    Device: ", 0) != 0; ++it)
    EXPECT_EQ(it->rfind("<ERROR: ", 0), std::string::npos) << text;
}
