// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SetupActions.h"

#include <QAction>
#include <QPointer>

#include "app/TutorActions.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Class.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/LanguageBinding.h"
#include "setup/ExSetupParent.h"
#include "setup/ExSetupChords.h"
#include "setup/ExSetupMelody.h"
#include "setup/ExSetupModule.h"
#include "setup/ExSetupParentCommon.h"
#include "setup/ExSetupRhythms.h"
#include "setup/FileChList.h"
#include "setup/TutorWindows.h"
#include "ui/Cursors.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/Tips.h"

namespace {

// The set-up layer's view of the main window's layer.
class TSetupHost final : public TNullExSetupHost {
 public:
  explicit TSetupHost(tHmtMainCommon* common) : common_(common) {}
  QIcon ActionIcon(const QString& name) const override {
    QAction* a = common_ ? common_->Action(name) : nullptr;
    return a ? a->icon() : QIcon();
  }
  QString ActionCaption(const QString& name) const override {
    QAction* a = common_ ? common_->Action(name) : nullptr;
    return a ? a->text() : QString();
  }
  void ShowTextInTipWindow(const QString& html) override { ::ShowTextInTipWindow(html); }
  void ShowHelpContext(int context) override { ::ShowHelpContext(context); }
  QAction* CommonAction(const QString& name) const override { return common_ ? common_->Action(name) : nullptr; }
  QCursor NoteCursor(int number) const override { return ScreenCursor(number); }
  bool ShowTip(int context, bool withCancel, bool defaultResult) override {
    return ::ShowTip(context, withCancel, defaultResult);
  }

 private:
  QPointer<tHmtMainCommon> common_;
};

struct TSetupWindowsImpl final : TSetupWindows {
  tHmtMainCommon* Common = nullptr;
  std::unique_ptr<TSetupHost> Host;
  std::unique_ptr<TRytmeOps> Rhythm;
  std::unique_ptr<TMelodyOps> Melody;
  std::unique_ptr<TChordOps> Items;
  QPointer<TExSetupParentForm> Form;
  std::unique_ptr<TExSetupParentObject> Controller;

  TExSetupParentObject* Window() override {
    if (!Controller) Make();
    return Controller.get();
  }
  TRytmeOps* RhythmPage() const override { return Rhythm.get(); }
  TMelodyOps* MelodyPage() const override { return Melody.get(); }
  TChordOps* ItemPage() const override { return Items.get(); }

  // The pages first, then the window (the order the program always made
  // them in); the language's texts as last loaded reach them here.
  void Make() {
    Rhythm = std::make_unique<TRytmeOps>();
    Melody = std::make_unique<TMelodyOps>();
    Items = std::make_unique<TChordOps>();
    // A window of its own, not a child of the main window: its actions share
    // names with the main window's (Action_Print, Menub_Deleteresults), which
    // are looked up there by name.
    Form = new TExSetupParentForm();
    Controller = std::make_unique<TExSetupParentObject>(Form.data());
    Controller->SetPage(pkRhythm, Rhythm.get());
    Controller->SetPage(pkItems, Items.get());
    Controller->SetPage(pkMelody, Melody.get());
    ExSetupModule().AttachWindow(Controller.get());
    Controller->LinkFormEvents();

    // The language loader writes into the window, the rhythm page (also
    // while its panel sits in the window) and the window's exercise actions.
    TLanguageBinder& binder = LanguageBinder();
    binder.BindWindow(QString::fromLatin1(kLangSetupWindow), Form.data());
    binder.BindWindow(QStringLiteral("TRytmeOps"), Rhythm.get());
    binder.AddWindowPart(QStringLiteral("TRytmeOps"), Rhythm->HostPanel());
    binder.BindWindow(QStringLiteral("TMelodyOps"), Melody.get());
    binder.AddWindowPart(QStringLiteral("TMelodyOps"), Melody->HostPanel());
    binder.BindWindow(QStringLiteral("TChordOps"), Items.get());
    binder.AddWindowPart(QStringLiteral("TChordOps"), Items->HostPanel());
    TExSetupParentObject* controller = Controller.get();
    binder.SetupExerciseAction = [controller](int n, const QString& caption, const QString& hint) {
      controller->SetExerciseAction(n, caption, hint);
    };
    for (int n = 1; n <= 12; ++n)
      if (QAction* a = Common ? Common->Action(QString::fromLatin1(kExerciseSelectionActions[n])) : nullptr)
        controller->SetExerciseAction(n, a->text(), a->toolTip());
  }

