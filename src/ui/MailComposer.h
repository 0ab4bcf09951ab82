// SPDX-License-Identifier: GPL-3.0-or-later
// A new mail message in the user's mail program, with subject, text,
// recipient and an attachment filled in. The desktop's "xdg-email" is run
// with an argument list (no shell: nothing in the values can become a
// command); when it is missing or fails, a mailto: address with the same
// fields goes to the desktop. A mailto: address carries no attachment, so
// the caller is told whether the file was handed over and shows its path
// when it was not.
//
//   bool attached = false;
//   if (ComposeMailMessage(subject, body, zipPath, address, name, &attached) != 0)
//     ... nothing could be opened: tell the user where to write
//   else if (!attached)
//     ... say where the file is, so the user can attach it
#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// How the composer reaches the desktop; tests install a scripted one.
class IMailLauncher {
 public:
  virtual ~IMailLauncher() = default;
  // Runs the program (a bare name is looked up in PATH) with the arguments
  // and returns its exit status; -1 when it cannot be started or crashes.
  virtual int Run(const QString& program, const QStringList& arguments) = 0;
  // Hands a URL to the desktop; false when nothing takes it.
  virtual bool OpenUrl(const QUrl& url) = 0;
};
// nullptr restores the desktop's.
void SetMailLauncher(IMailLauncher* launcher);

// The arguments for xdg-email: --utf8, --subject, --body (the body followed
// by three line feeds), --attach with the absolute path when a file is
// given, then the recipient when it is a plain mail address. Name is not
// passed (xdg-email takes addresses only).
QStringList MailArguments(const QString& subject, const QString& body, const QString& attachmentFile,
                          const QString& address);
// mailto:<address>?subject=...&body=..., every value percent-encoded.
QUrl MailtoUrl(const QString& subject, const QString& body, const QString& address);

// 0 when a new message is open in the mail program (xdg-email returned 0,
// or the desktop took the mailto: address); otherwise xdg-email's exit
// status (-1 when it could not be run). attachmentHandedOver (may be null)
// tells whether a given attachment went with the message; with no
// attachment it is true.
int ComposeMailMessage(const QString& subject, const QString& body, const QString& attachmentFile,
                       const QString& address, const QString& name, bool* attachmentHandedOver = nullptr);
