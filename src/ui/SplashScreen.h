// SPDX-License-Identifier: GPL-3.0-or-later
// The splash window, shown while the program starts and again as the about
// box: background picture, the edition's picture, the build label and the
// link to the support page. A click anywhere hides it; a Ctrl-click on the
// leftmost 15 pixels of the edition picture switches the custom mode on.
// It stays above the other windows, so it goes as soon as a dialog or
// message box of the program shows: no box is ever hidden under it.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QMouseEvent;

// Version of the program (set by ShowSplash).
extern uint16_t MajorVersion, MinorVersion, BuildNumber;
// The build tag after the build number in the build label.
extern const char* const kBuildTag;
// The support page (a text variable; the language file may replace it).
extern QString SupportAddress;

class TSplashForm : public QWidget {
 public:
  explicit TSplashForm(QWidget* parent = nullptr);

  void FormShow();
  void Panel1Click();
  void Label_SupportClick();
  // Mouse-down on an edition picture at X with the modifiers held.
  void Image_StudioMouseDown(Qt::KeyboardModifiers shift, int x);
  // The support address without its scheme ("http://" first, else "https://").
  static QString ShortAddress(const QString& address);

  QLabel* Image1 = nullptr;
  QLabel* Image_Studio = nullptr;  // the edition picture shown by this build
  QLabel* Label_Build = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label_Support = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  // Escape closes the about box as a click does.
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows the splash at once, on the screen before start-up goes on.
void ShowSplash(TSplashForm& splash);
// The about command: build label and support link visible, not modal.
void ShowAbout(TSplashForm& splash);
