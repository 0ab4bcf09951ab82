// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HmtProductSuite.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "data/DataAxs.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "ui/WebLinks.h"

// When set, ShowProductSuite shows the filled window and calls this function instead of running
// exec(). The window lives on ShowProductSuite's stack, so the function has to be done with it
// before it returns.
std::function<void(TFormProductSuite&)> ProductSuiteRunner;

namespace {

// kNavy is a link's resting colour and kBlue its colour while the mouse is over it (see
// SetLinkLook).
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kBlue(0x00, 0x00, 0xFF);

// Links are always bold; hovering adds the underline and switches to blue. Font and palette are
// taken as copies, changed and set back, because QWidget returns them by value.
void SetLinkLook(QLabel* link, bool hovered) {
  QFont f = link->font();
  f.setBold(true);
  f.setUnderline(hovered);
  link->setFont(f);
  QPalette pal = link->palette();
  pal.setColor(QPalette::WindowText, hovered ? kBlue : kNavy);
  link->setPalette(pal);
}

}  // namespace

// An out-of-range edition is clamped, so -3 draws Lite and 7 draws Campus. The 161x150 image
// matches the image labels made in the constructor, so it shows unscaled. The transparent fill
// lets the dialog's white show around the box.
QImage EditionBoxPicture(int edition) {
  static const char* const kNames[3] = {"Lite", "Studio", "Campus"};
  static const QColor kColors[3] = {QColor(70, 150, 90), QColor(40, 80, 150), QColor(150, 90, 40)};
  const int e = std::clamp(edition, 0, 2);
  QImage img(161, 150, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // A box seen slightly from the side: the front and its spine.
  const QRectF front(34, 6, 100, 136);
  // The spine runs left of the front from x 18 to 34 and is tilted (top 14 to 6, bottom 146 to
  // 142); it is drawn in a darker shade, before the front.
  QPolygonF spine;
  spine << QPointF(18, 14) << QPointF(34, 6) << QPointF(34, 142) << QPointF(18, 146);
  p.setPen(Qt::NoPen);
  p.setBrush(kColors[e].darker(150));
  p.drawPolygon(spine);
  // The front's shade runs from lighter at the top left to the base colour at the bottom right.
  QLinearGradient g(front.topLeft(), front.bottomRight());
  g.setColorAt(0, kColors[e].lighter(140));
  g.setColorAt(1, kColors[e]);
  p.setBrush(g);
  p.drawRect(front);
  p.setPen(QPen(QColor(255, 255, 255, 90), 1));
  // Five translucent lines at y 96, 103, 110, 117 and 124 run from x 44 to 124, which is 10 px
  // inside each edge of the front (34 to 134).
  for (int i = 0; i < 5; ++i) p.drawLine(QPointF(44, 96 + i * 7), QPointF(124, 96 + i * 7));
  QFont f("Sans");
  f.setPixelSize(15);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(front.left(), 18, front.width(), 24), Qt::AlignCenter, QStringLiteral("Harmonaut"));
  f.setPixelSize(13);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRectF(front.left(), 44, front.width(), 20), Qt::AlignCenter, QString::fromLatin1(kNames[e]));
  // The painter is ended before the image is returned, so all drawing is finished in it.
  p.end();
  return img;
}

// Builds every widget at a fixed place in a 520x404 window. Apart from the edition names, the
// pictures, texts, tool tips and visibility are filled in later by ShowProductSuite.
TFormProductSuite::TFormProductSuite(QWidget* parent) : QDialog(parent) {
  setObjectName("FormProductSuite");
  setFixedSize(520, 404);
  // Without autoFillBackground the white Window colour set below would not be painted.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);

  // Each label is parented to the dialog, so Qt deletes it with the dialog. It word-wraps, sits
  // centred at the top, and uses a pixel-size font.
  auto label = [this](const char* name, QRect r, int pixelSize, bool bold) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
  };
  LabelTitle = label("LabelTitle", QRect(8, 8, 504, 26), 20, true);
  // There are three 161 px columns: 12 to 173, 180 to 341 and 348 to 509, with 7 px gaps and 11 px
  // left on the right.
  const int xs[3] = {12, 180, 348};
  // Pointers to the member pointers let one loop fill all twelve members. Index 0 is Lite, 1
  // Studio and 2 Campus, the same order EditionBoxPicture uses.
  QLabel** images[3] = {&ImageLite, &ImageStudio, &ImageCmp};
  QLabel** titles[3] = {&LabelLiteTitle, &LabelStudioTitle, &LabelCmpTitle};
  QLabel** infos[3] = {&LabelLiteInfo, &LabelStudioInfo, &LabelCmpInfo};
  QLabel** downloads[3] = {&LabelLiteDownload, &LabelStudioDownload, &LabelCmpDownload};
  static const char* const kImageNames[3] = {"ImageLite", "ImageStudio", "ImageCmp"};
  static const char* const kTitleNames[3] = {"LabelLiteTitle", "LabelStudioTitle", "LabelCmpTitle"};
  static const char* const kInfoNames[3] = {"LabelLiteInfo", "LabelStudioInfo", "LabelCmpInfo"};
  static const char* const kDownloadNames[3] = {"LabelLiteDownload", "LabelStudioDownload", "LabelCmpDownload"};
  static const char* const kEditionNames[3] = {"Harmonaut Lite", "Harmonaut Studio", "Harmonaut Campus"};
  // Stored on each download label as the dynamic property "Tag" (Lite 3, Studio 1, Campus 2);
  // nothing in this file reads it.
  static const int kDownloadTags[3] = {3, 1, 2};
  for (int i = 0; i < 3; ++i) {
    *images[i] = label(kImageNames[i], QRect(xs[i], 40, 161, 150), 10, false);
    (*images[i])->setAlignment(Qt::AlignCenter);
    *titles[i] = label(kTitleNames[i], QRect(xs[i], 194, 161, 40), 15, true);
    (*titles[i])->setText(QString::fromLatin1(kEditionNames[i]));
    *infos[i] = label(kInfoNames[i], QRect(xs[i] + 4, 236, 153, 86), 12, false);
    *downloads[i] = label(kDownloadNames[i], QRect(xs[i], 322, 161, 20), 12, true);
    (*downloads[i])->setProperty("Tag", kDownloadTags[i]);
  }
  // Label1 spans y 330 to 350, over the download row at 322 to 342. ShowProductSuite hides the
  // download links, so only the comparison link shows there.
  Label1 = label("Label1", QRect(16, 330, 489, 20), 12, true);
  Label1->setProperty("Tag", 9);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label2 = label("Label2", QRect(16, 354, 396, 42), 11, false);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The three download links and the comparison link get the hand cursor, this dialog's
  // eventFilter and the resting link look.
  for (QLabel* link : {LabelLiteDownload, LabelStudioDownload, LabelCmpDownload, Label1}) {
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
    SetLinkLook(link, false);
  }
  ButtonClose = new QPushButton(this);
  ButtonClose->setObjectName("ButtonClose");
  ButtonClose->setGeometry(424, 366, 88, 26);
  // As the default button, Enter presses Close, which ends the dialog with result 1.
  ButtonClose->setDefault(true);
  connect(ButtonClose, &QPushButton::clicked, this, [this] { done(1); });
}

