// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/DelResult.h"

#include "results/ResultsModule.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"
#include "data/LocaleDates.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"
#include "results/ExpImp_Package.h"
#include "results/HmtCtrls.h"

namespace {

QString Formatted(int number, const char* english, std::initializer_list<TFormatArg> args) {
  bool ok = true;
  const QString t = FormatChecked(LanguageTextOr(number, english), args, &ok);
  if (ok) return t;
  return FormatChecked(QString::fromUtf8(english), args);  // a language text that does not fit its values
}

// The day as the date field shows it (four-digit year).
QString DayText(double day) {
  return CurrentDateLocale().toString(QDateTimeFromDateTime(day).date(), TDateTimePicker::ShortDateFormat());
}

}  // namespace

TDeleteDialog::TDeleteDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("DeleteDialog");
  // F1: the results page, which tells what deleting keeps.
  setProperty("HelpContext", 10023);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* outer = new QVBoxLayout(this);
  // The question and the day, in a raised frame (Bevel1).
  auto* bevel = NamedControl<QFrame>("Bevel1", this);
  bevel->setFrameShape(QFrame::StyledPanel);
  bevel->setFrameShadow(QFrame::Raised);
  auto* inner = new QVBoxLayout(bevel);
  Label1 = new QLabel(bevel);
  Label1->setObjectName("Label1");
  Label1->setTextFormat(Qt::PlainText);  // the user's name shows as typed
  Label1->setWordWrap(true);
  Label1->setMinimumWidth(300);
  DateTimePicker1 = new TDateTimePicker(bevel);
  DateTimePicker1->setObjectName("DateTimePicker1");
  Label1->setBuddy(DateTimePicker1);
  inner->addWidget(Label1);
  inner->addWidget(DateTimePicker1, 0, Qt::AlignLeft);
  outer->addWidget(bevel);

  Button_Close = NamedControl<QPushButton>("Button_Close", LanguageTextOr(95, "Close"), this);
  Button_Delete = NamedControl<QPushButton>("Button_Delete", LanguageTextOr(4524, "Delete"), this);
  Button_Delete->setDefault(false);
  Button_Delete->setAutoDefault(false);
  Button_Close->setAutoDefault(false);
  // The platform's order: the command on the right, Close beside it.
  AddButtonRow(outer, {}, {Button_Close, Button_Delete});
  connect(Button_Delete, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(Button_Close, &QPushButton::clicked, this, [this] { accept(); });

  QString caption = LanguageTextOr(26, "Delete Results");
  caption.remove(QLatin1Char('&'));
  while (caption.endsWith(QLatin1Char('.'))) caption.chop(1);
  setWindowTitle(caption);
  DateTimePicker1->SetDate(NowDateTime() - 30);
}

void TDeleteDialog::SetUser(const TUserInfo& user) {
  userId_ = user.User.UserId;
  // A one-part name displays with a trailing blank; the sentence needs none.
  const QString name = QString::fromStdString(UserDisplayName(user.User.FullName.Str())).trimmed();
  Label1->setText(Formatted(4522, "Delete the results of %s that were recorded before this day:", {name}));
}

void TDeleteDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  DateTimePicker1->setFocus();
}

int CountResultsThrough(int userId, double lastDay) {
  if (!LoadResults(userId) || !ResultList || ResultListOwner != userId) return 0;
  const double limit = std::trunc(lastDay);
  int count = 0;
  for (const TResultEntry& e : *ResultList)
    if (e.Object && std::trunc(e.Object->Head.Date) <= limit) ++count;
  return count;
}

void TDeleteDialog::BitBtn1Click() {
  const double chosen = DateTimePicker1->Date();
  const double day = chosen - 1;
  const int found = CountResultsThrough(userId_, day);
  if (found > 0) {
    // Nothing goes without a Yes: the number and the day are named first.
    // One result is named in the singular.
    const QString question =
        (found == 1 ? Formatted(6084, "Delete the %d result recorded before %s?", {found, DayText(chosen)})
                    : Formatted(4525, "Delete the %d results recorded before %s?", {found, DayText(chosen)}))
            .replace(QString::number(found), CountText(found));
    const int answer = ShowMessageBox(LanguageTextOr(26, "Delete Results"), question, QString(),
                                      MB_YESNO_QUESTION | MB_DEFBUTTON2);
    if (answer != IDYES) return;
  }
  int deleted = 0;
  // A failed rewrite has been reported by the results file itself, and the
  // file is as it was: no count is shown then.
  if (found > 0 && !DeleteResultsBefore(userId_, deleted, day)) {
    LoadResults(userId_);
    return;
  }
  const QString done = deleted == 1 ? Formatted(6083, "%d result was deleted.", {deleted})
                                    : Formatted(4523, "%d results were deleted.", {deleted});
  ShowErrorBox(QString(done).replace(QString::number(deleted), CountText(deleted)), QString());
  LoadResults(userId_);
}

void ShowDeleteResults(TUserInfo& user, QWidget* parent) {
  std::unique_ptr<TDeleteDialog>& DeleteDialog = ResultsModule().DeleteDialog;
  const QString error = QStringLiteral("Error showing \"Delete results\" dialog");
  // Kept for the whole run, centred on the screen, over every window.
  if (!MakeResultsDialog(DeleteDialog, error, true)) return;
  RunShowingErrors(
      [&] {
        if (parent) DeleteDialog->setFont(parent->font());
        DeleteDialog->SetUser(user);
        DeleteDialog->exec();
      },
      error);
}
