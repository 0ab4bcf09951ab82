// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainMenuCommands.h"

#include <QAction>

#include "audio/Midi.h"
#include "data/DataAxs.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"
#include "exercises/ExTonesID.h"
#include "kernel/HmtKernel_unit.h"
#include "ui/HmtMainCommon.h"
#include "ui/MailComposer.h"
#include "ui/SplashScreen.h"
#include "ui/WebLinks.h"

namespace {

// A sender that is not an action, or an action without data, gives 0, which AddIntervalCommand
// takes as tag 0.
int SenderTag(QObject* sender) {
  auto* a = qobject_cast<QAction*>(sender);
  return a ? a->data().toInt() : 0;
}

// The current exercise when the given column of its traits is true.
tExTonesID* ToneExercise(tHmtKernel& kernel, bool tExerciseTraits::*column) {
  const int n = kernel.CurrentExercise();
  // The member pointer picks the trait column, so one helper serves both PlayTonicCommand and
  // AddIntervalCommand. The result is null when the column is false or the exercise is not a
  // tExTonesID.
  return ExTraits(n).*column ? dynamic_cast<tExTonesID*>(kernel.Exercise(n)) : nullptr;
}

// Every menu command bound below except the two MIDI resets runs through tHmtMainCommon::Guarded.
void Run(const std::function<void()>& fn) { tHmtMainCommon::Guarded(fn); }

}  // namespace

void PlayTonicCommand(tHmtKernel& kernel) {
  // Plays when the set-up asks for a tonic or the staff shows the key.
  if (tExTonesID* ex = ToneExercise(kernel, &tExerciseTraits::AnswersWithTones)) ex->StaffKeyAreaClick();
}

void AddIntervalCommand(tHmtKernel& kernel, int tag) {
  // Tags outside -8..8 are ignored, and tag 0 passes on to InsertStaffTone.
  if (tag < -8 || tag > 8) return;
  if (tExTonesID* ex = ToneExercise(kernel, &tExerciseTraits::AddsIntervalTones)) ex->InsertStaffTone(tag);
}

QString InstalledVersionText() {
  // A BuildNumber of 0 shows 627 and a MajorVersion of 0 shows 5. The update address uses the same
  // build fallback.
  const uint16_t build = BuildNumber ? BuildNumber : 627;
  return QString("Harmonaut %1.%2 (build %3 %4) is installed.")
      .arg(MajorVersion ? MajorVersion : 5)
      .arg(MinorVersion)
      .arg(build)
      .arg(QString::fromLatin1(kBuildTag));
}

void UpdateCheckCommand() {
  const QString page = WebAddress(tWebLink::Update);
  // An empty page means there is no update address, so only a message box appears.
  if (page.isEmpty()) {
    // No update page of ours: nothing is contacted.
    ShowMessageBox(LanguageTextOr(85, "Check for Updates"), InstalledVersionText(),
                   QStringLiteral("Updates come with your system's package of Harmonaut or with a new build "
                                  "of the program."),
                   0x40 /* information icon */);
    return;
  }
  const QString language = QString::fromStdString(ProgramSettingsRec.Language.Str());
  const QString address = UpdateCheckAddress(page, BuildNumber ? BuildNumber : 627, language);
  // When no browser opens the address, the error box shows the address itself.
  if (!OpenInBrowser(address)) ShowErrorBox(address, QString());
}

void WebSiteCommand() { OpenWebOrHelp(tWebLink::Support, kHelpOverview); }

void FeedbackCommand() {
  const QString address = WebAddress(tWebLink::Feedback);
  // Without a feedback address the support FAQ opens instead of a mail.
  if (address.isEmpty()) {
    OpenWebOrHelp(tWebLink::Support, kHelpFaq);
    return;
  }
  // A result of 0 from ComposeMailMessage counts as success; any other result leads to the error
  // box below.
  if (ComposeMailMessage(QStringLiteral("Harmonaut suggestions"), QString(), QString(), address,
                         QStringLiteral("Harmonaut development")) == 0)
    return;
  bool ok = false;
  const QString text = FormatChecked(LanguageTextOr(5002, "The e-mail program could not be started. Please write to %s."),
                                     {address}, &ok);
  // If the translated text does not format with the address, the bare address is shown instead.
  ShowErrorBox(ok ? text : address, QString());
}

void BindMainMenuCommands(tHmtMainCommon& common, tHmtKernel& kernel) {
  tHmtKernel* k = &kernel;
  // The settings item passes -1 and the MIDI devices item passes 2 to the same
  // ShowProgramSettings.
  common.BindClick("Menub_Programsettings", [k](QObject*) { Run([k] { k->ShowProgramSettings(-1); }); });
  common.BindClick("Menub_MidiDevices", [k](QObject*) { Run([k] { k->ShowProgramSettings(2); }); });
  common.BindClick("Menub_ResetMIDIctrl", [](QObject*) {
    if (MidiOut()) MidiOut()->ResetAllControllers();
  });
  common.BindClick("Menub_MIDIallnotesoff", [](QObject*) {
    if (MidiOut()) MidiOut()->AllNotesOff();
  });
  common.BindClick("Menu_PlayTonic", [k](QObject*) { Run([k] { PlayTonicCommand(*k); }); });
  // Seventeen items (Down8..Down1, TBXItem61 for tag 0, Up1..Up8) share one handler. The tag it
  // uses is read from the triggering action's data, not from this loop variable.
  for (int tag = -8; tag <= 8; ++tag) {
    const QString name = tag > 0   ? QString("Menub_AddInterval_Up%1").arg(tag)
                         : tag < 0 ? QString("Menub_AddInterval_Down%1").arg(-tag)
                                   : QStringLiteral("TBXItem61");
    common.BindClick(name, [k](QObject* sender) { Run([k, sender] { AddIntervalCommand(*k, SenderTag(sender)); }); });
  }
  common.BindClick("Menub_CheckForUpdate", [k](QObject*) {
    // The pause object lives until the lambda returns, so it spans the whole update check.
    tPausedExercise pause(*k);
    Run([] { UpdateCheckCommand(); });
  });
  common.BindClick("Menub_HarmonautWeb", [](QObject*) { Run([] { WebSiteCommand(); }); });
  common.BindClick("Menub_BugsAndSuggestions", [k](QObject*) {
    tPausedExercise pause(*k);
    Run([] { FeedbackCommand(); });
  });
}
