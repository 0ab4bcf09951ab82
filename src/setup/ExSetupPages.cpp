// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/ExSetupPages.h"

#include "setup/ExSetupModule.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>


// The page owns its window through window_; the panel is a child of that window until the set-up
// window takes it.
TEmptyExSetupPage::TEmptyExSetupPage() : window_(std::make_unique<QWidget>()) {
  window_->setObjectName(QStringLiteral("EmptyExSetupPage"));
  panel_ = new QWidget(window_.get());
  panel_->setObjectName(QStringLiteral("HostPanel"));
  auto* layout = new QVBoxLayout(panel_);
  auto* note = new QLabel(QStringLiteral("The options of this exercise cannot be edited in this version of "
                                         "Harmonaut yet."),
                          panel_);
  note->setObjectName(QStringLiteral("Label_NotYet"));
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  layout->addWidget(note);
  panel_->setFixedSize(420, 80);
}

// The panel is deleted here even when it sits in the set-up window; panel_ is a QPointer, so a
// panel already deleted reads null and the delete does nothing.
TEmptyExSetupPage::~TEmptyExSetupPage() {
  // The panel may still sit in the set-up window; it goes with the page.
  delete panel_.data();
}

QWidget* TEmptyExSetupPage::HostPanel() { return panel_; }
QWidget* TEmptyExSetupPage::PageWindow() { return window_.get(); }

// Without an initialised host, this returns the module's silent host.
IExSetupHost& ExSetupHost() { return ExSetupModule().Host(); }
