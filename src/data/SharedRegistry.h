// SPDX-License-Identifier: GPL-3.0-or-later
// The program-wide settings store: a plain INI file "reg.ini" in the hidden
// shared folder, used by every user of the computer. Section names are
// written exactly as given (backslashes included); sections and keys match
// without regard to case. Every operation reads the file afresh and every
// write goes to the disk at once, so running programs see each other's
// values. Values never hold line breaks: a CR or LF in a written value
// becomes a blank.
#pragma once

#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

// Raised when the store file cannot be read or written.
class TIniFileError : public std::runtime_error {
 public:
  enum class TAction { Reading, Writing };
  explicit TIniFileError(const std::string& what, TAction action = TAction::Reading)
      : std::runtime_error(what), action_(action) {}
  bool Writing() const { return action_ == TAction::Writing; }

 private:
  TAction action_;
};

// The title of the box that reports a failure of the store: "Error writing
// to registry" for a failed write, else "Error reading from registry".
std::string RegistryErrorTitle(const std::exception& e);

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  bool ValueExists(const QString& section, const QString& name) const;
  bool SectionExists(const QString& section) const;
  QString ReadString(const QString& section, const QString& name, const QString& def) const;
  void WriteString(const QString& section, const QString& name, const QString& value);
  void DeleteKey(const QString& section, const QString& name);
  void EraseSection(const QString& section);

 private:
  QString Load() const;
  void Save(const QString& text);
  std::string fileName_;
};

// The hidden shared folder of the store (with "/"), set by CreateSharedRegistry.
extern std::string SettingsStoreFolder;
// The store; nullptr when its folder could not be made.
extern std::unique_ptr<TIniFile> SettingsStore;

// The store for callers that may find none: raises TIniFileError
// ("The settings store is not available") when it is absent, so a caller
// that reports store errors handles a missing store the same way.
TIniFile& RequireSettingsStore();

// Makes sure the folder exists (new folders get the shared folder mode) and
// creates SettingsStore on it; shows "Error creating registry data" and
// leaves the store absent when the folder cannot be made.
bool CreateSharedRegistry();
// The value for a store value: line breaks become blanks.
QString IniSafeValue(const QString& value);
