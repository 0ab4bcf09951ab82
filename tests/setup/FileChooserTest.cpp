// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up and tutor file chooser, run with a scripted modal run: what it
// lists, what it returns, the names it refuses and what it remembers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "data/DataAxs.h"
#include "data/DataFolders.h"
#include "data/MessageBox.h"
#include "data/SetupFileDialog.h"
#include "setup/ExSetupModule.h"
#include "setup/ExSetupPages.h"
#include "setup/FileChList.h"
#include "setup/TutorWindows.h"
#include "setup/TutorWriter.h"
#include "support/TestEnv.h"

namespace {

// Registers itself as the message box handler for its lifetime. Each box records its caption and
// returns Answer, which is IDNO unless a test sets it.
struct TAnsweringBoxes : IMessageBoxes {
  TAnsweringBoxes() { SetMessageBoxes(this); }
  ~TAnsweringBoxes() override { SetMessageBoxes(nullptr); }
  int MessageBox(const QString&, const QString& caption, const QString&, uint32_t) override {
    Asked.push_back(caption);
    return Answer;
  }
  int Answer = IDNO;
  std::vector<QString> Asked;
};

// Registers with ExSetupModule for its lifetime and keeps every HTML text sent to the tip window.
struct TTipHost : TNullExSetupHost {
  TTipHost() { ExSetupModule().Init(this); }
  ~TTipHost() override { ExSetupModule().Deinit(); }
  void ShowTextInTipWindow(const QString& html) override { Shown.push_back(html); }
  std::vector<QString> Shown;
};

// When the open fails, the ASSERT returns from this helper only, and the calling test carries on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The strings are pasted into the JSON unchanged, so a caller writes JSON escapes itself, as
// "\\r\\n" does for a line break. Each file holds one lesson for exercise 4.
void WriteTutor(const QString& path, const std::string& title, const std::string& description,
                const std::string& author) {
  const std::string json = R"({"title": ")" + title + R"(", "description": ")" + description + R"(", "author": ")" +
                           author + R"(", "lessons": [{"exercise": 4, "title": "q", "pass": 70, "questions": 5,
      "options": {"timeSignatures": [2], "noteValues": [3], "tempo": 80}}]})";
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(BuildTutorFile(json, 1, bytes, error)) << error;
  WriteFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
}

class FileChooser : public ::testing::Test {
 protected:
  // Each test gets fresh common and personal folders, both ending in a slash, and points
  // CommonFolder and DocumentsFolder at them. The chooser folder starts at the common folder and
  // the user folder at the personal one; TearDown restores both globals and clears every injected
  // runner and dialog.
  void SetUp() override {
    common_ = hmtest::FreshDir("chooser-common") + "/";
    personal_ = hmtest::FreshDir("chooser-personal") + "/";
    savedCommon_ = CommonFolder;
    savedDocuments_ = DocumentsFolder;
    CommonFolder = common_.toStdString();
    DocumentsFolder = personal_.toStdString();
    ProgramSettingsRec = DefaultSettings();
    ProgramSettingsRec.ChooserFolder.Assign(CommonFolder);
    ProgramSettingsRec.UserFolder.Assign(DocumentsFolder);
  }
  void TearDown() override {
    SetTutorWindowRunner(nullptr);
    SetChooserOpenDialog(nullptr);
    SetSaveDialog(nullptr);
    CommonFolder = savedCommon_;
    DocumentsFolder = savedDocuments_;
  }
  // The chooser's run does what script does; no done() = Cancel.
  void Script(std::function<void(THNfileChooser&)> script) {
    SetTutorWindowRunner([script](QDialog& d) {
      auto& chooser = static_cast<THNfileChooser&>(d);
      script(chooser);
      return chooser.result() == 0 ? 2 : chooser.result();
    });
  }
  // For tutors, column 0 holds the title and column 1 the file name; in the saving test, column 0
  // shows the file names.
  static QStringList Rows(THNfileChooser& c, int column) {
    QStringList rows;
    for (int i = 0; i < c.ListView1->topLevelItemCount(); ++i) rows << c.ListView1->topLevelItem(i)->text(column);
    return rows;
  }
  static void Select(THNfileChooser& c, int row) { c.ListView1->setCurrentItem(c.ListView1->topLevelItem(row)); }

