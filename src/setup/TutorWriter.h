// SPDX-License-Identifier: GPL-3.0-or-later
// Builds a version-5 tutor file from a readable JSON course description.
// Used by the course-building tool; the program itself only reads tutors.
//
// {
//   "title": "...", "description": "...", "author": "...",
//   "lessons": [ { "exercise": 1..12, "title": "...", "text": "...",
//                  "pass": 80, "lower": 50, "questions": 20, "points": 20,
//                  "options": { named fields, see TutorWriter.cpp } }, ... ]
// }
// A lesson whose options cannot run in its exercise (CheckLessonOptions)
// is refused like a field out of range. Lessons may come in any order; they are stored grouped by exercise in
// the order given. Texts are stored in the legacy page of the charset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file's bytes, or false with a message naming the faulty field.
bool BuildTutorFile(const std::string& json, int charset, std::vector<uint8_t>& file, std::string& error);