  ~TSetupWindowsImpl() override {
    ExSetupModule().DetachWindow(Controller.get());
    LanguageBinder().SetupExerciseAction = nullptr;
    Controller.reset();  // gives the lent page back
    Rhythm.reset();
    Items.reset();
    Melody.reset();
    delete Form.data();
    ExSetupModule().Deinit();
  }
};

struct tPause {
  tHmtKernel& K;
  explicit tPause(tHmtKernel& k) : K(k) { K.PauseExercise(true); }
  ~tPause() { K.PauseExercise(false); }
};

}  // namespace

void TakeSetupWindowResult(tHmtKernel& kernel) {
  TExSetupParentObject* controller = ExSetupParentObject();
  if (!controller) return;
  const tExerciseSetupV5 old = kernel.ExerciseSetup;
  const bool libraryChanged = controller->StoreResult(kernel.ToneData, kernel.ExerciseSetup);
  // Items made in the window are written at once: a set-up saved next names
  // them by their places, and a program ended by a logout or a kill must not
  // lose them. A failed write is tried again when the settings are saved.
  if (libraryChanged) kernel.CustomItemsModified = !(kernel.RightCustomItems && kernel.SaveLibraryItems());
  const bool setupChanged = tHmtKernel::SetupsDiffer(old, kernel.ExerciseSetup);
  if (setupChanged) {
    if (!kernel.SetupModified) {
      QString mark = LanguageText(5108);
      if (mark.isEmpty()) mark = QStringLiteral("modified");
      kernel.SetWindowCaption(SetupFileCaption(kernel.SetupFileName) + " (" + mark.toStdString() + ")");
    }
    kernel.SetupModified = true;
    kernel.Windows().SetEnabled(tControlId::Action_SaveExSetup, kernel.SetupModified && kernel.RightSetupFiles);
  }
  // Items another program changed, taken as the window opened, are asked
  // as they are now too.
  const bool itemsChanged = kernel.ItemsChangedFor != 0;
  if (!setupChanged && !libraryChanged && !itemsChanged) return;
  kernel.ItemsChangedFor = 0;
  for (int n = 1; n <= 12; ++n)
    if (TExerciseBaseClass* ex = kernel.Exercise(n)) ex->ResetExercise(false);
  kernel.ApplySetupToExercises(0x0FFF, 0);
  kernel.ApplyControlledSettings();
}

std::unique_ptr<TSetupWindows> ConnectSetupWindow(TMainWindows& windows, tHmtKernel& kernel) {
  auto made = std::make_unique<TSetupWindowsImpl>();
  tHmtMainCommon* common = windows.Common();
  made->Common = common;
  // The file chooser and the item editors use the host without the window.
  made->Host = std::make_unique<TSetupHost>(common);
  ExSetupModule().Init(made->Host.get());
  // The window and its pages are made when first opened.
  if (!common) return made;

  // Action_ExSetup: the window on copies of the current set-up and library.
  TSetupWindowsImpl* setup = made.get();
  common->SetActionHandler("Action_ExSetup", [&kernel, setup](QAction*, tCallKind) {
    if (!kernel.RightSetupFiles || kernel.TutorMode()) return;
    TExSetupParentObject* controller = setup->Window();
    tPause pause(kernel);
    const QString caption = QString::fromStdString(SetupFileCaption(kernel.SetupFileName));
    // The window lists the custom items as the file holds them now.
    kernel.TakeChangedCustomItems();
    if (!controller->Execute(kernel.CurrentExercise(), kernel.ToneData, caption, kernel.ExerciseSetup)) return;
    TakeSetupWindowResult(kernel);
  });

  // Loading and saving set-ups and opening tutors go through the chooser.
  QPointer<THarmonautMain> main = windows.MainWindow();
  common->ChooseSetupFile = [main](QString& fileName, bool save, bool& version4) {
    return ChooseFile(main.data(), fileName, false, save, &version4);
  };
  return made;
}
