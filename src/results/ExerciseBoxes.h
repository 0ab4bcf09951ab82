// SPDX-License-Identifier: GPL-3.0-or-later
// What the CSV export and the report window share: the twelve exercise check
// boxes under an All box, the choice of users, the choice between all
// results and the results since a date, and their captions; the two
// windows' frame and row of buttons.
#pragma once

#include <QObject>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/DataAxs_Users.h"
#include "data/LocaleDates.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;
class QRadioButton;
class TDateTimePicker;

// The boxes of GroupBox_Exercises: CheckBox_AllExercises, a line, then
// CheckBox1 (top) to CheckBox12 (bottom), box p standing for the exercise at
// display position p. The All box is ticked when every box is, clear when
// none is and grey in between.
class TExerciseBoxes final : public QObject {
 public:
  explicit TExerciseBoxes(QGroupBox* group);

  // A new opening for the caller's exercise (0 = none): with an exercise the
  // All box may be grey and starts grey, so that exercise's box is the only
  // one ticked when none was; without one every box takes the All box's
  // state (ticked).
  void Start(int exercise);
  // The exercise names in the interface language.
  void SetCaptions();

  // Bit p - 1 for every ticked display position p.
  uint32_t Mask() const;
  // The ticked exercises in display order.
  std::vector<int> Exercises() const;

  // Handlers (the clicks of the All box and of the twelve boxes).
  void AllExercisesClick();
  void BoxClick();

  QCheckBox* CheckBox_AllExercises = nullptr;
  std::array<QCheckBox*, 12> CheckBoxes{};  // [p - 1]

 private:
  int exercise_ = 0;
};

// A language text without its "&" (the English text while there is none).
QString CaptionText(int number, const char* english);
// The name of exercise 1..12 in the interface language.
QString ExerciseCaption(int exercise);

// The exercise at display position p (1..12), and the position of an
// exercise (0 when none).
int ExerciseAtPosition(int position);
int PositionOfExercise(int exercise);

// GroupBox_Users: RadioButton_AllUsers, RadioButton_AllStudents,
// RadioButton_Class above the class list and RadioButton_SingleUser above the
// user list (both drop-down only); choosing in a list ticks its button.
class TUserScope final : public QObject {
 public:
  TUserScope(QGroupBox* group, const char* classListName, const char* userListName);
  // labelColons: the class and single-user captions end in ":".
  void SetCaptions(bool labelColons);
  // The lists from the shared user and class lists; the class and the user
  // of those ids selected (-1: none), the button of scope (0 all users, 1 all
  // students, 2 class, 3 single user) ticked.
  void Fill(int scope, int classId, int userId);
  // The user chosen in the user list (nullptr: none).
  std::shared_ptr<TUserInfo> ChosenUser() const;

  QRadioButton *RadioButton_AllUsers = nullptr, *RadioButton_AllStudents = nullptr, *RadioButton_Class = nullptr,
               *RadioButton_SingleUser = nullptr;
  QComboBox *ClassList = nullptr, *UserList = nullptr;
};

// GroupBox_Results: RadioButton_AllResults (ticked at first),
// RadioButton_ResultsSince and DateTimePicker1 (30 days back); choosing a
// date ticks "since".
class TResultRange final : public QObject {
 public:
  explicit TResultRange(QGroupBox* group);
  void SetCaptions();
  // The first date reported: the picker's day when "since" is ticked, else
  // 1.0 (every result).
  TDateTime Since() const;

  QRadioButton* RadioButton_AllResults = nullptr;
  QRadioButton* RadioButton_ResultsSince = nullptr;
  TDateTimePicker* DateTimePicker1 = nullptr;
};

// The three groups the export and the report windows choose with: the
// exercises on the left, whose results and which results on the right; and
// the frame and the row of buttons the two windows share.
struct TSelectionGroups {
  // Makes owner a fixed-size dialog named name and builds the groups into
  // it: GroupBox_Exercises on the left, GroupBox_Users and GroupBox_Results
  // in the returned right-hand column. Outer is the window's whole column.
  QVBoxLayout* BuildSelectionWindow(QDialog* owner, const char* name, const char* classListName,
                                    const char* userListName);
  // The buttons under everything else: Help on the left (help page
  // helpContext); on the right a hidden extra button when extraName is
  // given, Close (rejects) and the window's command, the default button.
  struct TCommandButtons {
    QPushButton* Command = nullptr;
    QPushButton* Extra = nullptr;
  };
  TCommandButtons AddCommandButtons(QDialog* owner, int helpContext, const char* commandName,
                                    const char* extraName = nullptr);

  QGroupBox* GroupBox_Exercises = nullptr;
  TExerciseBoxes* Exercises = nullptr;
  QGroupBox* GroupBox_Users = nullptr;
  TUserScope* Users = nullptr;
  QGroupBox* GroupBox_Results = nullptr;
  TResultRange* Results = nullptr;
  QVBoxLayout* Outer = nullptr;
  QPushButton *Button_Close = nullptr, *Button_Help = nullptr;
};
