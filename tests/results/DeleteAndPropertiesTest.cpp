// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting old results (the question first, the day boundary, a failed
// rewrite) and the user-properties dialog.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "data/platform/ScriptedMessageBoxes.h"
#include "results/DelResult.h"
#include "results/HmtCtrls.h"
#include "results/ResultsModule.h"
#include "results/UserPropertiesForm.h"
#include "support/ProgramTestSupport.h"
#include "results/ResultsTestSupport.h"

namespace {

using hmdata::ReadBytes;
using hmresults::Store;

// A fresh store holds three results of exercise 1: one minute before midnight of the day before,
// exactly midnight, and noon. The dialog's date is that day, so only the first result lies before
// it. The file's bytes are kept to prove that refused or failed deletes leave it alone.
class DeleteResults : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = hmresults::FreshStoreForThisTest();
    day_ = EncodeDateTime(2026, 4, 10);
    // 23:59 the day before, 00:00 of the day, noon of the day.
    for (double date : {day_ - 1.0 / 1440, day_, day_ + 0.5})
      ASSERT_TRUE(Store({.Exercise = 1, .Date = date, .Correct = 1, .Asked = 2}));
    dialog_.SetUser(*user_);
    dialog_.DateTimePicker1->SetDate(day_);
    path_ = ResultFilePath();
    before_ = ReadBytes(path_);
    ASSERT_FALSE(before_.empty());
  }
  void TearDown() override {
    // The write-fault hook and the date locale are process-wide, so they are reset even when a
    // test stops early.
    SetDataWriteFault(nullptr);
    ResetCurrentDateLocale();
  }
  // DatesLeft reloads the results from the file, so it shows what was written, not what is in
  // memory.
  std::vector<double> DatesLeft() {
    std::vector<double> dates;
    EXPECT_TRUE(LoadResults(1));
    for (const auto& e : *ResultList) dates.push_back(+e.Object->Head.Date);
    return dates;
  }

  TScriptedMessageBoxes boxes_;
  std::shared_ptr<TUserInfo> user_;
  TDeleteDialog dialog_;
  double day_ = 0;
  std::string path_;
  std::vector<uint8_t> before_;
};

// The midnight result survives, so "before the day" excludes the boundary. The first click shows
// two boxes, the question and then the count.
TEST_F(DeleteResults, AsksWithCountAndDayThenDeletesBeforeTheDay) {
  boxes_.Script({IDYES});
  dialog_.BitBtn1Click();
  ASSERT_EQ(boxes_.Shown.size(), 2u);
  const TShownMessageBox& question = boxes_.Shown[0];
  // Only the low byte is compared, the part that holds the button set; the default-button flag is
  // tested on its own below it.
  EXPECT_EQ(question.Flags & 0xFF, uint32_t(MB_YESNO_QUESTION));
  EXPECT_TRUE(question.Flags & MB_DEFBUTTON2) << "No is the default";
  // One result is said in the singular.
  EXPECT_EQ(question.Caption, "Delete the 1 result recorded before 4/10/2026?");
  EXPECT_EQ(boxes_.Shown[1].Caption, "1 result was deleted.");
  EXPECT_EQ(DatesLeft(), (std::vector<double>{day_, day_ + 0.5}));
  // Again with the same day: nothing to delete, nothing asked.
  boxes_.Shown.clear();
  // With nothing older left, no question is asked and only the zero count is shown.
  dialog_.BitBtn1Click();
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_EQ(boxes_.Shown[0].Caption, "0 results were deleted.");
}

TEST_F(DeleteResults, NoDeletesNothing) {
  // Answering No shows only the question, and the file keeps every byte.
  boxes_.Script({IDNO});
  dialog_.BitBtn1Click();
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_EQ(ReadBytes(path_), before_);
}

