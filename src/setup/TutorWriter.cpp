// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/TutorWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>

#include "data/DataAxs_Records.h"
#include "data/DataAxs_TextConv.h"
#include "data/MacPlatform_CodePages.h"
#include "setup/TutorAxs.h"
#include "setup/TutorLessonCheck.h"

namespace {

// A dedicated exception type means the catch in BuildTutorFile only turns the writer's own
// failures into messages; any other exception passes through.
struct tWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Messages read "where: what", for example "lesson 3.pass: a whole number 0..100 is wanted".
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw tWriteError(where + ": " + what); }

// Only JSON numbers are accepted, so the string "80" fails the first test. Fractions fail the
// second test, so 80.5 is refused even inside the range.
int Int(const QJsonValue& v, const std::string& where, int lo, int hi) {
  if (!v.isDouble()) Fail(where, "a number is wanted");
  const double d = v.toDouble();
  if (d != double(int(d)) || d < lo || d > hi)
    Fail(where, "a whole number " + std::to_string(lo) + ".." + std::to_string(hi) + " is wanted");
  return int(d);
}

bool Bool(const QJsonValue& v, const std::string& where) {
  if (!v.isBool()) Fail(where, "true or false is wanted");
  return v.toBool();
}

// A list of numbers lo..hi; each sets flags[n - base].
void Flags(const QJsonValue& v, const std::string& where, uint8_t* flags, int count, int lo, int hi, int base) {
  // The flags are cleared first, so a given list replaces the defaults entirely. An empty list
  // leaves every flag off, and duplicates simply set the same flag again. Subtracting base maps a
  // value to its slot.
  if (!v.isArray()) Fail(where, "a list is wanted");
  std::memset(flags, 0, size_t(count));
  for (const QJsonValue& e : v.toArray()) flags[Int(e, where, lo, hi) - base] = 1;
}

void Keys(const QJsonValue& v, const std::string& where, tRootsNkeySettings& k) {
  // Keys -6..6 land in Keys[0..12]: key -6 sets Keys[0], and key 0 sets Keys[6].
  Flags(v, where, k.Keys, 13, -6, 6, -6);
}

// Returns the position of the exact matching name. A non-string value converts to an empty string,
// matches no name and fails with the full list of names.
int Choice(const QJsonValue& v, const std::string& where, std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* n : names) {
    if (v.toString() == QLatin1String(n)) return i;
    ++i;
  }
  std::string all;
  for (const char* n : names) all += std::string(all.empty() ? "" : ", ") + n;
  Fail(where, "one of " + all + " is wanted");
}

using tField = std::function<void(const QJsonValue&, const std::string&)>;

// Every key must appear in the field map, while absent keys keep the setup's defaults. Each setter
// masks in only its own bits, so the order in which QJsonObject hands out its keys does not
// matter.
void Apply(const QJsonObject& o, const std::string& where, const std::map<QString, tField>& fields) {
  for (auto it = o.begin(); it != o.end(); ++it) {
    const auto f = fields.find(it.key());
    const std::string w = where + "." + it.key().toStdString();
    if (f == fields.end()) Fail(w, "no such option for this exercise");
    f->second(it.value(), w);
  }
}

