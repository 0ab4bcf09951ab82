// SPDX-License-Identifier: GPL-3.0-or-later
// Settings-store values: first-start flag, MIDI devices, delay compensation.
#include "data/DataAxs_StoreValues.h"

#include <QString>

#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "data/DataAxs.h"
#include "data/DataAxs_RecordIO.h"
#include "data/MessageBox.h"
#include "data/SharedRegistry.h"

std::string InputDeviceName;
std::string OutputDeviceName;

namespace {

const QString kProgramSection = QString::fromLatin1(kProgramStoreSection);
const QString kMidiSection = QString::fromLatin1(kMidiStoreSection);

// The text as a Word, or nothing when it is no whole number in 0..65535.
std::optional<uint16_t> ParseDelay(const QString& text) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok, 10);
  if (!ok || v < 0 || v > 65535) return std::nullopt;
  return uint16_t(v);
}

// A store that cannot be read is said once per run and file: every reader
// meets it at start-up.
std::set<std::string>& SaidStoreErrors() {
  static std::set<std::string> said;
  return said;
}

void ReportUnreadableStore(const std::exception& e) {
  if (!SaidStoreErrors().insert(e.what()).second) return;
  ShowErrorBox(RegistryErrorTitle(e),
               std::string(e.what()) + "\r\n" +
                   DataLanguageText(5926, "The settings of every user stay as they were stored."));
}

}  // namespace

bool ReadFirstTimeFlag() {
  bool result = true;
  TIniFile* store = SettingsStore.get();
  if (!store) return result;
  try {
    if (store->ValueExists(kProgramSection, "Firsttime"))
      result = store->ReadString(kProgramSection, "Firsttime", "TRUE") == QLatin1String("TRUE");
    if (result) store->WriteString(kProgramSection, "Firsttime", "FALSE");
  } catch (const std::exception& e) {
    ReportUnreadableStore(e);
  }
  return result;
}

void ReadMidiValues(std::string& outputName, std::string& inputName, uint16_t& delay) {
  TIniFile* store = SettingsStore.get();
  if (!store) {
    delay = 0;
    return;
  }
  const QString text =
      store->ValueExists(kMidiSection, "Syncrodelay") ? store->ReadString(kMidiSection, "Syncrodelay", QString()) : QString();
  if (text.isEmpty()) {
    delay = 0;
  } else if (const auto parsed = ParseDelay(text)) {
    delay = *parsed;
  } else {
    // A value that does not parse leaves the delay the caller had (the
    // user's own setting), with a note; it never costs any other setting.
    ShowErrorBox(std::string("A value in the program-wide settings store is not valid"),
                 "Syncrodelay=" + text.left(40).toStdString() + " is no whole number from 0 to 65535; the delay of " +
                     std::to_string(delay) + " ms stays in use.");
  }
  if (store->ValueExists(kMidiSection, "InputDevice")) {
    const QString name = store->ReadString(kMidiSection, "InputDevice", QString());
    if (!name.isEmpty()) inputName = name.toStdString();
  }
  if (store->ValueExists(kMidiSection, "OutputDevice")) {
    const QString name = store->ReadString(kMidiSection, "OutputDevice", QString());
    if (!name.isEmpty()) outputName = name.toStdString();
  }
}

void ReadMidiSettings() {
  OutputDeviceName.clear();
  InputDeviceName.clear();
  // The record's field is packed: read through a local. A store that cannot
  // be read leaves the record as it was (said once): the user's settings are
  // never traded for defaults nobody chose.
  uint16_t delay = ProgramSettingsRec.SoundCardDelay;
  try {
    ReadMidiValues(OutputDeviceName, InputDeviceName, delay);
  } catch (const TIniFileError& e) {
    ReportUnreadableStore(e);
    return;
  }
  ProgramSettingsRec.SoundCardDelay = delay;
}

void WriteMidiSettings() {
  TIniFile* store = SettingsStore.get();
  if (!store) return;
  try {
    store->WriteString(kMidiSection, "InputDevice", QString::fromStdString(InputDeviceName));
    store->WriteString(kMidiSection, "OutputDevice", QString::fromStdString(OutputDeviceName));
    store->WriteString(kMidiSection, "Syncrodelay", QString::number(ProgramSettingsRec.SoundCardDelay));
  } catch (const TIniFileError& e) {
    if (SaidStoreErrors().count(e.what())) return;  // the same unreadable store, said at start-up
    throw;
  }
}
