// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/KernelResults.h"

#include <algorithm>

#include "data/DataAxs_Records.h"
#include "kernel/KernelModule.h"

// Every kind first gets its caption, width 150 and is made visible. Then tutor and details are
// hidden, and the detail-texts kind gets an empty caption, width 0 and is hidden.
TResultColumns InitialResultColumns() {
  TResultColumns t;
  // One caption per kind, in the order of the rc constants. The empty ninth entry belongs to
  // rcDetailTexts, which is no column.
  const char* const captions[kResultColumnKinds] = {"Date",     "Time",        "Tutor", "Level", "Attempts",
                                                     "Duration", "Answer Time", "Score", "",      "Details"};
  for (int k = 0; k < kResultColumnKinds; ++k) {
    t[size_t(k)].Caption = QString::fromLatin1(captions[k]);
    t[size_t(k)].Width = 150;
    t[size_t(k)].Visible = true;
  }
  t[rcTutor].Visible = false;
  t[rcDetailTexts] = {QString(), 0, false};
  t[rcDetails].Visible = false;
  return t;
}

void ResultColumnsFromSettings(const TFileSettingsV5& settings, TResultColumns& table) {
  for (int k = 0; k < kResultColumnKinds; ++k) {
    // The settings' entries 0..9 follow the same order as the table's kinds.
    const TUserListcolV5& c = settings.ResultListColumns[k];
    table[size_t(k)].Visible = c.Visible != 0;
    // A damaged width would make the column unusable.
    table[size_t(k)].Width = std::clamp<int32_t>(c.Width, 0, 2000);
  }
}

void ResultColumnsToSettings(const TResultColumns& table, TFileSettingsV5& settings) {
  for (int k = 0; k < kResultColumnKinds; ++k) {
    TUserListcolV5& c = settings.ResultListColumns[k];
    c.Visible = table[size_t(k)].Visible ? 1 : 0;
    // The width is written back as it stands; only reading clamps it.
    c.Width = table[size_t(k)].Width;
  }
}

// Null until the results layer has attached its window.
IResultsWindow* ResultsWindow() { return KernelModule().ResultsWindow(); }