void ChordOptions(tChordExSetupV5& s, const QJsonObject& o, const std::string& where) {
  // Packed fields: rangeOctaves 1..3 is stored 0-based in the low nibble of RangeAndRoot, and
  // rootsFromKeys is bit 4 of RangeAndRoot. playTonic is bit 0 of TonicOptions, and tonicWay is
  // its choice plus one in the high nibble. Enum fields take the position of the name in their
  // list.
  Apply(o, where, {
      {"items", [&](auto& v, auto& w) { Flags(v, w, s.Items, 120, 1, 120, 1); }},
      {"playStyle", [&](auto& v, auto& w) {
         if (!v.isArray()) Fail(w, "a list is wanted");
         // The three play-style flags are cleared so the list replaces them. Each named style sets
         // the flag at its position (together 0, up 1, down 2).
         std::memset(s.PlayStyle, 0, 3);
         for (const QJsonValue& e : v.toArray()) s.PlayStyle[Choice(e, w, {"together", "up", "down"})] = 1;
       }},
      {"rangeOctaves", [&](auto& v, auto& w) { s.RangeAndRoot = uint8_t((s.RangeAndRoot & 0xF0) | (Int(v, w, 1, 3) - 1)); }},
      {"keys", [&](auto& v, auto& w) { Keys(v, w, s.RootsNkeys); }},
      {"lowestTone", [&](auto& v, auto& w) { s.RootsNkeys.LowestTone = uint8_t(Int(v, w, 21, 108)); }},
      {"highestTone", [&](auto& v, auto& w) { s.RootsNkeys.HighestTone = uint8_t(Int(v, w, 21, 108)); }},
      {"bothFromOneRoot", [&](auto& v, auto& w) { s.ExtraOption = Bool(v, w); }},
      {"playTonic", [&](auto& v, auto& w) { s.TonicOptions = uint8_t((s.TonicOptions & ~1) | Bool(v, w)); }},
      {"tonicWay", [&](auto& v, auto& w) {
         // The low nibble, which holds the playTonic bit, is kept. For example, "cadence" is
         // choice 1, stored as 2 << 4 = 0x20.
         s.TonicOptions = uint8_t((s.TonicOptions & 0x0F) | ((Choice(v, w, {"rootTones", "cadence", "rootChord"}) + 1) << 4));
       }},
      {"rootsFromKeys", [&](auto& v, auto& w) { s.RangeAndRoot = uint8_t((s.RangeAndRoot & ~0x10) | (Bool(v, w) << 4)); }},
      {"rootPosition", [&](auto& v, auto& w) {
         s.RootsNkeys.RootPosition = tChordRootOptions(Choice(
             v, w, {"allTones", "scaleTones", "step145", "diatonicInterval", "rootOfKey", "diatonicTriad"}));
       }},
      {"voicing", [&](auto& v, auto& w) { s.ChordVoicing = tChordVoicingV5(Choice(v, w, {"root", "closed", "open"})); }},
      {"progressionVoicing", [&](auto& v, auto& w) {
         s.ProgVoicing = tChordProgVoicingV5(Choice(v, w, {"allRoot", "lastIsRoot", "randomInversion"}));
       }},
      {"addBassRoot", [&](auto& v, auto& w) { s.AddBassRoot = Bool(v, w); }},
      {"remove5thInDom7", [&](auto& v, auto& w) { s.Remove5thInDom7 = Bool(v, w); }},
  });
}

void RhythmOptions(TRhythmExSetupV5& s, const QJsonObject& o, const std::string& where) {
  // Flag lists differ in range from their arrays. Time signatures 1..14 fill 20 slots, and
  // triplets 2..5 and dotted 1..5 fill 6 slots each. Slot index is value - 1. Swing keeps eighths
  // in bit 0 and sixteenths in bit 1.
  Apply(o, where, {
      {"timeSignatures", [&](auto& v, auto& w) { Flags(v, w, s.TimeSignatures, 20, 1, 14, 1); }},
      {"noteValues", [&](auto& v, auto& w) { Flags(v, w, s.NoteValues, 6, 1, 6, 1); }},
      {"triplets", [&](auto& v, auto& w) { Flags(v, w, s.NoteValues2, 6, 2, 5, 1); }},
      {"dotted", [&](auto& v, auto& w) { Flags(v, w, s.DottedValues, 6, 1, 5, 1); }},
      {"patterns", [&](auto& v, auto& w) { Flags(v, w, s.Patterns, 16, 1, 16, 1); }},
      {"bars", [&](auto& v, auto& w) { s.NumBars = uint8_t(Int(v, w, 1, 8)); }},
      {"rests", [&](auto& v, auto& w) { s.Rests = Bool(v, w); }},
      {"ties", [&](auto& v, auto& w) { s.Ties = Bool(v, w); }},
      {"corrections", [&](auto& v, auto& w) { s.Corrections = uint8_t(Int(v, w, 1, 5)); }},
      {"strictness", [&](auto& v, auto& w) { s.Strictness = uint8_t(Choice(v, w, {"kind", "normal", "severe"})); }},
      {"tempo", [&](auto& v, auto& w) { s.Tempo = int16_t(Int(v, w, 30, 300)); }},
      {"swingEighths", [&](auto& v, auto& w) { s.Swing = uint8_t((s.Swing & ~1) | Bool(v, w)); }},
      {"swingSixteenths", [&](auto& v, auto& w) { s.Swing = uint8_t((s.Swing & ~2) | (Bool(v, w) << 1)); }},
  });
}

