// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultsModule.h"

#include <QApplication>

#include <exception>

#include "data/MessageBox.h"
#include "kernel/KernelModule.h"
#include "kernel/KernelResults.h"
#include "results/DelResult.h"
#include "results/ExpImp.h"
#include "results/ExportResults.h"
#include "results/Highscore_unit.h"
#include "results/Report.h"
#include "results/UserPropertiesForm.h"
#include "results/UserRslt.h"

TResultsModule::TResultsModule() = default;
TResultsModule::~TResultsModule() { Deinit(); }

TResultsModule& ResultsModule() {
  static auto* module = new TResultsModule;  // windows not freed by Deinit stay to the process's end
  return *module;
}

TUserResult& TResultsModule::Init() {
  if (!results_) {
    results_ = std::make_unique<TUserResult>();
    KernelModule().AttachResultsWindow(results_.get());
  }
  return *results_;
}

// Export/import is freed before the results window. The kernel lets go of the results window
// before it is destroyed, so the kernel never holds a freed window. Each reset leaves a null slot,
// which makes a second call do nothing.
void TResultsModule::Deinit() {
  ExportImport.reset();
  if (results_) KernelModule().DetachResultsWindow(results_.get());
  results_.reset();
  Reports.reset();
  ExportResultsForm.reset();
  DeleteDialog.reset();
  Highscore.reset();
  UserProperties.reset();
}

bool RunShowingErrors(const std::function<void()>& fn, const QString& errorCaption, bool waitCursor) {
  try {
    // Only std::exception and its subclasses are caught; any other exception passes on with the
    // wait cursor still up.
    if (waitCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
    fn();
    if (waitCursor) QApplication::restoreOverrideCursor();
    return true;
  } catch (const std::exception& e) {
    // The override cursor is removed only when one is still set, so an exception thrown after the
    // restore does not pop a cursor the caller owns.
    if (waitCursor && QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    ShowErrorBox(errorCaption, QString::fromUtf8(e.what()));
    return false;
  }
}
