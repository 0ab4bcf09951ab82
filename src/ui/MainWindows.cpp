// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainWindows.h"

#include <QToolBar>

#include <array>
#include <set>
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSpinBox>
#include <QWidget>

#include "data/DataAxs.h"
#include "data/DataAxs_Records.h"
#include "data/DataAxs_StoreValues.h"
#include "data/DataAxs_Users.h"
#include "data/ExerciseTraits.h"
#include "data/MessageBox.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/LanguageBinding.h"
#include "kernel/NullKernelWindows.h"
#include "ui/ConfigWiz.h"
#include "ui/Cursors.h"
#include "ui/UiColors.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/ExerciseTimers.h"
#include "ui/HarmonautMain.h"
#include "ui/HelpWindow.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainControls.h"
#include "ui/ResultDisplays.h"
#include "ui/HmtProductSuite.h"
#include "ui/MainMenuCommands.h"
#include "ui/Menudlg.h"
#include "ui/ProgSett.h"
#include "ui/ReadableKeys.h"
#include "ui/SplashScreen.h"
#include "ui/Tips.h"
#include "ui/WebLinks.h"

namespace {

// Owns every window as TMainWindows and is also the kernel's view of them as IKernelWindows.
// Windows() hands out this same object.
class TMainWindowsImpl final : public TMainWindows, public IKernelWindows {
 public:
  // The order matters. The common module gets the hooks before the main window exists, and
  // tMainControls comes last because it takes the main window, the common module and the hooks by
  // reference.
  explicit TMainWindowsImpl(tHmtKernel& kernel) : kernel_(kernel) {
    common_ = std::make_unique<tHmtMainCommon>(kernel);
    common_->SetWindowHooks(&hooks_);
    main_ = std::make_unique<THarmonautMain>(kernel, *common_);
    controls_ = std::make_unique<tMainControls>(*main_, *common_, hooks_);
    // The language loader reaches their controls by these class names.
    LanguageBinder().SetWindow(kLangMainWindow, main_.get());
    LanguageBinder().SetWindow(kLangCommonModule, common_.get());
    LanguageBinder().AddWindowPart(kLangCommonModule, common_->Panel1());
    // The start dialog is made here, so its hooks and panel are set before any menu handler can
    // use them.
    CreateStartDialog();
    common_->BindClick("Menub_About", [this](QObject*) {
      // The splash is null until SetSplash is called; until then About does nothing.
      if (splash_) ShowAbout(*splash_);
    });
    BindMainMenuCommands(*common_, kernel);
    common_->BindClick("Menub_HarmonautProductSuite", [this](QObject*) {
      // The exercise pauses for the product-suite window and resumes afterwards.
      kernel_.PauseExercise(true);
      tHmtMainCommon::Guarded([this] { ShowProductSuite(main_.get()); });
      kernel_.PauseExercise(false);
    });
    common_->BindClick("Menub_HelpContents", [this](QObject*) { common_->Menub_HelpContentsClick(); });
    // The six theory and shortcut items share one handler, which receives the triggering action.
    for (const char* item : {"Menub_HelpKbShortcuts", "Menub_HelpTheoryIntervals", "Menub_HelpTheoryIntervalsID",
                             "Menub_HelpTheoryChords", "Menub_HelpTheoryChordProg", "Menub_HelpTheoryScales"})
      common_->BindClick(item, [this](QObject* sender) { common_->HelpTheoryClick(qobject_cast<QAction*>(sender)); });
    // Where the browser cannot show a help page, our own window does.
    InstallHelpViewer(main_.get());
    for (const QString& item : tHmtMainCommon::NotAvailableItems())
      common_->BindClick(item, [this](QObject* sender) {
        auto* a = qobject_cast<QAction*>(sender);
        // The message names the item by the action's text. A sender that is not an action gives an
        // empty text.
        common_->ShowNotAvailable(a ? a->text() : QString());
      });
  }
  ~TMainWindowsImpl() override {
    // Teardown reverses construction: first everything that points into the windows is released,
    // then the windows themselves.
    RemoveHelpViewer();
    // Restores the override cursor that SetBusyCursor left set, so the application's cursor stack
    // stays balanced.
    if (busy_) QApplication::restoreOverrideCursor();
    TLanguageBinder& binder = LanguageBinder();
    // The binder drops its callback and window pointers before those windows are destroyed, so no
    // language load reaches freed objects.
    binder.RebuildInfoBoard = nullptr;
    binder.SetWindow(kLangStartDialog, nullptr);
    if (ConfigWizardCreated) {
      binder.SetWindow(kLangConfigWizard, nullptr);
      FreeConfigWizard();
    }
    binder.SetWindow(kLangMainWindow, nullptr);
    binder.SetWindow(kLangCommonModule, nullptr);
    if (settings_) {
      binder.SetWindow(kLangSettingsDialog, nullptr);
      // The hook captures the dialog, so it is cleared before the dialog goes.
      hooks_.SettingsTakeMidiInput = nullptr;
      settings_.reset();
    }
    // tMainControls holds references to the main window and the common module, so it goes before
    // either of them.
    controls_.reset();
    // The main window goes first: from its destruction on no timer runs,
    // and it gives the start dialog's panel back.
    main_.reset();
    // The global start-dialog pointer is cleared only if it still points at this dialog.
    if (MenuDialog == startDialog_.get()) MenuDialog = nullptr;
    startDialog_.reset();
    // The common module goes last, because the main window and the controls used it.
    common_.reset();
  }