void MelodyOptions(TMelodyExSetupV5& s, const QJsonObject& o, const std::string& where) {
  // The scale is given 1..56 and stored 0-based, so "scale": 1 stores 0.
  Apply(o, where, {
      {"tones", [&](auto& v, auto& w) { s.NumTones = uint8_t(Int(v, w, 1, 11)); }},
      {"maxInterval", [&](auto& v, auto& w) { s.MaxInterval = uint8_t(Int(v, w, 1, 7)); }},
      {"maxAmbit", [&](auto& v, auto& w) { s.MaxAmbit = uint8_t(Int(v, w, 1, 7)); }},
      {"scale", [&](auto& v, auto& w) { s.ScaleNo = uint8_t(Int(v, w, 1, 56) - 1); }},
      {"rangeOctaves", [&](auto& v, auto& w) { s.RangeAndRoot = uint8_t((s.RangeAndRoot & 0xF0) | (Int(v, w, 1, 3) - 1)); }},
      {"keys", [&](auto& v, auto& w) { Keys(v, w, s.RootsNkeys); }},
      {"noteValues", [&](auto& v, auto& w) { Flags(v, w, s.NoteValues, 6, 1, 5, 1); }},
      {"patterns", [&](auto& v, auto& w) { Flags(v, w, s.Patterns, 16, 1, 16, 1); }},
      {"playTonic", [&](auto& v, auto& w) { s.TonicOptions = uint8_t((s.TonicOptions & ~1) | Bool(v, w)); }},
      {"rhythms", [&](auto& v, auto& w) { s.Rhythms = Bool(v, w); }},
      {"bars", [&](auto& v, auto& w) { s.NumBars = uint8_t(Int(v, w, 1, 4)); }},
      {"swingEighths", [&](auto& v, auto& w) { s.Swing = uint8_t((s.Swing & ~1) | Bool(v, w)); }},
  });
}

// Values are written little-endian, low byte first.
void PutU16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
  f[at] = uint8_t(v);
  f[at + 1] = uint8_t(v >> 8);
}

// Stored as a length byte followed by the converted bytes; capacity does not count the length
// byte. The limit applies to the legacy bytes, not the UTF-8 characters. This makes the header
// layout add up: the title takes 1 + 51 bytes from 2, the description starts at 54 (2 + 52) and
// takes 256, and the author starts at 310 (2 + 308) and ends at 350.
void PutText(std::vector<uint8_t>& f, size_t at, const std::string& utf8, size_t capacity, int charset,
             const std::string& where) {
  const std::string legacy = Utf8ToLegacy(utf8, charset);
  if (legacy.size() > capacity) Fail(where, "longer than " + std::to_string(capacity) + " bytes");
  f[at] = uint8_t(legacy.size());
  std::memcpy(f.data() + at + 1, legacy.data(), legacy.size());
}

// A missing optional field yields an empty text. A missing required field, or a present non-string
// field, fails.
std::string FieldText(const QJsonObject& o, const char* key, const std::string& where, bool required) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() && !required) return std::string();
  if (!v.isString()) Fail(where + "." + key, "a text is wanted");
  return v.toString().toStdString();
}

}  // namespace

