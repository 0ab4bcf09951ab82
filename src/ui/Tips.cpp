// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Tips.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QPointer>

#include "data/DataAxs.h"
#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/TextRoutines.h"
#include "theory/PaintBox.h"
#include "ui/SkinFallback.h"

std::array<QString, 13> TipTexts;
std::function<int(TTipform&)> TipDialogRunner;

namespace {

// Created on first use and kept for the whole run (it is never destroyed
// from a static destructor, after the application object is gone).
QPointer<TTipform> g_tipform;

// The layout is fitted to the text before the window runs; a test runner set in TipDialogRunner
// replaces exec and gives the result itself.
int RunModal(TTipform& form) {
  form.FormShow();
  if (TipDialogRunner) return TipDialogRunner(form);
  return form.exec();
}

}  // namespace

// Text 0 is language text 5024 and texts 1..12 are 5311..5322, so index 10 is language text 5320;
// it gets the address only when it has a '%' and an address was given.
void LoadTipTexts(const QString& supportAddress) {
  TipTexts[0] = LanguageText(5024);
  for (int i = 1; i <= 12; ++i) TipTexts[size_t(i)] = LanguageText(5310 + i);
  if (TipTexts[10].contains(QLatin1Char('%')) && !supportAddress.isEmpty())
    TipTexts[10] = FormatChecked(TipTexts[10], {supportAddress});
}

// The QPointer goes null if the window is ever deleted, so the next call builds a new one instead
// of using a dangling pointer.
TTipform* Tipform() {
  if (!g_tipform) g_tipform = new TTipform;
  return g_tipform.data();
}

TTipform::TTipform(QWidget* parent) : QDialog(parent) {
  setObjectName("Tipform");
  setProperty("HelpContext", 10019);
  setWindowTitle(QStringLiteral("Harmonaut"));
  resize(356, 132);
  PaintBox_HintLamp = PlacedControl<TPaintBox>("PaintBox_HintLamp", {8, 8, 29, 45}, this);
  PaintBox_HintLamp->OnPaint = [](TPaintBox&, QPainter& c) { c.drawImage(0, 0, SkinFallback::Get("HintLamp2", QSize(29, 45))); };
  JvLinkLabel1 = PlacedControl<QLabel>("JvLinkLabel1", {50, 13, 300, 20}, this);
  JvLinkLabel1->setWordWrap(true);
  JvLinkLabel1->setTextFormat(Qt::RichText);
  JvLinkLabel1->setOpenExternalLinks(false);
  JvLinkLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(JvLinkLabel1, &QLabel::linkActivated, this, [](const QString& link) { JvLinkLabel1LinkClick(link); });
  // The bottom panel starts at 66 (132 - 66) and is moved again by FormShow once the text height
  // is known.
  Panel_bottom = PlacedControl<QWidget>("Panel_bottom", {0, 132 - 66, 356, 66}, this);
  auto* bevel = new QFrame(Panel_bottom);
  bevel->setObjectName("Bevel1");
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(8, 0, 340, 2);
  CheckBox_HideTip = PlacedControl<QCheckBox>("CheckBox_HideTip", {48, 8, 300, 20}, Panel_bottom);
  Button_Ok = PlacedControl<QPushButton>("Button_Ok", {170, 37, 85, 21}, Panel_bottom);
  Button_Cancel = PlacedControl<QPushButton>("Button_Cancel", {266, 37, 85, 21}, Panel_bottom);
  // The platform's order: the default button on the right.
  CancelLeft = Button_Cancel->x();
  connect(Button_Ok, &QPushButton::clicked, this, [this] { done(1); });
  connect(Button_Cancel, &QPushButton::clicked, this, [this] { done(2); });
  if (QWidget* main = QApplication::activeWindow()) setFont(main->font());
}

void TTipform::PrepareTip(int context, bool withCancel) {
  JvLinkLabel1->setText(MarkupToHtml(TipTexts[size_t(context)]));
  // With Cancel, OK is the default and Cancel goes back to its remembered left (266).
  if (withCancel) {
    Button_Ok->setVisible(true);
    Button_Ok->setText(LanguageTextOr(5116, "OK"));
    Button_Ok->setDefault(true);
    Button_Cancel->setDefault(false);
    Button_Cancel->setText(LanguageTextOr(5117, "Cancel"));
    Button_Cancel->move(CancelLeft, Button_Cancel->y());
  } else {
    // Without Cancel, the one button, labelled Close, takes OK's place (left 170) and becomes the
    // default.
    Button_Ok->setVisible(false);
    Button_Ok->setDefault(false);
    Button_Cancel->setText(LanguageTextOr(95, "Close"));
    Button_Cancel->move(Button_Ok->x(), Button_Cancel->y());
    Button_Cancel->setDefault(true);
  }
  // The box is cleared on every tip, so an earlier tick never carries over to the next tip.
  CheckBox_HideTip->setVisible(true);
  CheckBox_HideTip->setText(LanguageTextOr(5309, "Don't show this tip again"));
  CheckBox_HideTip->setChecked(false);
  PaintBox_HintLamp->setVisible(true);
}

