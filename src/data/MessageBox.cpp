// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/MessageBox.h"

#include <atomic>

#include <QCoreApplication>
#include <QTextStream>

namespace {
// The default implementation: writes caption and message to standard error, ignores the title, and
// answers at once with the flags' default button.
class TConsoleMessageBoxes final : public IMessageBoxes {
 public:
  int MessageBox(const QString&, const QString& caption, const QString& message,
                 uint32_t flags) override {
    QTextStream err(stderr);
    err << caption;
    if (!message.isEmpty()) err << ": " << message;
    err << "\n";
    err.flush();
    return DefaultMessageBoxAnswer(flags);
  }
};

TConsoleMessageBoxes g_console;
IMessageBoxes* g_boxes = &g_console;
}  // namespace

void SetMessageBoxes(IMessageBoxes* boxes) { g_boxes = boxes ? boxes : &g_console; }

IMessageBoxes* CurrentMessageBoxes() { return g_boxes; }

int DefaultMessageBoxAnswer(uint32_t flags) {
  // Only the low byte counts, so MB_DEFBUTTON2 changes nothing: 0x124 masks to 0x24 and gives
  // IDNO. Yes/No/Cancel and Retry/Cancel give IDCANCEL.
  switch (flags & 0xFF) {
    case MB_OK: return IDOK;
    case MB_YESNO_EXCLAMATION:
    case MB_YESNO_QUESTION: return IDNO;
    default: return IDCANCEL;
  }
}

namespace {
// Atomic, so increments from several threads are not lost.
std::atomic<uint64_t> g_boxesShown{0};
}

int ShowMessageBox(const QString& title, const QString& caption, const QString& message,
                   uint32_t flags) {
  // Counted before the call, so boxes that only reach standard error count too.
  ++g_boxesShown;
  return g_boxes->MessageBox(title, caption, message, flags);
}

uint64_t MessageBoxesShown() { return g_boxesShown; }

void ShowErrorBox(const QString& caption, const QString& message) {
  // The application name becomes the title, which the console implementation ignores.
  ShowMessageBox(QCoreApplication::applicationName(), caption, message, MB_OK);
}
