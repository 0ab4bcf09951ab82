// SPDX-License-Identifier: GPL-3.0-or-later
// The device report over a table of host APIs and devices, and once over
// PortAudio's own list.
#include <gtest/gtest.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <string>
#include <vector>

#include "audio/WaveInput.h"
#include "audio/platform/AudioDeviceList.h"
#include "data/MessageBox.h"

namespace {

// Pairs a listed device with the answer its test stream gives; the fake finds that answer by the
// entry's GlobalIndex, not by its position in the vector.
struct TDevice {
  TAudioDeviceEntry entry;
  TTestStreamResult stream;  // what a test stream on it answers
};

// A scripted device list: HostApis hands back startError and apis, Devices filters the table by
// each entry's HostApi, and OpenTestStream logs every request before answering it.
struct TFakeDeviceList final : IAudioDeviceList {
  std::string startError;
  std::vector<TAudioHostApiEntry> apis;
  std::vector<TDevice> devices;
  struct TOpen {
    int device, channels;
    double rate, latency;
  };
  // The requests in call order; the settings test compares them index by index, so the report has
  // to open devices in table order.
  std::vector<TOpen> opened;

  std::vector<TAudioHostApiEntry> HostApis(std::string& error) override {
    error = startError;
    return apis;
  }
  std::vector<TAudioDeviceEntry> Devices(int hostApi) override {
    std::vector<TAudioDeviceEntry> out;
    for (const TDevice& d : devices)
      if (d.entry.HostApi == hostApi) out.push_back(d.entry);
    return out;
  }
  TTestStreamResult OpenTestStream(const TAudioDeviceEntry& device, int channels, double rate,
                                   double latency) override {
    // The request is logged before the lookup, so one for a GlobalIndex missing from the table is
    // still counted and gets a default-constructed result.
    opened.push_back({device.GlobalIndex, channels, rate, latency});
    for (const TDevice& d : devices)
      if (d.entry.GlobalIndex == device.GlobalIndex) return d.stream;
    return {};
  }
};

// Arguments follow the aggregate order of TAudioDeviceEntry: name, host API, index within the API,
// global index, channels, rate, latency.
TDevice Input(const char* name, int api, int idx, int global, int channels, double rate, double latency,
              TTestStreamResult stream = {true, "", 0.0}) {
  // A stream that opens with no rate given reports the device's own rate. For example, "mic" at
  // 22050 answers 22050, so no adjusted-rate line appears. Only an explicit rate such as 44099.5
  // differs.
  if (stream.Opened && stream.ActualSampleRate == 0.0) stream.ActualSampleRate = rate;
  return {{name, api, idx, global, channels, rate, latency}, stream};
}

// Each case owns its fake list by value, so the cases never share the opened log.
struct TReportCase {
  const char* name;
  TFakeDeviceList list;
  std::vector<std::string> lines;
};

std::vector<TReportCase> Cases() {
  std::vector<TReportCase> cases;
  {
    // With one default API and no devices, the report is only the API line, marked [Default]
    // because the entry's second field is true.
    TReportCase c{"no devices", {}, {"API: ALSA [Default]"}};
    c.list.apis = {{"ALSA", true}};
    cases.push_back(c);
  }
  {
    // No APIs and a start error: the report is the error alone, wrapped in "<ERROR: ...>".
    TReportCase c{"no sound system", {}, {"<ERROR: PortAudio not initialized>"}};
    c.list.startError = "PortAudio not initialized";
    cases.push_back(c);
  }
  {
    TReportCase c{"an output-only device",
                  {},
                  {"API: ALSA [Default]", "    Device: HDMI 0 [idx: 0] [PA_idx: 0]", "        Device has no Inputs"}};
    c.list.apis = {{"ALSA", true}};
    // Zero input channels give "Device has no Inputs" in place of the settings lines, and no test
    // stream is opened.
    c.list.devices = {Input("HDMI 0", 0, 0, 0, 0, 48000, 0.01)};
    cases.push_back(c);
  }
  {
    // Several host APIs: the second is the default; each device carries its
    // index within its API and in the whole list.
    TReportCase c{"several host APIs and the default input",
                  {},
                  {"API: ALSA",
                   "    Device: USB Mic [idx: 0] [PA_idx: 0]",
                   "        Channels: 1",
                   "        SampleRate: 44100",
                   "        latency: 0.00870748299319728",
                   "API: JACK Audio Connection Kit [Default]",
                   "    Device: system [idx: 0] [PA_idx: 1]",
                   "        Channels: 2",
                   "        SampleRate: 48000",
                   "        latency: 0.005",
                   "    Device: pulse [idx: 1] [PA_idx: 2]",
                   "        Channels: 2",
                   "        SampleRate: 44100",
                   "        latency: 1E-5"}};
    c.list.apis = {{"ALSA", false}, {"JACK Audio Connection Kit", true}};
    // These latencies check number formatting: 384/44100 prints as 0.00870748299319728 and 0.00001
    // prints as 1E-5. The 32-channel "pulse" is expected as "Channels: 2".
    c.list.devices = {Input("USB Mic", 0, 0, 0, 1, 44100, 384.0 / 44100), Input("system", 1, 0, 1, 2, 48000, 0.005),
                      Input("pulse", 1, 1, 2, 32, 44100, 0.00001)};
    cases.push_back(c);
  }
  {
    TReportCase c{"a device that refuses the test stream and one that changes its rate",
                  {},
                  {"API: ALSA [Default]",
                   "    Device: hw:0,0 [idx: 0] [PA_idx: 0]",
                   "        Channels: 2",
                   "        SampleRate: 44100",
                   "        latency: 0.01",
                   "<ERROR: Device unavailable>",
                   "    Device: default [idx: 1] [PA_idx: 1]",
                   "        Channels: 8",
                   "        SampleRate: 44100",
                   "        latency: 0.02",
                   "        Adjusted SampleRate: 44099.5"}};
    c.list.apis = {{"ALSA", true}};
    // The refused stream's error line follows that device's settings lines. The second device
    // opens at 44099.5, which differs from its 44100 and so adds the adjusted-rate line.
    c.list.devices = {Input("hw:0,0", 0, 0, 0, 2, 44100, 0.01, {false, "Device unavailable", 0}),
                      Input("default", 0, 1, 1, 8, 44100, 0.02, {true, "", 44099.5})};
    cases.push_back(c);
  }
  return cases;
}

// Records each box instead of showing one and answers IDOK, so the report runs without a user.
struct TCapturedBoxes final : IMessageBoxes {
  std::vector<std::tuple<QString, QString, QString, uint32_t>> shown;
  int MessageBox(const QString& title, const QString& caption, const QString& message, uint32_t flags) override {
    shown.emplace_back(title, caption, message, flags);
    return IDOK;
  }
};

}  // namespace

