// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/WindowMessages.h"

#include <QCoreApplication>
#include <QPointer>
#include <mutex>

struct TQtMessagePoster::TImpl {
  std::mutex Lock;
  QPointer<QObject> Receiver;
};

TQtMessagePoster::TImpl* TQtMessagePoster::impl() {
  static std::mutex createLock;
  std::lock_guard<std::mutex> g(createLock);
  if (!impl_) impl_ = new TImpl;  // lives as long as the program's poster
  return impl_;
}

void TQtMessagePoster::SetReceiver(QObject* receiver) {
  TImpl* i = impl();
  std::lock_guard<std::mutex> g(i->Lock);
  i->Receiver = receiver;
}

void TQtMessagePoster::PostMessage(int msg, uint32_t wParam, int64_t lParam) {
  TImpl* i = impl();
  std::lock_guard<std::mutex> g(i->Lock);
  if (!i->Receiver) return;
  QCoreApplication::postEvent(i->Receiver.data(), new THmMessageEvent(msg, wParam, lParam));
}

TQtMessagePoster& MainWindowPoster() {
  static TQtMessagePoster* poster = new TQtMessagePoster;  // used by threads until exit
  return *poster;
}
