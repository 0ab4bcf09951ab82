// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard and clap commands of the main window. The main window previews
// every key and hands key presses and releases here, and the exercise
// screen hands its mouse presses: a bare Ctrl press or a mouse press claps
// in the two clapping exercises (4 and 5), Escape drops a pending input tone
// or goes back to the start dialog, Ctrl+F3 switches the automatic next
// question, A and B (also with Alt) press the A and B buttons of interval
// comparison, other keys go to the tone exercises, and three hidden
// commands serve the custom mode (switched on from the about window).
#pragma once

#include <Qt>
#include <cstdint>
#include <vector>

#include "kernel/ControlIds.h"

class QAbstractButton;
class QKeyEvent;
class QObject;
class QWidget;
class TOptionMenus;

// Switched on by a Ctrl-click on the edge of the about window's edition
// picture; never switched off while the program runs.
extern bool CustomMode;

// Virtual key codes the commands compare.
enum : int { vkControl = 17, vkEscape = 27, vkF3 = 114, vk1 = 49, vk2 = 50, vk3 = 51 };

class TMainKeyCommands {
 public:
  // MainWindow: resized by the custom commands; actions and the debug label
  // are looked up below it and below the other roots.
  TMainKeyCommands(QWidget* mainWindow, TOptionMenus* menus, std::vector<QObject*> otherRoots = {});

  // Key: a virtual key code (VirtualKey); Shift: the modifiers held. True
  // when the key was consumed (the caller drops it).
  bool MainFormKeyDown(int key, Qt::KeyboardModifiers shift);
  void MainFormKeyUp(int key, Qt::KeyboardModifiers shift);
  void ClapAreaMouseDown();
  void ClapAreaMouseUp();
  // Click on the window-size label: the next of four preset sizes.
  void CycleWindowSizeClick();
  // The debug label shows the main window's size while it is visible.
  void ShowWindowSize();

  // Qt events: the virtual key code of an event (0 for other keys) and the
  // two handlers that take a QKeyEvent (auto-repeated Ctrl presses are not
  // claps). True when consumed.
  static int VirtualKey(const QKeyEvent& e);
  bool KeyPress(QKeyEvent& e);
  bool KeyRelease(QKeyEvent& e);
  // True for a key the commands take before any shortcut or menu
  // accelerator of the window would (Alt+A is also the Answer Input menu's).
  bool ClaimsKey(const QKeyEvent& e) const;

  static constexpr int kPresetSizes[4][2] = {{640, 480}, {800, 574}, {1024, 742}, {1280, 998}};

 private:
  // Triggers the action of id found below the roots; a missing one is
  // reported as a warning.
  void ExecuteAction(tControlId id);
  QWidget* Find(const char* name) const;
  // The A or B button of interval comparison that the key presses: A or B,
  // bare or with Alt, while the button shows and takes clicks; a bare letter
  // typed into a text field or the menu bar presses none.
  QAbstractButton* ABButtonOfKey(const QKeyEvent& e) const;
  QWidget* main_;
  TOptionMenus* menus_;
  std::vector<QObject*> roots_;
};
