// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz targets of the tutor files and the language files.
#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include <QByteArray>

#include <string>

#include "kernel/LanguageFile.h"
#include "data/DataAxs_HighScore.h"
#include "data/DataAxs_RecordIO.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "setup/TutorAxs.h"

namespace hmfuzz {

// The header is parsed straight from the input bytes before any file exists; only then are the
// same bytes written to the common folder for the installed reader and lesson loading to read
// back.
void TutorFile(const uint8_t* data, size_t size) {
  Root();
  const std::string path = CommonFolderPath() + "Fuzz.tut";
  tTutorHeaderV5 header;
  ReadTutorHeader(data, size, header);
  Put(path, data, size);
  InstallTutorHeaderReader();
  // A high-score file of some other layout beside it, as a pupil left it.
  const std::string his = HighscoreFileName(path);
  // A ".old" file left by an earlier input is removed first, so each run starts from the same
  // files beside the tutor.
  RemoveDataFile(his + ".old");
  static const uint8_t kOtherHighScores[100] = {3, 0, 0, 0, 1, 0, 2, 0, 3, 0};
  // A fixed 100-byte file, zero past its first ten bytes, so loading and saving meet high scores
  // not written for this tutor.
  Put(his, kOtherHighScores, sizeof kOtherHighScores);
  if (LoadTutorLessons(path)) {
    TFileUserV5 user = DefaultUserRecord();
    user.UserId = 5;
    // Saving and reading back high scores only runs when the lessons loaded, once for each
    // exercise number from 1 to 12.
    for (int ex = 1; ex <= 12; ++ex) SaveHighscore(path, user, ex, 50, 1);
    std::string title;
    LoadHighscoreList(his, title);
  }
  ClearTutorLessons();
  TFileUserV5 user = DefaultUserRecord();
  user.UserId = 5;
  user.Tutor.TutorKind = 2;
  // The user's custom tutor names the same file through the common-folder mark, so the selection
  // must resolve the mark to reach it.
  user.Tutor.CustomTutorFile.Assign(std::string(kCommonFolderMark) + "/Fuzz.tut");
  SelectUserTutor(user, false);
  ClearTutorLessons();
  GetTutorTitle(path);
  // Caches are cleared and the header reader reset to null, so the next input sees none of this
  // input's state.
  ClearTutorTitleCache();
  SetTutorHeaderReader(nullptr);
}

void LanguageFile(const uint8_t* data, size_t size) {
  ParseLanguageFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
}

}  // namespace hmfuzz