  QString common_, personal_;
  std::string savedCommon_, savedDocuments_;
};

// Only a.tut and b.tut are listed: c.tut holds no tutor, x.tut is a named pipe and d.hmt has the
// other extension. The info button follows the description, and the tip turns CR LF into <br>,
// escapes <, > and &, and then appends the author.
TEST_F(FileChooser, TutorsListedWithTheirHeadersUnreadableAndPipesLeftOut) {
  WriteTutor(common_ + "a.tut", "Basics", "", "Ann");
  WriteTutor(common_ + "b.tut", "   ", "Two lines\\r\\nof <text>", "Bob & co");
  WriteFile(common_ + "c.tut", QByteArray("not a tutor at all"));
  // Opening a FIFO for reading blocks until a writer appears, so the chooser has to leave it out
  // rather than read a header from it.
  ASSERT_EQ(mkfifo((common_ + "x.tut").toLocal8Bit().constData(), 0644), 0);
  WriteFile(common_ + "d.hmt", QByteArray(16, 'x'));
  TTipHost tips;
  QStringList titles, names;
  bool infoForA = true, infoForB = false;
  Script([&](THNfileChooser& c) {
    titles = Rows(c, 0);
    names = Rows(c, 1);
    EXPECT_FALSE(c.Toolb_Info->isEnabled());
    EXPECT_FALSE(c.Button_Ok->isEnabled()) << "nothing chosen yet";
    Select(c, 0);
    infoForA = c.Toolb_Info->isEnabled();
    Select(c, 1);
    infoForB = c.Toolb_Info->isEnabled();
    c.Toolb_InfoClick();
    c.Button_OkClick();
  });
  QString file;
  ASSERT_TRUE(ChooseFile(nullptr, file, true, false));
  EXPECT_EQ(titles, (QStringList{"Basics", "b.tut"})) << "blank title: the file name";
  EXPECT_EQ(names, (QStringList{"a.tut", "b.tut"}));
  EXPECT_FALSE(infoForA) << "no description, no button";
  EXPECT_TRUE(infoForB);
  ASSERT_EQ(tips.Shown.size(), 1u);
  EXPECT_EQ(tips.Shown[0], "Two lines<br>of &lt;text&gt;<p><b>Author:</b>Bob &amp; co");
  EXPECT_EQ(file, common_ + "b.tut");
}

// Switching to folder 1 drops the choice: ChosenName empties and OK and info disable, so the OK
// click is ignored and the run returns false.
TEST_F(FileChooser, AFolderChangeForgetsTheChoice) {
  WriteTutor(common_ + "a.tut", "A", "About A", "Ann");
  bool okAfter = true, infoAfter = true;
  QString chosenAfter = "x";
  Script([&](THNfileChooser& c) {
    Select(c, 0);
    ASSERT_TRUE(c.Toolb_Info->isEnabled());
    c.ComboBox_DefaultFolders->setCurrentIndex(1);
    c.ComboBox_DefaultFoldersChange(1);
    okAfter = c.Button_Ok->isEnabled();
    infoAfter = c.Toolb_Info->isEnabled();
    chosenAfter = c.ChosenName;
    c.Button_OkClick();  // nothing to confirm
  });
  QString file;
  EXPECT_FALSE(ChooseFile(nullptr, file, true, false));
  EXPECT_FALSE(okAfter);
  EXPECT_FALSE(infoAfter);
  EXPECT_TRUE(chosenAfter.isEmpty());
}

