// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/platform/KernelEvents.h"

#include "audio/WindowMessages.h"
#include "data/MessageBox.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/platform/MicEventRing.h"

bool DispatchKernelMessage(tHmtKernel& kernel, QEvent* e) {
  const int type = int(e->type());
  if (type < int(QEvent::User) + LM_MIDIIN || type > int(QEvent::User) + LM_PEAKLEVEL) return false;
  auto* m = dynamic_cast<THmMessageEvent*>(e);
  if (!m) return false;
  kernel.DispatchMessage(m->Message, m->WParam, m->LParam);
  return true;
}

TKernelMessageReceiver::TKernelMessageReceiver(tHmtKernel& kernel, QObject* parent)
    : QObject(parent), kernel_(kernel) {}

bool TKernelMessageReceiver::event(QEvent* e) {
  if (DispatchKernelMessage(kernel_, e)) {
    ++delivered_;
    return true;
  }
  return QObject::event(e);
}

void ConnectMicEvents(TMicEventRing& ring, tHmtKernel& kernel) {
  ring.SetSink([&kernel](int msg, uint32_t wParam, int64_t lParam) { kernel.DispatchMessage(msg, wParam, lParam); });
  // Errors of the analysis reach the user here, on the main thread, and the
  // microphone goes on. One box at a time: errors that come while it is up
  // (its event loop keeps the ring draining) are not stacked behind it.
  ring.SetErrorSink([](const char* where, const char* what) {
    static bool showing = false;
    if (showing) return;
    showing = true;
    ShowErrorBox(where, what);
    showing = false;
  });
}
