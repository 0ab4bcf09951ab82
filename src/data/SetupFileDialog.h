// SPDX-License-Identifier: GPL-3.0-or-later
// The save dialog for exercise set-up files and tutor files, with its
// question before an existing file is replaced. The dialog itself is
// replaceable so that tests can script the user's choices.
#pragma once

#include <QString>
#include <QStringList>

struct TSaveDialogRequest {
  QString Title;
  QStringList Filters;  // "Harmonaut 5.0|*.hmt" form: description|pattern
  int FilterIndex = 1;  // 1-based
  QString DefaultExtension;
  QString Folder;       // proposed folder, any length
  QString FileName;     // proposed name
};

class ISaveDialog {
 public:
  virtual ~ISaveDialog() = default;
  // True when the user accepted; the chosen file (full path) and the
  // 1-based index of the chosen filter.
  virtual bool Run(const TSaveDialogRequest& request, QString& chosenFile, int& filterIndex) = 0;
};

// nullptr restores the Qt file dialog.
void SetSaveDialog(ISaveDialog* dialog);

// The title of the tutor-file dialog (the language loader sets it).
extern QString TutorFileDialogTitle;

// The question before the file is replaced (language text 5011).
QString OverwriteQuestion(const QString& file);

// True when the user chose a file name (into fileName); version4 tells
// whether the "Harmonaut 4.0" type was chosen. On cancel both stay.
bool RunSetupFileDialog(const QString& proposedFolder, QString& fileName, bool tutor,
                        bool& version4);
