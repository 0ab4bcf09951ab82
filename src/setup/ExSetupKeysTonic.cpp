// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/ExSetupKeysTonic.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "setup/TutorWindows.h"

namespace {
// Creates a radio button owned by parent and sets its object name, so each shared control has the
// same name on every page that builds it.
QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& text) {
  auto* r = new QRadioButton(text, parent);
  r->setObjectName(QLatin1String(name));
  return r;
}
}  // namespace

// Random and Advanced share one QButtonGroup, so they are exclusive. Random starts checked and the
// combo starts at index 0, so Stored gives 0 until Load runs.
tKeyMovementControls MakeKeyMovementGroup(QWidget* parent) {
  tKeyMovementControls c;
  c.Group = new QGroupBox(TutorText(1730, "Keys and Root Movement"), parent);
  c.Group->setObjectName(QStringLiteral("GroupBox_KeysNroot"));
  auto* grid = new QGridLayout(c.Group);
  c.Random = MakeRadio(c.Group, "RadioButton_RandomRoot", TutorText(1732, "Random"));
  c.RangeLabel = new QLabel(TutorText(1734, "Root range") + QLatin1Char(':'), c.Group);
  c.RangeLabel->setObjectName(QStringLiteral("Label_ToneRange"));
  c.Range = new QComboBox(c.Group);
  c.Range->setObjectName(QStringLiteral("ComboBox_ToneRange"));
  // These three entries are indexes 0 to 2, the range that Load clamps to.
  c.Range->addItems({TutorText(1736, "One octave"), TutorText(1737, "Two octaves"), TutorText(1738, "Whole keyboard")});
  c.RangeLabel->setBuddy(c.Range);
  c.Advanced = MakeRadio(c.Group, "RadioButton_AdvancedRoot", TutorText(1744, "Advanced"));
  c.Edit = new QPushButton(TutorText(1746, "Edit") + QStringLiteral("..."), c.Group);
  c.Edit->setObjectName(QStringLiteral("Button_AdvancedEdit"));
  auto* group = new QButtonGroup(c.Group);
  group->addButton(c.Random);
  group->addButton(c.Advanced);
  grid->addWidget(c.Random, 0, 0, 1, 2);
  grid->addWidget(c.RangeLabel, 1, 0);
  grid->addWidget(c.Range, 1, 1);
  grid->addWidget(c.Advanced, 2, 0);
  grid->addWidget(c.Edit, 2, 1);
  grid->setColumnStretch(1, 1);
  c.Random->setChecked(true);
  return c;
}

// Bit 0x10 chooses Advanced, and the low nibble is the range index, capped at 2. For example, 0x13
// gives Advanced with Whole keyboard, and 0x01 gives Random with Two octaves.
void tKeyMovementControls::Load(uint8_t rangeAndRoot) const {
  ((rangeAndRoot & 0x10) ? Advanced : Random)->setChecked(true);
  Range->setCurrentIndex(std::min(rangeAndRoot & 0x0F, 2));
}

uint8_t tKeyMovementControls::Stored() const {
  // The max keeps an empty combo selection (index -1) from lowering the value. For example,
  // Advanced with Two octaves stores 0x10 + 1 = 0x11.
  return uint8_t((Advanced->isChecked() ? 0x10 : 0) + std::max(0, Range->currentIndex()));
}

// The range applies only to random movement. Edit is enabled only in Advanced mode, and only when
// the caller says the dialog is available.
void tKeyMovementControls::Update(bool editAvailable) const {
  const bool advanced = Advanced->isChecked();
  Range->setEnabled(!advanced);
  RangeLabel->setEnabled(!advanced);
  Edit->setEnabled(advanced && editAvailable);
}

void tKeyMovementControls::Connect(QObject* context, const std::function<void()>& changed,
                                   const std::function<void()>& edit) const {
  // Both radios report through changed, so the page can call Update again after a click.
  for (QRadioButton* r : {Random, Advanced}) QObject::connect(r, &QRadioButton::clicked, context, changed);
  QObject::connect(Edit, &QPushButton::clicked, context, edit);
}

// No layout is made here, so the caller places the check box and radios. RootTones is preselected
// so that one style is always checked.
tTonicControls MakeTonicControls(QWidget* parent, const char* checkName) {
  tTonicControls c;
  c.Play = new QCheckBox(TutorText(1935, "Play the tonic first"), parent);
  c.Play->setObjectName(QLatin1String(checkName));
  c.RootTones = MakeRadio(parent, "RadioButton_Tonic_RootTones", TutorText(1936, "Root tone"));
  c.RootChord = MakeRadio(parent, "RadioButton_Tonic_RootChord", TutorText(1937, "Tonic chord"));
  c.Cadence = MakeRadio(parent, "RadioButton_Tonic_Cadence", TutorText(1938, "Cadence"));
  auto* group = new QButtonGroup(parent);
  for (QRadioButton* r : {c.RootTones, c.RootChord, c.Cadence}) group->addButton(r);
  c.RootTones->setChecked(true);
  return c;
}

// Any nonzero low nibble turns playing on. A high nibble of 2 means Cadence and 3 means RootChord;
// any other value, including 0, falls back to RootTones. For example, 0x31 gives play with Tonic
// chord.
void tTonicControls::Load(uint8_t tonicOptions) const {
  Play->setChecked((tonicOptions & 0x0F) != 0);
  switch (tonicOptions >> 4) {
    case 2: Cadence->setChecked(true); break;
    case 3: RootChord->setChecked(true); break;
    default: RootTones->setChecked(true); break;
  }
}

// The button group keeps exactly one radio checked, so the high nibble is 1, 2 or 3. For example,
// play with Cadence stores 1 + 32 = 0x21, which Load reads back the same way.
uint8_t tTonicControls::Stored() const {
  return uint8_t((Play->isChecked() ? 1 : 0) + (RootTones->isChecked() ? 16 : 0) + (Cadence->isChecked() ? 32 : 0) +
                 (RootChord->isChecked() ? 48 : 0));
}

// The style radios are only disabled while playing is off. Their checked state is kept, so Stored
// still records the chosen style.
void tTonicControls::Update() const {
  const bool on = Play->isChecked();
  for (QRadioButton* r : {RootTones, RootChord, Cadence}) r->setEnabled(on);
}
