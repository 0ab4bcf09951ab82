// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/WindowMessages.h"

#include "audio/AudioModule.h"

#include <QCoreApplication>
#include <QPointer>
#include <mutex>

// The lock keeps SetReceiver and PostMessage, called from different threads, from racing on
// Receiver; the QPointer turns null once the receiver is destroyed.
struct TQtMessagePoster::TImpl {
  std::mutex Lock;
  QPointer<QObject> Receiver;
};

TQtMessagePoster::TQtMessagePoster() : impl_(std::make_unique<TImpl>()) {}
TQtMessagePoster::~TQtMessagePoster() = default;

void TQtMessagePoster::SetReceiver(QObject* receiver) {
  std::lock_guard<std::mutex> g(impl_->Lock);
  impl_->Receiver = receiver;
}

void TQtMessagePoster::PostMessage(int msg, uint32_t wParam, int64_t lParam) {
  std::lock_guard<std::mutex> g(impl_->Lock);
  // Without a receiver, or after it was destroyed, the message is dropped.
  if (!impl_->Receiver) return;
  // Qt's event queue takes ownership of the event and deletes it after delivery.
  QCoreApplication::postEvent(impl_->Receiver.data(), new THmMessageEvent(msg, wParam, lParam));
}

TQtMessagePoster& MainWindowPoster() { return AudioModule().Poster(); }
