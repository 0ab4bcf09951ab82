// SPDX-License-Identifier: GPL-3.0-or-later
// The controls the item and the melody page share: the key and root
// movement group (random within a tone range, or advanced with the
// keys-and-roots dialog) and the tonic played before a question, with the
// bytes they are stored in:
//  - range and root: bit $10 advanced movement, low nibble the tone-range
//    entry (0 one octave, 1 two, 2 three octaves);
//  - tonic: low nibble 1 = play the tonic; high nibble 1 root tones,
//    2 cadence, 3 root chord (any other value reads as root tones).
#pragma once

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QObject;
class QPushButton;
class QRadioButton;
class QWidget;

struct tKeyMovementControls {
  QGroupBox* Group = nullptr;
  QRadioButton* Random = nullptr;
  QLabel* RangeLabel = nullptr;
  QComboBox* Range = nullptr;
  QRadioButton* Advanced = nullptr;
  QPushButton* Edit = nullptr;

  void Load(uint8_t rangeAndRoot) const;
  uint8_t Stored() const;
  // The range with random movement, Edit with advanced movement (when the
  // dialog behind it can be opened).
  void Update(bool editAvailable) const;
  // A click on either movement calls changed, one on Edit calls edit.
  void Connect(QObject* context, const std::function<void()>& changed, const std::function<void()>& edit) const;
};
// GroupBox_KeysNroot with its controls, random movement chosen.
tKeyMovementControls MakeKeyMovementGroup(QWidget* parent);

struct tTonicControls {
  QCheckBox* Play = nullptr;
  QRadioButton* RootTones = nullptr;
  QRadioButton* RootChord = nullptr;
  QRadioButton* Cadence = nullptr;

  void Load(uint8_t tonicOptions) const;
  uint8_t Stored() const;
  // The three kinds are enabled while the tonic is played.
  void Update() const;
};
// The play-tonic box (named checkName) and the three kinds, in parent;
// the caller lays them out.
tTonicControls MakeTonicControls(QWidget* parent, const char* checkName);
