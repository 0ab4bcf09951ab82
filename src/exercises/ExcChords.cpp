// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/ExcChords.h"

#include <algorithm>

#include "theory/NoteUtils.h"

namespace {

// Copies the permission block and runs the common part of loading.
void LoadItemOptions(tExTonesID& e, const tChordExSetupV5& o, tLibraryPart part, int count) {
  // The permissions are copied before the base loading runs, the same order every loader in this
  // file keeps.
  e.Permissions = o.Permissions;
  e.TExerciseBaseClass::LoadSettings();
  // Library() gives a const reference; the const is cast away so that its names, definitions and
  // counts can be handed to LoadSelection.
  TToneDataV5& lib = const_cast<TToneDataV5&>(e.Library());
  e.LoadSelection(o, count, lib.Names(part), lib.Defs(part), lib.Counts(part));
}

}  // namespace

// Styles is 1-based up to StyleCount, so index 0 is never touched; only the plain up and down
// arpeggios are swapped for their held forms, and every other style, held ones included, stays as
// it is.
void UseHeldArpeggios(tExTonesID& e) {
  for (int s = 1; s <= e.StyleCount; ++s) {
    if (e.Styles[size_t(s)] == ptArpUp) e.Styles[size_t(s)] = ptArpUpKling;
    if (e.Styles[size_t(s)] == ptArpDown) e.Styles[size_t(s)] = ptArpDownKling;
  }
}

namespace {
// The chord and inversion exercises: their items from Part, diatonic roots
// of triads in place of intervals, held arpeggios.
void LoadChordOptions(tExTonesID& e, const tChordExSetupV5& o, tLibraryPart part) {
  LoadItemOptions(e, o, part, kLibraryItems);
  // Only crDiatonicInterval is replaced, by crDiatonicTriad; any other root position the options
  // gave is kept.
  if (e.RootPosition == crDiatonicInterval) e.RootPosition = crDiatonicTriad;
  UseHeldArpeggios(e);
}
}  // namespace

tExChordID::tExChordID() : tExTonesID(ex1ChordID, 12, true, 27, 1) {}
void tExChordID::LoadSettings() { LoadChordOptions(*this, CurrentSetup().Ex1, lpChordTypes); }

tExIntervalID::tExIntervalID() : tExTonesID(ex2IntvID, 12, true, 37, 2) {}
void tExIntervalID::LoadSettings() {
  // Unlike the chord loaders this takes a fixed 37 items rather than kLibraryItems, and it leaves
  // the root position as loaded.
  LoadItemOptions(*this, CurrentSetup().Ex2, lpIntervals, 37);
  UseHeldArpeggios(*this);
}

tExChordInvID::tExChordInvID() : tExTonesID(ex7ChordInv, 12, true, 26, 1) {}
void tExChordInvID::LoadSettings() { LoadChordOptions(*this, CurrentSetup().Ex7, lpInversions); }

tExScaleID::tExScaleID() : tExTonesID(ex8ScaleID, 12, false, 31, 1) {}
void tExScaleID::LoadSettings() {
  LoadItemOptions(*this, CurrentSetup().Ex8, lpScales, kLibraryItems);
  // The scale exercise always starts on the root of the key and always plays a plain ascending
  // arpeggio; UseHeldArpeggios is not called here, so the style is not turned into its held form.
  RootPosition = crRootOfKey;
  CurrentPlayStyle = ptArpUp;
}

