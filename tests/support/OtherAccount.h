// SPDX-License-Identifier: GPL-3.0-or-later
// Two system accounts on one shared data root, as a school lab runs the
// program: a test that runs as root runs a part of itself as a second
// account (uid and gid 65534, no supplementary groups: what
// `setpriv --reuid=65534 --regid=65534 --clear-groups` does) in a child
// process, and sees what that part returned and which message boxes it
// showed. A test that does not run as root cannot change account: it is
// skipped (HM_SKIP_WITHOUT_OTHER_ACCOUNT) and says so.
//
//   TEST(Lab, SecondAccountSavesTheFile) {
//     HM_SKIP_WITHOUT_OTHER_ACCOUNT();
//     hmtest::OpenForOtherAccount(root);                // the data root and the folders above it
//     auto a = hmtest::RunAsAccount(hmtest::kSelf, [] { return Save() ? 0 : 1; });
//     auto b = hmtest::RunAsAccount(hmtest::kOtherAccount, [] { return Save() ? 0 : 1; });
//     EXPECT_EQ(b.Code, 0) << b.Said;
//   }
//
// Both parts run in children forked from the test, so each starts from the
// test's state (paths, loaded lists) and leaves nothing behind in it but the
// files; use kSelf for the first account so that both start alike.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "data/platform/ScriptedMessageBoxes.h"

namespace hmtest {

// The second account: the usual "nobody".
constexpr uid_t kOtherAccount = 65534;
// The account the test runs as (no change of account).
constexpr uid_t kSelf = uid_t(-1);

// True when this test can run a part of itself as the second account.
inline bool CanRunOtherAccount() { return ::geteuid() == 0; }

#define HM_SKIP_WITHOUT_OTHER_ACCOUNT()                                                          \
  do {                                                                                           \
    if (!hmtest::CanRunOtherAccount())                                                           \
      GTEST_SKIP() << "needs root to run a second system account (uid " << hmtest::kOtherAccount \
                   << "); skipped";                                                              \
  } while (0)

// Lets the second account reach Folder: every folder above it that this
// account owns gets search permission for all (a test's temporary folder is
// private otherwise), and Folder itself (made when missing) becomes a
// shared folder open to every account, 01777 as the program makes them.
inline bool OpenForOtherAccount(const QString& folder) {
  if (!QDir().mkpath(folder)) return false;
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  if (::chmod(clean.toLocal8Bit().constData(), 01777) != 0) return false;
  for (QString up = QFileInfo(clean).path(); !up.isEmpty(); up = QFileInfo(up).path()) {
    struct stat st {};
    const QByteArray p = up.toLocal8Bit();
    if (::stat(p.constData(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & S_IXOTH) == 0)
      ::chmod(p.constData(), (st.st_mode & 07777) | S_IXOTH);
    if (up == QLatin1String("/")) break;
  }
  return true;
}

// What a part run as an account gave back.
struct TAccountRun {
  int Code = -1;      // what the part returned (0..255), -1 when it did not end normally,
                      // 253 when it threw (Said then names the exception), 254 when
                      // the change of account failed
  int Boxes = 0;      // message boxes it showed
  std::string Said;   // each box as "caption | message", one a line
};

namespace detail {
// A part started in a child process: its pid and the pipe its boxes come by.
struct TStartedPart {
  pid_t Pid = -1;
  int Said = -1;
};

// Starts Part in a child as Account; the child waits until the test closes
// the pipe Go (its two ends, or -1 for none).
inline TStartedPart StartAsAccount(uid_t account, const std::function<int(TScriptedMessageBoxes&)>& part,
                                   const int go[2] = nullptr) {
  TStartedPart started;
  int said[2];
  if (::pipe(said) != 0) return started;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(said[0]);
    if (account != kSelf) {
      // The order matters: the groups and the group while still root.
      if (::setgroups(0, nullptr) != 0 || ::setresgid(account, account, account) != 0 ||
          ::setresuid(account, account, account) != 0)
        ::_exit(254);
    }
    if (go) {
      ::close(go[1]);
      char c;
      (void)!::read(go[0], &c, 1);  // all start when the test closes the pipe
    }
    int code = 255;
    std::string report;
    {
      TScriptedMessageBoxes boxes;
      // Nothing may leave the part: the child would go on running the
      // test program's other tests.
      try {
        code = part(boxes);
      } catch (const std::exception& e) {
        code = 253;
        report += std::string("exception | ") + e.what() + "\n";
      } catch (...) {
        code = 253;
        report += "exception | (unknown)\n";
      }
      for (const auto& b : boxes.Shown) {
        QString line = b.Caption + " | " + b.Message;
        line.replace('\n', ' ').replace('\r', ' ');
        report += line.toStdString() + "\n";
      }
    }
    for (size_t at = 0; at < report.size();) {
      const ssize_t n = ::write(said[1], report.data() + at, report.size() - at);
      if (n <= 0) break;
      at += size_t(n);
    }
    ::close(said[1]);
    ::_exit(code & 0xFF);
  }
  ::close(said[1]);
  if (pid < 0) {
    ::close(said[0]);
    return started;
  }
  started.Pid = pid;
  started.Said = said[0];
  return started;
}

// Collects what a started part said and waits for it to end.
inline TAccountRun FinishPart(const TStartedPart& started) {
  TAccountRun run;
  if (started.Pid < 0) return run;
  char buf[512];
  for (ssize_t n; (n = ::read(started.Said, buf, sizeof buf)) > 0;) run.Said.append(buf, size_t(n));
  ::close(started.Said);
  int status = 0;
  ::waitpid(started.Pid, &status, 0);
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (char c : run.Said) run.Boxes += c == '\n';
  return run;
}
}  // namespace detail

// Runs Part in a child process as Account (kSelf: this account), with its
// message boxes scripted (each box takes its default answer unless Part
// scripts others through the TScriptedMessageBoxes it is given) and
// recorded. Waits for it to end.
inline TAccountRun RunAsAccount(uid_t account, const std::function<int(TScriptedMessageBoxes&)>& part) {
  return detail::FinishPart(detail::StartAsAccount(account, part));
}

// Runs two parts at the same moment, each in a child process as its
// account (two programs of two accounts starting together); waits for both.
inline std::pair<TAccountRun, TAccountRun> RunAsAccountsAtOnce(uid_t first, const std::function<int()>& firstPart,
                                                              uid_t second, const std::function<int()>& secondPart) {
  int go[2];
  if (::pipe(go) != 0) return {};
  const auto a = detail::StartAsAccount(first, [&](TScriptedMessageBoxes&) { return firstPart(); }, go);
  const auto b = detail::StartAsAccount(second, [&](TScriptedMessageBoxes&) { return secondPart(); }, go);
  ::close(go[0]);
  ::close(go[1]);
  return {detail::FinishPart(a), detail::FinishPart(b)};
}

inline TAccountRun RunAsAccount(uid_t account, const std::function<int()>& part) {
  return RunAsAccount(account, [&](TScriptedMessageBoxes&) { return part(); });
}

// The argument list that starts Program (its path and arguments) as the
// second account, for QProcess or exec: setpriv with the account's ids.
inline QStringList AsOtherAccount(const QStringList& program) {
  const QString id = QString::number(kOtherAccount);
  return QStringList{"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"} + program;
}

}  // namespace hmtest
