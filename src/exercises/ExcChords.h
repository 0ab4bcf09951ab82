// SPDX-License-Identifier: GPL-3.0-or-later
// The item exercises of the tone family: chord identification (1), interval
// identification (2), chord inversions (7), scale identification (8), chord
// progressions (10) and interval singing (12). Each takes its options from
// its record of the current exercise set-up and its items from the library.
#pragma once

#include "exercises/ExTonesID.h"

class tExChordID : public tExTonesID {
 public:
  tExChordID();
  void LoadSettings() override;
};

class tExIntervalID : public tExTonesID {
 public:
  tExIntervalID();
  void LoadSettings() override;
};

class tExChordInvID : public tExTonesID {
 public:
  tExChordInvID();
  void LoadSettings() override;
};

class tExScaleID : public tExTonesID {
 public:
  tExScaleID();
  void LoadSettings() override;
};

class tExChordProgID : public tExTonesID {
 public:
  tExChordProgID();
  void LoadSettings() override;
  void CheckAnswer() override;
};

class tExIntervalSing : public tExTonesID {
 public:
  tExIntervalSing();
  void LoadSettings() override;
  void ShowQuestionInfo() override;
};

// Arpeggio up and down of the chord exercises play with held tones.
void UseHeldArpeggios(tExTonesID& Exercise);
