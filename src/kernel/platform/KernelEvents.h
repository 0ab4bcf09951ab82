// SPDX-License-Identifier: GPL-3.0-or-later
// Where the messages of the MIDI input, the sequencer and the microphone
// meet the kernel on the main thread: a receiver for the posted window
// messages, and the microphone ring's hand-over to the kernel's dispatch.
#pragma once

#include <QObject>

class tHmtKernel;
class TMicEventRing;

// Takes THmMessageEvent and hands it to the kernel's dispatch. The main
// window may take this role itself; the program's poster sends to whichever
// receiver is set (MainWindowPoster().SetReceiver).
class TKernelMessageReceiver final : public QObject {
 public:
  explicit TKernelMessageReceiver(tHmtKernel& kernel, QObject* parent = nullptr);
  bool event(QEvent* e) override;
  int Delivered() const { return delivered_; }

 private:
  tHmtKernel& kernel_;
  int delivered_ = 0;
};

// True when e is one of the posted window messages; then it was dispatched.
bool DispatchKernelMessage(tHmtKernel& kernel, QEvent* e);

// Microphone events reach the kernel's dispatch on the main thread; analysis
// errors are shown in an error box there (caption: where; text: what), and
// the microphone keeps running.
void ConnectMicEvents(TMicEventRing& ring, tHmtKernel& kernel);