tExChordProgID::tExChordProgID() : tExTonesID(ex10ChordProg, 12, true, 0, 1) {}
void tExChordProgID::LoadSettings() {
  const tChordExSetupV5& o = CurrentSetup().Ex10;
  Permissions = o.Permissions;
  TExerciseBaseClass::LoadSettings();
  TToneDataV5& lib = const_cast<TToneDataV5&>(Library());
  // Each of the kLibraryItems progression names is made from its definition and count by
  // ProgressionText, so the selection shows the progressions as written steps.
  std::array<tString51, kLibraryItems> names{};
  for (int i = 0; i < kLibraryItems; ++i)
    names[size_t(i)] = ProgressionText(lib.Progressions.Defs[i], lib.Progressions.Count[i]).toStdString();
  LoadSelection(o, kLibraryItems, names.data(), lib.Progressions.Defs, lib.Progressions.Count);
  RootPosition = crRootOfKey;
  UseHeldArpeggios(*this);
  // Cleared first so that only the chord types of the items now selected are marked.
  ChordQualityShown.fill(false);
  for (int n = 1; n <= ItemCount; ++n) {
    // ButtonItem maps button n (1 to ItemCount) to its library item, and only the item's first
    // variant is read.
    const tChordItem& def = ItemRecs[ButtonItem[size_t(n)]].Variants[0];
    for (int j = 0; j < def.Count; ++j) {
      const int t = def.Tones[size_t(j)].ChordType;
      // Types 0 to 16 keep their own index, 23 goes to 17 and 25 to 18; any other type lands on
      // index 0. Type 23, for example, marks ChordQualityShown[17].
      const int idx = t <= 16 ? t : t == 23 ? 17 : t == 25 ? 18 : 0;
      ChordQualityShown[size_t(idx)] = true;
    }
  }
  TonicPlaying = false;
}
void tExChordProgID::CheckAnswer() { EvaluateAnswer(-1, -1, -1); }

tExIntervalSing::tExIntervalSing() : tExTonesID(ex12IntvSing, 12, true, 37, 2) {}
void tExIntervalSing::LoadSettings() {
  const tChordExSetupV5& o = CurrentSetup().Ex12;
  Permissions = o.Permissions;
  TExerciseBaseClass::LoadSettings();
  const TToneDataPartV5& iv = Library().Intervals;
  // Items 1..25 are the intervals, 26..49 the intervals 2..25 asked downwards.
  std::array<tString51, kLibraryItems> names{};
  std::array<tBasicChord, kLibraryItems> defs{};
  std::array<uint8_t, kLibraryItems> counts{};
  for (int i = 1; i <= 49; ++i) {
    // i = 26 reads source 2 and i = 49 reads source 25, so the downward items start at the second
    // interval.
    const int src = i <= 25 ? i : i - 24;
    names[size_t(i - 1)] = iv.Names[src - 1];
    defs[size_t(i - 1)] = iv.Defs[src - 1];
    counts[size_t(i - 1)] = iv.Count[src - 1];
  }
  // Only the first 49 entries are passed; the rest of the arrays stay default-constructed.
  LoadSelection(o, 49, names.data(), defs.data(), counts.data());
  // Interval singing has exactly two styles, plain up and plain down, whatever the options held.
  Styles[1] = ptArpUp;
  Styles[2] = ptArpDown;
  StyleCount = 2;
}

void tExIntervalSing::ShowQuestionInfo() {
  // With fewer than two question tones there is no interval to sing, so the base class's text is
  // shown instead.
  if (ToneCount < 2) {
    tExTonesID::ShowQuestionInfo();
    return;
  }
  // Unlike KeyRelativeNaming, this does not also depend on whether the key is held back before the
  // answer.
  const bool useKey = Settings.ShowKeySignature || PlayTonic;
  const std::string label =
      ToneLabel(StaffKey, useKey, QuestionTones[size_t(std::clamp<int>(RefIndex, 0, 1))].Note).toStdString();
  // Only the two upward arpeggio styles count as up; every other style, simultaneous included,
  // takes the downward text.
  const bool up = CurrentPlayStyle == ptArpUp || CurrentPlayStyle == ptArpUpKling;
  std::string text = ExKernel().LanguageText(up ? txSingUp : txSingDown);
  if (QuestionTones[0].Note.Tone == QuestionTones[1].Note.Tone) {
    // A unison goes neither up nor down: the ascending text without its
    // direction word (the phrase of the ascending interval-name format).
    const std::string upFormat = IntervalNameFormat(false).toStdString();
    const auto at = upFormat.find("%s");
    text = ExKernel().LanguageText(txSingUp);
    const auto phrase = at == std::string::npos ? std::string::npos : text.find(upFormat);
    if (phrase != std::string::npos) text.replace(phrase, upFormat.size(), "%s");
  }
  const std::string name = ItemRecs[Item].Name;
  // The first "%s" gets the item name and the next one the tone label; a placeholder the text
  // lacks simply leaves its argument out.
  for (const std::string& arg : {name, label}) {
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, arg);
  }
  // An empty language text falls back to the name and the label joined by a space.
  if (text.empty()) text = name + " " + label;
  SetInfoText(text);
}
