// SPDX-License-Identifier: GPL-3.0-or-later
// The program settings of the current user: carried into the running program
// at start-up, gathered and saved at exit, and edited in the settings dialog.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstring>
#include <stdexcept>

#include "data/DataAxs.h"
#include "data/DataAxs_Class.h"
#include "data/DataAxs_StoreValues.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_CodePages.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "data/SignedText.h"
#include "data/TextRoutines.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/HmtKernel_unit_Settings.h"
#include "kernel/LanguageBinding.h"
#include "kernel/KernelResults.h"
#include "kernel/LanguageFile.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"

namespace {

// RGB (232, 208, 160) in the LCL colour form.
constexpr uint32_t kFormsColor = 0x00A0D0E8;

bool IsFolder(const std::string& path) { return !path.empty() && QFileInfo(QString::fromStdString(path)).isDir(); }

bool FileExists(const std::string& path) { return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile(); }

}  // namespace

// Works on the first count entries in place. Only the height and width are tied to the screen
// size; top and left have fixed lower bounds.
void KeepWindowPositionsOnScreen(tWindowPosition* positions, int count, int screenWidth, int screenHeight) {
  for (int i = 0; i < count; ++i) {
    tWindowPosition& p = positions[i];
    // On a screen 768 high the largest stored height is 640.
    if (p.Height > screenHeight - 128) p.Height = screenHeight - 128;
    // A top smaller than 22 is raised to 22, so a window at top 5 moves down to 22.
    if (p.Top < 22) p.Top = 22;
    if (p.Width > screenWidth) p.Width = screenWidth;
    if (p.Left < 0) p.Left = 0;
  }
}

void SendRoleProgram(IKernelSoundOutput& devices, const tInstrumentSound& sound) {
  // Program 128 is the drum entry of the lists: no program change. Anything
  // else outside the data range is not sent either.
  if (sound.Program > 127 || sound.Channel > 15) return;
  // After the check the program fits in 7 bits and the channel in 4, so both narrowing casts keep
  // the value whole.
  devices.SendProgramChange(uint8_t(sound.Program), uint8_t(sound.Channel));
}

std::vector<std::string> TranspositionEntries() {
  std::vector<std::string> entries;
  // Gives 39 entries in falling order, from +12 through 0 down to -26.
  for (int t = 12; t >= -26; --t) {
    // Adding 36 keeps the tone positive for every t in the range (10 to 48), so % 12 is a valid
    // index 0..11. For example, t = -2 gives tone 34 and index 10.
    const int tone = t + 36;
    const int spelling = FlatSpelling[size_t(tone % 12)].Count;
    std::string entry = SignedIntToStr(t).toStdString() + " (" + ToneNameOf(tone, spelling).toStdString() + ") " +
                        TranspositionName(t).toStdString();
    entries.push_back(entry);
  }
  return entries;
}

int ProgramFileAge() {
  const QString exe = QCoreApplication::applicationFilePath();
  if (exe.isEmpty()) return 0;
  const QDateTime written = QFileInfo(exe).lastModified();
  if (!written.isValid()) return 0;
  // Whole days, cut toward zero: 3 days and 20 hours give 3. A write time later than now gives
  // negative seconds, so the result is 0 or below and never reaches the update threshold.
  return int(written.secsTo(QDateTime::currentDateTime()) / 86400);
}

bool UpdateCheckDue(bool firstStart, int ageDays) { return !firstStart && ageDays > 120; }

// Rebuilt on every call from the language name stored now, so callers that reassign Language get
// the new path on their next call.
std::string tHmtKernel::LanguageFileName() const {
  return LanguageFilePath(QString::fromStdString(LanguageFolder), QString::fromStdString(ProgramSettingsRec.Language.Str()))
      .toStdString();
}