  TMenuDialog* StartDialog() override { return startDialog_.get(); }
  void SetSplash(TSplashForm* splash) override { splash_ = splash; }
  bool ConfigWizardChecked() const override { return wizardChecked_; }
  bool RunPreparedConfigWizard() override {
    // Returns false without a prepared wizard. A wizard with no pages is freed without being shown
    // and also gives false.
    if (!ConfigWizardCreated || !ConfigWizard) return false;
    bool ok = false;
    if (ConfigWizard->WizardPageCount > 0) {
      // A dialog of the main window, centred on it.
      ConfigWizard->setParent(main_.get(), ConfigWizard->windowFlags() | Qt::Dialog);
      ok = RunConfigWizardModal(*ConfigWizard) == QDialog::Accepted;
      // The kernel saves the user's settings after the wizard (its start-up step).
      // The sound output chosen on the first page counts also after Cancel;
      // it is stored now, so that the next start finds it.
      try {
        // MIDI settings are written whether the wizard was accepted or cancelled. A write failure
        // shows an error box instead of propagating.
        WriteMidiSettings();
      } catch (const std::exception& e) {
        ShowErrorBox("Error writing to registry", e.what());
      }
    }
    // The binder forgets the wizard before the wizard is freed.
    LanguageBinder().SetWindow(kLangConfigWizard, nullptr);
    FreeConfigWizard();
    return ok;
  }

  IKernelWindows* Windows() override { return this; }
  THarmonautMain* MainWindow() override { return main_.get(); }
  tHmtMainCommon* Common() override { return common_.get(); }
  tMainWindowHooks& Hooks() override { return hooks_; }
  tMainControls* Controls() override { return controls_.get(); }
  // Unlike Find, these lookups log no miss.
  QObject* Control(tControlId id) const override { return FindByName(QString::fromLatin1(ControlName(id))); }
  QObject* Control(const QString& name) const override { return FindByName(name); }