TEST(AudioDeviceReport, LinesForEachHostApiAndDevice) {
  // The temporary vector from Cases() lives until the loop ends. SCOPED_TRACE tags each failure
  // with its case name.
  for (TReportCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AudioDeviceReport(c.list), c.lines);
  }
}

TEST(AudioDeviceReport, TestStreamUsesTheDevicesOwnSettingsWithAtMostEightChannels) {
  TFakeDeviceList list;
  list.apis = {{"ALSA", true}};
  list.devices = {Input("out", 0, 0, 0, 0, 48000, 0.01), Input("mic", 0, 1, 1, 1, 22050, 0.02),
                  Input("eight", 0, 2, 2, 8, 44100, 0.03), Input("sixteen", 0, 3, 3, 16, 96000, 0.04)};
  const std::vector<std::string> lines = AudioDeviceReport(list);
  // The table has four devices, but "out" has no inputs, so only three streams are opened.
  ASSERT_EQ(list.opened.size(), 3u) << "no test stream on a device without inputs";
  struct TWant {
    int device, channels;
    double rate, latency;
  };
  // Channels: 1 and 8 are kept as they are, while 16 is opened as 2. Rate and latency are the
  // device's own.
  const TWant want[] = {{1, 1, 22050, 0.02}, {2, 8, 44100, 0.03}, {3, 2, 96000, 0.04}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.opened[i].device, want[i].device);
    EXPECT_EQ(list.opened[i].channels, want[i].channels);
    EXPECT_EQ(list.opened[i].rate, want[i].rate);
    EXPECT_EQ(list.opened[i].latency, want[i].latency);
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "        Channels: 2"), lines.end())
      << "16 input channels are reported as 2";
}

TEST(AudioDeviceReport, ShownInOneOkBoxTitledPortAudio) {
  TCapturedBoxes boxes;
  // The capture is uninstalled again before the first ASSERT, so a failing assert leaves no
  // pointer to the destroyed local.
  SetMessageBoxes(&boxes);
  // Case 2 is the output-only HDMI device, copied so this test has its own opened log.
  TFakeDeviceList list = Cases()[2].list;
  ShowAudioDeviceReport(&list);
  SetMessageBoxes(nullptr);
  ASSERT_EQ(boxes.shown.size(), 1u);
  const auto& [title, caption, message, flags] = boxes.shown[0];
  EXPECT_EQ(title, "PortAudio");
  EXPECT_TRUE(caption.isEmpty());
  // The lines are joined with '\n' and there is no trailing newline.
  EXPECT_EQ(message, "API: ALSA [Default]\n    Device: HDMI 0 [idx: 0] [PA_idx: 0]\n        Device has no Inputs");
  EXPECT_EQ(flags, uint32_t(MB_OK));
}

// PortAudio's own list: whatever this computer has (maybe nothing at all),
// the report is well formed and shown once.
TEST(AudioDeviceReport, OverPortAudio) {
  TCapturedBoxes boxes;
  SetMessageBoxes(&boxes);
  {
#ifdef __SANITIZE_ADDRESS__
    // ALSA loads its plugins (and what they link) to list the devices and
    // unloads them again; what their initialisers allocate stays behind in
    // an unloaded module, which a suppression can't name. The report's own
    // code is leak-checked by the tests above, over a fake PortAudio.
    __lsan::ScopedDisabler alsaPlugins;
#endif
    // With no argument, the report runs over PortAudio's real list.
    ShowAudioDeviceReport();
  }
  SetMessageBoxes(nullptr);
  ASSERT_EQ(boxes.shown.size(), 1u);
  // The message is the tuple's third element.
  const QString message = std::get<2>(boxes.shown[0]);
  // Every non-empty line is an API line, an indented device or detail line, or an error.
  for (const QString& line : message.split('\n', Qt::SkipEmptyParts))
    EXPECT_TRUE(line.startsWith("API: ") || line.startsWith("    ") || line.startsWith("<ERROR: ")) << line.toStdString();
  // The skip comes after the checks, so the single-box count is still verified when the message is
  // empty.
  if (message.isEmpty()) GTEST_SKIP() << "PortAudio lists no host API here";
}