// Sets the four binder hooks before every load. None of the lambdas captures anything: each asks
// Kernel() when it runs and does nothing when there is none.
bool tHmtKernel::LoadLanguageFile(const std::string& fileName, uint8_t groups) {
  // The hooks reach the kernel that exists when they run, never a dead one.
  TLanguageBinder& binder = LanguageBinder();
  binder.LibraryOf = [] { return Kernel() ? &Kernel()->ToneData : nullptr; };
  binder.SettingsDialogOpen = [] { return Kernel() && Kernel()->SettingsDialogOpen; };
  binder.ExerciseButtonCaption = [](int n, int button, const QString& caption) {
    TExerciseBaseClass* ex = Kernel() ? Kernel()->Exercise(n) : nullptr;
    // Captions go only to buttons 0..4; other indexes are dropped.
    if (ex && button >= 0 && button < 5) ex->WinState.ControlButtons[size_t(button)].Caption = caption.toStdString();
  };
  binder.ExerciseInfoText = [](int n, int field, const QString& text) {
    TExerciseBaseClass* ex = Kernel() ? Kernel()->Exercise(n) : nullptr;
    // Only info field 4 is taken; texts for other fields are ignored.
    if (ex && field == 4) ex->WinState.InfoText4 = text.toStdString();
  };
  const bool ok = binder.LoadLanguageFile(QString::fromStdString(fileName), groups);
  // The repeat-count texts are copied only when the startup group is requested, whether or not the
  // load succeeded. An empty text keeps the previous one.
  if (groups & kLanguageStartup) {
    for (int i = 0; i < 4; ++i) {
      const QString text = binder.RepeatCountText(i);
      if (!text.isEmpty()) RepeatCountTexts[size_t(i)] = text.toStdString();
    }
  }
  return ok;
}

void tHmtKernel::KeepWindowsOnScreen() {
  int width = 0, height = 0;
  ViewSettings().ScreenSize(width, height);
  // Clamps the eight stored window positions against the screen size reported by the view.
  KeepWindowPositionsOnScreen(ProgramSettingsRec.WindowPositions, 8, width, height);
}

void tHmtKernel::SetFormsColor(uint32_t color) { ViewSettings().SetFormsColor(color); }

void tHmtKernel::ApplyGuitarSettings() {
  TFileSettingsV5& s = ProgramSettingsRec;
  tStringTones tones{};
  // Copies the smaller of the two sizes, so neither buffer is overrun. Any rest of tones stays
  // zero from its value initialisation.
  std::memcpy(tones.data(), s.StringTones, std::min(sizeof(s.StringTones), sizeof(tones)));
  LoadCustomStringTuning(tones);
  // A stored tuning above 12 falls back to 0, and the menu check mark and the selected tuning use
  // the same index.
  const int tuning = s.GuitarTuning <= 12 ? s.GuitarTuning : 0;
  Controls().CheckMenuItem(tControlId::Menub_GuitarTunings, tuning);
  SelectStringTuning(tuning);
  // Bit 0 of GuitarOptions is the left-handed fretboard, bit 1 the fret dots.
  const bool leftHanded = (s.GuitarOptions & 1) != 0;
  const bool dots = (s.GuitarOptions & 2) != 0;
  CurrentStringTuning.LeftHanded = leftHanded;
  Controls().SetChecked(tControlId::Menub_Guitar_Lefthanded, leftHanded);
  CurrentStringTuning.ShowFretDots = dots;
  Controls().SetChecked(tControlId::Menub_Guitar_ShowDots, dots);
}

void tHmtKernel::ApplyMainFont() {
  const TFileSettingsV5& s = ProgramSettingsRec;
  // An empty stored font name means the system font, with its size capped at 12 (13 becomes 12).
  // MainFontStyle is left unchanged in that case. If the system font cannot be read, name and size
  // keep their earlier values too.
  if (s.FontName.Str().empty()) {
    std::string name;
    int size = 0;
    if (ViewSettings().SystemFont(name, size)) {
      MainFontName = name;
      MainFontSize = size > 12 ? 12 : size;
    }
  } else {
    MainFontName = s.FontName.Str();
    MainFontSize = s.FontSize;
    MainFontStyle = s.FontStyle;
  }
  MainFontCharset = std::clamp(int(s.Charset), 0, 255);  // a copy: the field is packed
}