  // --- IKernelWindows
  void SetEnabled(tControlId id, bool on) override {
    QObject* o = Find(id);
    if (auto* a = qobject_cast<QAction*>(o)) a->setEnabled(on);
    else if (auto* m = qobject_cast<QMenu*>(o)) m->menuAction()->setEnabled(on);
    else if (auto* g = qobject_cast<QActionGroup*>(o)) g->setEnabled(on);
    else if (auto* w = qobject_cast<QWidget*>(o)) w->setEnabled(on);
    // A heading item's enabled state covers the items of its group.
    if (auto* g = main_->findChild<QActionGroup*>(QString::fromLatin1(ControlName(id)) + "_Items")) g->setEnabled(on);
  }
  // Slots 4 to 7 of the tool-window table are handed to the results displays and return early.
  // ToolWindowChanged therefore runs only for other ids, including missing ones.
  void SetVisible(tControlId id, bool on) override {
    QObject* o = Find(id);
    // The tool windows of the View menu (results, tempo, answer input, note
    // input) show only while the user has them switched on.
    for (int index = 4; index <= 7 && controls_; ++index)
      if (o && o == main_->ToolWindowTable[size_t(index)]) {
        controls_->Displays().SetToolWindowVisible(index, on);
        return;
      }
    if (auto* a = qobject_cast<QAction*>(o)) a->setVisible(on);
    else if (auto* m = qobject_cast<QMenu*>(o)) m->menuAction()->setVisible(on);
    else if (auto* g = qobject_cast<QActionGroup*>(o)) g->setVisible(on);
    else if (auto* w = qobject_cast<QWidget*>(o)) SetWidgetVisible(w, on);
    if (controls_) controls_->ToolWindowChanged(QString::fromLatin1(ControlName(id)));
  }
  // A widget on a tool bar is shown and hidden through its action there, and
  // showing it shows the tool bars it sits on (the bottom bar starts hidden).
  static void SetWidgetVisible(QWidget* w, bool on) {
    QWidget* child = w;
    for (QWidget* p = w->parentWidget(); p && !child->isWindow(); child = p, p = p->parentWidget()) {
      auto* bar = qobject_cast<QToolBar*>(p);
      if (!bar) continue;
      for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == child) {
          // Only the widget's own action is hidden; the actions of outer containers are only ever
          // switched on.
          if (child == w) a->setVisible(on);
          else if (on) a->setVisible(true);
        }
      if (on) bar->setVisible(true);
    }
    // A widget sitting directly on a tool bar is hidden only through its action; a widget
    // elsewhere is hidden itself. Showing always shows the widget.
    if (on || !qobject_cast<QToolBar*>(w->parentWidget())) w->setVisible(on);
  }
  void SetChecked(tControlId id, bool on) override {
    QObject* o = Find(id);
    if (auto* a = qobject_cast<QAction*>(o)) {
      // Checking makes a plain action checkable first. Unchecking leaves its checkable state
      // alone.
      if (on && !a->isCheckable()) a->setCheckable(true);
      a->setChecked(on);
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
      b->setChecked(on);
    }
  }
  // Returns false for a missing control or one that cannot be checked.
  bool Checked(tControlId id) const override {
    QObject* o = Find(id);
    if (auto* a = qobject_cast<QAction*>(o)) return a->isChecked();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->isChecked();
    return false;
  }
  // Returns false for a missing control or a kind not listed.
  bool Enabled(tControlId id) const override {
    QObject* o = Find(id);
    if (auto* a = qobject_cast<QAction*>(o)) return a->isEnabled();
    if (auto* m = qobject_cast<QMenu*>(o)) return m->menuAction()->isEnabled();
    if (auto* g = qobject_cast<QActionGroup*>(o)) return g->isEnabled();
    if (auto* w = qobject_cast<QWidget*>(o)) return w->isEnabled();
    return false;
  }
  void Execute(tControlId id) override {
    QObject* o = Find(id);
    auto* a = qobject_cast<QAction*>(o);
    if (!a) return;
    // An action of the common module runs through its Execute even when disabled. Any other action
    // runs its bound click, and only while enabled.
    if (common_->Action(a->objectName()) == a) {
      common_->Execute(a);
    } else if (a->isEnabled()) {
      common_->RunBoundClick(a->objectName(), a);
    }
  }
  // The order matters: labels and buttons get their text before the catch-all widget case, which
  // sets a window title.
  void SetCaption(tControlId id, const std::string& text) override {
    QObject* o = Find(id);
    const QString t = QString::fromStdString(text);
    if (auto* a = qobject_cast<QAction*>(o)) a->setText(t);
    else if (auto* m = qobject_cast<QMenu*>(o)) m->setTitle(t);
    else if (auto* l = qobject_cast<QLabel*>(o)) l->setText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(o)) b->setText(t);
    else if (auto* w = qobject_cast<QWidget*>(o)) w->setWindowTitle(t);
  }
  void SetHint(tControlId id, const std::string& text) override {
    QObject* o = Find(id);
    const QString t = QString::fromStdString(text);
    // Actions get the text as both tool tip and status tip; menus and widgets get it only as tool
    // tip.
    if (auto* a = qobject_cast<QAction*>(o)) {
      a->setToolTip(t);
      a->setStatusTip(t);
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
      m->menuAction()->setToolTip(t);
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
      w->setToolTip(t);
    }
  }
  std::string Caption(tControlId id) const override {
    QObject* o = Find(id);
    QString t;
    if (auto* a = qobject_cast<QAction*>(o)) t = a->text();
    else if (auto* m = qobject_cast<QMenu*>(o)) t = m->title();
    else if (auto* l = qobject_cast<QLabel*>(o)) t = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(o)) t = b->text();
    else if (auto* w = qobject_cast<QWidget*>(o)) t = w->windowTitle();
    // Empty when the control is missing.
    return t.toStdString();
  }

  void StartTimer(tControlId id) override {
    // Only timers of the common module are found. A missing one is logged once and the call does
    // nothing.
    if (QTimer* t = FindTimer(id)) t->start();
  }
  void StopTimer(tControlId id) override {
    if (QTimer* t = FindTimer(id)) t->stop();
  }
  bool TimerRunning(tControlId id) const override {
    QTimer* t = FindTimer(id);
    return t && t->isActive();
  }
  int TimerTag(tControlId id) const override {
    // A timer that is not a tHmTimer reports tag 0.
    auto* t = dynamic_cast<tHmTimer*>(FindTimer(id));
    return t ? t->Tag : 0;
  }

  void SetMainCaption(const std::string& text) override { main_->setWindowTitle(QString::fromStdString(text)); }

  IExerciseScreen* ExerciseScreen() override { return common_->ExerciseScreen(); }
  void ShowExerciseScreen(bool inMainWindow) override {
    // Hiding takes the panel out only if it is the one shown, so another panel stays in place.
    if (inMainWindow) main_->ShowInClientArea(common_->Panel1());
    else if (main_->ShownPanel() == common_->Panel1()) main_->ShowInClientArea(nullptr);
  }
  void ShowStartPanel(bool inMainWindow) override {
    // Without a start panel the call does nothing.
    if (!hooks_.StartPanel) return;
    if (inMainWindow) main_->ShowInClientArea(hooks_.StartPanel);
    else if (main_->ShownPanel() == hooks_.StartPanel) {
      main_->ShowInClientArea(nullptr);
      // Out of sight, the welcome text stops scrolling until the overview
      // shows again.
      if (startDialog_) startDialog_->FormDeactivate();
    }
  }
  void StopIntroMusic() override { Call(hooks_.StopIntroMusic); }
  bool ShowTip(int number, bool cancelButton, bool defaultValue) override {
    return common_->ShowTipWindow(number, cancelButton, defaultValue);
  }
  // The clap exercises show their tip button while the tip of that button
  // is still to be shown.
  void ApplyClapTipState() override {
    // The button's Tag overrides this default. A button with no Tag property reads as 0.
    int tip = kClapTip;
    if (QWidget* button = common_->Panel1() ? common_->Panel1()->findChild<QWidget*>("SpeedButton_tip") : nullptr)
      tip = button->property("Tag").toInt();
    // For example, tip 6 with bit 6 of TipFlags set shows the tip button. Tags outside 0..31
    // always hide it.
    const bool wanted = tip >= 0 && tip < 32 && (ProgramSettingsRec.TipFlags >> tip) & 1;
    // Every clapping exercise from 1 to kExerciseCount gets the same visibility bit, not just the
    // current one.
    for (int n = 1; n <= kExerciseCount; ++n)
      if (TExerciseBaseClass* ex = ExTraits(n).ClapsAnswer ? kernel_.Exercise(n) : nullptr) {
        tVisibleElements& ve = ex->WinState.VisibleElements;
        ve = wanted ? (ve | ElementBit(ewTipButton)) : (ve & ~ElementBit(ewTipButton));
      }
  }
  void RunConfigWizardAtStart() override {
    // Set before the run, so ConfigWizardChecked is true even if the wizard never shows.
    wizardChecked_ = true;
    ::RunConfigWizardAtStart();
    // The language loader gives the wizard its texts when it exists.
    if (ConfigWizardCreated && ConfigWizard) LanguageBinder().SetWindow(kLangConfigWizard, ConfigWizard);
  }
  void RefreshTrainingModes() override { Call(hooks_.RefreshTrainingModes); }
  void SelectTrainingMode() override { Call(hooks_.SelectTrainingMode); }

  void CommonSetter(tCommonSetter which, int value) override { common_->CommonSetter(which, value); }
  void UpdateExerciseTime() override { common_->UpdateExerciseTime(); }
  void UpdateResultsWindow() override { Call(hooks_.UpdateResultsWindow); }
  void SetTempoSpin(int tempo) override {
    QSpinBox* s = main_->SpeedSpin();
    const QSignalBlocker block(s);  // the kernel set it: no change goes back
    s->setValue(tempo);
  }

  void SetMetronomeBeat(int beat, int beatsInBar) override {
    // A set hook replaces the common module's own display. Otherwise the values go there, with
    // beat and bar length cut to 8 bits.
    if (hooks_.MetronomeBeat) hooks_.MetronomeBeat(beat, beatsInBar);
    else common_->SetMetronomeBeat(uint8_t(beat), uint8_t(beatsInBar));
  }
  void SetPitchMeterReading(int cents, int tone) override {
    if (hooks_.PitchMeterReading) hooks_.PitchMeterReading(cents, tone);
    else common_->SetPitchMeterReading(cents, tone);
  }
  // Levels are kept in 0..100; for example, 130 shows as 100 and -5 as 0.
  void SetWavePeak(int level) override { main_->WavePeakBar()->setValue(std::clamp(level, 0, 100)); }
  void LightMidiInLed() override {
    // The LED is lit green and Timer_MIDIinLED is started. A missing LED still starts the timer.
    if (QWidget* led = main_->findChild<QWidget*>("Shape_MidiInLED")) {
      led->setProperty("Brush", QColor(Qt::green));
      led->update();
    }
    common_->Timers().Timer_MIDIinLED->start();
  }

  void SettingsTakeMidiInput(int32_t m) override {
    // These forwarders do nothing while their hook is unset.
    if (hooks_.SettingsTakeMidiInput) hooks_.SettingsTakeMidiInput(m);
  }
  void SettingsPreviewBeat(int32_t v) override {
    if (hooks_.SettingsPreviewBeat) hooks_.SettingsPreviewBeat(v);
  }
  // Returns false while no chord-editor hook is set.
  bool ChordEditorOpen() const override { return hooks_.ChordEditorOpen && hooks_.ChordEditorOpen(); }
  void ChordEditorMidiIn(int32_t m) override {
    if (hooks_.ChordEditorMidiIn) hooks_.ChordEditorMidiIn(m);
  }
  void WizardShowClap() override { Call(hooks_.WizardShowClap); }
  void WizardShowPitch(int tone, int cents, double f) override {
    if (hooks_.WizardShowPitch) hooks_.WizardShowPitch(tone, cents, f);
  }
  void WizardSetLevel(int level) override {
    if (hooks_.WizardSetLevel) hooks_.WizardSetLevel(level);
  }
  void TunerReading(int tone, int cents, double f) override {
    if (hooks_.TunerReading) hooks_.TunerReading(tone, cents, f);
  }

  // --- applying and saving the program settings
  void ScreenSize(int& width, int& height) const override {
    // Falls back to the primary screen, and then to the fixed size of TNullKernelWindows when
    // there is no screen at all.
    const QScreen* screen = main_->screen() ? main_->screen() : QGuiApplication::primaryScreen();
    width = screen ? screen->geometry().width() : TNullKernelWindows::kScreenWidth;
    height = screen ? screen->geometry().height() : TNullKernelWindows::kScreenHeight;
  }
  int MainWindowState() const override {
    // Returns 2 for maximized, 1 for minimized and 0 otherwise; maximized wins if both flags are
    // set. ShowMainWindow reads a stored 2 back as maximized.
    const Qt::WindowStates state = main_->windowState();
    if (state & Qt::WindowMaximized) return 2;
    if (state & Qt::WindowMinimized) return 1;
    return 0;
  }
  bool MainWindowBounds(int& left, int& top, int& width, int& height) const override {
    const QRect r = main_->geometry();
    // An invalid geometry leaves the outputs untouched and returns false.
    if (!r.isValid()) return false;
    left = r.left(), top = r.top(), width = r.width(), height = r.height();
    return true;
  }
  void ApplyViewSettings() override { main_->ApplyViewSettings(); }
  void SetFormsColor(uint32_t color) override {
    // The colour arrives in blue-green-red order. An invalid result changes nothing.
    const QColor c = HmColor::ColorFromBgr(color);
    if (!c.isValid()) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Dialogs, pop-ups and forms with Tag 1 keep their own colour.
      const Qt::WindowType type = w->windowType();
      if (qobject_cast<QDialog*>(w) || type == Qt::Popup || type == Qt::ToolTip || type == Qt::Dialog ||
          w->property("Tag").toInt() == 1)
        continue;
      QPalette pal = w->palette();
      pal.setColor(QPalette::Window, c);
      w->setPalette(pal);
    }
  }
  bool SystemFont(std::string& name, int& size) const override {
    const QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (f.family().isEmpty()) return false;
    name = f.family().toStdString();
    // Fonts with no point size, such as pixel-sized ones, report 12.
    size = f.pointSize() > 0 ? f.pointSize() : 12;
    return true;
  }
  void ApplyProgramFont(const std::string& name, int size, uint8_t style, int) override {
    // An empty name leaves the font alone. A size of 0 or less keeps the current size.
    if (name.empty()) return;
    QFont f = main_->font();
    f.setFamily(QString::fromStdString(name));
    if (size > 0) f.setPointSize(size);
    // The stored style set: bold, italic, underline, strike-out.
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    main_->setFont(f);
    // The exercise panel gets the font too when it is a TExerciseScreenPanel.
    if (auto* panel = dynamic_cast<TExerciseScreenPanel*>(common_->Panel1())) panel->ApplyProgramFont(f);
  }
  void ApplyMetronomeStates() override {
    // Running both handlers as Execute applies the current states of the metronome sound and
    // visibility actions.
    common_->MetroClick(common_->Action("Action_MetronomeSound"), tCallKind::Execute);
    common_->SpeedButton12Click(common_->Action("Action_MetronomeVisible"), tCallKind::Execute);
  }
  void CheckMenuItem(tControlId menu, int index) override {
    QMenu* m = main_->Menu(QString::fromLatin1(ControlName(menu)));
    // An unknown menu or an index outside its actions does nothing. Other items keep their check
    // marks.
    if (!m || index < 0 || index >= m->actions().size()) return;
    QAction* a = m->actions()[index];
    a->setCheckable(true);
    a->setChecked(true);
  }
  void RepaintInstruments(bool keyboard) override {
    QWidget* panel = common_->Panel1();
    if (!panel) return;
    // The two staves are always repainted; the keyboard only on request.
    QStringList names{"PaintBox_Staff", "PaintBox_Staff2"};
    if (keyboard) names << "PaintBox_Keyboard";
    for (const QString& n : names)
      if (QWidget* w = panel->findChild<QWidget*>(n)) w->update();
  }
  void SetStaffCursor(int number) override {
    QWidget* panel = common_->Panel1();
    if (!panel) return;
    // Both the staff and its scroll box get the cursor, so it holds over the whole staff area.
    for (const char* n : {"PaintBox_Staff", "ScrollBox_Staff"})
      if (QWidget* w = panel->findChild<QWidget*>(n)) w->setCursor(ScreenCursor(number));
  }
  // Made on first use and kept; its texts come with the language file's
  // settings group, and MIDI input reaches it while it is open.
  IProgramSettingsDialog* ProgramSettingsDialog() override {
    if (!settings_) {
      // The devices object is made first because the dialog takes it by reference. Being declared
      // before settings_, it also outlives the dialog.
      settingsDevices_ = CreateSettingsDevices(kernel_.Devices());
      settings_ = std::make_unique<TProgramSettings>(*settingsDevices_, main_.get());
      settings_->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
      TProgramSettings* dialog = settings_.get();
      // Changing the remote setting in the dialog checks the common module's MIDI remote action.
      dialog->RemoteActionChanged = [this](bool on) {
        if (QAction* a = common_->Action("Action_MIDIremote")) {
          a->setCheckable(true);
          a->setChecked(on);
        }
      };
      LanguageBinder().SetWindow(kLangSettingsDialog, dialog);
      // From now on MIDI input reaches the dialog; the destructor clears the hook again.
      hooks_.SettingsTakeMidiInput = [dialog](int32_t m) { dialog->TakeMidiInput(m); };
    }
    return settings_.get();
  }
  void SetBusyCursor(bool busy) override {
    // busy_ keeps one override per busy phase: two busy calls in a row set the cursor once, and
    // one restore undoes it.
    if (busy && !busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!busy && busy_) QApplication::restoreOverrideCursor();
    busy_ = busy;
  }

  // --- the windows' steps of the start-up
  void LoadCursorsAndImages() override {
    LoadNoteCursors();
    BuildImageLists(1);
  }
  void FillToolWindowTable() override {
    // Slot 3 has no main tool window and stays null. Slots 4 to 7 are the ones SetVisible hands to
    // the displays.
    static const char* const kMain[8] = {"ToolWin_Main",    "ToolWin_Metronome",   "ToolWin_Pitchtuner", nullptr,
                                         "ToolWin_Results", "ToolWin_Speed",       "ToolWin_AnswerInput",
                                         "Toolwin_Noteinput"};
    static const char* const kSetup[8] = {"Toolbar_Menu",          "Toolbar_Exercise",    "Toolbar_Instrument",
                                          "Toolbar_UserSelect",    "Toolbar_ResultColumns", "Toolbar_UserColumns",
                                          "Toolbar_ChordItems",    "Toolbar_UserEdit"};
    for (int i = 0; i < 8; ++i) main_->ToolWindowTable[size_t(i)] = kMain[i] ? main_->findChild<QWidget*>(kMain[i]) : nullptr;
    // The set-up window's tool bars, when that window exists.
    QObject* setup = LanguageBinder().Window(kLangSetupWindow);
    // Slots 8 to 15 hold the set-up window's tool bars, or null when that window is not
    // registered.
    for (int i = 0; i < 8; ++i)
      main_->ToolWindowTable[size_t(8 + i)] = setup ? setup->findChild<QWidget*>(kSetup[i]) : nullptr;
  }
  void FillExCtrlActions() override {
    // Missing actions are skipped.
    for (const char* name : {"Action_ExCtrl_NewQuestion", "Action_ExCtrl_RepeatQuestion", "Action_ExCtrl_Button3",
                             "Action_ExCtrl_Button4", "Action_ExCtrl_Stop"})
      if (QAction* a = common_->Action(name)) {
        // The buttons' captions come from the exercise; the hint names the
        // key. The status line shows none of it.
        a->setToolTip(ReadableKeyText(a->shortcut()));
        a->setStatusTip(QString());
      }
  }
  void SetMainMinimumSize(int width, int height) override { main_->setMinimumSize(width, height); }
  void AdjustButtonsOfAllForms() override { ::AdjustButtonsOfAllForms(); }
  void ShowMainWindow() override {
    // Window position 0, kept on the screen by the settings' application.
    const tWindowPosition& pos = ProgramSettingsRec.WindowPositions[0];
    // Read into locals: the record is packed.
    const int width = pos.Width, height = pos.Height;
    // A stored size of 0 leaves the geometry as it is. A stored size below the minimum is raised
    // to the minimum.
    if (width > 0 && height > 0)
      main_->setGeometry(pos.Left, pos.Top, std::max(width, main_->minimumWidth()),
                         std::max(height, main_->minimumHeight()));
    // Runs also when no size was stored.
    main_->KeepOnScreen();
    if (pos.State == 2) main_->setWindowState(main_->windowState() | Qt::WindowMaximized);
    main_->show();
    // The splash hides only after the main window is shown.
    if (splash_) splash_->hide();
  }
  void AddUserToInfoBoard(const std::string& userName) override {
    // Nothing happens without a start dialog, info lines or a user name. Otherwise the name is
    // appended to the first line after a space.
    if (!startDialog_ || startDialog_->InfoLines.isEmpty() || userName.empty()) return;
    startDialog_->InfoLines[0] += QLatin1Char(' ') + QString::fromStdString(userName);
  }
  int ShowPreparedConfigWizard() override {
    if (!ConfigWizardCreated || !ConfigWizard) return -1;
    // Returns -1 when there is no wizard or it has no pages, 1 when accepted and 0 when cancelled.
    const bool pages = ConfigWizard->WizardPageCount > 0;
    const bool ok = RunPreparedConfigWizard();
    return pages ? (ok ? 1 : 0) : -1;
  }
  void ShowStartDialogAtStart() override {
    // Shown only while no exercise is current.
    if (startDialog_ && kernel_.CurrentExercise() == 0) startDialog_->ShowAtStart();
  }
  void OpenUpdateCheck() override {
    // Runs the same bound click as the menu item, so the check acts as if chosen from the menu.
    if (QAction* a = main_->findChild<QAction*>("Menub_CheckForUpdate")) common_->RunBoundClick(a->objectName(), a);
  }

  bool InputBox(const std::string& caption, const std::string& prompt, std::string& text) override {
    const QString platform = QGuiApplication::platformName();
    // On these platforms the call returns false at once, without showing a dialog.
    if (platform == "offscreen" || platform == "minimal") return false;  // nobody could answer
    bool ok = false;
    const QString t = QInputDialog::getText(main_.get(), QString::fromStdString(caption), QString::fromStdString(prompt), QLineEdit::Normal,
                                            QString::fromStdString(text), &ok);
    // On cancel the text keeps its old value.
    if (ok) text = t.toStdString();
    return ok;
  }

 private:
  // An empty function is skipped, so an unset hook does nothing.
  static void Call(const std::function<void()>& fn) {
    if (fn) fn();
  }
  static constexpr int kClapTip = 6;  // the tag of the exercise screen's tip button

  // The start dialog: its panel is what ShowStartPanel moves in; the
  // language loader fills its texts, after which the info board and the
  // tip texts are rebuilt.
  void CreateStartDialog() {
    startDialog_ = std::make_unique<TMenuDialog>();
    // MenuDialog points at this dialog until the destructor clears it.
    MenuDialog = startDialog_.get();
    TMenuDialog* d = startDialog_.get();
    d->Controls = this;
    hooks_.StartPanel = d->Panel1;
    hooks_.StopIntroMusic = [d] { d->StopIntroMusic(); };
    hooks_.RefreshTrainingModes = [d] { d->RefreshTrainingModes(); };
    hooks_.SelectTrainingMode = [d] { d->SelectTrainingMode(); };
    TLanguageBinder& binder = LanguageBinder();
    // Its controls live in Panel1, also while the panel is in the main window.
    binder.SetWindow(kLangStartDialog, d->Panel1);
    // Each language load rebuilds the info board and reloads the tip texts with the support
    // address.
    binder.RebuildInfoBoard = [d] {
      d->BuildInfoBoardText();
      LoadTipTexts(WebAddress(tWebLink::Support));
    };
  }
  // A control by its system name: an action of the common module (also
  // under the names of the menu items that carry it), a timer, or a control
  // of the main window.
  QObject* FindByName(const QString& n) const {
    // Lookup order is: common actions, main-window children, actions listing the name under
    // ItemNames, common timers, then common children. The first hit wins.
    if (QAction* a = common_->Action(n)) return a;
    if (QObject* o = main_->findChild<QObject*>(n)) return o;
    for (const std::vector<QAction*>* list : {&common_->ActionList1(), &common_->NoteToolActions()})
      for (QAction* a : *list)
        if (a->property("ItemNames").toStringList().contains(n)) return a;
    if (QObject* t = common_->Timer(n)) return t;
    return common_->findChild<QObject*>(n);
  }
  // The control of an id; a miss is logged once per id (it means the
  // windows lost a control the kernel drives).
  QObject* Find(tControlId id) const {
    QObject* o = FindByName(QString::fromLatin1(ControlName(id)));
    if (!o) ReportMiss(id);
    return o;
  }
  QTimer* FindTimer(tControlId id) const {
    QTimer* t = common_->Timer(QString::fromLatin1(ControlName(id)));
    if (!t) ReportMiss(id);
    return t;
  }
  void ReportMiss(tControlId id) const {
    // insert reports true only the first time, so each missing id is warned about once per run.
    if (reportedMisses_.insert(id).second) qWarning("The windows have no control %s", ControlName(id));
  }

  tHmtKernel& kernel_;
  std::unique_ptr<tHmtMainCommon> common_;
  std::unique_ptr<THarmonautMain> main_;
  // Filled by the start dialog, tMainControls and the settings dialog. The windows' hook calls all
  // go through it.
  tMainWindowHooks hooks_;
  bool busy_ = false;
  std::unique_ptr<tMainControls> controls_;
  std::unique_ptr<TMenuDialog> startDialog_;
  std::unique_ptr<ISettingsDevices> settingsDevices_;
  std::unique_ptr<TProgramSettings> settings_;
  TSplashForm* splash_ = nullptr;
  bool wizardChecked_ = false;
  // Mutable so the const lookups can record misses.
  mutable std::set<tControlId> reportedMisses_;
};

}  // namespace

// The returned object owns every window. Destroying it tears them down in the destructor's order.
std::unique_ptr<TMainWindows> CreateMainWindows(tHmtKernel& kernel) {
  return std::make_unique<TMainWindowsImpl>(kernel);
}
