// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one way to report to the user: ShowMessageBox (a question
// or a notice with classic message-box flags and results) and its short
// form ShowErrorBox (OK only). Both go through one replaceable
// implementation: the Qt dialogs in the running program, a scripted one in
// tests. Until an implementation is installed the boxes go to standard
// error and answer with their default button, so nothing ever blocks.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

// Flags in the classic message-box numbering.
enum : uint32_t {
  MB_OK = 0x00,
  MB_YESNOCANCEL_QUESTION = 0x23,
  MB_YESNO_QUESTION = 0x24,
  MB_YESNO_EXCLAMATION = 0x34,
  MB_RETRYCANCEL_EXCLAMATION = 0x35,
  // Added to the buttons: the second button (No of Yes/No) is the default.
  MB_DEFBUTTON2 = 0x100,
};

// Results: the pressed button.
enum : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDRETRY = 4,
  IDYES = 6,
  IDNO = 7,
};

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // Shows a modal box with the caption, the message and the buttons and
  // icon of the flags; returns the number of the pressed button.
  virtual int MessageBox(const QString& title, const QString& caption, const QString& message,
                         uint32_t flags) = 0;
};

// Replace the implementation; nullptr restores the non-blocking default.
// The caller keeps ownership and restores before the object dies.
void SetMessageBoxes(IMessageBoxes* boxes);
IMessageBoxes* CurrentMessageBoxes();

// The button a box answers with when nobody can press one: OK for flags 0,
// otherwise Cancel where there is one, else No.
int DefaultMessageBoxAnswer(uint32_t flags);

// Title is accepted and not shown.
int ShowMessageBox(const QString& title, const QString& caption, const QString& message,
                   uint32_t flags);
// ShowMessageBox with the application's title and flags 0.
void ShowErrorBox(const QString& caption, const QString& message);
// How many boxes have been shown so far in this run (a step that showed
// one on its way can then end with a word on how it ended).
uint64_t MessageBoxesShown();

// Conveniences for UTF-8 texts.
inline int ShowMessageBox(const std::string& title, const std::string& caption,
                          const std::string& message, uint32_t flags) {
  return ShowMessageBox(QString::fromStdString(title), QString::fromStdString(caption),
                        QString::fromStdString(message), flags);
}
inline void ShowErrorBox(const std::string& caption, const std::string& message) {
  ShowErrorBox(QString::fromStdString(caption), QString::fromStdString(message));
}
inline int ShowMessageBox(const char* title, const char* caption, const char* message,
                          uint32_t flags) {
  return ShowMessageBox(QString::fromUtf8(title), QString::fromUtf8(caption),
                        QString::fromUtf8(message), flags);
}
inline void ShowErrorBox(const char* caption, const char* message) {
  ShowErrorBox(QString::fromUtf8(caption), QString::fromUtf8(message));
}
