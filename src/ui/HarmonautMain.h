// SPDX-License-Identifier: GPL-3.0-or-later
// THarmonautMain: the program's main window. It carries the main menu, the
// tool bars and tool windows in four docks, the message handlers through
// which the MIDI, sequencer and microphone threads reach the main thread,
// and the drop of files. Its items and tool buttons carry the common
// module's actions; items of its own run the handlers bound to them at
// start-up (tHmtMainCommon::BindClick). Every control's objectName is its
// system name.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <initializer_list>
#include <utility>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QToolBar;
class QSpinBox;
class QProgressBar;
class tHmtKernel;
class tHmtMainCommon;
class tImageList;
struct tMenuRow;

// Entries of the tool-window table (index = the view actions' Tag).
enum : int { kToolWindowCount = 16 };

class THarmonautMain final : public QMainWindow {
 public:
  THarmonautMain(tHmtKernel& kernel, tHmtMainCommon& common, QWidget* parent = nullptr);
  ~THarmonautMain() override;

  // The client area into which the kernel moves the start dialog's panel or
  // the exercise screen.
  QWidget* ClientArea() const { return client_; }
  // Moves Panel into the client area (nullptr: empties it, handing the
  // previous panel back to Owner).
  void ShowInClientArea(QWidget* panel);
  QWidget* ShownPanel() const { return shown_; }

  // The main menu's items by name (menus are found with findChild).
  QMenu* Menu(const QString& name) const;
  QToolBar* ToolBar(const QString& name) const;
  QLabel* Label(const QString& name) const;
  // Never larger than the screen and never partly off it: the title bar,
  // the start dialog's Begin and the answer inputs at the bottom stay in view.
  void KeepOnScreen();
  QSpinBox* SpeedSpin() const { return speedSpin_; }
  QProgressBar* WavePeakBar() const { return wavePeak_; }

  // ToolWindowTable: entry 0 is ToolWin_Main (the start-up fills the rest).
  std::array<QWidget*, kToolWindowCount> ToolWindowTable{};

  // Applies the stored view settings (tool-bar visibility, lock).
  void ApplyViewSettings();

  // The message handlers (each hands its message to the kernel).
  void MidiInMessage(uint32_t wParam, int64_t lParam);
  void PlaybackCallMessage(uint32_t wParam, int64_t lParam);
  void AudioFrameMessage(uint32_t wParam, int64_t lParam);
  void ClapMessage(uint32_t wParam, int64_t lParam);
  void PeakLevelMessage(uint32_t wParam, int64_t lParam);

  // Opens the first of the dropped files (further ones are ignored).
  void DropFiles(const QStringList& files);

  // Sets the interval items' shortcuts and the other keys of the window.
  void SetWindowShortcuts();

  // The handlers of the delay items.
  void MenubSpin_AutoNewDelayClick(QAction* item);
  void MenubSpin_AutoReplayDelay2Click(QAction* item);
  void Toolb_SpinEditSpeedChange(int value);

  // Run-time handlers of the window's events (KeyPreview: the key handlers
  // see every key of the window first; true = the key was used).
  std::function<bool(QKeyEvent*)> OnKeyDown, OnKeyUp;
  // A key OnKeyDown takes before the window's shortcuts and menu
  // accelerators see it (true = the key goes to OnKeyDown instead).
  std::function<bool(const QKeyEvent*)> OnClaimsKey;
  std::function<void()> OnResize;

  // Images of the window built at creation: the disabled look of the tool
  // pictures.
  tImageList& DisabledToolImages() const { return *disabledToolImages_; }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  // The tool-bar pop-up: the visibility of the tool bars and their lock.
  QMenu* createPopupMenu() override;

 private:
  // A key while the window itself has the focus: whether Handler used it.
  bool OwnKeyUsed(QKeyEvent* e, const std::function<bool(QKeyEvent*)>& handler);
  // Menus (HarmonautMain_Menus.cpp).
  void CreateMenus();
  void CreateSettingsMenu();
  QMenu* SubMenu(QWidget* parentMenu, const char* name, const QString& title);
  QAction* Item(QMenu* menu, const char* name, const QString& text, int tag = 0);
  QAction* Bound(QMenu* menu, const char* itemName, const char* actionName);
  void AddRows(QMenu* menu, std::initializer_list<tMenuRow> rows);
  QActionGroup* AddRadioItems(QMenu* menu, const char* groupName,
                              std::initializer_list<std::pair<const char*, const char*>> items);
  void AddDelayItems(QMenu* menu, const char* heading, bool withZero, void (THarmonautMain::*click)(QAction*));
  void CreateToolBars();

  tHmtKernel& kernel_;
  tHmtMainCommon& common_;
  QWidget* client_ = nullptr;
  QWidget* shown_ = nullptr;
  QWidget* shownOwner_ = nullptr;
  QSpinBox* speedSpin_ = nullptr;
  QProgressBar* wavePeak_ = nullptr;
  std::unique_ptr<tImageList> disabledToolImages_;
  bool shownOnce_ = false;
};
