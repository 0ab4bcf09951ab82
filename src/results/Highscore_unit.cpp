// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/Highscore_unit.h"

#include "results/ResultsModule.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "data/DataAxs_HighScore.h"
#include "data/DataAxs_Users.h"
#include "data/DialogLayout.h"
#include "data/HmTypes.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "kernel/LanguageBinding.h"
#include "theory/PaintBox.h"
#include "theory/PictureRegistry.h"


// Index 0, "All Exercises", maps to column 0. Index i from 1 to 12 is the exercise at display
// position i, in the same order the combo entries were added; for example, index 1 maps to
// kExerciseDisplayOrder[0].
int HighscoreColumnOfEntry(int index) {
  if (index < 1 || index > 12) return 0;
  return int(kExerciseDisplayOrder[size_t(index - 1)]);
}

std::vector<THighscoreRow> RankHighscores(int column) {
  std::vector<THighscoreRow> rows;
  // Column is the index into Totals. Without a list, or with a column outside 0..12, there are no
  // rows.
  if (!HighscoreList || column < 0 || column > 12) return rows;
  for (const auto& entry : *HighscoreList) {
    if (!entry) continue;
    const tHighScoreListItem& item = entry->Item;
    if (item.Totals[column] == 0) continue;  // no points: no row, no position
    rows.push_back({0, item.Totals[column], QString::fromStdString(item.UserName), item.UserId});
  }
  // The stable sort keeps list order for equal scores, and positions run 1..n without sharing. For
  // example, scores 50, 80, 50 give 80 position 1, the first 50 position 2 and the second 50
  // position 3.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const THighscoreRow& a, const THighscoreRow& b) { return a.Score > b.Score; });
  for (size_t i = 0; i < rows.size(); ++i) rows[i].Position = int(i) + 1;
  return rows;
}