TEST_F(DeleteResults, AFailedRewriteLeavesTheFileAndShowsOnlyItsError) {
  // Every write is given half the bytes it asks for, so the rewrite of the results file cannot
  // complete.
  SetDataWriteFault([](const std::string&, size_t requested) { return requested / 2; });
  boxes_.Script({IDYES});
  dialog_.BitBtn1Click();
  SetDataWriteFault(nullptr);
  EXPECT_EQ(ReadBytes(path_), before_);
  for (const TShownMessageBox& b : boxes_.Shown) {
    EXPECT_FALSE(b.Caption.contains("deleted")) << b.Caption.toStdString();
    EXPECT_NE(b.Caption, "Date format error");
  }
  // The question and at least one error box from the data layer, and none of them reports a
  // deletion.
  EXPECT_GE(boxes_.Shown.size(), 2u) << "the question and the data layer's error";
}

TEST_F(DeleteResults, TheLabelNamesTheUserAsTyped) {
  auto other = std::make_shared<TUserInfo>();
  other->User.UserId = 5;
  other->User.FullName.Assign("<b>Bo</b>_Berg");
  dialog_.SetUser(*other);
  EXPECT_EQ(dialog_.UserId(), 5);
  // The label is plain text, so the markup in the name is shown literally, while the underscore is
  // shown as a blank.
  EXPECT_EQ(dialog_.Label1->textFormat(), Qt::PlainText);
  EXPECT_TRUE(dialog_.Label1->text().contains("<b>Bo</b> Berg"));
  // A one-part name: one blank between the name and the next word.
  other->User.FullName.Assign("rita");
  dialog_.SetUser(*other);
  // A one-word name is followed by exactly one blank before "that".
  EXPECT_TRUE(dialog_.Label1->text().contains("of rita that")) << dialog_.Label1->text().toStdString();
}

// --- user properties

class UserPropertiesDialog : public ::testing::Test {
 protected:
  // The dialog lives on in the results module, so it is dropped after each test.
  void TearDown() override { ResultsModule().UserProperties.reset(); }
  // Edits the two fields of the open dialog and presses a button.
  void Answer(const QString& name, const QString& mail, bool ok) {
    // The handler runs when the dialog named "UserProperties" opens modally. It sets both fields
    // and clicks OK or Cancel.
    modals_.On("UserProperties", [=](QDialog& d) {
      d.findChild<QLineEdit*>("Edit_Fullname")->setText(name);
      d.findChild<QLineEdit*>("Edit_Email")->setText(mail);
      d.findChild<QPushButton*>(ok ? "Button_Ok" : "Button_Cancel")->click();
    });
  }
  hmtest::TModalAnswerer modals_;
};

TEST_F(UserPropertiesDialog, OkTakesTheTextsCutAtACharacterBoundary) {
  tString31 name;
  tString127 mail;
  name.Assign("Ann_Lee");
  // 16 two-byte characters do not fit 31 bytes: 15 of them stay.
  const QString longName = QString(16, QChar(0x00E9));
  Answer(longName, "ann@example.org", true);
  ASSERT_TRUE(ShowUserProperties(name, mail, QFont()));
  EXPECT_EQ(QString::fromStdString(name.Str()), QString(15, QChar(0x00E9)));
  // Each é is two UTF-8 bytes, so 15 of them take 30, and Len counts bytes.
  EXPECT_EQ(name.Len, 30);
  EXPECT_EQ(mail.Str(), "ann@example.org");
}

TEST_F(UserPropertiesDialog, CancelKeepsBothTexts) {
  tString31 name;
  tString127 mail;
  name.Assign("Ann_Lee");
  mail.Assign("a@b.c");
  Answer("Changed", "x@y.z", false);
  // Cancel makes ShowUserProperties return false and leaves both strings as they were before the
  // call.
  EXPECT_FALSE(ShowUserProperties(name, mail, QFont()));
  EXPECT_EQ(name.Str(), "Ann_Lee");
  EXPECT_EQ(mail.Str(), "a@b.c");
}

}  // namespace
