// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ExerciseBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/DataAxs_Class.h"
#include "data/DialogLayout.h"
#include "data/HmTypes.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "kernel/LanguageBinding.h"
#include "results/HmtCtrls.h"

// The language text with every '&' taken out, so the caption shows no accelerator mark; the radio
// captions of TUserScope use it.
QString CaptionText(int number, const char* english) {
  QString t = LanguageTextOr(number, english);
  t.remove(QLatin1Char('&'));
  return t;
}

// An exercise whose bound name is empty (after the '&' marks go) still gets a caption, e.g.
// "Exercise 7", so no box is left blank.
QString ExerciseCaption(int exercise) {
  QString name = LanguageBinder().ExerciseName(exercise);
  name.remove(QLatin1Char('&'));
  return name.isEmpty() ? QStringLiteral("Exercise %1").arg(exercise) : name;
}

// Maps a display position 1..12 to its exercise through kExerciseDisplayOrder (position 1 reads
// entry 0); any position outside 1..12 gives 0.
int ExerciseAtPosition(int position) {
  return position >= 1 && position <= 12 ? int(kExerciseDisplayOrder[size_t(position - 1)]) : 0;
}

// Reverse of ExerciseAtPosition: the first position showing the exercise, or 0 when it is not one
// of the twelve; Start and AllExercisesClick use the 0 as "no exercise".
int PositionOfExercise(int exercise) {
  for (int p = 1; p <= 12; ++p)
    if (ExerciseAtPosition(p) == exercise) return p;
  return 0;
}

// Fills the group top to bottom: the all-exercises box, a sunken line, then the twelve boxes in
// display order. The group is the QObject parent, so this object goes with the group.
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
    // CheckBoxes[p - 1] holds position p; Mask's bit p - 1 and Exercises keep the same indexing.
    CheckBoxes[size_t(p - 1)] = box;
    // Only the user's clicks count: the window's own changes do not.
    connect(box, &QCheckBox::clicked, this, [this] { BoxClick(); });
  }
  layout->addStretch(1);
  connect(CheckBox_AllExercises, &QCheckBox::clicked, this, [this] {
    // A click ticks or clears every box; grey is only ever shown.
    if (CheckBox_AllExercises->checkState() == Qt::PartiallyChecked) CheckBox_AllExercises->setCheckState(Qt::Checked);
    // The state is now Checked or Unchecked, so AllExercisesClick sets all twelve boxes to match
    // it.
    AllExercisesClick();
  });
  SetCaptions();
}

void TExerciseBoxes::SetCaptions() {
  CheckBox_AllExercises->setText(LanguageTextOr(6010, "All exercises"));
  for (int p = 1; p <= 12; ++p) CheckBoxes[size_t(p - 1)]->setText(ExerciseCaption(ExerciseAtPosition(p)));
}

// An exercise not among the twelve is stored as 0. With a known exercise the all box goes grey
// and, if no box is ticked, that exercise's box is ticked; with 0 all twelve get ticked.
void TExerciseBoxes::Start(int exercise) {
  exercise_ = PositionOfExercise(exercise) ? exercise : 0;
  // Tristate only with a start exercise: without one the all box has no grey step in its click
  // cycle.
  CheckBox_AllExercises->setTristate(exercise_ != 0);
  CheckBox_AllExercises->setCheckState(exercise_ != 0 ? Qt::PartiallyChecked : Qt::Checked);
  AllExercisesClick();
}

// A ticked or clear all box is copied to every box. A grey one leaves the boxes as they are,
// except that with none ticked the start exercise's box is ticked, so that selection is not left
// empty.
void TExerciseBoxes::AllExercisesClick() {
  const Qt::CheckState state = CheckBox_AllExercises->checkState();
  if (state != Qt::PartiallyChecked) {
    for (QCheckBox* box : CheckBoxes) box->setChecked(state == Qt::Checked);
    return;
  }
  int ticked = 0;
  for (QCheckBox* box : CheckBoxes) ticked += box->isChecked() ? 1 : 0;
  // The index is 0..11 here: Start keeps exercise_ nonzero only when PositionOfExercise found it.
  if (ticked == 0 && exercise_ != 0) CheckBoxes[size_t(PositionOfExercise(exercise_) - 1)]->setChecked(true);
}

