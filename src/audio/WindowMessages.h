// SPDX-License-Identifier: GPL-3.0-or-later
// Messages that the sound and MIDI threads send to the main window. Each is
// posted (never sent), so it is safe from any thread: the MIDI input thread,
// the timer thread and the audio threads only ever post.
//
// The main window receives them as THmMessageEvent with type
// HmMessageEventType(msg) and hands them to the kernel.
#pragma once

#include <QEvent>
#include <cstdint>
#include <memory>

#include "data/NonCopyable.h"

class QObject;

enum : int {
  LM_MIDIIN = 1025,      // wParam 0, lParam status | data1 << 8 | data2 << 16
  LM_PLAYCALL = 1280,    // wParam call code (event Param), lParam target (event Value)
  LM_WAVEBUFFER = 1281,  // wParam index of the microphone buffer just filled
  LM_CLAP = 1282,        // wParam 1000, lParam clap time on the millisecond clock
  LM_PEAKLEVEL = 1283,   // wParam 0 clap detection / 1 pitch detection, lParam level
};

// The QEvent type that carries message msg.
constexpr QEvent::Type HmMessageEventType(int msg) { return QEvent::Type(QEvent::User + msg); }

class THmMessageEvent final : public QEvent {
 public:
  THmMessageEvent(int msg, uint32_t wParam, int64_t lParam)
      : QEvent(HmMessageEventType(msg)), Message(msg), WParam(wParam), LParam(lParam) {}
  const int Message;
  const uint32_t WParam;
  const int64_t LParam;
};

// Where posted messages go. The real one posts THmMessageEvent to the main
// window; tests record them.
class IMessagePoster {
 public:
  virtual ~IMessagePoster() = default;
  // Must be callable from any thread and must never block for long.
  virtual void PostMessage(int msg, uint32_t wParam, int64_t lParam) = 0;
};

// Posts to a QObject (the main window) with QCoreApplication::postEvent.
// Messages posted while no receiver is set are dropped.
class TQtMessagePoster final : public IMessagePoster, private TNonCopyable {
 public:
  TQtMessagePoster();
  ~TQtMessagePoster() override;

  void SetReceiver(QObject* receiver);
  void PostMessage(int msg, uint32_t wParam, int64_t lParam) override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The program's poster, the audio module's (TAudioModule::Poster()):
// MainWindowPoster().SetReceiver(mainWindow) at start-up.
TQtMessagePoster& MainWindowPoster();