void tHmtKernel::ApplySettingsAndLanguage() {
  // 1-2. Custom items and the settings record.
  LoadCustomItems(ToneData);
  // Reads user 1's record unless program-settings rights and a current user are both present.
  const uint16_t user = RightProgramSettings && CurrentUser ? CurrentUser->User.UserId : 1;
  // Without a stored record the loader has put the defaults, fitted to the
  // screen, in its place.
  LoadSettings(user);
  // The reference is taken after LoadSettings, so every step below works on the record just
  // loaded.
  TFileSettingsV5& s = ProgramSettingsRec;
  // 3-8. Windows, result columns, colours, metronome, check marks.
  KeepWindowsOnScreen();
  ViewSettings().ApplyViewSettings();
  if (IResultsWindow* results = ResultsWindow()) {
    ResultColumnsFromSettings(s, results->ResultColumns());
    results->SetupColumns(true);
  }
  // The forms colour is the fixed constant, not a stored setting.
  SetFormsColor(kFormsColor);
  ViewSettings().ApplyMetronomeStates();
  Controls().SetChecked(tControlId::Menub_PlayRhythmwithmetronome, s.PlayRhythmWithMetronome != 0);
  Controls().SetChecked(tControlId::Menub_ClapRhythmWithMetronome, s.ClapWithMetronome != 0);
  Controls().SetChecked(tControlId::Menub_PlayLeadIn, s.PlayLeadIn != 0);
  Controls().SetChecked(tControlId::Menub_AutoShowRhythm, s.AutoShowRhythm != 0);
  Controls().SetChecked(tControlId::Action_Note_MouseAccidentals, s.MouseAccidentals != 0);
  CurrentToneNaming = s.ToneNaming;
  // 10. Folders that no longer exist.
  if (!IsFolder(s.UserFolder.Str())) s.UserFolder.Assign(DocumentsFolder.substr(0, 255));
  if (!IsFolder(s.ChooserFolder.Str())) s.ChooserFolder.Assign(CommonFolder.substr(0, 255));
  // 11-12. Guitar, tips, MIDI names, wizard, fonts.
  ApplyGuitarSettings();
  ViewSettings().ApplyClapTipState();
  ReadMidiSettings();
  ViewSettings().RunConfigWizardAtStart();
  ApplyMainFont();
  ViewSettings().ApplyProgramFont(MainFontName, MainFontSize, MainFontStyle, MainFontCharset);
  // 13. Language: a name that is not a plain file in the Language folder, or
  // whose file is missing, becomes English.
  if (!FileExists(LanguageFileName())) s.Language.Assign("English");
  HelpFolder = FindHelpFolder(QString::fromStdString(s.Language.Str()));
  // Group mask 0xFF includes the startup group, so the repeat-count texts are filled as well.
  LoadLanguageFile(LanguageFileName(), 0xFF);
  // 14-16. Devices and volumes.
  Devices().AddMidiInNoneEntry();
  Devices().ChangeMidiOutDevice(MidiOutDeviceName);
  // A stored volume of 0 is not applied, and the device keeps its current volume.
  if (s.MidiOptions.MidiVolume != 0) Devices().StoreMidiVolume(s.MidiOptions.MidiVolume);
  if (s.Wave.WaveVolume != 0) Devices().SetWaveVolume(s.Wave.WaveVolume);
  // 17-18. Remote control and the guitar answer input's caption.
  Controls().SetChecked(tControlId::Action_MIDIremote, s.MidiOptions.MidiRemoteOn != 0);
  // Uses the same fallback to tuning 0 as ApplyGuitarSettings, so the caption matches the selected
  // tuning.
  const int kind = StringTunings[size_t(s.GuitarTuning <= 12 ? s.GuitarTuning : 0)].Kind;
  // A kind outside StringKindNames gives an empty caption and hint.
  const QString caption = kind >= 0 && size_t(kind) < StringKindNames.size() ? StringKindNames[size_t(kind)] : QString();
  Controls().SetCaption(tControlId::Action_AnswerInput_Guitar, caption.toStdString());
  // The hint is a copy of the caption without the accelerator marks ("&Guitar" becomes "Guitar").
  // The caption itself stays as it is.
  Controls().SetHint(tControlId::Action_AnswerInput_Guitar, QString(caption).remove(QLatin1Char('&')).toStdString());
}

