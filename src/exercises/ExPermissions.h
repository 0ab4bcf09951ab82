// The permission block of an exercise's option record as the exercise
// protocol uses it. The stored records live in the data layer; until its
// header is available this declares the same names with the same layout.
#pragma once

#if __has_include("data/DataAxs_Records.h")
#include "data/DataAxs_Records.h"
#else
#include <cstdint>

enum tControlledSetting : uint8_t {
  lsMultChoice, lsPiano, lsGuitar, lsStaff, lsMidiIn, lsWave, lsPlayToneOnClick, lsShowFirstTone,
  lsShowKeySignature, lsTempoChange, lsRepeatRhythm, lsEvaluateLength, lsAutoReplayQuestion,
  lsAutoNewQuestion, ls1, ls2, ls3, ls4, ls5, ls6, ls7, lsToneNaming, lsNoteID, lsAutoAnswer,
  lsShowKeyName, lsMaxPlayQuestion, lsAnswerTimeLimit, ls8, ls9, ls10, ls11, ls12
};
using tControlledSettings = uint32_t;
constexpr uint32_t SettingBit(tControlledSetting s) { return 1u << s; }

#pragma pack(push, 1)
struct tExPermissions {
  tControlledSettings UserSettings;
  tControlledSettings ForcedOn;
  uint8_t ToneNaming;
  uint8_t NoteIdentification;
  uint8_t MaxPlayQuestion;
  uint8_t AutoNewDelay;
  uint8_t AutoReplayDelay;
  uint8_t AnswerTimeLimit;
  uint8_t AutoAnswer;
  uint8_t Spare;
};
#pragma pack(pop)
static_assert(sizeof(tExPermissions) == 16);
#endif