void TFormProductSuite::DownloadClick(QLabel* link) {
  // A null link gives an empty address. Only an address that IsWebAddress accepts is opened, so an
  // empty tool tip does nothing.
  const QString address = link ? link->toolTip() : QString();
  if (IsWebAddress(address)) OpenInBrowser(address);
}

// Only QLabels react here. Enter and Leave switch the look and still pass the event on. A mouse
// release opens the address and returns true, so the release goes no further.
bool TFormProductSuite::eventFilter(QObject* watched, QEvent* event) {
  auto* link = qobject_cast<QLabel*>(watched);
  if (link) {
    switch (event->type()) {
      case QEvent::Enter: SetLinkLook(link, true); break;
      case QEvent::Leave: SetLinkLook(link, false); break;
      case QEvent::MouseButtonRelease: DownloadClick(link); return true;
      default: break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ShowProductSuite(QWidget* parent) {
  // The form is a local, so it is destroyed when this function returns.
  TFormProductSuite form(parent);
  // 2. The main window's font name for every label.
  if (parent)
    for (QLabel* l : form.findChildren<QLabel*>()) {
      // Only the family is replaced; the pixel sizes and boldness set by the constructor stay.
      QFont f = l->font();
      f.setFamily(parent->font().family());
      l->setFont(f);
    }
  // 3. The box pictures.
  form.ImageLite->setPixmap(QPixmap::fromImage(EditionBoxPicture(0)));
  form.ImageStudio->setPixmap(QPixmap::fromImage(EditionBoxPicture(1)));
  form.ImageCmp->setPixmap(QPixmap::fromImage(EditionBoxPicture(2)));
  // 4. Texts.
  const QString title = LanguageTextOr(5550, "Harmonaut Editions");
  // The same text is used as both the window title and the heading.
  form.setWindowTitle(title);
  form.LabelTitle->setText(title);
  form.LabelLiteInfo->setText(LanguageTextOr(5552, "For beginners: the twelve exercises with the standard course."));
  form.LabelStudioInfo->setText(LanguageTextOr(5554, "For musicians: all exercises, both courses, your own tutors and the tools."));
  form.LabelCmpInfo->setText(LanguageTextOr(5556, "For schools: every student of a computer with results of their own."));
  form.Label1->setText(LanguageTextOr(5562, "Compare the editions"));
  form.Label2->setText(LanguageTextOr(5564, ""));
  form.ButtonClose->setText(LanguageTextOr(95, "Close"));
  // 5-6. Nothing is downloaded: the download links stay hidden. The
  // comparison link shows where an address for it is set.
  for (QLabel* link : {form.LabelLiteDownload, form.LabelStudioDownload, form.LabelCmpDownload}) link->hide();
  // The language's own address is taken as it stands; the store's is
  // adjusted to the language's part of the site.
  const QString comparison = WebAddress(tWebLink::Comparison);
  // The interface language code is what LocalizeWebLink adjusts the store's address with.
  const QString language = QString::fromStdString(ProgramSettingsRec.Language.Str());
  // fromLanguage is true when the store's address equals the trimmed language text 5563. An empty
  // address stays empty, the language's own address is used as it is, and any other address is
  // localized.
  const bool fromLanguage = !comparison.isEmpty() && comparison == LanguageText(5563).trimmed();
  form.Label1->setToolTip(comparison.isEmpty() || fromLanguage ? comparison : LocalizeWebLink(comparison, language));
  // With no address the link is hidden, so there is nothing to click.
  form.Label1->setVisible(!comparison.isEmpty());
  // 7.
  if (ProductSuiteRunner) {
    // The window is shown before the runner is called, so it is on screen while the runner works;
    // the return skips the modal run.
    form.show();
    ProductSuiteRunner(form);
    return;
  }
  // The modal run; it returns when Close calls done(1) or the window is closed.
  form.exec();
}