// Derives the all box from the count: 0 ticked gives Unchecked, 12 Checked, anything between (e.g.
// 5) grey. setCheckState emits no clicked, so AllExercisesClick does not run and the twelve boxes
// stay as the user left them.
void TExerciseBoxes::BoxClick() {
  int ticked = 0;
  for (QCheckBox* box : CheckBoxes) ticked += box->isChecked() ? 1 : 0;
  const Qt::CheckState state = ticked == 0 ? Qt::Unchecked : ticked == 12 ? Qt::Checked : Qt::PartiallyChecked;
  if (CheckBox_AllExercises->checkState() != state) CheckBox_AllExercises->setCheckState(state);
}

// Bits follow display positions, not exercise numbers: positions 1 and 3 ticked give 0b101 = 5.
uint32_t TExerciseBoxes::Mask() const {
  uint32_t mask = 0;
  for (int p = 1; p <= 12; ++p)
    if (CheckBoxes[size_t(p - 1)]->isChecked()) mask |= 1u << (p - 1);
  return mask;
}

// The exercise numbers of the ticked boxes, in display order; empty when none is ticked.
std::vector<int> TExerciseBoxes::Exercises() const {
  std::vector<int> list;
  for (int p = 1; p <= 12; ++p)
    if (CheckBoxes[size_t(p - 1)]->isChecked()) list.push_back(ExerciseAtPosition(p));
  return list;
}

// Stacks four radio buttons, with the class list under Class and the user list under Single user;
// the lists' object names come from the caller.
TUserScope::TUserScope(QGroupBox* group, const char* classListName, const char* userListName) : QObject(group) {
  auto* layout = new QVBoxLayout(group);
  auto radio = [group, layout](QRadioButton*& r, const char* name) {
    r = new QRadioButton(group);
    r->setObjectName(name);
    layout->addWidget(r);
  };
  auto list = [group, layout](QComboBox*& c, const char* name) {
    c = new QComboBox(group);
    c->setObjectName(name);
    layout->addWidget(c);
  };
  radio(RadioButton_AllUsers, "RadioButton_AllUsers");
  radio(RadioButton_AllStudents, "RadioButton_AllStudents");
  radio(RadioButton_Class, "RadioButton_Class");
  list(ClassList, classListName);
  radio(RadioButton_SingleUser, "RadioButton_SingleUser");
  list(UserList, userListName);
  // activated comes only from the user's choice, so picking from a list selects its radio button
  // while Fill's setCurrentIndex does not.
  connect(ClassList, &QComboBox::activated, this, [this] { RadioButton_Class->setChecked(true); });
  connect(UserList, &QComboBox::activated, this, [this] { RadioButton_SingleUser->setChecked(true); });
}

// With labelColons, ':' is appended to the two captions that have a list below them.
void TUserScope::SetCaptions(bool labelColons) {
  const QString colon = labelColons ? QStringLiteral(":") : QString();
  RadioButton_AllUsers->setText(CaptionText(6003, "All users"));
  RadioButton_AllStudents->setText(CaptionText(6004, "All students"));
  RadioButton_Class->setText(CaptionText(6006, "Class") + colon);
  RadioButton_SingleUser->setText(CaptionText(6008, "Single user") + colon);
}

// Rebuilds both lists from the program's user and class lists, loading each that is not loaded
// yet; every item carries its id as data. A user whose display name is empty is shown by user
// name.
void TUserScope::Fill(int scope, int classId, int userId) {
  ClassList->clear();
  UserList->clear();
  // The '::' names are the program's lists, which these members of the same name hide.
  if (!::UserList) LoadUserList();
  if (!::ClassList) LoadClassList();
  if (::UserList)
    for (const TUserEntry& e : *::UserList)
      if (e.Object) {
        const std::string shown = UserDisplayName(e.Object->User.FullName.Str());
        UserList->addItem(QString::fromStdString(shown.empty() ? e.Object->User.UserName.Str() : shown),
                          int(e.Object->User.UserId));
      }
  if (::ClassList)
    for (const TClassEntry& e : *::ClassList)
      if (e.Object)
        ClassList->addItem(QString::fromStdString(e.Object->Class.ClassName.Str()), int(e.Object->Class.ClassId));
  // findData gives -1 for an id not in the list, which leaves no item selected.
  UserList->setCurrentIndex(UserList->findData(userId));
  ClassList->setCurrentIndex(ClassList->findData(classId));
  QRadioButton* scopes[4] = {RadioButton_AllUsers, RadioButton_AllStudents, RadioButton_Class, RadioButton_SingleUser};
  // scope 0..3 picks All users, All students, Class or Single user in that order; any other value
  // picks All users.
  scopes[scope >= 0 && scope < 4 ? scope : 0]->setChecked(true);
}

