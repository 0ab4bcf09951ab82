// SPDX-License-Identifier: GPL-3.0-or-later
// Program tests: help pages and mail go nowhere. While one of these lives,
// a link or a mail the program hands to the desktop is taken and dropped,
// never passed to a real browser or mail program.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "data/MacPlatform_Services.h"
#include "ui/MailComposer.h"

class TNoBrowser final : public IDesktopLauncher {
 public:
  TNoBrowser() { SetDesktopLauncher(this); }
  ~TNoBrowser() override { SetDesktopLauncher(nullptr); }
  bool OpenUrl(const QUrl&) override { return true; }
  bool StartDetached(const QString&, const QStringList&) override { return false; }
};

class TNoMail final : public IMailLauncher {
 public:
  TNoMail() { SetMailLauncher(this); }
  ~TNoMail() override { SetMailLauncher(nullptr); }
  int Run(const QString&, const QStringList&) override { return 0; }
  bool OpenUrl(const QUrl&) override { return false; }
};