void TTipform::PrepareText(const QString& text) {
  // A plain text has no lamp and no hide box, and its Close button keeps its usual left rather
  // than moving into OK's place.
  Button_Ok->setVisible(false);
  Button_Cancel->setText(LanguageTextOr(95, "Close"));
  Button_Cancel->move(CancelLeft, Button_Cancel->y());
  Button_Cancel->setDefault(true);
  CheckBox_HideTip->setVisible(false);
  PaintBox_HintLamp->setVisible(false);
  // Rich text as the caller built it, the caller having escaped every text
  // it took from a file (the file chooser's tutor descriptions): escaping
  // it again would show its tags and entities as text.
  JvLinkLabel1->setText(text);
}

void TTipform::FormShow() {
  // The label height is what its text needs at a width of 300, at least 20. For example, with a
  // height of 40 the window is 13 + 40 + 12 + 66 = 131 high, and the panel goes to 65.
  JvLinkLabel1->setFixedWidth(300);
  const int h = std::max(20, JvLinkLabel1->heightForWidth(300));
  JvLinkLabel1->setFixedHeight(h);
  const int client = JvLinkLabel1->y() + h + 12 + Panel_bottom->height();
  setFixedSize(356, client);
  Panel_bottom->move(0, client - Panel_bottom->height());
}

QString TTipform::MarkupToHtml(const QString& markup) {
  // Everything is escaped; then the few tags of the tip markup come back.
  QString html = markup.toHtmlEscaped();
  // Only b, i and u, in any letter case, are brought back as tags; any other tag stays visible as
  // text.
  for (const char* tag : {"b", "i", "u"}) {
    html.replace(QString("&lt;%1&gt;").arg(tag), QString("<%1>").arg(tag), Qt::CaseInsensitive);
    html.replace(QString("&lt;/%1&gt;").arg(tag), QString("</%1>").arg(tag), Qt::CaseInsensitive);
  }
  html.replace(QRegularExpression("&lt;br\\s*/?&gt;", QRegularExpression::CaseInsensitiveOption), "<br>");
  static const QRegularExpression link("&lt;link&gt;(.*?)&lt;/link&gt;", QRegularExpression::CaseInsensitiveOption);
  html.replace(link, "<a href=\"\\1\">\\1</a>");
  return html;
}

bool TTipform::JvLinkLabel1LinkClick(const QString& link) {
  const QString text = link.trimmed();
  if (text.isEmpty()) return false;
  // A string that is not a valid URL is given an empty scheme and is treated like a bare address.
  const QUrl url(text, QUrl::StrictMode);
  QString scheme = url.isValid() ? url.scheme().toLower() : QString();
  // A bare "name@host" with no colon opens as mailto:name@host.
  if (scheme.isEmpty() && text.contains(QLatin1Char('@')) && !text.contains(QLatin1Char(':')))
    return OpenInBrowser(QStringLiteral("mailto:") + text);
  if (scheme.isEmpty() && text.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
    return OpenInBrowser(QStringLiteral("https://") + text);
  // Any other scheme, such as ftp or javascript, is refused and nothing opens.
  if (scheme != "http" && scheme != "https" && scheme != "mailto") return false;
  return OpenInBrowser(text);
}

bool ShowTip(int context, bool withCancel, bool defaultResult) {
  // Contexts outside 0..12 would shift past the mask's bits, so they get the default answer.
  if (context < 0 || context > 12) return defaultResult;
  // Context 3, for example, uses bit 8 of TipFlags.
  const uint32_t bit = 1u << context;
  if (!(ProgramSettingsRec.TipFlags & bit) || TipTexts[size_t(context)].isEmpty()) return defaultResult;
  TTipform* form = Tipform();
  // A tip asked for while the window is already up gets the default answer instead of a second
  // modal run.
  if (form->isVisible()) return defaultResult;
  form->PrepareTip(context, withCancel);
  const int result = RunModal(*form);
  const bool answer = withCancel ? result == 1 : !form->CheckBox_HideTip->isChecked();
  // Once the box is ticked the bit is cleared, so later calls for this context return the default
  // without showing the window.
  if (form->CheckBox_HideTip->isChecked()) ProgramSettingsRec.TipFlags &= ~bit;
  return answer;
}

void ShowTextInTipWindow(const QString& text) {
  TTipform* form = Tipform();
  // While the window is showing, a second text is dropped.
  if (form->isVisible()) return;
  form->PrepareText(text);
  RunModal(*form);
}
