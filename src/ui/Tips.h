// SPDX-License-Identifier: GPL-3.0-or-later
// The tips window: a short marked-up tip with a lamp, a hide-this-tip box
// and one or two buttons. Thirteen tip contexts (0..12) each have a text
// from the language file and a bit in the user's TipsMask (the settings'
// TipFlags) that says whether the tip is still to be shown. The same window
// shows the descriptions of the file chooser.
//
// Links in a tip open only when they are http, https or mailto addresses
// (a bare address with "@" becomes a mailto link); nothing goes to a shell.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;
class TPaintBox;

// Tip texts 0..12 (language texts 5024, 5311..5322); empty = no tip.
extern std::array<QString, 13> TipTexts;
// Reads TipTexts from the loaded language texts (5320 gets the support
// address when it has a %s).
void LoadTipTexts(const QString& supportAddress = QString());

class TTipform : public QDialog {
 public:
  explicit TTipform(QWidget* parent = nullptr);

  // Lays the window out for a tip (with or without Cancel) or a plain text.
  void PrepareTip(int context, bool withCancel);
  void PrepareText(const QString& text);
  void FormShow();
  // The tip's markup as rich text for the link label.
  static QString MarkupToHtml(const QString& markup);
  // Opens a clicked link (see the file comment); false when refused.
  static bool JvLinkLabel1LinkClick(const QString& link);

  TPaintBox* PaintBox_HintLamp = nullptr;
  QLabel* JvLinkLabel1 = nullptr;
  QWidget* Panel_bottom = nullptr;
  QCheckBox* CheckBox_HideTip = nullptr;
  QPushButton* Button_Ok = nullptr;
  QPushButton* Button_Cancel = nullptr;
  int CancelLeft = 266;  // Button_Cancel's remembered left (its Tag)
};

// Shows tip Context when its bit is set and it has a text; returns the
// dialog's answer (with Cancel: OK pressed; without: the box left
// unchecked), else Default.
bool ShowTip(int context, bool withCancel, bool defaultResult);
// Shows rich text in the window; the caller escapes what came from files.
void ShowTextInTipWindow(const QString& text);

// The window (created on first use) and how it is run modally; tests put a
// scripted runner in place of QDialog::exec (it returns the dialog result).
TTipform* Tipform();
extern std::function<int(TTipform&)> TipDialogRunner;
