// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SkinPictures.h"

#include "theory/InstrumentPictures.h"
#include "theory/PictureRegistry.h"

// The pictures live in this static library: make sure the linker keeps them.
static void InitCommonPictureResources() { Q_INIT_RESOURCE(common); }

// Each entry pairs a name with a registry component name, followed by two sizes and a flag that is
// true only for the 600 x 40 button faces. The names do not always equal the components
// ("Tutorface30x30" maps to "Tutorface27x29"). LoadSkinPictures reads only the component. Several
// components match the names that SkinFallback's StandIn draws, such as PitchMeter72x50, the
// Progressbar_ pieces, HintLamp2, the Tutorface faces and the WelcomeWindow panes. More entries
// than kSkinPictureCount will not compile; fewer leave trailing entries built from empty
// initialisers.
const std::array<tSkinPicture, kSkinPictureCount> SkinPictures = {{
    // control-button faces
    {"Button_New Question", "Image_NewQuestion", 600, 40, true},
    {"Button_Stop", "Image_Stop", 600, 40, true},
    {"Button_Evaluate", "Image_Evaluate", 600, 40, true},
    {"Button_Play Question", "Image_PlayQuestion", 600, 40, true},
    {"Button_Play Your Answer", "Image_PlayYourAnswer", 600, 40, true},
    {"Button_Play A", "Image_PlayA", 600, 40, true},
    {"Button_Play B", "Image_PlayB", 600, 40, true},
    {"Button_Begin", "Image_BeginClap", 600, 40, true},
    {"Button_Repeat", "Image_RepeatClap", 600, 40, true},
    {"Button_Play Original", "Image_PlayOriginal", 600, 40, true},
    {"Button_Play Changed", "Image_PlayChanged", 600, 40, true},
    // screen background
    {"Background exercise", "Image5", 64, 64, false},
    // fretboard backgrounds
    {"78", "Image6", 78, 78, false},
    {"128", "Image7", 128, 128, false},
    {"208-0fret", "Image10", 70, 208, false},
    {"208", "Image8", 208, 208, false},
    // fretboard frame
    {"Guitar edge WN", "GuitaredgeWN", 3, 16, false},
    {"Guitar edge WS", "GuitaredgeWS", 3, 13, false},
    {"Guitar edge EN", "GuitaredgeEN", 10, 16, false},
    {"Guitar edge E", "GuitaredgeE", 10, 16, false},
    {"Guitar edge ES", "GuitaredgeES", 10, 13, false},
    {"Guitar edge E small", "GuitaredgeEsmall", 10, 1, false},
    {"Guitar edge SW", "GuitaredgeSW", 32, 10, false},
    {"Guitar edge S", "GuitaredgeS", 32, 10, false},
    {"Guitar edge SE", "GuitaredgeSE", 32, 10, false},
    {"Guitar edge S small", "GuitaredgeSsmall", 1, 10, false},
    // fretboard marks
    {"Guitar fret dot", "Guitarfretdot", 14, 14, false},
    {"Guitar Icon X", "GuitarIconX", 16, 16, false},
    {"Guitar Icon Select", "GuitarIconSelect", 22, 18, false},
    {"Guitar Icon PreSelect", "GuitarIconPreSelect", 22, 18, false},
    {"Guitar Icon Correct", "GuitarIconCorrect", 22, 18, false},
    {"Guitar Icon Wrong", "GuitarIconWrong", 22, 18, false},
    {"Guitar icon Drag", "GuitariconDrag", 22, 22, false},
    // faces and icons
    {"Hint lamp 2", "HintLamp2", 29, 45, false},
    {"Tutorface30x30", "Tutorface27x29", 27, 29, false},
    {"Tutorhead", "Tutorface55x52", 55, 52, false},
    {"Tutorhead_smile", "Tutorface_smile53x50", 53, 50, false},
    {"Note04", "TempoNote28x13", 28, 13, false},
    {"Highscore", "Highscore59x56", 59, 56, false},
    // meters
    {"Tuner - small - with border line", "PitchMeter72x50", 72, 50, false},
    {"Tuner - large - without border line", "PitchMeter194x287", 194, 287, false},
    // progress bar
    {"Progressbar_Left", "Progressbar_Left", 2, 15, false},
    {"Progressbar_Right", "Progressbar_Right", 2, 15, false},
    {"Progressbar_green", "Progressbar_green", 8, 15, false},
    {"Progressbar_white", "Progressbar_white", 8, 15, false},
    {"Progressbar_orange", "Progressbar_orange", 8, 15, false},
    // piano frame
    {"Piano edge NN", "PianoedgeNN", 177, 19, false},
    {"Piano edge WNa", "PianoedgeWNa", 16, 25, false},
    {"Piano edge WNb", "PianoedgeWNb", 16, 25, false},
    {"Piano edge W", "PianoedgeW", 16, 25, false},
    {"Piano edge WS", "PianoedgeWS", 16, 25, false},
    {"Piano edge NW", "PianoedgeNW", 92, 34, false},
    {"Piano edge N", "PianoedgeN", 92, 34, false},
    {"Piano edge NEb", "PianoedgeNEb", 92, 34, false},
    {"Piano edge NEa", "PianoedgeNEa", 92, 34, false},
    {"Piano edge ENa", "PianoedgeENa", 23, 25, false},
    {"Piano edge ENb", "PianoedgeENb", 23, 25, false},
    {"Piano edge E", "PianoedgeE", 23, 25, false},
    {"Piano edge ES", "PianoedgeES", 23, 25, false},
    {"Piano edge SW", "PianoedgeSW", 32, 12, false},
    {"Piano edge S", "PianoedgeS", 32, 12, false},
    {"Piano edge SE", "PianoedgeSE", 32, 12, false},
    {"Piano edge S small", "PianoedgeSsmall", 1, 12, false},
    {"Piano keyhole", "Pianokeyhole", 14, 14, false},
    {"Piano edge E small", "PianoedgeEsmall", 23, 1, false},
    // staff frame
    {"Staff edge NW", "StaffedgeNW", 32, 32, false},
    {"Staff edge N", "StaffedgeN", 32, 32, false},
    {"Staff edge NE", "StaffedgeNE", 32, 32, false},
    {"Staff edge SW", "StaffedgeSW", 32, 32, false},
    {"Staff edge S", "StaffedgeS", 32, 32, false},
    {"Staff edge SE", "StaffedgeSE", 32, 32, false},
    {"Staff edge N small", "StaffedgeNsmall", 32, 32, false},
    {"Staff edge S small", "StaffedgeSsmall", 32, 32, false},
    {"Staff edge WN", "StaffedgeWN", 32, 32, false},
    {"Staff edge W", "StaffedgeW", 32, 32, false},
    {"Staff edge WS", "StaffedgeWS", 32, 32, false},
    {"Staff edge EN", "StaffedgeEN", 32, 32, false},
    {"Staff edge E", "StaffedgeE", 32, 32, false},
    {"Staff edge ES", "StaffedgeES", 32, 32, false},
    {"Staff edge E small", "StaffedgeEsmall", 32, 32, false},
    // start dialog
    {"WelcomeWindow_EmptyInfoPane no alpha", "WelcomeWindow_EmptyInfoPanenoalpha", 674, 476, false},
    {"WelcomeWindow_InfoPaneBackground", "WelcomeWindow_InfoPaneBackground", 606, 180, false},
    {"WelcomeWindow_TextFrame", "WelcomeWindow_TextFrame", 85, 26, false},
    {"WelcomeWindow_RigthShaddow", "WelcomeWindow_RigthShaddow", 8, 476, false},
    {"WelcomeWindow_BottomShaddow", "WelcomeWindow_BottomShaddow", 682, 8, false},
}};

void LoadSkinPictures(std::span<const tSkinPicture> table) {
  // Q_INIT_RESOURCE registers the library's compiled-in resources, so it has to run before any
  // picture is preloaded or fetched from them.
  InitCommonPictureResources();
  InstrumentPictures::Init();
  QStringList names;
  // Component names are plain ASCII literals, so Latin-1 conversion keeps them unchanged. Table
  // order is kept for both the preload and the fetches.
  for (const tSkinPicture& s : table) names.append(QString::fromLatin1(s.Component));
  Pictures::Preload(names);
  // Each picture is fetched once and the result discarded. An exception thrown by Pictures::Get is
  // not caught here, so it leaves the function and the names after it are not fetched.
  for (const QString& name : names) (void)Pictures::Get(name);
}

// The name is put between double quotes in place of %1.
QString SkinPictureMissingText(const QString& name) {
  return QStringLiteral("The picture \"%1\" is missing from the program; it cannot start.").arg(name);
}