// The extension is added unless the name already ends in it, compared without case, so "a.hmt.old"
// gets ".hmt" and "set.hmt" in tutor mode gets ".tut".
TEST_F(FileChooser, ExtensionsOnlyAtTheEndInAnyCase) {
  const struct {
    const char* Typed;
    bool Tutor;
    const char* Named;
  } cases[] = {{"waltz", false, "waltz.hmt"},       {"X.HMT", false, "X.HMT"},   {"a.hmt.old", false, "a.hmt.old.hmt"},
               {"b.Hmt", false, "b.Hmt"},           {"course", true, "course.tut"}, {"c.TUT", true, "c.TUT"},
               {"set.hmt", true, "set.hmt.tut"}};
  for (const auto& c : cases) EXPECT_EQ(AddChooserExtension(c.Typed, c.Tutor), c.Named) << c.Typed;
}

// Both files are listed whatever the case of their extension. Typing an existing name selects its
// row, so only "X.HMT" selects one, and with IDYES it is replaced. v4 comes back false each time.
TEST_F(FileChooser, SavingReturnsTheTypedNameAndListsAnyCase) {
  TAnsweringBoxes boxes;
  boxes.Answer = IDYES;  // X.HMT is replaced
  WriteFile(personal_ + "waltz.hmt", QByteArray(8, 'x'));
  WriteFile(personal_ + "X.HMT", QByteArray(8, 'x'));
  struct Case {
    const char* Typed;
    const char* Selected;  // the row the typing selects ("" none)
    const char* Returned;
  };
  const Case cases[] = {{"march", "", "march.hmt"}, {"a.hmt.old", "", "a.hmt.old.hmt"}, {"X.HMT", "X.HMT", "X.HMT"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Typed);
    QStringList listed;
    QString selected;
    Script([&](THNfileChooser& c) {
      listed = Rows(c, 0);
      c.Edit_Filename->setText(k.Typed);
      const auto sel = c.ListView1->selectedItems();
      selected = sel.isEmpty() ? QString() : sel.first()->text(0);
      c.Button_OkClick();
    });
    QString file = personal_;
    bool v4 = true;
    ASSERT_TRUE(ChooseFile(nullptr, file, false, true, &v4));
    EXPECT_EQ(listed, (QStringList{"waltz.hmt", "X.HMT"}));
    EXPECT_EQ(selected, k.Selected);
    EXPECT_EQ(file, personal_ + k.Returned);
    EXPECT_FALSE(v4);
  }
}

TEST_F(FileChooser, NamesThatLeaveTheFolderOrAreTooLongAreRefusedWithTheReason) {
  // 252 characters plus ".hmt" make 256 bytes, one more than the 251-character name allowed below.
  const std::string tooLong(252, 'w');  // 256 bytes with ".hmt"
  for (const char* typed : {"../evil", "a/b", "..", "/etc/passwd", "x\0y", tooLong.c_str()}) {
    // Read through a char pointer, "x\0y" stops at "x", so that entry alone is rebuilt with length
    // 3 to keep the embedded NUL.
    const QString name = QString::fromUtf8(typed, typed == std::string("x") ? 3 : -1);
    SCOPED_TRACE(name.left(20).toStdString());
    bool okEnabled = true, reasonShown = false;
    QString reason;
    Script([&](THNfileChooser& c) {
      c.Edit_Filename->setText(name);
      okEnabled = c.Button_Ok->isEnabled();
      reasonShown = !c.Label_NameProblem->isHidden();
      reason = c.Label_NameProblem->text();
      c.Button_OkClick();
    });
    QString file = personal_ + "start.hmt";
    EXPECT_FALSE(ChooseFile(nullptr, file, false, true));
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(reasonShown);
    EXPECT_EQ(reason, ChooserNameProblem(name, false));
    EXPECT_FALSE(reason.isEmpty());
  }
  EXPECT_NE(ChooserNameProblem("../evil", false), ChooserNameProblem(QString::fromStdString(tooLong), false));
  EXPECT_FALSE(ChooserNameAllowed(QString("a") + QChar(0) + "b"));
  EXPECT_TRUE(ChooserNameAllowed("my waltz"));
  EXPECT_TRUE(ChooserNameAllowed(QString(251, 'w')));  // 255 bytes with ".hmt"
  EXPECT_TRUE(ChooserNameProblem("", false).isEmpty()) << "an empty name only disables OK";
}

