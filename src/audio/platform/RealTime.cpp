// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/platform/RealTime.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
bool SetFifo(int priority) {
  sched_param p{};
  p.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
}

// rtkit hands out real-time priority only to processes whose real-time
// runtime is capped (RLIMIT_RTTIME), so that a runaway thread cannot lock up
// the desktop.
bool AskRtkit(int priority) {
  if (!QCoreApplication::instance()) return false;
  rlimit rt{};
  if (getrlimit(RLIMIT_RTTIME, &rt) == 0 && rt.rlim_max == RLIM_INFINITY) {
    rt.rlim_cur = rt.rlim_max = 200000;  // microseconds of busy running
    setrlimit(RLIMIT_RTTIME, &rt);
  }
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
                                                     "org.freedesktop.RealtimeKit1", "MakeThreadRealtime");
  call << QVariant::fromValue(qulonglong(syscall(SYS_gettid))) << QVariant::fromValue(uint(priority));
  const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
  return reply.type() == QDBusMessage::ReplyMessage && ThreadHasRealTimePriority();
}
}  // namespace

bool RequestRealTimePriority(int priority) {
  prctl(PR_SET_TIMERSLACK, 1UL);  // wake-ups as close to their deadline as the system allows
  // HARMONAUT_REALTIME=0: normal priority (measuring, comparing).
  if (const char* env = std::getenv("HARMONAUT_REALTIME"); env && std::string(env) == "0") return false;
  if (SetFifo(priority)) return true;
  // Within the limit this user may use without further rights.
  rlimit lim{};
  if (getrlimit(RLIMIT_RTPRIO, &lim) == 0 && lim.rlim_cur > 0 &&
      SetFifo(std::min(priority, int(lim.rlim_cur))))
    return true;
  return AskRtkit(priority);
}

bool ThreadHasRealTimePriority() {
  int policy = 0;
  sched_param p{};
  return pthread_getschedparam(pthread_self(), &policy, &p) == 0 && (policy == SCHED_FIFO || policy == SCHED_RR);
}