bool tHmtKernel::SaveAllSettings() {
  TFileSettingsV5& s = ProgramSettingsRec;
  // The item library is written only when it changed and the custom-items right is held.
  if (CustomItemsModified && RightCustomItems) SaveLibraryItems();
  tWindowPosition& main = s.WindowPositions[0];
  main.State = ViewSettings().MainWindowState();
  // The bounds are read for every state other than 2. When MainWindowBounds fails, the bounds
  // stored earlier remain.
  if (main.State != 2) {
    int left = 0, top = 0, width = 0, height = 0;
    if (ViewSettings().MainWindowBounds(left, top, width, height)) {
      main.Left = left;
      main.Top = top;
      main.Width = width;
      main.Height = height;
    }
  }
  if (IResultsWindow* results = ResultsWindow()) ResultColumnsToSettings(results->ResultColumns(), s);
  // The MIDI volume is taken only while MIDI volume is active; the wave volume is always taken.
  if (Devices().MidiVolumeActive()) s.MidiOptions.MidiVolume = Devices().MidiVolume();
  s.Wave.WaveVolume = Devices().WaveVolume();
  const uint16_t user = CurrentUser ? CurrentUser->User.UserId : 1;
  // Built-in settings put in place because the user's could not be applied
  // were never chosen: the user's stored record stays as it is.
  const bool saved = builtInSettingsInUse_ || SaveSettings(user);
  // The MIDI settings are written even when the record was not. Their failure is shown to the user
  // and does not change the returned result.
  try {
    WriteMidiSettings();
  } catch (const std::exception& e) {
    ShowErrorBox("Error saving the MIDI settings", e.what());
  }
  return saved;
}

