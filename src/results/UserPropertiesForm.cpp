// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/UserPropertiesForm.h"

#include "results/ResultsModule.h"

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"


// One fixed-size dialog with two labelled edits and the Help, Cancel and OK row. Each label is the
// buddy of its edit, so the label's mnemonic moves focus there. The maximum lengths count
// characters of the edit text. Help opens help context 10060.
TUserProperties::TUserProperties(QWidget* parent) : QDialog(parent) {
  setObjectName("UserProperties");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(PlainCaption(LanguageTextOr(18, "User Information")));
  auto* outer = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label_Fullname = new QLabel(LanguageTextOr(4058, "Full name") + QLatin1Char(':'), this);
  Label_Fullname->setObjectName("Label_Fullname");
  Label_Email = new QLabel(LanguageTextOr(4087, "E-mail") + QLatin1Char(':'), this);
  Label_Email->setObjectName("Label_Email");
  Edit_Fullname = new QLineEdit(this);
  Edit_Fullname->setObjectName("Edit_Fullname");
  // A length limit in characters can still give more encoded bytes than the field holds; Assign
  // cuts those after OK.
  Edit_Fullname->setMaxLength(31);
  Edit_Fullname->setMinimumWidth(260);
  Edit_Email = new QLineEdit(this);
  Edit_Email->setObjectName("Edit_Email");
  Edit_Email->setMaxLength(127);
  Label_Fullname->setBuddy(Edit_Fullname);
  Label_Email->setBuddy(Edit_Email);
  form->addRow(Label_Fullname, Edit_Fullname);
  form->addRow(Label_Email, Edit_Email);
  outer->addLayout(form);

  Button_Help = NamedControl<QPushButton>("Button_Help", PlainCaption(LanguageTextOr(80, "Help")), this);
  Button_Cancel = NamedControl<QPushButton>("Button_Cancel", LanguageTextOr(93, "Cancel"), this);
  Button_Ok = NamedControl<QPushButton>("Button_Ok", LanguageTextOr(90, "OK"), this);
  AddHelpCancelOkRow(this, outer, Button_Help, Button_Cancel, Button_Ok);
  connect(Button_Help, &QPushButton::clicked, this, [] { ShowHelpContext(10060); });
}

// The dialog is made once and reused. Every call sets the font and both texts again, so edits left
// behind by an earlier Cancel never show.
bool ShowUserProperties(tString31& fullName, tString127& email, const QFont& font) {
  std::unique_ptr<TUserProperties>& UserProperties = ResultsModule().UserProperties;
  // When the dialog cannot be made, an error box has already been shown and the texts stay
  // unchanged.
  if (!MakeResultsDialog(UserProperties, QStringLiteral("Error initializing User properties form"))) return false;
  TUserProperties& d = *UserProperties;
  d.setFont(font);
  d.Edit_Fullname->setText(QString::fromStdString(fullName.Str()));
  d.Edit_Email->setText(QString::fromStdString(email.Str()));
  d.Edit_Fullname->setFocus();
  // Cancel, or closing the window, returns false before any text is written back.
  if (d.exec() != QDialog::Accepted) return false;
  // Assign cuts at a character boundary when the encoded text is too long.
  fullName.Assign(d.Edit_Fullname->text().toStdString());
  email.Assign(d.Edit_Email->text().toStdString());
  return true;
}
