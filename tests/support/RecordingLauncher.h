// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop launcher for tests: installed while it lives, it records the
// addresses and programs the program asks the desktop to open and answers as
// told, so no browser or settings program starts.
#pragma once

#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QUrl>

#include "data/MacPlatform_Services.h"

namespace hmtest {

class TRecordingLauncher final : public IDesktopLauncher {
 public:
  TRecordingLauncher() { SetDesktopLauncher(this); }
  ~TRecordingLauncher() override { SetDesktopLauncher(nullptr); }
  bool OpenUrl(const QUrl& url) override {
    Urls << url;
    return Opens;
  }
  bool StartDetached(const QString& program, const QStringList& arguments) override {
    Programs << program + (arguments.isEmpty() ? QString() : " " + arguments.join(' '));
    return !Accepts.isEmpty() && program == Accepts;
  }
  // The file name of the last local page opened.
  QString LastPage() const { return Urls.isEmpty() ? QString() : QFileInfo(Urls.last().toLocalFile()).fileName(); }

  QList<QUrl> Urls;
  QStringList Programs;  // program and arguments, one line each
  QString Accepts;       // the one program that starts
  bool Opens = true;
};

}  // namespace hmtest
