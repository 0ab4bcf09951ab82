// SPDX-License-Identifier: GPL-3.0-or-later
// One fuzz target per reader of outside input. Each takes any bytes and must
// neither crash, hang nor allocate without bound. Built as libFuzzer targets
// by `make fuzz` (clang) and replayed over their seed corpora by the ordinary
// test program (tests/fuzz/corpus/<name>/).
#pragma once

#include <cstddef>
#include <cstdint>

namespace hmfuzz {

// The data files: the first byte picks the file (results, users, settings,
// common, class, high scores, users file with its mirror), the rest is its
// content; each is loaded, changed, rewritten (converted, for results) and
// loaded again.
void DataFiles(const uint8_t* data, size_t size);
// An exercise set-up file (.hmt), any version.
void SetupFile(const uint8_t* data, size_t size);
// The custom item library ("Chord.da5") merged into the built-in library.
void ItemLibrary(const uint8_t* data, size_t size);
// A tutor file: its header from memory, then its lessons from the file with
// every check, its high-score file beside it and a user's tutor selection.
void TutorFile(const uint8_t* data, size_t size);
// A language file.
void LanguageFile(const uint8_t* data, size_t size);
// The program-wide settings store (reg.ini) and the values read from it.
void RegIni(const uint8_t* data, size_t size);
// One incoming MIDI packet.
void MidiPacket(const uint8_t* data, size_t size);
// A sound file played by the program.
void WaveFile(const uint8_t* data, size_t size);
// A user-data package (zip) and the results file inside it, imported into a
// user of a scratch data root.
void ExportPackage(const uint8_t* data, size_t size);

struct TFuzzTarget {
  const char* Name;
  void (*Run)(const uint8_t* data, size_t size);
};

inline constexpr TFuzzTarget kFuzzTargets[] = {
    {"data_files", &DataFiles},       {"setup_file", &SetupFile}, {"item_library", &ItemLibrary},
    {"tutor_file", &TutorFile},       {"language_file", &LanguageFile}, {"reg_ini", &RegIni},
    {"midi_packet", &MidiPacket},     {"wave_file", &WaveFile},   {"export_package", &ExportPackage},
};

}  // namespace hmfuzz
