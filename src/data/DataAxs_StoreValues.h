// SPDX-License-Identifier: GPL-3.0-or-later
// Values kept in the program-wide settings store ("reg.ini") because they
// belong to the computer, not to a user: the first-start flag, the chosen
// MIDI devices and the sound-card delay compensation.
#pragma once

#include <cstdint>
#include <string>

// Sections of the store, written as they stand.
inline constexpr const char* kProgramStoreSection = "\\SOFTWARE\\Corvane\\Harmonaut Studio\\5.0";
inline constexpr const char* kMidiStoreSection = "\\SOFTWARE\\Corvane\\Harmonaut Studio\\5.0\\MIDI";

// The chosen MIDI input device (empty: none) and output device (empty: the
// built-in synthesizer).
extern std::string InputDeviceName;
extern std::string OutputDeviceName;
// The same under the names the windows use.
inline std::string& MidiInDeviceName = InputDeviceName;
inline std::string& MidiOutDeviceName = OutputDeviceName;

// True on the first start on this computer ("Firsttime" missing or exactly
// "TRUE"); then "FALSE" is written. A store error is shown as "Error
// reading from registry" and the result computed so far is returned.
bool ReadFirstTimeFlag();

// Reads "Syncrodelay" into delay (0 when missing or empty) and the two device
// names (left as they are when missing or empty). A delay that is no whole
// number in 0..65535 is reported and leaves delay as it was; store errors are raised to
// the caller (std::exception), the names not yet reached keep their values.
void ReadMidiValues(std::string& outputName, std::string& inputName, uint16_t& delay);
// Empties both device names, then reads them and SoundCardDelay of
// ProgramSettingsRec from the store. A store that cannot be read is reported
// (once) and leaves ProgramSettingsRec as it is.
void ReadMidiSettings();
// Writes InputDevice, OutputDevice and Syncrodelay (SoundCardDelay of
// ProgramSettingsRec). Store errors are raised to the caller, but for a store
// already said to be unreadable.
void WriteMidiSettings();
