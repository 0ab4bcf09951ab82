// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/ScrGuitarTuner.h"

#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"
#include "data/MessageBox.h"
#include "theory/NoteUtils.h"
#include "theory/ToneAudition.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QtDebug>

namespace {

// Stays null until SetToneAudition is called; while it is null, every play action in the editor
// does nothing.
IToneAudition* g_audition = nullptr;
// The window once created; it goes with the window that owns it.
QPointer<TGuitarCustomTuner> g_form;
// When set, ShowCustomTuningEditor calls this instead of exec().
std::function<int(TGuitarCustomTuner&)> g_runHook;

// Name with octave number in sharp spelling (60 = "C3").
QString PitchName(int pitch) { return MidiToneName(pitch, true); }

// An up-down without a text of its own: the label above names the pitch.
class TPitchSpin : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  // With an empty text the box shows only its arrows. Typed text always yields the current value
  // and is always accepted, so only the arrows can change the pitch.
  QString textFromValue(int) const override { return QString(); }
  int valueFromText(const QString&) const override { return value(); }
  QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
};

}  // namespace

void SetToneAudition(IToneAudition* Audition) { g_audition = Audition; }

TGuitarCustomTuner::TGuitarCustomTuner(QWidget* parent) : QDialog(parent) {
  setObjectName("GuitarCustomTuner");
  setFixedSize(320, 198);
  setModal(true);

  UpDown_Strings = new QSpinBox(this);
  UpDown_Strings->setObjectName("UpDown_Strings");
  UpDown_Strings->setGeometry(12, 10, 61, 22);
  UpDown_Strings->setRange(CustomStringsMin, CustomStringsMax);
  UpDown_Strings->setValue(6);

  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(76, 14, 200, 17);

  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setGeometry(280, 12, 23, 22);
  SpeedButton1->setText(QString::fromUtf8("\u25B6"));
  SpeedButton1->setCursor(Qt::PointingHandCursor);

  CheckBox1 = new QCheckBox(this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setGeometry(12, 36, 292, 17);

  auto* group = new QGroupBox(this);
  group->setObjectName("GroupBox_Strings");
  group->setGeometry(8, 60, 296, 99);
  // Columns run 1..8, and slot 0 of StringControls is left empty. Column k starts at x = 2 +
  // 36(k-1): column 1 sits at 2 and column 8 at 254.
  for (int k = 1; k <= MaxStrings; ++k) {
    StringColumn& c = StringControls[k];
    c.Label = new QToolButton(group);
    // The names run Label2..Label9, so they do not collide with Label1, the strings caption.
    c.Label->setObjectName(QString("Label%1").arg(k + 1));
    c.Label->setAutoRaise(true);
    c.Label->setGeometry(2 + 36 * (k - 1), 8, 35, 18);
    c.Label->setText("C2");
    c.Label->setCursor(Qt::PointingHandCursor);
    c.UpDown = new TPitchSpin(group);
    c.UpDown->setObjectName(QString("UpDown%1").arg(k));
    c.UpDown->setGeometry(9 + 36 * (k - 1), 28, 21, 25);
    c.UpDown->setRange(TunerLowestPitch, TunerHighestPitch);
    c.UpDown->setValue(TunerLowestPitch);
    c.UpDown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    c.Bevel = new QFrame(group);
    c.Bevel->setObjectName(QString("Bevel%1").arg(k));
    c.Bevel->setFrameShape(QFrame::VLine);
    c.Bevel->setFrameShadow(QFrame::Sunken);
    c.Bevel->setGeometry(36 * k - 1, 6, 2, 86);
    connect(c.Label, &QToolButton::clicked, this, [this, k] { Label2Click(k); });
    // Refreshing_ is set around programmatic updates, so they neither rewrite EditTones twice nor
    // play a note.
    connect(c.UpDown, &QSpinBox::valueChanged, this, [this, k](int) {
      if (!Refreshing_) UpDown1Click(k, true);
    });
  }

  Button_Ok = new QPushButton(this);
  Button_Ok->setObjectName("Button_Ok");
  Button_Ok->setGeometry(120, 166, 85, 21);
  Button_Ok->setDefault(true);
  Button_Cancel = new QPushButton(this);
  Button_Cancel->setObjectName("Button_Cancel");
  Button_Cancel->setGeometry(212, 166, 85, 21);
  SwapButtonPositions(Button_Ok, Button_Cancel);  // the platform's button order
  connect(Button_Ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(UpDown_Strings, &QSpinBox::valueChanged, this, [this](int) {
    if (!Refreshing_) UpDown_StringsClick();
  });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  // ShowCustomTuningEditor applies the texts again on every run, so a language loaded after the
  // window was created still shows.
  ApplyLanguageTexts();
}

void TGuitarCustomTuner::ApplyLanguageTexts() {
  setWindowTitle(LanguageTextOr(5700, "Custom Strings"));
  Label1->setText(LanguageTextOr(5702, "Strings"));
  CheckBox1->setText(LanguageTextOr(5704, "Write one octave higher on the staff"));
  SpeedButton1->setToolTip(LanguageTextOr(137, "Play"));
  Button_Ok->setText(LanguageTextOr(90, "OK"));
  Button_Cancel->setText(LanguageTextOr(93, "Cancel"));
}

int TGuitarCustomTuner::StringCount() const { return UpDown_Strings->value(); }

// With OctaveUp set, the editor works on pitches 12 lower than the ones stored, and Result adds
// the 12 back. For example, a stored 76 is edited as 64. Pitches of 12 or less are kept as they
// are.
void TGuitarCustomTuner::Load(const tStringTones& Tones, bool OctaveUp) {
  EditTones = Tones;
  if (OctaveUp)
    for (int s = 1; s <= MaxStrings; ++s)
      if (EditTones[s] > 12) EditTones[s] -= 12;
  Refreshing_ = true;
  CheckBox1->setChecked(OctaveUp);
  // Refreshing_ stops the count box's handler from firing here. UpDown_StringsClick then runs
  // exactly once, after the count is in place.
  UpDown_Strings->setValue(std::clamp<int>(Tones[0], CustomStringsMin, CustomStringsMax));
  Refreshing_ = false;
  UpDown_StringsClick();
}

void TGuitarCustomTuner::Result(tStringTones& Tones, bool& OctaveUp) const {
  Tones = EditTones;
  OctaveUp = CheckBox1->isChecked();
  // Only non-zero pitches are raised, and the raise is capped at 127.
  if (OctaveUp)
    for (int s = 1; s <= MaxStrings; ++s)
      if (Tones[s] > 0) Tones[s] = uint8_t(std::min(Tones[s] + 12, 127));
  Tones[0] = uint8_t(StringCount());
}

// First, EditTones is forced into non-rising order across all eight slots, hidden ones included;
// for example, 64 followed by 67 becomes 64, 64. Columns are mirrored: with n = 6, column 1 shows
// string 6 and column 6 shows string 1, so the lowest string is at the left.
void TGuitarCustomTuner::UpDown_StringsClick() {
  // Pitches never rise from string 1 downwards.
  for (int s = 2; s <= MaxStrings; ++s)
    if (EditTones[s] > EditTones[s - 1]) EditTones[s] = EditTones[s - 1];
  const int n = StringCount();
  Refreshing_ = true;
  for (int k = 1; k <= MaxStrings; ++k) {
    StringColumn& c = StringControls[k];
    const bool shown = k <= n;
    c.Label->setVisible(shown);
    c.UpDown->setVisible(shown);
    c.Bevel->setVisible(shown);
    if (shown) {
      const QSignalBlocker block(c.UpDown);
      // The full range is restored before setValue, so a narrow range left by ApplyColumnLimits
      // cannot clamp the new pitch.
      c.UpDown->setRange(TunerLowestPitch, TunerHighestPitch);
      c.UpDown->setValue(EditTones[n + 1 - k]);
    }
  }
  Refreshing_ = false;
  // Column 0 plays nothing; the call only refreshes the labels, EditTones and the neighbour
  // limits.
  UpDown1Click(0, false);
}

// After the optional note, it reads every shown column back into EditTones with the same mirroring
// as UpDown_StringsClick and renames the labels.
void TGuitarCustomTuner::UpDown1Click(int Column, bool Play) {
  const int n = StringCount();
  if (Play && Column >= 1 && Column <= n && g_audition)
    g_audition->QueueNote(StringControls[Column].UpDown->value(), 500, true, true);
  for (int k = 1; k <= n; ++k) {
    StringColumn& c = StringControls[k];
    c.Label->setText(PitchName(c.UpDown->value()));
    EditTones[n + 1 - k] = uint8_t(c.UpDown->value());
  }
  ApplyColumnLimits();
}

// Accepts a value only if it lies between its shown neighbours, left not above and right not
// below. With columns 40, 45, 50, column 2 accepts 40..50.
bool TGuitarCustomTuner::UpDown1ChangingEx(int Column, int NewValue) const {
  const int n = StringCount();
  if (Column < 1 || Column > n) return false;
  if (Column > 1 && NewValue < StringControls[Column - 1].UpDown->value()) return false;
  if (Column < n && NewValue > StringControls[Column + 1].UpDown->value()) return false;
  return true;
}

// Every up-down stops at its neighbours' pitches, so the strings stay in
// order (the lowest string at the left) while the user edits them.
void TGuitarCustomTuner::ApplyColumnLimits() {
  // For columns 40, 45, 50, column 2 gets the range 40..50. The end columns are bounded by the
  // tuner's lowest and highest pitch, and equal neighbours are allowed.
  const int n = StringCount();
  Refreshing_ = true;
  for (int k = 1; k <= n; ++k) {
    QSpinBox* u = StringControls[k].UpDown;
    const int lo = k > 1 ? StringControls[k - 1].UpDown->value() : TunerLowestPitch;
    const int hi = k < n ? StringControls[k + 1].UpDown->value() : TunerHighestPitch;
    // Narrowing a range can clamp the value; the blocker keeps that from firing valueChanged.
    const QSignalBlocker block(u);
    u->setRange(std::max(lo, TunerLowestPitch), std::min(hi, TunerHighestPitch));
  }
  Refreshing_ = false;
}

// Plays EditTones from the lowest string (string n) to string 1. The first QueueNote flag is true
// only on the first note, and the second only on the last.
void TGuitarCustomTuner::SpeedButton1Click() {
  if (!g_audition) return;
  const int n = StringCount();
  for (int k = 1; k <= n; ++k)
    g_audition->QueueNote(EditTones[n + 1 - k], 300, k == 1, k == n);
}

void TGuitarCustomTuner::Label2Click(int Column) {
  if (!g_audition || Column < 1 || Column > StringCount()) return;
  g_audition->QueueNote(StringControls[Column].UpDown->value(), 300, true, true);
}

void TGuitarCustomTuner::showEvent(QShowEvent* e) {
  QFont f = font();
  // The caption is measured against its 292-pixel box on every show, because the language can
  // change between runs. Once it has been shrunk to 11 points, the smaller font stays.
  if (QFontMetrics(f).horizontalAdvance(CheckBox1->text()) > 276) {
    f.setPointSize(11);
    CheckBox1->setFont(f);
  }
  QDialog::showEvent(e);
}

void SetCustomTunerRunHook(std::function<int(TGuitarCustomTuner&)> Hook) { g_runHook = std::move(Hook); }

TGuitarCustomTuner* CustomTunerForm() { return g_form; }

bool ShowCustomTuningEditor(tStringTones& Tones, bool& OctaveUp) {
  // The window is built once, under a wait cursor. g_form is a QPointer, so if the owning window
  // destroys the editor, the pointer becomes null and the next call builds a new one.
  if (!g_form) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      g_form = new TGuitarCustomTuner(QApplication::activeWindow());
    } catch (const std::exception& ex) {
      QApplication::restoreOverrideCursor();
      ShowErrorBox(QStringLiteral("Error initializing Custom string tuner form"), QString::fromLocal8Bit(ex.what()));
      return false;
    }
    QApplication::restoreOverrideCursor();
  }
  TGuitarCustomTuner& form = *g_form;
  form.ApplyLanguageTexts();
  form.Load(Tones, OctaveUp);
  const int result = g_runHook ? g_runHook(form) : form.exec();
  // Any result other than Accepted leaves Tones and OctaveUp unchanged.
  if (result != QDialog::Accepted) return false;
  form.Result(Tones, OctaveUp);
  return true;
}
