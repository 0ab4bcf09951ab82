#include "results/ExerciseBoxes.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/HmTypes.h"
#include "data/LanguageTexts.h"
#include "kernel/LanguageBinding.h"
#include "results/HmtCtrls.h"

namespace {

QString ExerciseCaption(int exercise) {
  QString name = LanguageBinder().ExerciseName(exercise);
  name.remove(QLatin1Char('&'));
  return name.isEmpty() ? QStringLiteral("Exercise %1").arg(exercise) : name;
}

}  // namespace

int ExerciseAtPosition(int position) {
  return position >= 1 && position <= 12 ? int(kExerciseDisplayOrder[size_t(position - 1)]) : 0;
}

int PositionOfExercise(int exercise) {
  for (int p = 1; p <= 12; ++p)
    if (ExerciseAtPosition(p) == exercise) return p;
  return 0;
}

TExerciseBoxes::TExerciseBoxes(QGroupBox* group) : QObject(group) {
  auto* layout = new QVBoxLayout(group);
  layout->setSpacing(2);
  CheckBox_AllExercises = new QCheckBox(group);
  CheckBox_AllExercises->setObjectName("CheckBox_AllExercises");
  layout->addWidget(CheckBox_AllExercises);
  auto* line = new QFrame(group);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  for (int p = 1; p <= 12; ++p) {
    auto* box = new QCheckBox(group);
    box->setObjectName(QStringLiteral("CheckBox%1").arg(p));
    layout->addWidget(box);
    CheckBoxes[size_t(p - 1)] = box;
    // Only the user's clicks count: the window's own changes do not.
    connect(box, &QCheckBox::clicked, this, [this] { BoxClick(); });
  }
  layout->addStretch(1);
  connect(CheckBox_AllExercises, &QCheckBox::clicked, this, [this] {
    // A click ticks or clears every box; grey is only ever shown.
    if (CheckBox_AllExercises->checkState() == Qt::PartiallyChecked) CheckBox_AllExercises->setCheckState(Qt::Checked);
    AllExercisesClick();
  });
  SetCaptions();
}

void TExerciseBoxes::SetCaptions() {
  CheckBox_AllExercises->setText(LanguageTextOr(6010, "All exercises"));
  for (int p = 1; p <= 12; ++p) CheckBoxes[size_t(p - 1)]->setText(ExerciseCaption(ExerciseAtPosition(p)));
}

void TExerciseBoxes::Start(int exercise) {
  exercise_ = PositionOfExercise(exercise) ? exercise : 0;
  CheckBox_AllExercises->setTristate(exercise_ != 0);
  CheckBox_AllExercises->setCheckState(exercise_ != 0 ? Qt::PartiallyChecked : Qt::Checked);
  AllExercisesClick();
}

void TExerciseBoxes::AllExercisesClick() {
  const Qt::CheckState state = CheckBox_AllExercises->checkState();
  if (state != Qt::PartiallyChecked) {
    for (QCheckBox* box : CheckBoxes) box->setChecked(state == Qt::Checked);
    return;
  }
  int ticked = 0;
  for (QCheckBox* box : CheckBoxes) ticked += box->isChecked() ? 1 : 0;
  if (ticked == 0 && exercise_ != 0) CheckBoxes[size_t(PositionOfExercise(exercise_) - 1)]->setChecked(true);
}

void TExerciseBoxes::BoxClick() {
  int ticked = 0;
  for (QCheckBox* box : CheckBoxes) ticked += box->isChecked() ? 1 : 0;
  const Qt::CheckState state = ticked == 0 ? Qt::Unchecked : ticked == 12 ? Qt::Checked : Qt::PartiallyChecked;
  if (CheckBox_AllExercises->checkState() != state) CheckBox_AllExercises->setCheckState(state);
}

uint32_t TExerciseBoxes::Mask() const {
  uint32_t mask = 0;
  for (int p = 1; p <= 12; ++p)
    if (CheckBoxes[size_t(p - 1)]->isChecked()) mask |= 1u << (p - 1);
  return mask;
}

std::vector<int> TExerciseBoxes::Exercises() const {
  std::vector<int> list;
  for (int p = 1; p <= 12; ++p)
    if (CheckBoxes[size_t(p - 1)]->isChecked()) list.push_back(ExerciseAtPosition(p));
  return list;
}

TResultRange::TResultRange(QGroupBox* group) : QObject(group) {
  auto* layout = new QVBoxLayout(group);
  RadioButton_AllResults = new QRadioButton(group);
  RadioButton_AllResults->setObjectName("RadioButton_AllResults");
  RadioButton_AllResults->setChecked(true);
  RadioButton_ResultsSince = new QRadioButton(group);
  RadioButton_ResultsSince->setObjectName("RadioButton_ResultsSince");
  DateTimePicker1 = new TDateTimePicker(group);
  DateTimePicker1->setObjectName("DateTimePicker1");
  DateTimePicker1->SetDate(NowDateTime() - 30);
  layout->addWidget(RadioButton_AllResults);
  auto* since = new QHBoxLayout;
  since->addWidget(RadioButton_ResultsSince);
  since->addWidget(DateTimePicker1);
  since->addStretch(1);
  layout->addLayout(since);
  // A date typed or picked means "since that date".
  connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] { RadioButton_ResultsSince->setChecked(true); });
  SetCaptions();
}

void TResultRange::SetCaptions() {
  RadioButton_AllResults->setText(LanguageTextOr(6015, "All results"));
  RadioButton_ResultsSince->setText(LanguageTextOr(6017, "Results since"));
}

TDateTime TResultRange::Since() const {
  return RadioButton_ResultsSince->isChecked() ? DateTimePicker1->Date() : 1.0;
}
