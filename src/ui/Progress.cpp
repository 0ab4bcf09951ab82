// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Progress.h"

#include <QCoreApplication>
#include <algorithm>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>

#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"

namespace {

// Keeps one progress window for the whole program. It is made on the first ProgressStart and
// reused after that. The QPointer g_form is the shared state: it turns null again if the window is
// deleted, so Form() makes a new one. ProgressStep and ProgressEnd do nothing while it is null.
QPointer<TProgressForm> g_form;

TProgressForm& Form() {
  if (!g_form) g_form = new TProgressForm;
  return *g_form;
}

}  // namespace

TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("ProgressForm");
  setWindowTitle(QString());
  setFixedSize(217, 51);
  Label1 = PlacedControl<QLabel>("Label1", {10, 9, 197, 17}, this);
  ProgressBar1 = PlacedControl<QProgressBar>("ProgressBar1", {10, 25, 197, 16}, this);
  ProgressBar1->setTextVisible(false);
  // The bar shows full until ProgressStart sets the real range.
  ProgressBar1->setRange(0, 30);
  ProgressBar1->setValue(30);
  FormCreate();
}

void TProgressForm::FormCreate() {
  const QString text = LanguageText(4520);
  Label1->setText(text.isEmpty() ? QStringLiteral("Please wait...") : text);
}

TProgressForm* ProgressForm() { return g_form; }

void ProgressStart(int maximum) {
  TProgressForm& f = Form();
  f.FormCreate();  // the language may have changed since it was made
  // A maximum of zero or less becomes 1, so the range is never empty.
  f.ProgressBar1->setRange(0, std::max(1, maximum));
  f.ProgressBar1->setValue(0);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    f.move(screen->availableGeometry().center() - QPoint(f.width() / 2, f.height() / 2));
  f.show();
  f.raise();
  // Lets the window paint before the caller's long run keeps the event loop busy.
  QCoreApplication::processEvents();
}

void ProgressStep(int position) {
  if (!g_form) return;
  // Out-of-range positions are pinned to the ends; for example, 40 on a maximum of 30 shows a full
  // bar and -5 shows an empty one.
  g_form->ProgressBar1->setValue(std::clamp(position, 0, g_form->ProgressBar1->maximum()));
}

void ProgressEnd() {
  if (g_form) g_form->hide();
}
