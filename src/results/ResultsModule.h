// SPDX-License-Identifier: GPL-3.0-or-later
// The results layer's module object: the one owner of the results window
// (the results grid with its status bar and actions, which the kernel sees
// as its IResultsWindow), of the grid's column table (which the kernel reads
// from and stores into the settings through the window) and of the results
// dialogs, each made when first
// shown and kept for the run: the report, the results export, delete
// results, the high scores, the user's properties and export/import.
//
// The program calls Init at its start (the results window is made and
// handed to the kernel) and Deinit at its end, which frees, in this order:
// export/import; the results window, taken back from the kernel first; the
// report; the results export; delete results; the high scores; the user's
// properties. A dialog shown without Init (tests of one dialog) is made here
// all the same and freed by Deinit (else kept to the process's end).
// MakeResultsDialog is the one way the Show functions make their dialog.
#pragma once

#include <QString>
#include <Qt>

#include <functional>
#include <memory>

#include "data/NonCopyable.h"
#include "kernel/KernelResults.h"

class TDeleteDialog;
class TExportImport;
class TExportResultsForm;
class THighscore;
class TReports;
class TUserProperties;
class TUserResult;

class TResultsModule : private TNonCopyable {
 public:
  TResultsModule();
  ~TResultsModule();

  // Makes the results window (a second call keeps the first one) and hands
  // it to the kernel.
  TUserResult& Init();
  // Frees every window in the order above; safe to call more than once.
  void Deinit();

  // The grid's column kinds: captions, widths, shown or not. Kept for the
  // run (Deinit leaves it as it is).
  TResultColumns Columns = InitialResultColumns();

  // The results window between Init and Deinit, else null.
  TUserResult* ResultsWindow() const { return results_.get(); }

  // The dialogs, null until first shown (their Show functions make them).
  std::unique_ptr<TReports> Reports;
  std::unique_ptr<TExportResultsForm> ExportResultsForm;
  std::unique_ptr<TDeleteDialog> DeleteDialog;
  std::unique_ptr<THighscore> Highscore;
  std::unique_ptr<TUserProperties> UserProperties;
  std::unique_ptr<TExportImport> ExportImport;

 private:
  std::unique_ptr<TUserResult> results_;
};

// The process's results module.
TResultsModule& ResultsModule();

// Runs fn, with the wait cursor up meanwhile when waitCursor is set. An
// exception takes that cursor down and shows an error box with errorCaption
// and the exception's text: false.
bool RunShowingErrors(const std::function<void()>& fn, const QString& errorCaption, bool waitCursor = false);

// Makes a results dialog in its module slot when it is not there yet:
// modal over the whole program, then firstUse runs on it once. Errors as
// RunShowingErrors; true when the dialog is there.
template <class TDialog, class TFirstUse>
bool MakeResultsDialog(std::unique_ptr<TDialog>& slot, const QString& errorCaption, bool waitCursor,
                       TFirstUse firstUse) {
  if (slot) return true;
  return RunShowingErrors(
      [&] {
        slot.reset(new TDialog);
        slot->setWindowModality(Qt::ApplicationModal);
        firstUse(*slot);
      },
      errorCaption, waitCursor);
}
template <class TDialog>
bool MakeResultsDialog(std::unique_ptr<TDialog>& slot, const QString& errorCaption, bool waitCursor = false) {
  return MakeResultsDialog(slot, errorCaption, waitCursor, [](TDialog&) {});
}
