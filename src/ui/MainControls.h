// SPDX-License-Identifier: GPL-3.0-or-later
// The controls a practising user works with every minute, wired into the
// main window and the common module: the option menus (their items' clicks
// and the kernel's option setters), the keyboard and clap commands (the
// main window's key preview and the clap areas of the exercise screen) and
// the result displays (metronome, pitch meter, progress bar, results tool
// window and the visibility of the tool windows with their docks).
//
// CreateMainWindows makes one for the windows it creates; it lives exactly
// as long as they do.
#pragma once

#include <memory>

#include "data/NonCopyable.h"

class QObject;
class QString;
class TMainKeyCommands;
class TOptionMenus;
class TResultDisplays;
class THarmonautMain;
class tHmtMainCommon;
struct tMainWindowHooks;

class tMainControls : private TNonCopyable {
 public:
  // Connects the menus, keys, clap areas and paint boxes and fills the
  // option and display hooks.
  tMainControls(THarmonautMain& main, tHmtMainCommon& common, tMainWindowHooks& hooks);
  ~tMainControls();

  TMainKeyCommands& Keys() const { return *keys_; }
  TResultDisplays& Displays() const { return *displays_; }

  // After a tool window was shown or hidden by name: the docks follow
  // (true when Name is one of the tool windows).
  bool ToolWindowChanged(const QString& name);

 private:
  class tOptionScreen;
  class tClapAreaFilter;
  THarmonautMain& main_;
  tHmtMainCommon& common_;
  std::unique_ptr<tOptionScreen> screen_;
  std::unique_ptr<TOptionMenus> menus_;
  std::unique_ptr<TMainKeyCommands> keys_;
  std::unique_ptr<TResultDisplays> displays_;
  std::unique_ptr<tClapAreaFilter> clapFilter_;
};
