// SPDX-License-Identifier: GPL-3.0-or-later
// Exercise set-up files as the kernel handles them: which file the current
// set-up came from, whether it changed, the question before a changed set-up
// is lost, loading and saving, and handing a new set-up to the exercises.
#include <cstring>
#include <exception>
#include <filesystem>

#include "data/DataAxs_Results.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "data/MessageBox.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/LanguageBinding.h"

namespace {

std::string Text(int number) { return LanguageText(number).toStdString(); }

std::string TrimmedName(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// Tells which custom items of a freshly loaded set-up this computer's item
// library lacks. The set-up stays as it is, so that it still asks them where
// they exist.
void ReportMissingCustomItems(const std::vector<std::pair<int, int>>& missing) {
  if (missing.empty()) return;
  QString list;
  int shown = -1;
  for (const auto& [exercise, item] : missing) {
    if (exercise != shown) {
      if (!list.isEmpty()) list += QLatin1Char('\n');
      list += LanguageBinder().ExerciseName(exercise) + QStringLiteral(": ");
      shown = exercise;
    } else {
      list += QStringLiteral(", ");
    }
    list += LanguageText(5881) + QLatin1Char(' ') + QString::number(item);
  }
  ShowMessageBox(QString(), LanguageText(5880), list, MB_OK);
}

}  // namespace

std::vector<std::pair<int, int>> tHmtKernel::MissingCustomItems(const tExerciseSetupV5& setup,
                                                                const TToneDataV5& library) {
  std::vector<std::pair<int, int>> missing;
  auto& lib = const_cast<TToneDataV5&>(library);
  for (int n = 1; n <= 12; ++n) {
    tLibraryPart part;
    if (!ExerciseLibraryPart(n, part)) continue;
    const uint8_t* counts = lib.Counts(part);
    if (const tChordExSetupV5* c = setup.ChordSetup(n)) {
      if (ExTraits(n).FirstCustomItem < 1) continue;
      for (int i = ExTraits(n).FirstCustomItem; i <= kLibraryItems; ++i)
        if (c->Items[i - 1] && counts[i - 1] == 0) missing.emplace_back(n, i);
    } else if (n == ex9MeloDict) {
      // Scale numbers 0..49 name scale item number + 1; from 50 on the melody
      // follows a chord progression, which needs no custom scale.
      const int item = setup.Ex9.ScaleNo + 1;
      if (setup.Ex9.ScaleNo < 50 && item >= ExTraits(ex8ScaleID).FirstCustomItem && counts[item - 1] == 0)
        missing.emplace_back(n, item);
    }
  }
  return missing;
}

bool tHmtKernel::SetupsDiffer(const tExerciseSetupV5& a, const tExerciseSetupV5& b) {
  static_assert(sizeof(tExerciseSetupV5) == 1579);
  return std::memcmp(&a, &b, sizeof a) != 0;
}

std::string tHmtKernel::AutosaveFileName() { return DocumentsFolder + "CustomAutosave.hmt"; }

bool tHmtKernel::AskSaveChangedSetup() {
  if (!SetupModified) return true;
  if (IsAutosaveFile(SetupFileName)) {
    if (TrimmedName(SetupFileName).empty()) SetupFileName = AutosaveFileName();
    // The custom set-up is kept without a question. When it cannot be
    // written the user decides below, as for a named set-up.
    if (SaveExerciseSetup(SetupFileName, false)) return true;
  }
  switch (ShowMessageBox(Text(5007), Text(5019), std::string(), MB_YESNOCANCEL_QUESTION)) {
    case IDYES:
      Controls().Execute(tControlId::Action_SaveExSetup);
      // Only a set-up that was written (or set aside) may be replaced.
      return !SetupModified;
    case IDNO:
      SetupModified = false;
      return true;
    default:
      return false;
  }
}

bool tHmtKernel::LoadExerciseSetup(const std::string& fileName, bool silent) {
  if (!silent && !AskSaveChangedSetup()) return false;

  tExerciseSetupV5 loadedSetup = DefaultExerciseSetup();
  // The data store reports a missing or unreadable file unless silent.
  const bool loaded = LoadExerciseFile(fileName, loadedSetup, silent);

  if (loaded) {
    const bool tutor = tutorMode;
    uint16_t found = 0;
    if (ExercisesWithAnswers(0x0FFF, MinAnswersForResult(tutor), found) &&
        ShowMessageBox(Text(5008), Text(98), ShortPracticeNote(MinAnswersForResult(tutor)), MB_YESNO_QUESTION) ==
            IDYES) {
      // Results that could not be stored stay in their exercises, and the
      // set-up that would clear them is not loaded.
      if (StoreResults(found, false, false) != found) return false;
    }
    ExerciseSetup = loadedSetup;
    SetupFileName = fileName;
    SetupReloaded = true;
  } else if (silent) {
    // assign(1, ' ') rather than = " ": GCC 12 gives a false
    // -Wstringop-overflow for std::string's operator=(const char*) here.
    SetupFileName.assign(1, ' ');
    ExerciseSetup = DefaultExerciseSetup();
    SetupReloaded = true;
  } else {
    // A failed load leaves the set-up, its file and every exercise's
    // practice as they were.
    return false;
  }

  SetWindowCaption(SetupFileCaption(SetupFileName));
  if (CurrentUser) CurrentUser->User.NamedSetup = IsAutosaveFile(SetupFileName) ? 0 : 1;
  for (int n = 1; n <= 12; ++n)
    if (TExerciseBaseClass* ex = Exercise(n)) ex->ResetExercise(true);
  ApplySetupToExercises(0x0FFF, 0);
  SetupModified = false;
  // Also after a silent load: a set-up chosen in the start dialog is loaded
  // silently when its exercise begins.
  if (loaded) ReportMissingCustomItems(MissingCustomItems(ExerciseSetup, ToneData));
  return loaded;
}

bool tHmtKernel::SaveExerciseSetup(const std::string& fileName, bool version4) {
  if (!SaveExerciseFile(fileName, ExerciseSetup, version4)) {
    ShowErrorBox("Error saving Exercise setup", std::string());
    return false;
  }
  if (version4) Prompts().ShowTip(1, false, false);
  SetupFileName = fileName;
  SetupModified = false;
  Controls().SetEnabled(tControlId::Action_SaveExSetup, SetupModified && RightSetupFiles);
  SetWindowCaption(SetupFileCaption(SetupFileName));
  if (CurrentUser) CurrentUser->User.NamedSetup = IsAutosaveFile(SetupFileName) ? 0 : 1;
  return true;
}

void tHmtKernel::ApplySetupToExercises(uint16_t mask, int32_t questionCount) {
  for (int n = 1; n <= 12; ++n) {
    if (!((mask >> (n - 1)) & 1)) continue;
    TExerciseBaseClass* ex = Exercise(n);
    if (!ex) continue;
    ex->LessonQuestions = questionCount;
    try {
      ex->LoadSettings();
    } catch (const std::exception& e) {
      ShowErrorBox("Error applying the exercise setup", e.what());
    }
  }
}
