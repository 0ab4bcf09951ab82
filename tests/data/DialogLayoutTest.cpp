// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"
#include "data/SetupFileDialog.h"
#include "data/platform/ScriptedMessageBoxes.h"

#include "support/TestEnv.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <deque>

namespace {
// Every button sits at y 30 with height 25; only left and width vary.
QPushButton* Button(QWidget* parent, int left, int width) {
  auto* b = new QPushButton(parent);
  b->setGeometry(left, 30, width, 25);
  return b;
}
}  // namespace

TEST(DialogLayout, ButtonRoutines) {
  QWidget form;
  auto* a = Button(&form, 10, 80);
  auto* b = Button(&form, 200, 100);
  // b takes a's old left edge (10). a moves so its right edge sits where b's was: 200+100-80=220.
  // Width and y stay the same.
  SwapButtonPositions(a, b);
  EXPECT_EQ(b->x(), 10);
  EXPECT_EQ(a->x(), 220);
  EXPECT_EQ(a->width(), 80);
  EXPECT_EQ(a->y(), 30);

  a->move(10, 30);
  b->setGeometry(100, 30, 80, 25);
  auto* c = Button(&form, 300, 90);
  // c goes to the margin 20. a's right edge lands where c's was (300+90=390, so a is at 310), and
  // b sits 10 to its left (310-10-80=220).
  ArrangeDialogButtons(a, b, c, 20);
  EXPECT_EQ(a->x(), 310);
  EXPECT_EQ(b->x(), 220);
  EXPECT_EQ(c->x(), 20);

  a->move(10, 30);
  c->move(300, 30);
  // With no middle button, a is still placed at 310.
  ArrangeDialogButtons(a, nullptr, c, 20);
  EXPECT_EQ(a->x(), 310);

  // Three: B, A, C; four: P, Q, A, C.
  a->move(10, 30);
  b->move(100, 30);
  c->move(300, 30);
  // c goes to 20 and b follows it after a 7 gap (20+90+7=117). a still ends at 390.
  ArrangeThreeButtons(b, a, c, 20);
  EXPECT_EQ(a->x(), 310);
  EXPECT_EQ(c->x(), 20);
  EXPECT_EQ(b->x(), 20 + 90 + 7);

  auto* q = Button(&form, 0, 60);
  a->move(10, 30);
  c->move(300, 30);
  // b again follows c at 117. q follows b's 80 width with the same gap (117+80+7=204).
  ArrangeFourButtons(b, q, a, c, 20);
  EXPECT_EQ(b->x(), 117);
  EXPECT_EQ(q->x(), 117 + 80 + 7);
}

TEST(DialogLayout, FitEditControls) {
  QWidget form;
  auto* edit = new QLineEdit(&form);
  edit->setGeometry(50, 100, 120, 22);
  QFont f = edit->font();
  f.setPointSize(13);
  edit->setFont(f);
  auto* memo = new QPlainTextEdit(&form);
  memo->setGeometry(10, 10, 100, 60);
  auto* group = new QGroupBox(&form);
  auto* inner = new QLineEdit(group);
  inner->setGeometry(10, 20, 100, 21);  // default font: 17 high
  auto* spin = new QSpinBox(group);
  spin->setGeometry(10, 60, 80, 22);

  // Line edits, including those inside a group box, shrink 4 on each side and take the font's
  // height, centred on the old height: 22 to 18 moves y from 100 to 102. Memos and spin boxes are
  // left alone.
  FitEditControls(&form);
  EXPECT_EQ(edit->geometry(), QRect(54, 102, 112, 18));
  EXPECT_EQ(memo->geometry(), QRect(10, 10, 100, 60));
  EXPECT_EQ(inner->geometry(), QRect(14, 22, 92, 17));
  EXPECT_EQ(spin->geometry(), QRect(10, 60, 80, 22));

  // Taller than before: moves up, truncating toward zero.
  auto* small = new QLineEdit(&form);
  small->setGeometry(0, 50, 40, 12);
  FitEditControls(&form);
  // Growing from 12 to 17 gives an offset of (12-17)/2 = -2.5, truncated to -2, so y goes from 50
  // to 48.
  EXPECT_EQ(small->geometry(), QRect(4, 48, 32, 17));
}

TEST(DialogLayout, PageControlToPanel) {
  QWidget form;
  auto* tabs = new QTabWidget(&form);
  tabs->setGeometry(5, 6, 300, 200);
  auto* first = new QWidget;
  auto* second = new QWidget;
  tabs->addTab(first, "One");
  tabs->addTab(second, "Two");
  auto* label = new QLabel("x", second);
  label->move(10, 12);
  auto* hiddenEdit = new QLineEdit(second);
  hiddenEdit->move(20, 40);
  hiddenEdit->hide();
  tabs->setCurrentIndex(1);
  form.show();

  // The panel takes the tab widget's parent and geometry, and the tab widget is hidden. The
  // current page's children move onto the panel shifted 4 to the right, hidden ones stay hidden,
  // and the page is left with no child widgets.
  QWidget* panel = PageControlToPanel(tabs);
  EXPECT_EQ(panel->parentWidget(), &form);
  EXPECT_EQ(panel->geometry(), QRect(5, 6, 300, 200));
  EXPECT_TRUE(tabs->isHidden());
  EXPECT_FALSE(panel->isHidden());
  EXPECT_EQ(label->parentWidget(), panel);
  EXPECT_EQ(label->pos(), QPoint(14, 12));
  EXPECT_EQ(hiddenEdit->parentWidget(), panel);
  EXPECT_EQ(hiddenEdit->pos(), QPoint(24, 40));
  EXPECT_TRUE(hiddenEdit->isHidden());
  EXPECT_TRUE(second->findChildren<QWidget*>().isEmpty());
}