// Looks the selected id up in the program's user list; null when nothing is selected, the list is
// not loaded, or the user is no longer in it.
std::shared_ptr<TUserInfo> TUserScope::ChosenUser() const {
  if (UserList->currentIndex() < 0 || !::UserList) return nullptr;
  const int id = UserList->currentData().toInt();
  for (const TUserEntry& e : *::UserList)
    if (e.Object && e.Object->User.UserId == id) return e.Object;
  return nullptr;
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
  // Starts thirty days back: dates count in days, as TDeleteDialog's trunc to the day also shows.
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

// The picker's date when "Results since" is chosen, else the fixed 1.0.
TDateTime TResultRange::Since() const {
  return RadioButton_ResultsSince->isChecked() ? DateTimePicker1->Date() : 1.0;
}

// Exercises fill the left column, users above results the right one. Outer is set here, and
// AddCommandButtons appends to it, so this must run first; the right column is returned for the
// caller's own controls below.
QVBoxLayout* TSelectionGroups::BuildSelectionWindow(QDialog* owner, const char* name, const char* classListName,
                                                    const char* userListName) {
  owner->setObjectName(name);
  owner->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
  Outer = new QVBoxLayout(owner);
  auto* columns = new QHBoxLayout;
  Outer->addLayout(columns);

  GroupBox_Exercises = new QGroupBox(owner);
  GroupBox_Exercises->setObjectName("GroupBox_Exercises");
  Exercises = new TExerciseBoxes(GroupBox_Exercises);
  columns->addWidget(GroupBox_Exercises);

  auto* right = new QVBoxLayout;
  columns->addLayout(right, 1);
  GroupBox_Users = new QGroupBox(owner);
  GroupBox_Users->setObjectName("GroupBox_Users");
  Users = new TUserScope(GroupBox_Users, classListName, userListName);
  right->addWidget(GroupBox_Users);

  GroupBox_Results = new QGroupBox(owner);
  GroupBox_Results->setObjectName("GroupBox_Results");
  Results = new TResultRange(GroupBox_Results);
  right->addWidget(GroupBox_Results);
  return right;
}

// Lays out Help at the left, then after a stretch the optional Extra, Close and the command; Close
// rejects the dialog and Help opens helpContext.
TSelectionGroups::TCommandButtons TSelectionGroups::AddCommandButtons(QDialog* owner, int helpContext,
                                                                      const char* commandName, const char* extraName) {
  TCommandButtons made;
  auto* buttons = new QHBoxLayout;
  Button_Help = NamedControl<QPushButton>("Button_Help", owner);
  buttons->addWidget(Button_Help);
  buttons->addStretch(1);
  if (extraName) {
    made.Extra = NamedControl<QPushButton>(extraName, owner);
    // Extra starts hidden, for the caller to show; without auto-default, focus on it does not take
    // Enter from the command.
    made.Extra->hide();
    made.Extra->setAutoDefault(false);
    buttons->addWidget(made.Extra);
  }
  Button_Close = NamedControl<QPushButton>("Button_Close", owner);
  made.Command = NamedControl<QPushButton>(commandName, owner);
  made.Command->setDefault(true);
  // Help and Close never become the default when focused, so Enter always runs the command button.
  for (QPushButton* b : {Button_Help, Button_Close}) b->setAutoDefault(false);
  buttons->addWidget(Button_Close);
  buttons->addWidget(made.Command);
  Outer->addLayout(buttons);
  QObject::connect(Button_Close, &QPushButton::clicked, owner, &QDialog::reject);
  QObject::connect(Button_Help, &QPushButton::clicked, owner, [helpContext] { ShowHelpContext(helpContext); });
  return made;
}
