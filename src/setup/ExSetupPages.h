// SPDX-License-Identifier: GPL-3.0-or-later
// What every option page of the set-up window offers it, and what the set-up
// layer needs of the windows above it.
//
// A page is a window of its own that is never shown: its content panel
// (HostPanel) is moved into the set-up window while one of the page's
// exercises is edited, and goes back into the page when another kind of page
// takes its place. The set-up window owns the working copies of the exercise
// set-up and of the item library; a page reads the exercise's part of them
// in LoadPage and writes it back in SavePage.
//
// Page kinds by exercise: item page 1, 2, 3, 7, 8, 10, 12; rhythm page 4, 5,
// 6, 11; melody page 9. A kind without a page gets an empty one
// (TEmptyExSetupPage, built on the null page TNullExSetupPage).
#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QString>

#include <memory>

#include "data/ExerciseTraits.h"

class QAction;
class QWidget;
struct TToneDataV5;
struct tExerciseSetupV5;

// The page kinds (tExSetupPageKind, an exercise's ExTraits(n).SetupPage).
inline constexpr int kExSetupPageKinds = 3;

// The set-up window's actions a page works with: the item page's popup menu
// shows the first three, and the Chords menu's New, Play, Edit and Delete
// run the page's own actions.
struct tExSetupWindowActions {
  QAction* SelectAll = nullptr;
  QAction* DeselectAll = nullptr;
  QAction* ShowToneDef = nullptr;
  QAction* New = nullptr;
  QAction* Play = nullptr;
  QAction* Edit = nullptr;
  QAction* Delete = nullptr;
};

class IExSetupPage {
 public:
  virtual ~IExSetupPage() = default;

  // The content panel and the page's own window that keeps it between uses.
  virtual QWidget* HostPanel() = 0;
  virtual QWidget* PageWindow() = 0;
  // Fills the page for exercise from its option record in setup (and its
  // part of the library). instrument: the answer instrument for previews
  // (1 piano, 2 guitar, 3 staff).
  virtual void LoadPage(int exercise, const tExerciseSetupV5& setup, const TToneDataV5& library, int instrument) = 0;
  // Writes the page back into setup (and library); true when the page
  // changed the library.
  virtual bool SavePage(int exercise, tExerciseSetupV5& setup, TToneDataV5& library) = 0;
  // The control that gets the focus when the window shows.
  virtual QWidget* FirstControl() = 0;
  // True when the page fills the host (FitToHost); false: the host centres
  // the panel at its own size.
  virtual bool FillsHost() const = 0;
  virtual void FitToHost(QWidget* host) = 0;
  // Item and melody pages: the instrument of the previews changed.
  virtual void SetPreviewKind(int instrument) = 0;
  // Item page: definitions beside the list shown (true) or the compact list.
  virtual void SetPreviewMode(bool showDefinitions) = 0;
  // Item page: tick or untick every listed item.
  virtual void CheckAllItems(bool on) = 0;
  // Item page: takes over the window's item actions (once, when the page is
  // set).
  virtual void BindWindowActions(const tExSetupWindowActions& actions) = 0;
};

// The page where there is none: no panel, window or first control; loading
// and saving leave the records as they are; centred at its own size, no
// previews, no item list.
class TNullExSetupPage : public IExSetupPage {
 public:
  QWidget* HostPanel() override { return nullptr; }
  QWidget* PageWindow() override { return nullptr; }
  void LoadPage(int, const tExerciseSetupV5&, const TToneDataV5&, int) override {}
  bool SavePage(int, tExerciseSetupV5&, TToneDataV5&) override { return false; }
  QWidget* FirstControl() override { return nullptr; }
  bool FillsHost() const override { return false; }
  void FitToHost(QWidget*) override {}
  void SetPreviewKind(int) override {}
  void SetPreviewMode(bool) override {}
  void CheckAllItems(bool) override {}
  void BindWindowActions(const tExSetupWindowActions&) override {}
};

// The stand-in for a page that this version does not have yet: the null
// page with an empty panel in a window of its own.
class TEmptyExSetupPage final : public TNullExSetupPage {
 public:
  TEmptyExSetupPage();
  ~TEmptyExSetupPage() override;
  QWidget* HostPanel() override;
  QWidget* PageWindow() override;

 private:
  std::unique_ptr<QWidget> window_;
  QPointer<QWidget> panel_;
};

// What the set-up window and the file chooser need of the main window's
// layer; the program sets one at start-up. Without one the null host gives
// nothing and does nothing, so the windows work without it (tests).
class IExSetupHost {
 public:
  virtual ~IExSetupHost() = default;
  // The picture and the caption of a common-module action (the exercise
  // actions, the answer inputs, the item tools).
  virtual QIcon ActionIcon(const QString& actionName) const = 0;
  virtual QString ActionCaption(const QString& actionName) const = 0;
  // A small picture for the chooser's tool bar: 0 views, 1 information.
  virtual QIcon ToolIcon(int index) const = 0;
  // The background picture tiled over the set-up window (empty: none).
  virtual QImage Background() const = 0;
  // The tips window showing a text (a tutor's description).
  virtual void ShowTextInTipWindow(const QString& html) = 0;
  // The help page of a help context.
  virtual void ShowHelpContext(int context) = 0;
  // A common-module action itself (the item editors bind their accidental
  // tools to the note actions); nullptr when there is none.
  virtual QAction* CommonAction(const QString& actionName) const = 0;
  // A registered note-input mouse cursor by number (5 note, 12 eraser).
  virtual QCursor NoteCursor(int number) const = 0;
  // The tip of a context (a question with OK and Cancel when withCancel);
  // its answer, or defaultResult when the user turned the tip off.
  virtual bool ShowTip(int context, bool withCancel, bool defaultResult) = 0;
};

// The host where the main window's layer gives nothing: no pictures,
// captions, actions or background, the arrow cursor, and every tip answers
// its default.
class TNullExSetupHost : public IExSetupHost {
 public:
  QIcon ActionIcon(const QString&) const override { return {}; }
  QString ActionCaption(const QString&) const override { return {}; }
  QIcon ToolIcon(int) const override { return {}; }
  QImage Background() const override { return {}; }
  void ShowTextInTipWindow(const QString&) override {}
  void ShowHelpContext(int) override {}
  QAction* CommonAction(const QString&) const override { return nullptr; }
  QCursor NoteCursor(int) const override { return QCursor(Qt::ArrowCursor); }
  bool ShowTip(int, bool, bool defaultResult) override { return defaultResult; }
};
// The set-up module's host (ExSetupModule.h: handed down by the program).
IExSetupHost& ExSetupHost();