namespace {
// The user's choices in the save dialog, in order; an empty name cancels.
class TScriptedSaveDialog final : public ISaveDialog {
 public:
  // Registers itself as the save dialog for its lifetime and unregisters in its destructor.
  TScriptedSaveDialog() { SetSaveDialog(this); }
  ~TScriptedSaveDialog() override { SetSaveDialog(nullptr); }
  // Every request is recorded, even a cancelled one. An empty list or an empty front name cancels
  // without consuming a choice.
  bool Run(const TSaveDialogRequest& request, QString& chosenFile, int& filterIndex) override {
    Requests.push_back(request);
    if (Choices.empty() || Choices.front().first.isEmpty()) return false;
    chosenFile = Choices.front().first;
    filterIndex = Choices.front().second;
    Choices.pop_front();
    return true;
  }
  std::deque<std::pair<QString, int>> Choices;
  std::vector<TSaveDialogRequest> Requests;
};
}  // namespace

TEST(SetupFileDialog, OverwriteQuestionAndVersionFlag) {
  TScriptedSaveDialog dialog;
  TScriptedMessageBoxes boxes;
  SetLanguageText(15, "Save exercise set-up");
  SetLanguageText(5011, "%s exists. Overwrite?");
  const QString dir = hmtest::FreshDir("setupdialog");
  const QString existing = dir + "/old.hmt";
  QFile(existing).open(QIODevice::WriteOnly);
  // A proposed folder far longer than 200 characters.
  const QString longFolder = dir + "/" + QString(250, 'f') + "/";

  // The first two choices are refused with No, and each refusal reopens the dialog in the same
  // folder. The third is accepted with Yes, and filter 2 sets v4.
  dialog.Choices = {{existing, 1}, {existing, 1}, {existing, 2}};
  boxes.Script({IDNO, IDNO, IDYES});
  QString name = "proposed.hmt";
  bool v4 = false;
  // A folder well over 200 characters is still passed to the dialog unchanged.
  EXPECT_TRUE(RunSetupFileDialog(longFolder, name, false, v4));
  EXPECT_EQ(name, existing);
  EXPECT_TRUE(v4);
  ASSERT_EQ(dialog.Requests.size(), 3u);
  EXPECT_EQ(dialog.Requests[0].Folder, longFolder);
  EXPECT_EQ(dialog.Requests[0].FileName, "proposed.hmt");
  EXPECT_EQ(dialog.Requests[0].Filters,
            QStringList({"Harmonaut 5.0|*.hmt", "Harmonaut 4.0|*.hmt"}));
  EXPECT_EQ(dialog.Requests[0].DefaultExtension, "hmt");
  EXPECT_EQ(dialog.Requests[0].Title, "Save exercise set-up");
  EXPECT_EQ(dialog.Requests[2].Folder, longFolder);
  ASSERT_EQ(boxes.Shown.size(), 3u);
  EXPECT_EQ(boxes.Shown[0].Caption, existing + " exists. Overwrite?");
  EXPECT_EQ(boxes.Shown[0].Message, "");
  EXPECT_EQ(boxes.Shown[0].Flags, 0x34u);
  EXPECT_EQ(boxes.Shown[0].Title, "Save exercise set-up");

  // A new file needs no question; the first type clears the flag.
  dialog.Requests.clear();
  boxes.Shown.clear();
  dialog.Choices = {{dir + "/new.hmt", 1}};
  // Choosing filter 1 clears v4. A file that does not exist is taken without a question.
  EXPECT_TRUE(RunSetupFileDialog(dir, name, false, v4));
  EXPECT_EQ(name, dir + "/new.hmt");
  EXPECT_FALSE(v4);
  EXPECT_TRUE(boxes.Shown.empty());
  ClearLanguageTexts();
}

TEST(SetupFileDialog, CancelLeavesTheValuesAndTutorsUseTheirType) {
  TScriptedSaveDialog dialog;
  TScriptedMessageBoxes boxes;
  TutorFileDialogTitle = "Save tutor";
  QString name = "lesson.tut";
  bool v4 = true;
  // Cancelling returns false and leaves name and v4 as they were. Tutors get a single .tut filter
  // and use TutorFileDialogTitle as the title.
  EXPECT_FALSE(RunSetupFileDialog("/tmp/", name, true, v4));
  EXPECT_EQ(name, "lesson.tut");
  EXPECT_TRUE(v4);
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_EQ(dialog.Requests[0].Filters, QStringList({"Harmonaut 5.0|*.tut"}));
  EXPECT_EQ(dialog.Requests[0].DefaultExtension, "tut");
  EXPECT_EQ(dialog.Requests[0].Title, "Save tutor");

  // Answering No and then cancelling also leaves both values alone.
  const QString existing = hmtest::FreshDir("tutordialog") + "/t.tut";
  QFile(existing).open(QIODevice::WriteOnly);
  // The existing file is refused with No, the dialog reopens, and the empty name then cancels.
  dialog.Choices = {{existing, 1}, {QString(), 0}};
  boxes.Script({IDNO});
  EXPECT_FALSE(RunSetupFileDialog("/tmp/", name, true, v4));
  EXPECT_EQ(name, "lesson.tut");
  // Without a language text the question still names the file.
  ASSERT_EQ(boxes.Shown.size(), 1u);
  // No question text was set in this test, yet the caption still starts with the file's path.
  EXPECT_TRUE(boxes.Shown[0].Caption.startsWith(existing));
  TutorFileDialogTitle.clear();
}
