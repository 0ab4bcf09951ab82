// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/SetupFileDialog.h"

#include "data/LanguageTexts.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

QString TutorFileDialogTitle;

namespace {
// "Harmonaut 5.0|*.hmt" -> "Harmonaut 5.0 (*.hmt)"
QString QtFilter(const QString& filter) {
  // Text before the first bar is the description, text after it the pattern; a filter without a
  // bar gets an empty pattern, "Name ()".
  const QString description = filter.section('|', 0, 0);
  const QString pattern = filter.section('|', 1, 1);
  return description + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

class TQtSaveDialog final : public ISaveDialog {
 public:
  bool Run(const TSaveDialogRequest& request, QString& chosenFile, int& filterIndex) override {
    // A QFileDialog needs a QApplication; under a bare QCoreApplication, Run reports a cancel
    // instead.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    // The wait cursor covers only the dialog's construction and is restored before exec, so the
    // user chooses with the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QFileDialog dialog;
    QApplication::restoreOverrideCursor();
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // RunSetupFileDialog asks its own question through OverwriteQuestion; without this option the
    // user would be asked twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // asked by the caller
    dialog.setWindowTitle(request.Title);
    QStringList filters;
    for (const QString& f : request.Filters) filters << QtFilter(f);
    dialog.setNameFilters(filters);
    // An index outside 1..filters.size() leaves Qt's default selection.
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
      dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    dialog.setDefaultSuffix(request.DefaultExtension);
    dialog.setDirectory(request.Folder);
    if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    chosenFile = dialog.selectedFiles().first();
    // indexOf gives -1 for a filter not in the list, which becomes 0 and is raised to 1 below;
    // choosing the second filter gives 1 + 1 = 2.
    filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (filterIndex < 1) filterIndex = 1;
    return true;
  }
};

TQtSaveDialog g_qtDialog;
ISaveDialog* g_dialog = &g_qtDialog;

}  // namespace

QString OverwriteQuestion(const QString& file) {
  bool ok = false;
  const QString text = LanguageText(5011);
  // The file name fills text 5011; a missing text, or one whose format does not take a single
  // string, leaves ok false and selects the English question.
  const QString q = text.isEmpty() ? QString() : FormatChecked(text, {file}, &ok);
  return ok ? q : file + QStringLiteral(" already exists. Do you want to replace it?");
}

void SetSaveDialog(ISaveDialog* dialog) { g_dialog = dialog ? dialog : &g_qtDialog; }

bool RunSetupFileDialog(const QString& proposedFolder, QString& fileName, bool tutor,
                        bool& version4) {
  TSaveDialogRequest request;
  if (tutor) {
    request.Filters = {QStringLiteral("Harmonaut 5.0|*.tut")};
    request.DefaultExtension = QStringLiteral("tut");
    request.Title = TutorFileDialogTitle;
  } else {
    // Both filters share "*.hmt", so only the returned index tells the two versions apart.
    request.Filters = {QStringLiteral("Harmonaut 5.0|*.hmt"), QStringLiteral("Harmonaut 4.0|*.hmt")};
    request.DefaultExtension = QStringLiteral("hmt");
    request.Title = LanguageText(15);
  }
  request.FilterIndex = 1;
  request.FileName = fileName;
  request.Folder = proposedFolder;  // no length limit
  // The dialog reopens until the user cancels, picks a new file, or agrees to replace an existing
  // one.
  for (;;) {
    QString chosen;
    int index = 1;
    if (!g_dialog->Run(request, chosen, index)) return false;
    // Any answer but Yes, including closing the box, counts as a refusal.
    if (QFileInfo::exists(chosen) &&
        ShowMessageBox(request.Title, OverwriteQuestion(chosen), QString(), MB_YESNO_EXCLAMATION) !=
            IDYES) {
      request.FileName = chosen;  // the dialog shows the last choice again
      request.FilterIndex = index;
      continue;
    }
    fileName = chosen;
    // Tutor requests offer one filter, so only a set-up file chosen under filter 2 sets version4.
    version4 = !tutor && index == 2;
    return true;
  }
}
