// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HelpWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"

namespace {
// The one help window, created on first use. The QPointer turns null once the window is deleted,
// for instance together with its parent, and the viewer then creates a new one.
QPointer<THelpWindow> g_window;
// The owner used when no modal window is up.
QPointer<QWidget> g_parent;

// F1 in a dialog: its help context (the property "HelpContext"), else what
// its Help button opens. Only a key press no shortcut took arrives here, so
// windows with an F1 action of their own keep it.
class TF1Help final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Installed on the application, so it sees key presses for every object. Anything but a plain F1
  // on a widget passes on untouched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 ||
        static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier || !watched->isWidgetType())
      return false;
    auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(watched)->window());
    // The help window is itself a QDialog and is left out, so F1 inside it does not open help for
    // it.
    if (!dialog || dynamic_cast<THelpWindow*>(dialog)) return false;
    // A dialog's "HelpContext" property takes precedence over its help button.
    const QVariant context = dialog->property("HelpContext");
    if (context.isValid()) {
      ShowHelpContext(context.toInt());
      return true;
    }
    // The first visible, enabled descendant named Button_Help is clicked. With none, false lets
    // the key go on as usual.
    for (QAbstractButton* help : dialog->findChildren<QAbstractButton*>(QStringLiteral("Button_Help")))
      if (help->isVisibleTo(dialog) && help->isEnabled()) {
        help->click();
        return true;
      }
    return false;
  }
};
QPointer<TF1Help> g_f1;

}  // namespace

// Qt::Window makes it a separate top-level window even with a parent.
THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent, Qt::Window) {
  setObjectName("HelpWindow");
  setWindowTitle(QStringLiteral("Harmonaut ") + LanguageTextOr(80, "Help"));
  setModal(false);
  resize(760, 620);

  back_ = new QPushButton(QStringLiteral("&Back"), this);
  back_->setObjectName("Button_Back");
  // Stays disabled until backwardAvailable reports a page to go back to.
  back_->setEnabled(false);
  contents_ = new QPushButton(QStringLiteral("&Contents"), this);
  contents_->setObjectName("Button_Contents");
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName("Button_Close");
  browser_ = new QTextBrowser(this);
  browser_->setObjectName("HelpBrowser");
  // Links are followed here, so that only help pages and web pages open.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back_);
  buttons->addWidget(contents_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_, 1);

  connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QPushButton::setEnabled);
  connect(contents_, &QPushButton::clicked, this, [this] { ShowContents(); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { LinkClicked(url); });
  // The title follows each page, e.g. "Harmonaut Help - Chord theory" when the page has a title,
  // and "Harmonaut Help" without one.
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(QStringLiteral("Harmonaut ") + LanguageTextOr(80, "Help") + (title.isEmpty() ? QString() : " - " + title));
  });
}

// Each shown page resets folder_, so Contents and the link check always refer to the last page's
// folder.
bool THelpWindow::ShowPage(const QString& pagePath) {
  const QFileInfo info(pagePath);
  if (!info.isFile() || !info.isReadable()) return false;
  folder_ = info.absolutePath() + '/';
  browser_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
  show();
  raise();
  activateWindow();
  return true;
}

QUrl THelpWindow::CurrentPage() const { return browser_->source(); }

void THelpWindow::ShowContents() {
  // Before any page was shown folder_ is empty and Contents does nothing; afterwards it opens
  // index.html in that folder.
  if (!folder_.isEmpty()) browser_->setSource(QUrl::fromLocalFile(folder_ + QStringLiteral("index.html")));
}

void THelpWindow::LinkClicked(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  // The scheme is lower-cased first, so "HTTP:" links also go to the user's browser.
  if (scheme == "http" || scheme == "https") {
    OpenInBrowser(url.toString(QUrl::FullyEncoded));
    return;
  }
  // A same-page link such as "#chords" is relative, with an empty path and a fragment.
  if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
    browser_->scrollToAnchor(url.fragment());
    return;
  }
  const QUrl target = url.isRelative() ? browser_->source().resolved(url) : url;
  if (!target.isLocalFile()) return;
  // Only the help pages themselves: nothing outside their folder.
  const QString file = QDir::cleanPath(target.toLocalFile());
  // cleanPath folds ".." away, so "../other/x.html" fails the prefix test; the file must also
  // exist.
  if (!file.startsWith(folder_) || !QFileInfo(file).isFile()) return;
  browser_->setSource(target);
}

void InstallHelpViewer(QWidget* parent) {
  // Repeated calls only replace the owner; the filter is installed once.
  g_parent = parent;
  if (!g_f1 && QCoreApplication::instance()) {
    g_f1 = new TF1Help(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(g_f1);
  }
  SetHelpViewer([](const QString& page) {
    // Asked from a modal window (a lesson introduction), the help belongs to
    // that window, so that it can be used while the modal window is up.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = g_parent;
    if (!g_window)
      g_window = new THelpWindow(owner);
    else if (g_window->parentWidget() != owner)
      g_window->setParent(owner, g_window->windowFlags());
    // The viewer's answer is ShowPage's: false when the page cannot be read.
    return g_window->ShowPage(page);
  });
}

// The viewer is removed first, so no request reaches a deleted window. Deleting the filter object
// also removes it from the application.
void RemoveHelpViewer() {
  SetHelpViewer(nullptr);
  delete g_f1;
  delete g_window;
  g_parent = nullptr;
}

THelpWindow* HelpWindow() { return g_window; }
