// Settings-store values: first-start flag, MIDI devices, delay compensation.
#include "data/DataAxs_StoreValues.h"

#include <QString>

#include <exception>
#include <stdexcept>

#include "data/DataAxs.h"
#include "data/MessageBox.h"
#include "data/SharedRegistry.h"

std::string InputDeviceName;
std::string OutputDeviceName;

namespace {

const QString kProgramSection = QString::fromLatin1(kProgramStoreSection);
const QString kMidiSection = QString::fromLatin1(kMidiStoreSection);

// The text as a Word; raises on anything else, as a conversion would.
uint16_t ParseDelay(const QString& text) {
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok, 10);
  if (!ok) throw std::invalid_argument("'" + text.toStdString() + "' is not a valid integer value");
  if (v < 0 || v > 65535) throw std::out_of_range("Range check error: " + text.toStdString());
  return uint16_t(v);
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
    ShowErrorBox(std::string("Error reading from registry"), std::string(e.what()));
  }
  return result;
}

void ReadMidiValues(std::string& outputName, std::string& inputName, uint16_t& delay) {
  TIniFile* store = SettingsStore.get();
  if (!store) {
    delay = 0;
    return;
  }
  if (store->ValueExists(kMidiSection, "Syncrodelay") &&
      !store->ReadString(kMidiSection, "Syncrodelay", QString()).isEmpty())
    delay = ParseDelay(store->ReadString(kMidiSection, "Syncrodelay", "0"));
  else
    delay = 0;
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
  // The record's field is packed: read through a local. A raised error
  // leaves the record's delay as it was.
  uint16_t delay = ProgramSettingsRec.SoundCardDelay;
  ReadMidiValues(OutputDeviceName, InputDeviceName, delay);
  ProgramSettingsRec.SoundCardDelay = delay;
}

void WriteMidiSettings() {
  TIniFile* store = SettingsStore.get();
  if (!store) return;
  store->WriteString(kMidiSection, "InputDevice", QString::fromStdString(InputDeviceName));
  store->WriteString(kMidiSection, "OutputDevice", QString::fromStdString(OutputDeviceName));
  store->WriteString(kMidiSection, "Syncrodelay", QString::number(ProgramSettingsRec.SoundCardDelay));
}
