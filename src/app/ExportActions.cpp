// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExportActions.h"

#include <QAction>
#include <QFileDialog>

#include <exception>

#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/LanguageTexts.h"
#include "data/MessageBox.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "results/ExpImp.h"
#include "results/ExpImp_Package.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MailComposer.h"
#include "ui/MainWindows.h"

namespace {

// Test hook: when set, ChooseFolder calls it instead of the Qt folder dialog, and it stays empty
// otherwise.
tExportFolderChooser g_folderChooser;

// Starts in the folder that FolderToStartIn derives from the given path. An empty result means no
// folder was chosen, and ExportCommand then does nothing.
QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder) {
  const QString start = FolderToStartIn(folder);
  if (g_folderChooser) return g_folderChooser(parent, caption, start);
  return QFileDialog::getExistingDirectory(parent, caption, start);
}

// Pauses the exercise for the scope and resumes it on destruction, so every early return after
// construction still resumes it.
struct tPause {
  tHmtKernel& K;
  explicit tPause(tHmtKernel& k) : K(k) { K.PauseExercise(true); }
  ~tPause() { K.PauseExercise(false); }
};

// The command tag is the triggering QAction's data as an int. Any other sender gives 0, which
// ExportCommand handles as the plain folder export.
int TagOf(QObject* sender) {
  auto* a = qobject_cast<QAction*>(sender);
  return a ? a->data().toInt() : 0;
}

}  // namespace

void SetExportFolderChooser(tExportFolderChooser chooser) { g_folderChooser = std::move(chooser); }

void ExportCommand(tHmtKernel& kernel, int tag, QWidget* parent) {
  // Results of the practice so far go into the package only once stored.
  uint16_t found = 0;
  const bool tutor = kernel.TutorMode();
  // 0x0FFF covers the twelve exercises; found receives a bit for each one with enough answers to
  // make a result.
  if (kernel.ExercisesWithAnswers(0x0FFF, MinAnswersForResult(tutor), found)) {
    // In tutor mode storing is not asked: the answer is always yes.
    const int answer = tutor ? IDYES
                             : kernel.AskToStorePractices(
                                   LanguageTextOr(5008, "Harmonaut").toStdString(),
                                   LanguageTextOr(98, "Do you want to save the results of this practice?").toStdString(),
                                   std::string(), MB_YESNOCANCEL_QUESTION);
    if (answer == IDCANCEL) return;
    // Results that could not be stored stay in their exercises.
    const uint16_t cleared = answer == IDYES ? kernel.StoreResults(found, tutor, false) : uint16_t(0x0FFF);
    // Bit n-1 of cleared stands for exercise n. On "No" all twelve bits are set, so every exercise
    // is reset without storing.
    for (int n = 1; n <= 12; ++n)
      if (((cleared >> (n - 1)) & 1) && kernel.Exercise(n)) kernel.Exercise(n)->ResetExercise(true);
  }
  tPause pause(kernel);
  if (!CurrentUser) return;
  // Tag bit 1 moves to parts bit 0 and tag bit 2 stays; e.g. tag 6 gives parts 5. Tag bit 8 opens
  // the export/import window, bit 1 picks the e-mail export, and anything else the folder export.
  const uint8_t parts = uint8_t(((tag >> 1) & 1) | (tag & 4));
  // Holds its own reference to the user for the whole export.
  const std::shared_ptr<TUserInfo> user = CurrentUser;
  const std::string archive = ExportArchiveName(user->User.FullName.Str());
  if (tag & 8) {
    ShowExportImport(true, false, parts, user, kernel.RightUserMaintenance, parent);
  } else if (tag & 1) {
    ExportUserData(*user, parts, std::string(), archive, true);
  } else {
    const QString folder = ChooseFolder(parent, LanguageTextOr(6066, "Choose the folder for the exported files"),
                                        QString::fromStdString(ReadExportPath()));
    if (folder.isEmpty()) return;
    // The folder is remembered, with a trailing slash, only when the export succeeded.
    if (ExportUserData(*user, parts, folder.toStdString(), archive, false)) WriteExportPath(folder.toStdString() + "/");
  }
}

void ImportCommand(tHmtKernel& kernel, QWidget* parent, QAction* tutorAction) {
  if (!CurrentUser) return;
  // The tutor is left first: its lesson state is not changed under it.
  if (kernel.TutorMode() && tutorAction) tutorAction->trigger();
  tPause pause(kernel);
  ShowExportImport(false, false, kPartAssignments | kPartResults, CurrentUser, kernel.RightUserMaintenance, parent);
  // CurrentUser is checked again after the window before its statistics are recalculated.
  if (CurrentUser) CalcUserStatistics(*CurrentUser, false);
}

void ConnectExportActions(TMainWindows& windows, tHmtKernel& kernel) {
  tHmtMainCommon* common = windows.Common();
  if (!common) return;
  // The mailer set here is cleared again by DisconnectExportActions.
  SetPackageMailer([](const QString& subject, const QString& body, const QString& attachment, const QString& address,
                      const QString& name, bool* attached) {
    return ComposeMailMessage(subject, body, attachment, address, name, attached);
  });
  TMainWindows* owner = &windows;
  // The three export items share one handler and differ only by their action's tag.
  for (const char* item : {"Menub_ExportEmail", "Menub_ExportDisk", "Menub_ExportAdvanced"})
    common->BindClick(item, [&kernel, owner](QObject* sender) {
      const int tag = TagOf(sender);
      tHmtMainCommon::Guarded([&] { ExportCommand(kernel, tag, owner->MainWindow()); });
    });
  common->BindClick("Menub_ImportUser", [&kernel, owner](QObject*) {
    tHmtMainCommon::Guarded([&] {
      // The tutor action is passed so ImportCommand can leave tutor mode by triggering it.
      ImportCommand(kernel, owner->MainWindow(), owner->Common() ? owner->Common()->Action("Action_Tutor") : nullptr);
    });
  });
}

void DisconnectExportActions() {
  // The export/import window goes with the results module's end.
  SetPackageMailer(nullptr);
}