THighscore::THighscore(QWidget* parent) : QDialog(parent) {
  setObjectName("Highscore");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(PlainCaption(LanguageTextOr(4600, "High Scores")));
  setFixedSize(498, 424);

  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  PaintBox1 = new TPaintBox(this);
  PaintBox1->setObjectName("PaintBox1");
  PaintBox1->setFixedSize(59, 56);
  // The picture is drawn only when it is registered; otherwise the box stays blank.
  PaintBox1->OnPaint = [](TPaintBox&, QPainter& p) {
    if (Pictures::Exists(QStringLiteral("Highscore59x56"))) p.drawImage(0, 0, Pictures::Get("Highscore59x56"));
  };
  top->addWidget(PaintBox1, 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  Label2 = new QLabel(LanguageTextOr(4601, "Best results of all users"), this);
  Label2->setObjectName("Label2");
  Label2->setTextFormat(Qt::PlainText);
  Label_TutorTitle = new QLabel(this);
  Label_TutorTitle->setObjectName("Label_TutorTitle");
  Label_TutorTitle->setTextFormat(Qt::PlainText);  // the tutor's title shows as typed
  titles->addWidget(Label2);
  titles->addWidget(Label_TutorTitle);
  titles->addStretch(1);
  top->addLayout(titles, 1);
  outer->addLayout(top);

  ComboBox_ExerciseSelect = new QComboBox(this);
  ComboBox_ExerciseSelect->setObjectName("ComboBox_ExerciseSelect");
  ComboBox_ExerciseSelect->addItem(LanguageTextOr(4610, "All Exercises"));
  // The entries follow kExerciseDisplayOrder, so a combo index maps back through
  // HighscoreColumnOfEntry. "&" marks are removed, and an empty name falls back to "Exercise n".
  for (int p = 1; p <= 12; ++p) {
    QString name = LanguageBinder().ExerciseName(int(kExerciseDisplayOrder[size_t(p - 1)]));
    name.remove(QLatin1Char('&'));
    if (name.isEmpty()) name = QStringLiteral("Exercise %1").arg(int(kExerciseDisplayOrder[size_t(p - 1)]));
    ComboBox_ExerciseSelect->addItem(name);
  }
  ComboBox_ExerciseSelect->setCurrentIndex(0);
  outer->addWidget(ComboBox_ExerciseSelect);

  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName("ListView1");
  ListView1->setRootIsDecorated(false);
  ListView1->setItemsExpandable(false);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setSortingEnabled(false);
  ListView1->header()->setSectionsClickable(false);
  ListView1->setHeaderLabels({LanguageTextOr(4604, "Rank"), LanguageTextOr(4606, "Score"), LanguageTextOr(4612, "Name")});
  // The class column of the stored form is left out; its width goes to the name.
  ListView1->setColumnWidth(0, 70);
  ListView1->setColumnWidth(1, 70);
  ListView1->setColumnWidth(2, 280);
  outer->addWidget(ListView1, 1);

  auto* buttons = new QHBoxLayout;
  Button_Help = NamedControl<QPushButton>("Button_Help", PlainCaption(LanguageTextOr(80, "Help")), this);
  Button_Close = NamedControl<QPushButton>("Button_Close", LanguageTextOr(95, "Close"), this);
  Button_Close->setDefault(true);
  buttons->addWidget(Button_Help);
  buttons->addStretch(1);
  buttons->addWidget(Button_Close);
  outer->addLayout(buttons);
  connect(Button_Close, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button_Help, &QPushButton::clicked, this, [] { ShowHelpContext(10027); });
  connect(ComboBox_ExerciseSelect, &QComboBox::currentIndexChanged, this,
          [this] { ComboBox_ExerciseSelectChange(); });
}

void THighscore::LoadList(const std::string& tutorFile) {
  std::string title;
  // The old rows are cleared first. A tutor without a file, or a failed load, then shows an empty
  // list and an empty title instead of the last tutor's.
  if (HighscoreList) HighscoreList->clear();
  // Without a tutor there is no list to read.
  if (!tutorFile.empty()) LoadHighscoreList(HighscoreFileName(tutorFile), title);
  Label_TutorTitle->setText(QString::fromStdString(title));
}

void THighscore::ComboBox_ExerciseSelectChange() {
  const int column = HighscoreColumnOfEntry(ComboBox_ExerciseSelect->currentIndex());
  ListView1->clear();
  // The value is -1 when there is no current user.
  const int current = CurrentUser ? CurrentUser->User.UserId : -1;
  QTreeWidgetItem* mine = nullptr;
  for (const THighscoreRow& row : RankHighscores(column)) {
    auto* item = new QTreeWidgetItem(ListView1);
    // The width of 6 right-aligns the numbers so the columns line up.
    item->setText(0, QStringLiteral("%1.").arg(row.Position, 6));
    item->setText(1, QStringLiteral("%1").arg(qulonglong(row.Score), 6));
    item->setText(2, row.Name);
    // Each row carries its user id under Qt::UserRole.
    item->setData(0, Qt::UserRole, int(row.UserId));
    // Only the first row of the current user is selected and scrolled into view. Without one, the
    // selection and current item are cleared.
    if (row.UserId == current && !mine) mine = item;
  }
  if (mine) {
    ListView1->setCurrentItem(mine);
    ListView1->scrollToItem(mine);
  } else {
    ListView1->clearSelection();
    ListView1->setCurrentItem(nullptr);
  }
}

void THighscore::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The list takes the focus on showing, so the arrow keys move through the ranks.
  ListView1->setFocus();
}

bool ShowHighscore(const std::string& tutorFile, const QFont& font) {
  std::unique_ptr<THighscore>& Highscore = ResultsModule().Highscore;
  if (!MakeResultsDialog(Highscore, QStringLiteral("Error initializing Highscore form"))) return false;
  Highscore->setFont(font);
  QFont title = font;
  title.setBold(true);
  title.setPixelSize(16);
  // Only the tutor's title gets the bold 16-pixel font.
  Highscore->Label_TutorTitle->setFont(title);
  Highscore->LoadList(tutorFile);
  // The rows are filled explicitly because the combo index may not change on this opening, and
  // then no change signal would come after LoadList replaced the list.
  Highscore->ComboBox_ExerciseSelectChange();
  Highscore->exec();
  return true;
}
