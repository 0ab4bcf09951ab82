// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MailComposer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include "ui/WebLinks.h"

namespace {

class TDesktopMailLauncher final : public IMailLauncher {
 public:
  int Run(const QString& program, const QStringList& arguments) override {
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return -1;
    // Owned by the application, so that a mail program that xdg-email
    // keeps waiting for is not killed when we stop waiting.
    auto* process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start(path, arguments);
    if (!process->waitForStarted(5000)) {
      process->deleteLater();
      return -1;
    }
    if (!process->waitForFinished(15000)) return 0;  // still running: the mail program is open
    if (process->exitStatus() != QProcess::NormalExit) return -1;
    return process->exitCode();
  }
  bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

TDesktopMailLauncher g_desktop;
IMailLauncher* g_launcher = &g_desktop;

QString WithTrailingLines(const QString& body) { return body + QStringLiteral("\n\n\n"); }

}  // namespace

void SetMailLauncher(IMailLauncher* launcher) { g_launcher = launcher ? launcher : &g_desktop; }

QStringList MailArguments(const QString& subject, const QString& body, const QString& attachmentFile,
                          const QString& address) {
  QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject, QStringLiteral("--body"),
                   WithTrailingLines(body)};
  if (!attachmentFile.isEmpty()) args << QStringLiteral("--attach") << QFileInfo(attachmentFile).absoluteFilePath();
  // A recipient that is no plain address (or looks like an option) is left
  // out; the user fills it in.
  if (IsMailAddress(address) && !address.startsWith(QLatin1Char('-'))) args << address;
  return args;
}

QUrl MailtoUrl(const QString& subject, const QString& body, const QString& address) {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  if (IsMailAddress(address)) url.setPath(address);
  // Values are encoded whole, "&", "=", "+" and line feeds included.
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(subject)));
  query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(WithTrailingLines(body))));
  url.setQuery(query);
  return url;
}

int ComposeMailMessage(const QString& subject, const QString& body, const QString& attachmentFile,
                       const QString& address, const QString& /*name*/, bool* attachmentHandedOver) {
  const bool attach = !attachmentFile.isEmpty() && QFileInfo(attachmentFile).isFile();
  if (attachmentHandedOver) *attachmentHandedOver = attachmentFile.isEmpty();
  const int status =
      g_launcher->Run(QStringLiteral("xdg-email"), MailArguments(subject, body, attach ? attachmentFile : QString(), address));
  if (status == 0) {
    if (attachmentHandedOver) *attachmentHandedOver = attachmentFile.isEmpty() || attach;
    return 0;
  }
  // xdg-email ran and found no mail program: a mailto: address would end in
  // a browser at best, and it can't carry the file anyway.
  if (attach && status > 0) return status;
  if (g_launcher->OpenUrl(MailtoUrl(subject, body, address))) return 0;
  return status;
}
