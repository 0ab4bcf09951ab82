// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioNotice.h"

#include <QDebug>
#include <mutex>

namespace {
std::mutex g_lock;
TAudioErrorHandler g_error;
TAudioNoticeHandler g_notice;
}  // namespace

void SetAudioErrorHandler(TAudioErrorHandler handler) {
  std::lock_guard<std::mutex> g(g_lock);
  g_error = std::move(handler);
}

void SetAudioNoticeHandler(TAudioNoticeHandler handler) {
  std::lock_guard<std::mutex> g(g_lock);
  g_notice = std::move(handler);
}

void AudioErrorBox(const std::string& caption, const std::string& text) {
  TAudioErrorHandler h;
  {
    std::lock_guard<std::mutex> g(g_lock);
    h = g_error;
  }
  if (h)
    h(caption, text);
  else
    qWarning("%s: %s", caption.c_str(), text.c_str());
}

void AudioNotice(const std::string& text) {
  TAudioNoticeHandler h;
  {
    std::lock_guard<std::mutex> g(g_lock);
    h = g_notice;
  }
  if (h)
    h(text);
  else
    qInfo("%s", text.c_str());
}