// Nothing can be created below a regular file, so writing fails with ENOTDIR. The error box names
// that reason, the chooser stays open with result 0, and the run ends without a file.
TEST_F(FileChooser, AFolderThatTakesNoFileIsNamedAndTheChooserStaysOpen) {
  // A file where the folder should be: writing below it fails for any user.
  WriteFile(personal_ + "notafolder", QByteArray("x"));
  TAnsweringBoxes boxes;
  bool stillOpen = false;
  Script([&](THNfileChooser& c) {
    c.SetFolder(personal_ + "notafolder");
    c.Edit_Filename->setText("waltz");
    c.Button_OkClick();
    stillOpen = c.result() == 0;
  });
  QString file = personal_;
  EXPECT_FALSE(ChooseFile(nullptr, file, false, true));
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(boxes.Asked.size(), 1u);
  EXPECT_TRUE(boxes.Asked[0].contains(SaveErrorReason(ENOTDIR)));
  EXPECT_TRUE(SaveFolderProblem(personal_).isEmpty());
  // The writable personal folder reports no problem, and the probe file written to check it is
  // gone afterwards.
  EXPECT_FALSE(QFileInfo::exists(personal_ + ".harmonaut-write-test")) << "the probe is removed";
  // Read-only folders and disks are named as such.
  EXPECT_EQ(SaveErrorReason(EACCES), SaveErrorReason(EROFS));
  EXPECT_NE(SaveErrorReason(EACCES), SaveErrorReason(ENOTDIR));
}

// The question comes once in each run: IDNO makes ChooseFile return false, and IDYES returns the
// name with ".hmt" added.
TEST_F(FileChooser, ReplacingAnExistingFileIsAsked) {
  WriteFile(personal_ + "waltz.hmt", QByteArray(8, 'x'));
  TAnsweringBoxes boxes;
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    boxes.Answer = answer;
    boxes.Asked.clear();
    Script([](THNfileChooser& c) {
      c.Edit_Filename->setText("waltz");
      c.Button_OkClick();
    });
    QString file = personal_;
    const bool chosen = ChooseFile(nullptr, file, false, true);
    EXPECT_EQ(boxes.Asked.size(), 1u);
    EXPECT_EQ(chosen, answer == IDYES);
    if (chosen) {
      EXPECT_EQ(file, personal_ + "waltz.hmt");
    }
  }
}

// Cancel still stores the folder the run ended in, separately for each kind. The tutor run moves
// ChooserFolder to the personal folder, the set-up run moves UserFolder to the common folder, and
// neither changes the other.
TEST_F(FileChooser, CancelKeepsTheFolderOfEachKind) {
  Script([](THNfileChooser& c) { c.ComboBox_DefaultFoldersChange(1); });
  QString file;
  EXPECT_FALSE(ChooseFile(nullptr, file, true, false));
  EXPECT_EQ(ProgramSettingsRec.ChooserFolder.Str(), personal_.toStdString()) << "tutors: 1526";
  EXPECT_EQ(ProgramSettingsRec.UserFolder.Str(), personal_.toStdString());

  Script([](THNfileChooser& c) { c.ComboBox_DefaultFoldersChange(0); });
  EXPECT_FALSE(ChooseFile(nullptr, file, false, false));
  EXPECT_EQ(ProgramSettingsRec.UserFolder.Str(), common_.toStdString()) << "set-ups: 1270";
  EXPECT_EQ(ProgramSettingsRec.ChooserFolder.Str(), personal_.toStdString());

  // The next run starts where the last one ended.
  QString started;
  Script([&](THNfileChooser& c) { started = c.Folder(); });
  EXPECT_FALSE(ChooseFile(nullptr, file, false, false));
  EXPECT_EQ(started, common_);

  // A folder too long for the settings is not stored.
  QString deep = personal_;
  while (deep.toUtf8().size() <= 256) deep += "folder-name-of-some-length/";
  ASSERT_TRUE(QDir().mkpath(deep));
  Script([&](THNfileChooser& c) { c.SetFolder(deep); });
  EXPECT_FALSE(ChooseFile(nullptr, file, false, false));
  EXPECT_EQ(ProgramSettingsRec.UserFolder.Str(), common_.toStdString());
}

