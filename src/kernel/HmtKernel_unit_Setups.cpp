// SPDX-License-Identifier: GPL-3.0-or-later
// Exercise set-up files as the kernel handles them: which file the current
// set-up came from, whether it changed, the question before a changed set-up
// is lost, loading and saving, and handing a new set-up to the exercises.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <exception>
#include <filesystem>

#include "data/DataAxs_Class.h"
#include "data/DataAxs_RecordIO.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/LanguageBinding.h"
#include "theory/NoteUtils.h"

namespace {

std::string Text(int number) { return LanguageText(number).toStdString(); }

std::string TrimmedName(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// What a box calls a custom item beside its number: a progression its
// numerals, as its answer button shows them (progressions have no names);
// any other item the name it was given.
std::string BoxItemName(tLibraryPart part, const std::string& name, const tBasicChord& def, int count) {
  if (part == lpProgressions) return ProgressionText(def, count).toStdString();
  return name;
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

// Tells what became of the custom items of a loaded set-up that this
// computer's library held otherwise under their numbers.
void ReportSetupItemNotes(const std::vector<tHmtKernel::tSetupItemNote>& notes) {
  if (notes.empty()) return;
  QString list;
  for (const auto& n : notes) {
    if (!list.isEmpty()) list += QLatin1Char('\n');
    list += LanguageBinder().ExerciseName(n.Exercise) + QStringLiteral(": ") + LanguageText(5881) + QLatin1Char(' ') +
            QString::number(n.Item);
    if (!n.Name.empty()) list += QStringLiteral(" \u201C") + QString::fromStdString(n.Name) + QStringLiteral("\u201D");
    list += QLatin1Char(' ');
    switch (n.Fate) {
      case tHmtKernel::tSetupItemFate::BroughtIn: list += LanguageText(5979); break;
      case tHmtKernel::tSetupItemFate::BroughtInAs:
        list += LanguageText(5980) + QLatin1Char(' ') + QString::number(n.Target);
        break;
      case tHmtKernel::tSetupItemFate::LeftOut: list += LanguageText(5981); break;
    }
  }
  ShowMessageBox(QString(), LanguageText(6082), list, MB_OK);
}

// The custom items of a set-up that this computer holds as the user's own
// (not as every computer has them: the progressions the program comes
// with), one line per exercise asking them ("exercise: item n "name"").
QString HeldCustomItemList(const tExerciseSetupV5& setup, const TToneDataV5& library) {
  auto& lib = const_cast<TToneDataV5&>(library);
  auto& usual = const_cast<TToneDataV5&>(DefaultItemLibrary());
  const auto own = [&](tLibraryPart part, int i) {
    return lib.Counts(part)[i - 1] != 0 && (lib.Counts(part)[i - 1] != usual.Counts(part)[i - 1] ||
                                            lib.Defs(part)[i - 1] != usual.Defs(part)[i - 1]);
  };
  QString list;
  for (int n = 1; n <= 12; ++n) {
    tLibraryPart part;
    if (!ExerciseLibraryPart(n, part)) continue;
    std::vector<int> asked;
    const int first = ExTraits(n).FirstCustomItem;
    if (const tChordExSetupV5* c = setup.ChordSetup(n)) {
      if (first < 1) continue;
      for (int i = first; i <= kLibraryItems; ++i)
        if (c->Items[i - 1] && own(part, i)) asked.push_back(i);
    } else if (n == ex9MeloDict && setup.Ex9.ScaleNo < kMelodyScaleLimit) {
      const int i = setup.Ex9.ScaleNo + 1;
      if (i >= ExTraits(ex8ScaleID).FirstCustomItem && own(lpScales, i)) asked.push_back(i);
    }
    if (asked.empty()) continue;
    if (!list.isEmpty()) list += QLatin1Char('\n');
    list += LanguageBinder().ExerciseName(n) + QStringLiteral(": ");
    for (size_t k = 0; k < asked.size(); ++k) {
      if (k) list += QStringLiteral(", ");
      const int i = asked[k];
      list += LanguageText(5881) + QLatin1Char(' ') + QString::number(i);
      const tString51* names = lib.Names(part);
      const std::string name =
          BoxItemName(part, names ? names[i - 1].Str() : std::string(), lib.Defs(part)[i - 1], lib.Counts(part)[i - 1]);
      if (!name.empty()) list += QStringLiteral(" \u201C") + QString::fromStdString(name) + QStringLiteral("\u201D");
    }
  }
  return list;
}

// A loaded set-up whose own custom items did not come with it (no items
// file, one of another save or set-up, a damaged one) asks this computer's
// items of those numbers: said once per file and run, naming them.
void ReportItemsNotTaken(const std::string& fileName, tSetupItemsRead read, const tExerciseSetupV5& setup,
                         const TToneDataV5& library, bool userOpens) {
  const std::string itemsFile = SetupItemsFileName(fileName);
  if (itemsFile.empty()) return;
  if (read == tSetupItemsRead::Damaged) {
    ReportDamagedFileOnce(itemsFile,
                          FormatDataText(DataLanguageText(5992, "The custom items file %s of this set-up is damaged"),
                                         itemsFile),
                          DataLanguageText(5993, "None of its items were taken. The set-up asks this computer's "
                                                 "items of the same numbers:") +
                              "\r\n" + HeldCustomItemList(setup, library).toStdString());
    return;
  }
  // Said when the user opens the set-up, not at every start that reloads it.
  if (!userOpens) return;
  const QString list = HeldCustomItemList(setup, library);
  if (list.isEmpty()) return;
  ReportDamagedFileOnce(itemsFile, DataLanguageText(5994, "This set-up came without its own custom items"),
                        DataLanguageText(5995, "It asks custom items, and this computer's items of the same "
                                               "numbers are used:") +
                            "\r\n" + list.toStdString());
}

// Two items are the same when they sound and are spelled the same (the
// fretboard strings and the name may differ).
bool SameItem(const tFileChordV5& a, uint8_t count, const tBasicChord& def) {
  if (a.ToneCount != count) return false;
  for (int t = 0; t < count && t < int(def.size()); ++t) {
    const tBasicNote &x = a.Definition[size_t(t)], &y = def[size_t(t)];
    if (x.Tone != y.Tone || x.Spelling != y.Spelling || x.ChordType != y.ChordType) return false;
  }
  return true;
}

tLibraryPart PartOfKind(int kind) {
  const tCustomItemKind* k = CustomItemKindOf(kind);
  return k ? k->Part : lpProgressions;
}

}  // namespace

std::vector<tHmtKernel::tSetupItemNote> tHmtKernel::TakeInSetupItems(tExerciseSetupV5& setup, TToneDataV5& library,
                                                                   const std::vector<tFileChordV5>& items) {
  std::vector<tSetupItemNote> notes;
  // The exercises asking each part's items, and the first that asks an item.
  auto asks = [&](int n, int item) {
    if (const tChordExSetupV5* c = setup.ChordSetup(n)) return c->Items[item - 1] != 0;
    return n == ex9MeloDict && setup.Ex9.ScaleNo < kMelodyScaleLimit && setup.Ex9.ScaleNo + 1 == item;
  };
  for (int p = lpChordTypes; p <= lpProgressions; ++p) {
    const auto part = tLibraryPart(p);
    std::vector<const tFileChordV5*> mine;
    for (const auto& r : items)
      if (PartOfKind(r.Kind) == part) mine.push_back(&r);
    if (mine.empty()) continue;
    std::vector<int> users;  // exercises of this part
    for (int n = 1; n <= 12; ++n) {
      tLibraryPart q;
      if (ExerciseLibraryPart(n, q) && q == part) users.push_back(n);
    }
    uint8_t* counts = library.Counts(part);
    tBasicChord* defs = library.Defs(part);
    tString51* names = library.Names(part);
    const auto place = [&](const tFileChordV5& r, int at) {
      counts[at - 1] = r.ToneCount;
      defs[at - 1] = r.Definition;
      if (names) names[at - 1] = r.Name;
    };
    const auto nameOf = [&](const tFileChordV5& r) { return BoxItemName(part, r.Name.Str(), r.Definition, r.ToneCount); };
    const auto firstAsking = [&](int item) {
      for (int n : users)
        if (asks(n, item)) return n;
      return users.front();
    };
    std::map<int, int> target;  // item number in the file -> here (0: left out)
    std::vector<const tFileChordV5*> elsewhere;
    int first = 1;
    for (int n : users) first = std::max(first, int(ExTraits(n).FirstCustomItem));
    // The number an item equal to R has here (0: none): a set-up taken
    // back and forth asks the items it brought in before there.
    const auto heldAs = [&](const tFileChordV5& r) {
      if (SameItem(r, counts[r.Index - 1], defs[r.Index - 1])) return int(r.Index);
      for (int j = first; j <= kLibraryItems; ++j)
        if (SameItem(r, counts[j - 1], defs[j - 1])) return j;
      return 0;
    };
    // Intervals brought in serve this session only (they are not kept
    // with the custom items), so nothing is said of them.
    const bool kept = CustomItemKindOfPart(part).Saved;
    for (const tFileChordV5* r : mine) {
      const int i = r->Index;
      if (const int held = heldAs(*r)) {  // asked under its number here, without a word
        target[i] = held;
      } else if (counts[i - 1] == 0) {
        place(*r, i);
        target[i] = i;
        if (kept) notes.push_back({firstAsking(i), i, nameOf(*r), tSetupItemFate::BroughtIn, i});
      } else {
        elsewhere.push_back(r);
      }
    }
    for (const tFileChordV5* r : elsewhere) {
      const int i = r->Index;
      int found = 0;
      // A free place that the set-up's own items do not claim.
      for (int j = first; j <= kLibraryItems && !found; ++j)
        if (counts[j - 1] == 0 && !target.count(j) &&
            std::none_of(mine.begin(), mine.end(), [&](const tFileChordV5* m) { return m->Index == j; }))
          found = j;
      // A melody scale is numbered 1..50 in the set-up.
      if (found > kMelodyScaleLimit && part == lpScales && asks(ex9MeloDict, i) &&
          std::none_of(users.begin(), users.end(), [&](int n) { return n != ex9MeloDict && asks(n, i); }))
        found = 0;
      if (found) place(*r, found);
      target[i] = found;
      if (kept || !found)
        notes.push_back({firstAsking(i), i, nameOf(*r),
                         found ? tSetupItemFate::BroughtInAs : tSetupItemFate::LeftOut, found});
    }
    // The set-up asks each item under its number here.
    for (int n : users) {
      if (tChordExSetupV5* c = setup.ChordSetup(n)) {
        uint8_t was[kLibraryItems];
        std::copy(std::begin(c->Items), std::end(c->Items), was);
        for (const auto& [from, to] : target) c->Items[from - 1] = 0;
        for (const auto& [from, to] : target)
          if (to > 0 && was[from - 1]) c->Items[to - 1] = 1;
        // An exercise left without items asks the first one, as the set-up
        // window does.
        if (std::none_of(std::begin(c->Items), std::end(c->Items), [](uint8_t b) { return b != 0; }))
          c->Items[0] = 1;
      } else if (n == ex9MeloDict && setup.Ex9.ScaleNo < kMelodyScaleLimit) {
        const auto t = target.find(setup.Ex9.ScaleNo + 1);
        if (t != target.end()) setup.Ex9.ScaleNo = uint8_t(t->second > 0 && t->second <= kMelodyScaleLimit ? t->second - 1 : 0);
      }
    }
  }
  std::stable_sort(notes.begin(), notes.end(), [](const tSetupItemNote& a, const tSetupItemNote& b) {
    return std::pair(a.Exercise, a.Item) < std::pair(b.Exercise, b.Item);
  });
  return notes;
}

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
      if (setup.Ex9.ScaleNo < kMelodyScaleLimit && item >= ExTraits(ex8ScaleID).FirstCustomItem && counts[item - 1] == 0)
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

bool tHmtKernel::CustomSetupInUse() const {
  // Taken once this run (the first free practice takes it), under no file name.
  if (!SetupReloaded || !TrimmedName(SetupFileName).empty()) return false;
  std::error_code error;
  return !std::filesystem::exists(ExpandCommonPath(AutosaveFileName()), error);
}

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
  const bool userOpens = !silent || (!SetupChosenToOpen.empty() && fileName == SetupChosenToOpen);
  SetupChosenToOpen.clear();

  tExerciseSetupV5 loadedSetup = DefaultExerciseSetup();
  // The data store reports a missing or unreadable file unless silent.
  // With it, the set-up's own custom items, where they travelled with it
  // (those of the very save loaded): matched against a copy of the
  // library, which is taken only with the set-up.
  std::vector<tFileChordV5> items;
  tSetupItemsRead itemsRead = tSetupItemsRead::None;
  const bool loaded = LoadExerciseFileWithItems(fileName, loadedSetup, silent, items, itemsRead);
  std::vector<tSetupItemNote> itemNotes;
  std::unique_ptr<TToneDataV5> library;
  if (loaded) {
    if (itemsRead == tSetupItemsRead::Taken) {
      library = std::make_unique<TToneDataV5>(ToneData);
      itemNotes = TakeInSetupItems(loadedSetup, *library, items);
    }
  }

  // Either way every exercise starts again below: the practices are offered
  // for storing first, also when a silent load falls back to the built-in set-up.
  if (loaded || silent) {
    const bool tutor = tutorMode;
    uint16_t found = 0;
    if (ExercisesWithAnswers(0x0FFF, MinAnswersForResult(tutor), found) &&
        AskToStorePractices(Text(5008), Text(98), ShortPracticeNote(MinAnswersForResult(tutor)), MB_YESNO_QUESTION) ==
            IDYES) {
      // Results that could not be stored stay in their exercises, and the
      // set-up that would clear them is not taken.
      if (StoreResults(found, false, false) != found) return false;
    }
  }

  if (loaded) {
    ExerciseSetup = loadedSetup;
    SetupFileName = fileName;
    SetupReloaded = true;
    if (library && std::memcmp(library.get(), &ToneData, sizeof ToneData) != 0) {
      ToneData = *library;
      // Items brought in are kept (a tutor's library stays the tutor's).
      if (!tutorMode) CustomItemsModified = !(RightCustomItems && SaveLibraryItems());
    }
  } else if (silent) {
    // A set-up file that is there but could not be taken (cut short,
    // damaged, of another kind) is named once; a missing one is no news.
    const std::string path = ExpandCommonPath(fileName);
    std::error_code error;
    if (!path.empty() && std::filesystem::is_regular_file(path, error))
      ReportDamagedFileOnce(path, FormatDataText(DataLanguageText(5952, "The set-up file %s could not be read"), path),
                            DataLanguageText(5953, "The default set-up is in use. The file itself was not changed."));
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
  if (loaded) {
    if (itemsRead == tSetupItemsRead::Taken) ReportSetupItemNotes(itemNotes);
    else ReportItemsNotTaken(fileName, itemsRead, ExerciseSetup, ToneData, userOpens);
    ReportMissingCustomItems(MissingCustomItems(ExerciseSetup, ToneData));
  }
  return loaded;
}

bool tHmtKernel::SaveExerciseSetup(const std::string& fileName, bool version4) {
  // The custom items it asks go beside it, so that another computer asks
  // these and not its own items of the same numbers.
  bool itemsSaved = false;
  if (!SaveExerciseFileWithItems(fileName, ExerciseSetup, version4, &ToneData, &itemsSaved)) {
    ShowErrorBox("Error saving Exercise setup", std::string());
    return false;
  }
  if (!itemsSaved) {
    // Said as what the set-up went without: the items of this computer it
    // asks, which another computer will not find with it.
    const QString list = HeldCustomItemList(ExerciseSetup, ToneData);
    ShowErrorBox(Text(5982), (list.isEmpty() ? std::string() : Text(5960) + "\r\n" + list.toStdString() + "\r\n") +
                                 SetupItemsFileName(fileName));
  }
  if (version4) Prompts().ShowTip(1, false, false);
  SetupFileName = fileName;
  SetupModified = false;
  Controls().SetEnabled(tControlId::Action_SaveExSetup, SetupModified && RightSetupFiles);
  SetWindowCaption(SetupFileCaption(SetupFileName));
  if (CurrentUser) CurrentUser->User.NamedSetup = IsAutosaveFile(SetupFileName) ? 0 : 1;
  return true;
}

bool tHmtKernel::SaveLibraryItems() {
  std::vector<tMovedCustomItem> moved;
  const bool saved = SaveCustomItems(ToneData, &moved);
  // A new melody scale that had to move past the numbers the melody can
  // ask: the melody takes the major scale, and the user hears why.
  if (const int to = MoveSetupItems(ExerciseSetup, moved))
    ShowMessageBox(LanguageBinder().ExerciseName(ex9MeloDict),
                   FormatChecked(LanguageTextOr(5962, "The new scale it asked had to move to item %d: another program "
                                                      "saved its own scale under its number. This exercise asks "
                                                      "scales up to 50 only, so it now uses the major scale."),
                                 {to}),
                   QString(), MB_OK);
  return saved;
}

void tHmtKernel::TakeChangedCustomItems() {
  if (tutorMode || !::TakeChangedCustomItems(ToneData)) return;
  for (int n = 1; n <= 12; ++n)
    if (tLibraryPart part; ExerciseLibraryPart(n, part)) ItemsChangedFor |= ExerciseBit(n);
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
