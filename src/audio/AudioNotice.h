// SPDX-License-Identifier: GPL-3.0-or-later
// How the sound and MIDI layer tells the user something: an error box
// (caption and text) or a one-line notice ("plays silently"). The program
// gives the audio module handlers that show them on the main thread
// (TAudioModule::ReportErrorsTo, ReportNoticesTo); until then, and in tests
// that give none, they go to the log. Callable from any thread; the
// handlers must not block.
#pragma once

#include <functional>
#include <string>

using TAudioErrorHandler = std::function<void(const std::string& caption, const std::string& text)>;
using TAudioNoticeHandler = std::function<void(const std::string& text)>;

void AudioErrorBox(const std::string& caption, const std::string& text);
void AudioNotice(const std::string& text);