TEST_F(FileChooser, BrowseSavesInTheOldLayoutThroughTheOutParameter) {
  // The save dialog returns a fixed path with filter 2. ChooseFile returns that path instead of
  // the one passed in, and sets v4 true.
  struct TScriptedSave : ISaveDialog {
    QString Chosen;
    bool Run(const TSaveDialogRequest&, QString& chosen, int& filter) override {
      chosen = Chosen;
      filter = 2;  // "Harmonaut 4.0"
      return true;
    }
  } save;
  save.Chosen = common_ + "old.hmt";
  SetSaveDialog(&save);
  Script([](THNfileChooser& c) { c.Button_BrowseClick(); });
  QString file = personal_ + "x.hmt";
  bool v4 = false;
  ASSERT_TRUE(ChooseFile(nullptr, file, false, true, &v4));
  EXPECT_EQ(file, common_ + "old.hmt");
  EXPECT_TRUE(v4);
}

// The open dialog returns a tutor in a third folder. The chooser then lists that folder by title,
// and OK returns the tutor's full path.
TEST_F(FileChooser, BrowsingToATutorElsewhereListsThatFolder) {
  const QString other = hmtest::FreshDir("chooser-other") + "/";
  WriteTutor(other + "far.tut", "Far away", "", "Zed");
  SetChooserOpenDialog([&](QWidget*, const QString&, const QString&) { return other + "far.tut"; });
  QStringList rows;
  Script([&](THNfileChooser& c) {
    c.Button_BrowseClick();
    rows = Rows(c, 0);
    c.Button_OkClick();
  });
  QString file;
  ASSERT_TRUE(ChooseFile(nullptr, file, true, false));
  EXPECT_EQ(rows, QStringList{"Far away"});
  EXPECT_EQ(file, other + "far.tut");
}

// Pictures of the chooser for looking at, when HARMONAUT_TEST_SHOTS names a
// folder: tutors in the details view, and saving a set-up.
TEST_F(FileChooser, Pictures) {
  // Skipped unless HARMONAUT_TEST_SHOTS is set. The runs' results are ignored, since the scripts
  // only show, grab and hide the chooser.
  const QString dir = qEnvironmentVariable("HARMONAUT_TEST_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "HARMONAUT_TEST_SHOTS not set";
  QDir().mkpath(dir);
  WriteTutor(common_ + "std.tut", "Standard Course", "All twelve exercises", "The Harmonaut team");
  WriteTutor(common_ + "jazz.tut", "Jazz Course", "", "The Harmonaut team");
  WriteFile(personal_ + "waltz.hmt", QByteArray(8, 'x'));
  WriteFile(personal_ + "march.hmt", QByteArray(8, 'x'));
  ProgramSettingsRec.ChooserLayout[3] = 1;  // details
  auto shoot = [&](const char* name) {
    // name is copied into the inner lambda because shoot's parameter is gone once shoot returns;
    // dir refers to the test's own local, which lives through both runs.
    return [&, name](THNfileChooser& c) {
      c.show();
      QApplication::processEvents();
      c.grab().save(dir + "/" + name + ".png");
      c.hide();
    };
  };
  Script(shoot("chooser-tutors-details"));
  QString file;
  ChooseFile(nullptr, file, true, false);
  Script([&](THNfileChooser& c) {
    c.Edit_Filename->setText("waltz");
    shoot("chooser-save")(c);
  });
  file = personal_;
  ChooseFile(nullptr, file, false, true);
}

}  // namespace
