// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/ExerciseServices.h"

#include <chrono>
#include <mutex>

#include "data/DataAxs.h"
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "data/MessageBox.h"
#include "data/Seams.h"
#include "exercises/ExerciseSound.h"
#include "theory/PictureRegistry.h"

namespace {
// The defaults are static objects, so the pointers below never dangle. Which sound default applies
// depends on HM_EXERCISE_SOUND_LAYER at build time.
TSettingsExerciseKernel g_nullKernel;
#ifdef HM_EXERCISE_SOUND_LAYER
TProgramExerciseSound g_defaultSound;  // the program's sound layer
#else
TNullExerciseSound g_defaultSound;
#endif
TRegistryPictures g_nullPictures;
// These are the active services. The Set functions replace them, and null restores the default, so
// the Ex accessors always dereference a live object.
IExerciseKernel* g_kernel = &g_nullKernel;
IExerciseSound* g_sound = &g_defaultSound;
IPictureSource* g_pictures = &g_nullPictures;

// Milliseconds in one day, used to turn millisecond differences into fractions of a day number.
constexpr double kMsPerDay = 86400000.0;
constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as a day number

// The anchor pairs a day-number date with the GetMilliseconds reading taken at that moment. Until
// one is set, ExerciseNow sets it from the wall clock.
bool g_anchored = false;
double g_anchorDate = 0;
int64_t g_anchorMs = 0;
}  // namespace

std::string TSettingsExerciseKernel::LanguageText(int Number) const { return ::LanguageText(Number).toStdString(); }

void TSettingsExerciseKernel::ShowErrorBox(const std::string& Caption, const std::string& Message) {
  ::ShowErrorBox(Caption, Message);
}

namespace {
// The settings field Tone becomes the voice's Note; channel, program and velocity are copied as
// they are.
tSoundVoice Voice(const tInstrumentSound& s) {
  return tSoundVoice{s.Channel, s.Program, s.Velocity, s.Tone};
}
}  // namespace

int TSettingsExerciseKernel::PassThreshold() const { return ProgramSettingsRec.PassThreshold; }
int TSettingsExerciseKernel::RhythmSpacing() const { return ProgramSettingsRec.RhythmNotation; }
bool TSettingsExerciseKernel::FeedbackSoundsOn() const { return ProgramSettingsRec.Wave.SoundEffects != 0; }
std::string TSettingsExerciseKernel::FeedbackSoundName(bool Right) const {
  return Right ? ProgramSettingsRec.Wave.CorrectSound.Str() : ProgramSettingsRec.Wave.WrongSound.Str();
}
int TSettingsExerciseKernel::SoundCardDelay() const { return ProgramSettingsRec.SoundCardDelay; }
// The settings keep one clap sound file for both kinds.
std::string TSettingsExerciseKernel::ClapSoundFileName(int) const { return ProgramSettingsRec.Wave.ClapSoundFile.Str(); }
bool TSettingsExerciseKernel::SendProgramChangeOn() const { return ProgramSettingsRec.MidiOptions.SendProgramChange != 0; }
// Kind 1 takes ExtraSounds[1], and any other kind (0, 2, -1) takes ExtraSounds[0].
tSoundVoice TSettingsExerciseKernel::ClapVoice(int Kind) const {
  return Voice(ProgramSettingsRec.MidiOptions.ExtraSounds[Kind == 1 ? 1 : 0]);
}
tSoundVoice TSettingsExerciseKernel::RhythmVoice() const { return Voice(ProgramSettingsRec.MidiOptions.RhythmSound); }
bool TSettingsExerciseKernel::PlayRhythmWithMetronome() const { return ProgramSettingsRec.PlayRhythmWithMetronome != 0; }
bool TSettingsExerciseKernel::ClapRhythmWithMetronome() const { return ProgramSettingsRec.ClapWithMetronome != 0; }
bool TSettingsExerciseKernel::PlayLeadIn() const { return ProgramSettingsRec.PlayLeadIn != 0; }
bool TSettingsExerciseKernel::AutoShowRhythm() const { return ProgramSettingsRec.AutoShowRhythm != 0; }
bool TSettingsExerciseKernel::EvaluateNoteLength() const { return ProgramSettingsRec.EvaluateNoteLength != 0; }
tSoundVoice TSettingsExerciseKernel::PianoVoice() const { return Voice(ProgramSettingsRec.MidiOptions.PianoSound); }

