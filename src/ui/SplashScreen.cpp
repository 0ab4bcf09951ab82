// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SplashScreen.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "ui/MainKeyCommands.h"
#include "ui/SkinFallback.h"
#include "ui/WebLinks.h"

uint16_t MajorVersion = 0, MinorVersion = 0, BuildNumber = 0;
const char* const kBuildTag = "L";
// Empty while no support page is set: the link then opens our own help.
QString SupportAddress;

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("SplashForm");
  setProperty("Tag", 1);
  setFixedSize(375, 156);
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);

  // FormCreate: the background and the edition's picture.
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(QPixmap::fromImage(SkinFallback::Get("Splashscreen background sml", size())));
  Image1->setGeometry(rect());
  Image_Studio = new QLabel(this);
  Image_Studio->setObjectName("Image_Studio");
  const QImage edition = SkinFallback::Get("Edition_Studio", QSize(220, 24));
  Image_Studio->setPixmap(QPixmap::fromImage(edition));
  Image_Studio->setGeometry(8, 14, edition.width(), edition.height());
  Image_Studio->installEventFilter(this);

  auto label = [this](const char* name, QRect r, Qt::Alignment a) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setAlignment(a);
    l->setStyleSheet("color: white;");
    l->installEventFilter(this);
    return l;
  };
  Label_Build = label("Label_Build", QRect(240, 10, 88, 27), Qt::AlignLeft | Qt::AlignBottom);
  Label1 = label("Label1", QRect(9, 40, 293, 33), Qt::AlignLeft | Qt::AlignTop);
  Label1->setWordWrap(true);
  // One line, as the label holds it whole in any usual font.
  Label1->setText(QStringLiteral("Free ear-training software, GPL-3.0-or-later."));
  // Wide enough for the whole address in our font (the edition picture leaves room).
  Label_Support = label("Label_Support", QRect(11, 120, 352, 29), Qt::AlignLeft | Qt::AlignBottom);
  Label_Support->setCursor(Qt::PointingHandCursor);
  Label_Support->setStyleSheet("color: #D8E8FF; text-decoration: underline;");
  Image1->installEventFilter(this);
}

QString TSplashForm::ShortAddress(const QString& address) {
  QString s = address;
  int at = s.indexOf(QStringLiteral("http://"));
  if (at >= 0) return s.remove(at, 7);
  at = s.indexOf(QStringLiteral("https://"));
  if (at >= 0) return s.remove(at, 8);
  return s;
}

void TSplashForm::FormShow() {
  // Only an http or https address from the language file or the settings
  // store is shown and opened.
  SupportAddress = WebAddress(tWebLink::Support);
  Label_Build->setText(QString("(build %1 %2)").arg(BuildNumber).arg(QString::fromLatin1(kBuildTag)));
  Label_Support->setText(QStringLiteral("FAQ & Support: ") +
                         (SupportAddress.isEmpty() ? QStringLiteral("Help") : ShortAddress(SupportAddress)));
  Label_Support->setToolTip(SupportAddress);
}

void TSplashForm::showEvent(QShowEvent* e) {
  FormShow();
  // Watches every window shown while it is up (see eventFilter).
  qApp->installEventFilter(this);
  QWidget::showEvent(e);
}

void TSplashForm::hideEvent(QHideEvent* e) {
  qApp->removeEventFilter(this);
  QWidget::hideEvent(e);
}

void TSplashForm::Panel1Click() { hide(); }

void TSplashForm::Label_SupportClick() { OpenWebOrHelp(tWebLink::Support, kHelpFaq); }

void TSplashForm::Image_StudioMouseDown(Qt::KeyboardModifiers shift, int x) {
  if ((shift & Qt::ControlModifier) && x < 15) {
    CustomMode = true;
    ShowErrorBox("Has now entered custom mode", "");
  }
}

void TSplashForm::mousePressEvent(QMouseEvent* e) {
  Panel1Click();
  e->accept();
}

void TSplashForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    Panel1Click();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool TSplashForm::eventFilter(QObject* watched, QEvent* event) {
  // A dialog or message box of the program (a start-up report, the name of
  // a new user) never shows under the splash: the splash goes.
  if (event->type() == QEvent::Show && watched != this && qobject_cast<QDialog*>(watched) &&
      static_cast<QWidget*>(watched)->isWindow()) {
    hide();
    return false;
  }
  // Presses on its own pictures and labels; everything else goes its way.
  if (event->type() != QEvent::MouseButtonPress || watched->parent() != this) return false;
  auto* me = static_cast<QMouseEvent*>(event);
  if (watched == Label_Support) {
    Label_SupportClick();
    return true;
  }
  if (watched == Image_Studio) Image_StudioMouseDown(me->modifiers(), int(me->position().x()));
  Panel1Click();
  return true;
}

void ShowSplash(TSplashForm& splash) {
  MajorVersion = 5;
  MinorVersion = 0;
  BuildNumber = 627;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect g = screen->availableGeometry();
    splash.move(g.center() - QPoint(splash.width() / 2, splash.height() / 2));
  }
  splash.show();
  splash.repaint();
  QCoreApplication::processEvents();
}

void ShowAbout(TSplashForm& splash) {
  splash.Label_Build->setVisible(true);
  splash.Label_Support->setVisible(true);
  splash.setFocusPolicy(Qt::StrongFocus);
  splash.show();
  splash.raise();
  splash.activateWindow();
  splash.setFocus();
}