bool BuildTutorFile(const std::string& json, int charset, std::vector<uint8_t>& file, std::string& error) {
  try {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &pe);
    if (pe.error != QJsonParseError::NoError)
      Fail("course", pe.errorString().toStdString() + " at offset " + std::to_string(pe.offset));
    if (!doc.isObject()) Fail("course", "an object is wanted");
    const QJsonObject course = doc.object();
    // Any top-level key other than the four known ones is refused, rather than ignored.
    for (auto it = course.begin(); it != course.end(); ++it)
      if (it.key() != "title" && it.key() != "description" && it.key() != "author" && it.key() != "lessons")
        Fail("course." + it.key().toStdString(), "unknown field");

    // The header is zeroed up to the lessons offset. The lesson records are appended after it at
    // the end.
    file.assign(size_t(kTutorLessonsV5Offset), 0);
    PutU16(file, 0, kTutorFormatV5);
    PutText(file, 2, FieldText(course, "title", "course", true), 51, charset, "course.title");
    PutText(file, 2 + 52, FieldText(course, "description", "course", false), 255, charset, "course.description");
    PutText(file, 2 + 308, FieldText(course, "author", "course", false), 39, charset, "course.author");
    TToneDataV5 library = DefaultItemLibrary();
    ItemLibraryNamesToLegacy(library);
    // The library is copied byte for byte into the header after its names are converted.
    std::memcpy(file.data() + kTutorLibraryOffset, &library, sizeof library);

    const QJsonValue lessonsValue = course.value("lessons");
    if (!lessonsValue.isArray()) Fail("course.lessons", "a list is wanted");
    // Index 0 is unused, so buckets 1..12 line up with exercise numbers.
    std::vector<std::vector<uint8_t>> byExercise(13);
    int index = 0;
    for (const QJsonValue& lv : lessonsValue.toArray()) {
      // Lessons are numbered from 1 in messages, in input order.
      const std::string where = "lesson " + std::to_string(++index);
      if (!lv.isObject()) Fail(where, "an object is wanted");
      const QJsonObject l = lv.toObject();
      for (auto it = l.begin(); it != l.end(); ++it) {
        static const char* known[] = {"exercise", "title", "text", "pass", "lower", "questions", "points", "options"};
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == QLatin1String(k);
        if (!ok) Fail(where + "." + it.key().toStdString(), "unknown field");
      }
      // The exercise is read first because the option setter chosen below depends on it.
      const int ex = Int(l.value("exercise"), where + ".exercise", 1, 12);
      std::vector<uint8_t> rec(size_t(kTutorItemV5Size), 0);
      PutText(rec, 0, FieldText(l, "title", where, true), 51, charset, where + ".title");
      // Record layout: byte 52 holds the exercise, 53 the points (defaulting when absent), 54 the
      // pass mark, 55 the lower mark, and 56–57 the question count.
      rec[52] = uint8_t(ex);
      rec[53] = uint8_t(l.contains("points") ? Int(l.value("points"), where + ".points", 1, 255) : kDefaultLessonPoints);
      rec[54] = uint8_t(Int(l.value("pass"), where + ".pass", 0, 100));
      rec[55] = uint8_t(l.contains("lower") ? Int(l.value("lower"), where + ".lower", 0, 100) : 0);
      // The lower mark may not exceed the pass mark: pass 80 with lower 50 is accepted, while
      // lower 90 is refused.
      if (rec[55] > rec[54]) Fail(where + ".lower", "above the pass mark");
      PutU16(rec, 56, uint16_t(Int(l.value("questions"), where + ".questions", 1, 999)));

      tExerciseSetupV5 setup = DefaultExerciseSetup();
      // A missing "options" gives an empty object and so all defaults. A present non-object also
      // converts to empty, which is why it is refused explicitly on the next line.
      const QJsonObject options = l.value("options").toObject();
      if (l.contains("options") && !l.value("options").isObject()) Fail(where + ".options", "an object is wanted");
      // ChordSetup returns null for non-chord exercises and RhythmSetup for non-rhythm ones;
      // whatever is left uses the melody setup Ex9.
      if (auto* c = setup.ChordSetup(ex)) ChordOptions(*c, options, where + ".options");
      else if (auto* r = setup.RhythmSetup(ex)) RhythmOptions(*r, options, where + ".options");
      else MelodyOptions(setup.Ex9, options, where + ".options");
      // The packed option record starts at byte 58. It is checked after packing, so the test sees
      // exactly the stored bytes.
      GetLessonSetup(ex, setup, rec.data() + 58);
      std::string why;
      if (!CheckLessonOptions(ex, rec.data() + 58, DefaultItemLibrary(), why)) Fail(where + ".options", why);

      // Conversion happens before the line-break pass, so the 2048-byte limit counts stored bytes.
      std::string text = Utf8ToLegacy(FieldText(l, "text", where, false), charset);
      // Stored line breaks are CR LF.
      std::string crlf;
      // A lone LF gains a CR in front, while an existing CR LF is left alone. For example, "a\nb"
      // becomes "a\r\nb", 4 bytes.
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
        crlf += text[i];
      }
      if (crlf.size() > size_t(kLessonTextBuffer)) Fail(where + ".text", "longer than 2048 bytes");
      if (crlf.find('\0') != std::string::npos) Fail(where + ".text", "holds a zero character");
      // The text length goes in bytes 234–235 and the text follows the fixed part, so records vary
      // in length.
      PutU16(rec, 234, uint16_t(crlf.size()));
      rec.insert(rec.end(), crlf.begin(), crlf.end());
      auto& bucket = byExercise[size_t(ex)];
      // Lessons of one exercise stay in input order inside their bucket.
      bucket.insert(bucket.end(), rec.begin(), rec.end());
    }

    // First-lesson indexes from 0; entries past exercise 12 hold the total.
    int first = 0;
    // There are 20 entries starting at byte 350. Entry i holds the number of lessons in exercises
    // before i. With 3 lessons of exercise 1 and 2 of exercise 2, the entries read 0, 3, 5, 5, …
    // and entries 13..20 all hold the total.
    for (int i = 1; i <= 20; ++i) {
      PutU16(file, 2 + 348 + 2 * size_t(i - 1), uint16_t(first));
      if (i <= 12) {
        const auto& b = byExercise[size_t(i)];
        // Count the records in the bucket by walking their text lengths.
        size_t at = 0;
        while (at < b.size()) {
          // Each record's size is the fixed part plus its text length, read little-endian from
          // bytes 234–235.
          at += size_t(kTutorItemV5Size) + (b[at + 234] | (b[at + 235] << 8));
          ++first;
        }
        // Buckets go after the header in exercise order 1..12.
        file.insert(file.end(), b.begin(), b.end());
      }
    }
    // The total also has to fit the signed 16-bit range, checked only after every record has been
    // placed.
    if (first > 32767) Fail("course.lessons", "too many lessons");
    return true;
  } catch (const tWriteError& e) {
    error = e.what();
    file.clear();
    return false;
  }
}
