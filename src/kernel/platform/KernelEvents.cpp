#include "kernel/platform/KernelEvents.h"

#include "audio/AudioNotice.h"
#include "audio/WindowMessages.h"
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
  ring.SetErrorSink([](const char* where, const char* what) { AudioErrorBox(std::string("Microphone: ") + where, what); });
}
