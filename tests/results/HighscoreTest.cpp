// SPDX-License-Identifier: GPL-3.0-or-later
// The high-score window: ranking, the user's row, the tutor's title, and no
// list without a tutor.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTreeWidget>

#include <cstring>

#include <gtest/gtest.h>

#include "data/DataAxs_HighScore.h"
#include "results/Highscore_unit.h"
#include "results/ResultsTestSupport.h"

namespace {

struct tEntry {
  uint16_t Id;
  const char* Name;
  std::vector<uint8_t> Points;  // lesson 1 of exercise 1, lesson 1 of exercise 2
};

// A high-score file beside `tutor` with two lessons: one of exercise 1, one
// of exercise 2.
void WriteHighscoreFile(const std::string& tutor, const std::string& title, const std::vector<tEntry>& entries) {
  tFileHighScoreHeader h;
  h.LessonCount = 2;
  for (int i = 0; i < 20; ++i) h.FirstLessons[i] = int16_t(i == 0 ? 0 : i == 1 ? 1 : 2);
  h.TutorTitle.Assign(title);
  h.Crc = HighscoreHeaderCrc(h);
  QByteArray bytes(reinterpret_cast<const char*>(&h), sizeof h);
  for (const tEntry& e : entries) {
    tFileHighScoreItem item;
    item.UserId = e.Id;
    item.UserName.Assign(e.Name);
    item.Crc = HighscoreEntryCrc(item, e.Points.data(), e.Points.size());
    bytes.append(reinterpret_cast<const char*>(&item), sizeof item);
    bytes.append(reinterpret_cast<const char*>(e.Points.data()), qsizetype(e.Points.size()));
  }
  QFile f(QString::fromStdString(HighscoreFileName(tutor)));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

class HighscoreWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = hmresults::FreshStoreWithUser(::testing::UnitTest::GetInstance()->current_test_info()->name(), 3);
    tutor_ = hmtest::FreshDir("hiscore").toStdString() + "/Course.tut";
  }
  QStringList Row(int i) {
    QTreeWidgetItem* item = window_.ListView1->topLevelItem(i);
    return {item->text(0).trimmed(), item->text(1).trimmed(), item->text(2)};
  }
  std::shared_ptr<TUserInfo> user_;
  std::string tutor_;
  THighscore window_;
};

TEST_F(HighscoreWindow, RanksByTotalLeavingOutUsersWithoutPoints) {
  WriteHighscoreFile(tutor_, "<b>x</b>", {{1, "Ann", {10, 20}}, {2, "Bob", {0, 0}}, {3, "Cy", {40, 5}}});
  window_.LoadList(tutor_);
  window_.ComboBox_ExerciseSelectChange();
  ASSERT_EQ(window_.ListView1->topLevelItemCount(), 2);
  EXPECT_EQ(Row(0), (QStringList{"1.", "45", "Cy"}));
  EXPECT_EQ(Row(1), (QStringList{"2.", "30", "Ann"}));
  // The user working now (id 3) is selected.
  ASSERT_NE(window_.ListView1->currentItem(), nullptr);
  EXPECT_EQ(window_.ListView1->currentItem()->text(2), "Cy");
  // The tutor's title shows as typed.
  EXPECT_EQ(window_.Label_TutorTitle->text(), "<b>x</b>");
  EXPECT_EQ(window_.Label_TutorTitle->textFormat(), Qt::PlainText);
}

TEST_F(HighscoreWindow, OneExerciseRanksByItsScoreAlone) {
  WriteHighscoreFile(tutor_, "T", {{1, "Ann", {10, 20}}, {2, "Bob", {0, 7}}, {3, "Cy", {40, 0}}});
  window_.LoadList(tutor_);
  // Entry p is exercise number p of the display order (3, 2, 12, 1, ...).
  EXPECT_EQ(HighscoreColumnOfEntry(0), 0);
  EXPECT_EQ(HighscoreColumnOfEntry(1), 3);
  EXPECT_EQ(HighscoreColumnOfEntry(2), 2);
  EXPECT_EQ(HighscoreColumnOfEntry(4), 1);
  window_.ComboBox_ExerciseSelect->setCurrentIndex(2);  // exercise 2
  ASSERT_EQ(window_.ListView1->topLevelItemCount(), 2);
  EXPECT_EQ(Row(0), (QStringList{"1.", "20", "Ann"}));
  EXPECT_EQ(Row(1), (QStringList{"2.", "7", "Bob"}));
  // The user working now has no points in it: nothing selected.
  EXPECT_EQ(window_.ListView1->selectedItems().size(), 0);
}

TEST_F(HighscoreWindow, EqualScoresTakeConsecutivePositions) {
  WriteHighscoreFile(tutor_, "T", {{1, "Ann", {5, 5}}, {2, "Bob", {10, 0}}});
  window_.LoadList(tutor_);
  const std::vector<THighscoreRow> rows = RankHighscores(0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Position, 1);
  EXPECT_EQ(rows[1].Position, 2);
  EXPECT_EQ(rows[0].Score, rows[1].Score);
}

TEST_F(HighscoreWindow, WithoutATutorNothingIsRead) {
  // A list left over from before and a ".HiS" in the working folder.
  WriteHighscoreFile(tutor_, "T", {{1, "Ann", {5, 5}}});
  window_.LoadList(tutor_);
  ASSERT_FALSE(HighscoreList->empty());
  const QString cwd = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(tutor_).section('/', 0, -2));
  QFile::copy(QString::fromStdString(HighscoreFileName(tutor_)), ".HiS");
  window_.LoadList("");
  QDir::setCurrent(cwd);
  window_.ComboBox_ExerciseSelectChange();
  EXPECT_TRUE(HighscoreList->empty());
  EXPECT_EQ(window_.ListView1->topLevelItemCount(), 0);
  EXPECT_TRUE(window_.Label_TutorTitle->text().isEmpty());
}

TEST_F(HighscoreWindow, ATutorWithoutAListGivesNoRows) {
  window_.LoadList(tutor_);
  window_.ComboBox_ExerciseSelectChange();
  EXPECT_EQ(window_.ListView1->topLevelItemCount(), 0);
}

}  // namespace
