// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioNotice.h"

#include <QDebug>

#include "audio/AudioModule.h"

// Uses the audio module's error handler when one is set; otherwise the pair goes to the Qt warning
// log as "caption: text".
void AudioErrorBox(const std::string& caption, const std::string& text) {
  if (const TAudioErrorHandler h = AudioModule().ErrorHandler())
    h(caption, text);
  else
    qWarning("%s: %s", caption.c_str(), text.c_str());
}

void AudioNotice(const std::string& text) {
  if (const TAudioNoticeHandler h = AudioModule().NoticeHandler())
    h(text);
  else
    qInfo("%s", text.c_str());
}