// Appends '/' only when it is missing: "Media" becomes "Media/", while "Media/" and an empty
// folder stay as they are.
std::string TSettingsExerciseKernel::MediaFolder() const {
  std::string folder = ::MediaFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The rhythm glyphs live in this static library: make sure the linker keeps them.
static void InitRhythmPictures() { Q_INIT_RESOURCE(rhythm); }

QImage TRegistryPictures::Picture(const std::string& Name) {
  // The static local runs the resource registration once, on the first lookup, before any picture
  // is fetched.
  static const bool initialised = (InitRhythmPictures(), true);
  (void)initialised;
  return Pictures::Get(QString::fromStdString(Name));
}

void SetExerciseKernel(IExerciseKernel* Kernel) { g_kernel = Kernel ? Kernel : &g_nullKernel; }
void SetExerciseSound(IExerciseSound* Sound) { g_sound = Sound ? Sound : &g_defaultSound; }
void SetPictureSource(IPictureSource* Pictures) { g_pictures = Pictures ? Pictures : &g_nullPictures; }
IExerciseKernel& ExKernel() { return *g_kernel; }
IExerciseSound& ExSound() { return *g_sound; }
IPictureSource& ExPictures() { return *g_pictures; }

// After anchoring, time advances only by GetMilliseconds differences, so later wall-clock changes
// do not move it. Example: anchor 45000.0 at ms 1000; at ms 43,201,000 this returns 45000.0 +
// 43,200,000/86,400,000 = 45000.5.
double ExerciseNow() {
  const int64_t ms = GetMilliseconds();
  if (!g_anchored) {
    using namespace std::chrono;
    const auto wall = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    SetExerciseDateAnchor(kUnixEpochDays + double(wall) / kMsPerDay, ms);
  }
  return g_anchorDate + double(ms - g_anchorMs) / kMsPerDay;
}

void SetExerciseDateAnchor(double Date, int64_t Ms) {
  g_anchorDate = Date;
  g_anchorMs = Ms;
  g_anchored = true;
}

std::string FormatText(const std::string& Format, std::initializer_list<long long> Args) {
  const std::vector<long long> args(Args);
  std::string out;
  size_t next = 0;  // the argument a placeholder without index takes
  size_t i = 0;
  while (i < Format.size()) {
    const char c = Format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < Format.size() && Format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // %[index:][-][width]type
    size_t j = i + 1;
    // Without an explicit index, a placeholder takes the argument after the last one used.
    size_t index = next;
    size_t k = j;
    while (k < Format.size() && isdigit(static_cast<unsigned char>(Format[k]))) ++k;
    // An index needs digits followed by ':', as in "%1:d" for index 1. Digits without a colon are
    // read again below as the width.
    if (k < Format.size() && Format[k] == ':' && k > j) {
      index = std::stoul(Format.substr(j, k - j));
      j = k + 1;
    }
    bool left = false;
    if (j < Format.size() && Format[j] == '-') {
      left = true;
      ++j;
    }
    size_t width = 0;
    // Digits stop being taken once the width reaches 1000. A digit left after that is read as the
    // type and is copied through as literal text.
    while (j < Format.size() && isdigit(static_cast<unsigned char>(Format[j])) && width < 1000)
      width = width * 10 + size_t(Format[j++] - '0');
    // A placeholder cut off by the end of the text is copied through to the end unchanged.
    if (j >= Format.size()) {
      out.append(Format, i, std::string::npos);
      break;
    }
    const char type = static_cast<char>(tolower(static_cast<unsigned char>(Format[j])));
    // An unknown type or a missing argument copies the placeholder through its type character:
    // "%3:d" with two arguments stays "%3:d".
    if ((type != 'd' && type != 'u' && type != 's' && type != 'x') || index >= args.size()) {
      out.append(Format, i, j + 1 - i);
      i = j + 1;
      continue;
    }
    const long long v = args[index];
    std::string text;
    // Prints the two's-complement bits in upper-case hex, so -1 gives FFFFFFFFFFFFFFFF. The d, u
    // and s types all print signed decimal.
    if (type == 'x') {
      char buf[32];
      snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
      text = buf;
    } else {
      text = std::to_string(v);
    }
    // Padding never truncates. With 7, "%4d" gives "   7" and "%-4d" gives "7   ".
    if (text.size() < width) {
      const std::string pad(width - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
    // Unindexed placeholders continue after an indexed one: "%1:d %d" uses arguments 1 and then 2.
    next = index + 1;
    i = j + 1;
  }
  return out;
}

std::string FirstToneHeldBackNote(const IExerciseKernelState& Kernel) { return Kernel.LanguageText(6080); }
