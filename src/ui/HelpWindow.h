// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own help window: shows the help pages when the user's
// browser cannot be started. A text browser with Back, Contents and Close;
// links between help pages open in it, web links (http, https) in the
// browser, nothing else.
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QPushButton;
class QTextBrowser;

class THelpWindow final : public QDialog {
 public:
  explicit THelpWindow(QWidget* parent = nullptr);

  // Shows the page (a local file) and brings the window up; false when the
  // file cannot be read.
  bool ShowPage(const QString& pagePath);
  QTextBrowser* Browser() const { return browser_; }
  QUrl CurrentPage() const;

 private:
  void LinkClicked(const QUrl& url);
  void ShowContents();

  QTextBrowser* browser_;
  QPushButton* back_;
  QPushButton* contents_;
  QString folder_;  // the folder of the help pages shown (ends in "/")
};

// Installs the window as the help viewer of ShowHelpContext, created on
// first use as a child of `parent`; RemoveHelpViewer takes it away again.
void InstallHelpViewer(QWidget* parent);
void RemoveHelpViewer();
// The window while it exists (tests).
THelpWindow* HelpWindow();