void tHmtKernel::ShowProgramSettings(int page) {
  MainView().SetBusyCursor(true);
  tPauseData pause;
  // The exercise is paused before anything else. Each early return below goes through giveUp,
  // which clears the busy cursor and resumes.
  PauseExercise(true, pause);
  // Every way out before the dialog shows resumes the exercise.
  auto giveUp = [&] {
    MainView().SetBusyCursor(false);
    PauseExercise(false, pause);
  };
  IProgramSettingsDialog* dialog = nullptr;
  // Only the first opening prepares the dialog, loads the settings language group and fills the
  // transposition list. A dialog already open only gets SetKeepVolumeOnDeviceChange.
  if (!SettingsDialogOpen) {
    try {
      dialog = ViewSettings().ProgramSettingsDialog();
      if (!dialog) {
        ShowErrorBox("Could not open Program settings", std::string());
        giveUp();
        return;
      }
      // The flag is set before Prepare and the language load, so the SettingsDialogOpen hook
      // reports true during them. An exception clears it again.
      SettingsDialogOpen = true;
      dialog->Prepare();
      LoadLanguageFile(LanguageFileName(), kLanguageSettings);
      dialog->SetTranspositionEntries(TranspositionEntries());
    } catch (const std::exception& e) {
      ShowErrorBox("Error loading program settings", e.what());
      SettingsDialogOpen = false;
      giveUp();
      return;
    }
  } else {
    dialog = ViewSettings().ProgramSettingsDialog();
    if (!dialog) {
      ShowErrorBox("Could not open Program settings", std::string());
      giveUp();
      return;
    }
    dialog->SetKeepVolumeOnDeviceChange(true);
  }
  if (page >= 0) dialog->SetPage(page);
  // The current MIDI input target is kept, because the dialog takes the input next; it is restored
  // after the dialog closes.
  const int midiTarget = Devices().MidiInTarget();
  dialog->LoadFromSettings(ProgramSettingsRec);
  Devices().SetMetronomeSound(true);
  Devices().StartMidiInput(kTargetSettingsDialog);
  MainView().SetBusyCursor(false);

  TFileSettingsV5& s = ProgramSettingsRec;
  if (dialog->ShowModal() == 1) {
    // A copy of the record taken before the dialog writes into it; every change check below
    // compares against it.
    const TFileSettingsV5 before = s;
    dialog->StoreToSettings(s);
    // A new language takes effect at the next start.
    if (s.Language.Str() != before.Language.Str() && FileExists(LanguageFileName())) {
      LanguageChosen = true;
      ShowErrorBox(::LanguageText(5016).toStdString(), std::string());
      // The charset follows the new language only when its file exists. This charset change also
      // triggers the font step below.
      s.Charset = LanguageCharset(s.Language.Str());
    }
    if (s.FontName.Str() != before.FontName.Str() || s.FontSize != before.FontSize ||
        s.FontStyle != before.FontStyle || s.Charset != before.Charset) {
      std::string name;
      int size = 0, charset = 0;
      uint8_t style = 0;
      // The font is applied from the dialog's sample, not from the record fields.
      dialog->FontSample(name, size, style, charset);
      ViewSettings().ApplyProgramFont(name, size, style, charset);
    }
    if (s.Wave.ClapLevel != before.Wave.ClapLevel || s.Wave.PitchLevel != before.Wave.PitchLevel ||
        s.Wave.HighResolution != before.Wave.HighResolution)
      Devices().SetMicSensitivity(s.Wave.ClapLevel, s.Wave.PitchLevel, s.Wave.HighResolution != 0);
    // The clap sound is reloaded whenever the delay is positive, changed or not.
    if (s.SoundCardDelay > 0) Devices().LoadClapSound();
    if (s.TipFlags != before.TipFlags) ViewSettings().ApplyClapTipState();
    Devices().ResetCallDelay(s.SoundCardDelay);
    // Exercises with pitched tones get the piano and guitar programs; the others get the rhythm
    // sound and the first extra sound.
    if (s.MidiOptions.SendProgramChange) {
      if (ExTraits(currentExercise).PitchedTones) {
        SendRoleProgram(Devices(), s.MidiOptions.PianoSound);
        SendRoleProgram(Devices(), s.MidiOptions.GuitarSound);
      } else {
        SendRoleProgram(Devices(), s.MidiOptions.RhythmSound);
        SendRoleProgram(Devices(), s.MidiOptions.ExtraSounds[0]);
      }
    }
    const bool devicesChanged = dialog->ApplyDevices(MidiInDeviceName, MidiOutDeviceName);
    const int access = CurrentUser ? int(CurrentUser->User.Access) : 0;
    // The tip is shown only to teachers and administrators, and only when the devices or the
    // sound-card delay changed.
    if ((devicesChanged || s.SoundCardDelay != before.SoundCardDelay) && (access == xsTeacher || access == xsAdministrator))
      Prompts().ShowTip(0, false, false);
    MainView().RepaintInstruments(ExTraits(currentExercise).PitchedTones);
    // The output plays the new sounds from now on, not from the next start.
    Devices().ApplySoundSettings(s);
  } else {
    // On cancel the dialog works on copies of the names. If it reports that it switched devices,
    // the devices named before it opened are selected again.
    std::string midiIn = MidiInDeviceName, midiOut = MidiOutDeviceName;
    if (dialog->ApplyDevices(midiIn, midiOut)) {
      Devices().ChangeMidiInDevice(MidiInDeviceName);
      Devices().ChangeMidiOutDevice(MidiOutDeviceName);
    }
    // The remote action followed the dialog's box; cancelled, it shows the
    // setting in force again.
    Controls().SetChecked(tControlId::Action_MIDIremote, s.MidiOptions.MidiRemoteOn != 0);
  }
  // Undoes the metronome sound forced on before the dialog, leaving it as the setting says.
  Devices().SetMetronomeSound(s.Metronome != 0);
  // Remote control switched on in the dialog listens from now on.
  const bool listen = s.MidiOptions.MidiRemoteOn != 0 || s.MidiOptions.AnswerMidiIn != 0;
  // An earlier input target takes precedence. Otherwise input listens for exercises 1..12 only
  // when remote control or MIDI answers are on, and stops in every other case.
  if (midiTarget) Devices().StartMidiInput(midiTarget);
  else if (listen && currentExercise >= 1 && currentExercise <= 12) Devices().StartMidiInput(currentExercise);
  else Devices().StopMidiInput();
  PauseExercise(false, pause);
  // The set-up tempo is applied only after the exercise has resumed.
  ApplySetupTempo();
}
