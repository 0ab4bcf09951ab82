// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a lesson's option record can run in its exercise: every field in
// its range, something to ask (items that exist in the library, note values
// that fit the bars, a scale for the melody) and enough choices to make a
// question. The course writer refuses a lesson that fails, and the courses'
// tests check every lesson of the shipped tutors with it.
#pragma once

#include <cstdint>
#include <string>

struct TToneDataV5;

// options: the 168-byte option record of a lesson of exercise 1..12.
// Returns true, or false with the reason in `why`.
bool CheckLessonOptions(int exercise, const uint8_t* options, const TToneDataV5& library, std::string& why);
