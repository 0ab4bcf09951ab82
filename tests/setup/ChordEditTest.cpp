// SPDX-License-Identifier: GPL-3.0-or-later
// The custom chord and scale editor: its edge cases run through Execute with
// a scripted modal run, the piano, fretboard and staff worked with the mouse
// as the drawing area hands its events on, MIDI input, exercise 7's
// inversions drawn from the set-up window's working library, and Play.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

#include "data/DataAxs.h"
#include "data/DataAxs_Records.h"
#include "exercises/ExerciseServices.h"
#include "setup/Chrdedit.h"
#include "setup/ExSetupModule.h"
#include "setup/ExSetupParent.h"
#include "setup/ExSetupParentCommon.h"
#include "setup/SetupPageTestSupport.h"
#include "setup/TutorWindows.h"
#include "theory/PaintBox.h"
#include "theory/ScreenStaff.h"

namespace {

// What the editor sounds.
struct TRecordingSound final : TNullExerciseSound {
  // One call the editor made: Kind names the method, and Channel and Pitch stay 0 for stop and
  // play.
  struct tEvent {
    char Kind;  // 'n' note on, 'f' note off, 's' stop, 'q' queued tone, 'p' play
    int Channel, Pitch;
  };
  std::vector<tEvent> Events;
  // Starts at 99, which is neither of the 0 and 1 the Play test expects, so that check fails if
  // QueueTones is never called.
  uint8_t LastStyle = 99;
  void Stop() override { Events.push_back({'s', 0, 0}); }
  void Play() override { Events.push_back({'p', 0, 0}); }
  void SendNoteOn(int c, int n, int) override { Events.push_back({'n', c, n}); }
  void SendNoteOff(int c, int n) override { Events.push_back({'f', c, n}); }
  // Records one 'q' event for each tone from first to last inclusive, on the voice's channel, and
  // keeps the style so a test can tell chord from arpeggio.
  void QueueTones(std::span<const tNoteEx> t, int first, int last, uint8_t style, const tSoundVoice& v) override {
    LastStyle = style;
    for (int i = first; i <= last; ++i) Events.push_back({'q', v.Channel, t[size_t(i)].Note.Tone});
  }
  // Keeps the events of one kind in the order they were made, so a test can compare, say, every
  // note-on pitch as a sequence.
  std::vector<int> Pitches(char kind) const {
    std::vector<int> p;
    for (const tEvent& e : Events)
      if (e.Kind == kind) p.push_back(e.Pitch);
    return p;
  }
};

using setuptest::Chord;

// Reads the editor's working tones, the first ToneCount entries, before Execute has written
// anything back to the caller.
std::vector<int> Pitches(const TChordEdit& e) {
  std::vector<int> p;
  for (int i = 0; i < e.ToneCount; ++i) p.push_back(e.Tones[size_t(i)].Note.Tone);
  return p;
}

class ChordEditor : public ::testing::Test {
 protected:
  // The expected pitches depend on these settings: no instrument transpose, piano sound on channel
  // 0, guitar on channel 1 with octave transposing on, and no mouse accidentals. The recording
  // sound is installed before the editors are created.
  void SetUp() override {
    ProgramSettingsRec.InstrumentTranspose = 0;
    ProgramSettingsRec.MidiOptions.PianoSound = {0, 0, 100, 60};
    ProgramSettingsRec.MidiOptions.GuitarSound = {1, 24, 90, 60};
    ProgramSettingsRec.MidiOptions.GuitarOctaveTransposing = 1;
    ProgramSettingsRec.MouseAccidentals = 0;
    NoteInputAccidental = 0;
    SetExerciseSound(&sound);
    CreateItemEditors();
    ASSERT_NE(ChordEdit, nullptr);
  }
  // Undoes SetUp in reverse. Detaching the set-up window means the next test does not find this
  // test's working library.
  void TearDown() override {
    SetTutorWindowRunner(nullptr);
    SetExerciseSound(nullptr);
    ExSetupModule().AttachWindow(nullptr);
    FreeItemEditors();
  }
  // Runs Execute; Work gets the editor, its return value is the result.
  bool Run(tBasicChord& def, uint8_t& count, QString& name, int ex, int kind,
           const std::function<int(TChordEdit&)>& work) {
    // Stands in for the modal loop. Work's return value becomes the dialog result, and a dialog
    // that is not a TChordEdit gives Rejected.
    SetTutorWindowRunner([&](QDialog& d) {
      auto* e = dynamic_cast<TChordEdit*>(&d);
      EXPECT_NE(e, nullptr);
      return e ? work(*e) : int(QDialog::Rejected);
    });
    // The last argument is true only for exercise 8.
    return ChordEdit->Execute(def, count, name, ex, kind, ex == 8);
  }
  // Centre of a piano key (pitch as the keyboard shows it).
  static QPoint KeyPoint(TChordEdit& e, int pitch) {
    bool black = false;
    // KeyMarkX takes the unshifted pitch, so the keyboard's Transposition is taken off first. The
    // point 9 pixels right of the mark and 8 above the mark's bottom lands inside the key.
    const int x = e.Piano.KeyMarkX(pitch - e.Piano.Transposition, black) + 9;
    return {x, black ? e.Piano.BlackMarkBottom - 8 : e.Piano.WhiteMarkBottom - 8};
  }
  static void Click(TChordEdit& e, int pitch, Qt::MouseButton b = Qt::LeftButton) {
    const QPoint p = KeyPoint(e, pitch);
    // Press and release at one point, so the editor sees a click and not a drag.
    e.PaintBoxMouseDown(b, p.x(), p.y());
    e.PaintBoxMouseUp(b, p.x(), p.y());
  }
  // Pressed on key `from`, dragged over `over` in turn and let go on the last.
  static void Drag(TChordEdit& e, int from, std::initializer_list<int> over) {
    QPoint p = KeyPoint(e, from);
    e.PaintBoxMouseDown(Qt::LeftButton, p.x(), p.y());
    for (int k : over) {
      p = KeyPoint(e, k);
      e.PaintBoxMouseMove(p.x(), p.y());
    }
    // The release lands where the last move went, so only that key is released on.
    e.PaintBoxMouseUp(Qt::LeftButton, p.x(), p.y());
  }
  // A working library with a few chord types of our own.
  void UseWorkingChordTypes(const std::vector<std::pair<const char*, tBasicChord>>& types,
                            const std::vector<int>& counts) {
    // A real set-up form and controller are attached to the module, so the editor can reach a
    // working library. The fixture owns both until TearDown detaches them.
    form = std::make_unique<TExSetupParentForm>();
    controller = std::make_unique<TExSetupParentObject>(form.get());
    ExSetupModule().AttachWindow(controller.get());
    TToneDataPartV5& ct = controller->WorkToneData.ChordTypes;
    // Fills slots from 0 in order. counts must be at least as long as types, because it is read
    // with the same index.
    for (size_t i = 0; i < types.size(); ++i) {
      ct.Defs[i] = types[i].second;
      ct.Count[i] = uint8_t(counts[i]);
      ct.Names[i] = types[i].first;
    }
  }

  // Must outlive the editors, because SetUp hands its address to SetExerciseSound.
  TRecordingSound sound;
  std::unique_ptr<TExSetupParentForm> form;
  std::unique_ptr<TExSetupParentObject> controller;
};

// ---------------------------------------------------------------------------
// The edge cases

TEST_F(ChordEditor, EdgeCases) {
  // Each case gives the exercise and kind, the starting item, what is done inside the dialog, and
  // the expected result, tones and name.
  struct tCase {
    const char* Name;
    int Ex, Kind;
    tBasicChord Def;
    int Count;
    std::function<int(TChordEdit&)> Work;
    bool WantOk;
    std::vector<int> WantTones;
    QString WantName;
  } cases[] = {
      {"left release adds the key", 1, 1, Chord({60, 64}), 2,
       [](TChordEdit& e) {
         // 67 lands after 60 and 64, so the stored item stays in ascending order.
         Click(e, 67);
         return int(QDialog::Accepted);
       },
       true, {60, 64, 67}, "x"},
      {"right release removes the key", 1, 1, Chord({60, 64, 67}), 3,
       [](TChordEdit& e) {
         Click(e, 64, Qt::RightButton);
         // 72 is not in the chord, so this right click leaves {60, 67} alone.
         Click(e, 72, Qt::RightButton);  // not there: nothing
         return int(QDialog::Accepted);
       },
       true, {60, 67}, "x"},
      {"a drag adds only the last key", 1, 1, Chord({60}), 1,
       [](TChordEdit& e) {
         // Starts on 62 and passes 64 and 65, but only 67, the key released on, is added: {60}
         // becomes {60, 67}.
         Drag(e, 62, {64, 65, 67});
         return int(QDialog::Accepted);
       },
       true, {60, 67}, "x"},
      {"cancel after MIDI input leaves the item", 1, 1, Chord({60, 63}), 2,
       [](TChordEdit& e) {
         // Packs a MIDI message with the status in the low byte, the key next and the velocity
         // above it. 0x90 is note-on for key 70 at velocity 100, and 0x80 is its note-off. The
         // third tone is held only inside the dialog: Rejected leaves the item and its name as
         // passed.
         e.MidiInNote(0x90 | 70 << 8 | 100 << 16);
         e.MidiInNote(0x80 | 70 << 8);
         EXPECT_EQ(e.ToneCount, 3);
         return int(QDialog::Rejected);
       },
       false, {60, 63}, "x"},
      {"a long name is cut to 50 characters", 8, 3, Chord({60, 62}), 2,
       [](TChordEdit& e) {
         // 60 characters are typed, and the stored name keeps the first 50.
         e.Edit1->setText(QString(60, 'n'));
         return int(QDialog::Accepted);
       },
       true, {60, 62}, QString(50, 'n')},
      {"a tone outside the editor's range survives a plain OK", 1, 1, Chord({48, 60, 64, 95}), 4,
       [](TChordEdit&) { return int(QDialog::Accepted); }, true, {48, 60, 64, 95}, "x"},
      {"a duplicate from a file stays as well", 8, 3, Chord({60, 60, 62}), 3,
       [](TChordEdit&) { return int(QDialog::Accepted); }, true, {60, 60, 62}, "x"},
      {"MIDI outside 52..91 is ignored", 1, 2, Chord({60}), 1,
       [](TChordEdit& e) {
         // 40 and 51 lie below 52, and 92 and 100 lie above 91. The two bounds themselves are
         // taken, giving {52, 60, 91}.
         for (int k : {40, 51, 92, 100}) e.MidiInNote(0x90 | k << 8 | 100 << 16);
         e.MidiInNote(0x90 | 52 << 8 | 100 << 16);
         e.MidiInNote(0x90 | 91 << 8 | 100 << 16);
         // 0xB0 is a control change, here controller 64 at 127. No tone comes of it.
         e.MidiInNote(0xB0 | 64 << 8 | 127 << 16);  // a pedal: ignored
         return int(QDialog::Accepted);
       },
       true, {52, 60, 91}, "x"},
  };
  // The name starts as "x" each time, so a rejected run shows it unchanged.
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.Name);
    tBasicChord def = c.Def;
    uint8_t count = uint8_t(c.Count);
    QString name = "x";
    EXPECT_EQ(Run(def, count, name, c.Ex, c.Kind, c.Work), c.WantOk);
    std::vector<int> got;
    // Only the first count entries are read, so the comparison follows the count Execute hands
    // back.
    for (int i = 0; i < count; ++i) got.push_back(def[size_t(i)].Tone);
    EXPECT_EQ(got, c.WantTones);
    EXPECT_EQ(name, c.WantName);
  }
}

TEST_F(ChordEditor, AnItemWithoutANameIsNeverTaken) {
  // The same rule is checked for exercises 1 and 8.
  for (int ex : {1, 8}) {
    SCOPED_TRACE(ex);
    tBasicChord def = Chord({60, 64, 67});
    uint8_t count = 3;
    QString name;  // a new item
    std::vector<bool> okEnabled;
    // OK is disabled with no name and stays disabled with a name of spaces only. A tone is still
    // added by the click, yet the Accepted result gives false and the item is left as passed.
    const bool taken = Run(def, count, name, ex, 1, [&](TChordEdit& e) {
      okEnabled.push_back(e.Button_Ok->isEnabled());
      e.Edit1->setText("   ");
      okEnabled.push_back(e.Button_Ok->isEnabled());
      Click(e, 70);
      return int(QDialog::Accepted);  // however the dialog was closed
    });
    EXPECT_FALSE(taken);
    EXPECT_EQ(okEnabled, (std::vector<bool>{false, false}));
    EXPECT_EQ(count, 3) << "the caller's item stays";
    EXPECT_TRUE(name.isEmpty());

    bool enabled = false;
    // The same item with a real name enables OK, and Execute now returns true and stores the name.
    EXPECT_TRUE(Run(def, count, name, ex, 1, [&](TChordEdit& e) {
      e.Edit1->setText("add9");
      enabled = e.Button_Ok->isEnabled();
      return int(QDialog::Accepted);
    }));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(name, "add9");
  }
}

TEST_F(ChordEditor, TheDraggedKeysSoundOneAfterAnother) {
  tBasicChord def{};
  uint8_t count = 0;
  QString name = "drag";
  Run(def, count, name, 1, 1, [](TChordEdit& e) {
    // Each key the drag enters sounds a note-on followed by its note-off (60, 62, 64), but only
    // 64, where the button is released, is stored: count 1.
    Drag(e, 60, {60, 62, 64});
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(sound.Pitches('n'), (std::vector<int>{60, 62, 64}));
  EXPECT_EQ(sound.Pitches('f'), (std::vector<int>{60, 62, 64}));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(def[0].Tone, 64);
}

TEST_F(ChordEditor, MidiKeysSoundUntilReleasedAndHeldKeysNeverGoBelowZero) {
  // Transposes the instrument up 2, so the sounded pitches differ from the stored ones.
  ProgramSettingsRec.InstrumentTranspose = 2;
  tBasicChord def{};
  uint8_t count = 0;
  QString name = "midi";
  Run(def, count, name, 1, 2, [](TChordEdit& e) {
    // Cleared by hand so the count starts from a known zero.
    e.HeldKeys = 0;
    // A release with nothing held must not drive HeldKeys below zero.
    e.MidiInNote(0x80 | 60 << 8);  // a release first (a key held before opening)
    EXPECT_EQ(e.HeldKeys, 0);
    e.MidiInNote(0x90 | 60 << 8 | 100 << 16);
    e.MidiInNote(0x90 | 64 << 8 | 100 << 16);
    EXPECT_EQ(e.HeldKeys, 2);
    // Under MIDI, a note-on with velocity 0 counts as a release.
    e.MidiInNote(0x90 | 60 << 8 | 0 << 16);  // note-on with velocity 0 = note-off
    e.MidiInNote(0x80 | 64 << 8);
    // A second release of 64 leaves the count at 0, not -1.
    e.MidiInNote(0x80 | 64 << 8);
    EXPECT_EQ(e.HeldKeys, 0);
    return int(QDialog::Accepted);
  });
  // Guitar sound an octave lower, transposed by 2; the output is stopped once
  // at the first key of a chord.
  EXPECT_EQ(sound.Pitches('n'), (std::vector<int>{50, 54}));
  // The note-offs match the note-ons: 60 − 12 + 2 = 50 and 64 − 12 + 2 = 54.
  EXPECT_EQ(sound.Pitches('f'), (std::vector<int>{50, 54}));
  // The second key is pressed while the first is still held, so it does not start a new chord and
  // sends no second stop.
  EXPECT_EQ(sound.Pitches('s').size(), 1u);
  EXPECT_EQ(count, 2);
}

TEST_F(ChordEditor, AddAndRemoveKeepOrderRangeAndStrings) {
  TChordEdit& e = *ChordEdit;
  tBasicChord def{};
  // Prepares the editor directly, without Execute or a dialog run: exercise 1, kind 2.
  e.Prepare(def, 0, QString(), 1, 2, false);
  // 67, 60 and 64 go in sorted. The second 60 is a duplicate and is refused. 51 and 92 lie outside
  // 52..91 and are refused too. Result: {60, 64, 67}.
  for (int p : {67, 60, 64, 60, 51, 92}) e.AddTone(tBasicNote{int8_t(p), 0, 0, 0});
  EXPECT_EQ(Pitches(e), (std::vector<int>{60, 64, 67}));
  // Eleven more tones are offered (70, 72 … 90). Only 70 … 86 fit before the limit of 12, since 3
  // + 9 = 12.
  for (int p = 70; p <= 91; p += 2) e.AddTone(tBasicNote{int8_t(p), 0, 0, 0});
  EXPECT_EQ(e.ToneCount, 12);  // a thirteenth is refused
  // The call with −1 and 72 takes the tone 72, and RemoveTone(0, 0) takes the lowest tone, 60.
  // That leaves 10 tones, with 64 first.
  e.RemoveTone(-1, 72);
  e.RemoveTone(0, 0);
  EXPECT_EQ(e.ToneCount, 10);
  EXPECT_EQ(e.Tones[0].Note.Tone, 64);
  // After a removal the tones above move back to the higher strings.
  e.Prepare(def, 0, QString(), 1, 2, false);
  tNoteEx a{}, b{}, c{};
  a.Note = {52, 0, 0, 5};
  b.Note = {57, 0, 0, 4};
  c.Note = {64, 0, 0, 3};
  // Writes three tones directly with string numbers 5, 4 and 3, bypassing AddTone.
  e.Tones[0] = a, e.Tones[1] = b, e.Tones[2] = c;
  e.ToneCount = 3;
  // Once 52 is removed, 64 becomes Tones[1].
  e.RemoveTone(0, 0);
  const int t = e.Guitar.Transposition;
  // 64 moves to string 2 if that string's open pitch, less the fretboard's transposition, is at
  // most 64; otherwise it stays on string 3.
  EXPECT_EQ(e.Tones[1].Note.StringNo, CurrentStringTuning.StringPitches[2] - t <= 64 ? 2 : 3);
}

TEST_F(ChordEditor, StaffNoteToolAccidentalsEraserAndToolSwitch) {
  TChordEdit& e = *ChordEdit;
  tBasicChord def{};
  // Kind 3 is the staff. The editor is shown so that PaintBox1 has its real height for the scan
  // below.
  e.Prepare(def, 0, QString(), 1, 3, false);
  e.show();
  // A head at the height of G4: find it by the sheet's own hit test.
  auto yOf = [&](int pitch) {
    // Scans from the top down and returns the first row whose hit test gives the pitch, or −1 if
    // no row does.
    for (int y = 0; y < e.PaintBox1->height(); ++y) {
      tBasicNote n;
      // Reset before each probe so the pitch is read with no accidental tool in effect.
      NoteInputAccidental = 0;
      e.Staff.PitchAtY(y, n);
      if (n.Tone == pitch) return y;
    }
    return -1;
  };
  const int yG = yOf(67), yE = yOf(64);
  ASSERT_GE(yG, 0);
  ASSERT_GE(yE, 0);
  // The flat tool applies to the next tone only.
  e.TBXItem4->click();
  EXPECT_EQ(NoteInputAccidental, -1);
  e.PaintBoxMouseDown(Qt::LeftButton, 200, yG);
  e.PaintBoxMouseUp(Qt::LeftButton, 200, yG);
  EXPECT_EQ(NoteInputAccidental, 0);
  EXPECT_FALSE(e.TBXItem4->isChecked());
  // No tool is active now, so E's height gives a plain 64, and the tones stay sorted: {64, 66}.
  e.PaintBoxMouseDown(Qt::LeftButton, 200, yE);
  e.PaintBoxMouseUp(Qt::LeftButton, 200, yE);
  ASSERT_EQ(Pitches(e), (std::vector<int>{64, 66}));
  EXPECT_EQ(e.Tones[1].Note.Spelling, 1);  // G flat
  EXPECT_EQ(e.Tones[0].Note.Spelling, 0);
  // The right button switches to the eraser, which takes the head it hits.
  e.PaintBoxMouseDown(Qt::RightButton, 200, yE);
  e.PaintBoxMouseUp(Qt::RightButton, 200, yE);
  EXPECT_TRUE(e.TBXItem_Rubber->isChecked());
  // Redraw refreshes each head's X and Y, which the clicks below aim at.
  e.Redraw();
  const tNoteEx head = e.Tones[0];
  // 30 pixels right of the head misses it, so both tones stay.
  e.PaintBoxMouseDown(Qt::LeftButton, head.X + 30, head.Y);  // misses
  EXPECT_EQ(e.ToneCount, 2);
  // 7 right of the head and 5 above it lies on the head of 64, so the eraser takes it.
  e.PaintBoxMouseDown(Qt::LeftButton, head.X + 7, head.Y - 5);
  e.PaintBoxMouseUp(Qt::LeftButton, head.X + 7, head.Y - 5);
  EXPECT_EQ(Pitches(e), (std::vector<int>{66}));
  // The middle button switches back to the whole-note tool.
  e.PaintBoxMouseDown(Qt::MiddleButton, 10, 10);
  EXPECT_TRUE(e.TBXItem_WholeNote->isChecked());
  e.hide();
}

TEST_F(ChordEditor, StaffDragBelowTheBoxStaysInIt) {
  TChordEdit& e = *ChordEdit;
  tBasicChord def{};
  // Exercise 8 on the staff, with the last argument true.
  e.Prepare(def, 0, QString(), 8, 3, true);
  e.PaintBoxMouseDown(Qt::LeftButton, 200, 60);
  // The pointer is dragged far below the box, even to y = 5000. The pending tone stops at the
  // pitch of the box's bottom row, but never below 41.
  for (int y : {100, 400, 5000}) e.PaintBoxMouseMove(200, y);
  const int low = e.PendingTone.Tone;
  tBasicNote atBottom;
  e.Staff.PitchAtY(e.PaintBox1->height() - 1, atBottom);
  EXPECT_EQ(low, std::max<int>(41, atBottom.Tone));
  e.PaintBoxMouseUp(Qt::LeftButton, 200, 5000);
  // Releasing clears the pending tone to 0.
  EXPECT_EQ(e.PendingTone.Tone, 0);
}

TEST_F(ChordEditor, PlayQueuesTheTonesAsChordOrArpeggio) {
  for (int ex : {1, 8}) {
    sound.Events.clear();
    tBasicChord def = Chord({60, 64, 67});
    uint8_t count = 3;
    QString name;
    // Kind 2 for exercise 8 and 1 otherwise. SpeedButton1 plays the item, and Rejected then leaves
    // the item unchanged.
    Run(def, count, name, ex, ex == 8 ? 2 : 1, [](TChordEdit& e) {
      e.SpeedButton1->click();
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(sound.Pitches('q'), (std::vector<int>{60, 64, 67})) << ex;
    // Exercise 8 queues with style 1, and exercise 1 with style 0.
    EXPECT_EQ(sound.LastStyle, ex == 8 ? 1 : 0) << ex;
    ASSERT_GE(sound.Events.size(), 2u);
    // Output is stopped first and started last, with the queued tones in between.
    EXPECT_EQ(sound.Events.front().Kind, 's');
    EXPECT_EQ(sound.Events.back().Kind, 'p');
    // The first queued tone goes on channel 1 for exercise 8, the guitar channel from SetUp, and
    // on channel 0 otherwise.
    EXPECT_EQ(sound.Events[1].Channel, ex == 8 ? 1 : 0) << ex;  // guitar sound on the fretboard
  }
}

// ---------------------------------------------------------------------------
// Exercise 7

TEST_F(ChordEditor, SymmetricChordsOfferNoInversion) {
  // Symmetric cases split the octave into equal steps, for example 60, 64, 68 (4 + 4 + 4) or 60,
  // 66 (6 + 6). 60, 64, 67 (4, 3, 5) does not.
  struct tCase {
    tBasicChord Tones;
    int Count;
    bool Symmetric;
  } cases[] = {
      {Chord({60, 64, 68}), 3, true},         {Chord({60, 63, 66, 69}), 4, true},
      {Chord({62, 66, 70}), 3, true},         {Chord({60, 64, 67}), 3, false},
      {Chord({60, 63, 66, 70}), 4, false},    {Chord({60, 62, 64, 66, 68, 70}), 6, true},
      {Chord({60, 64, 67, 70, 74}), 5, false}, {Chord({60, 66}), 2, true},
  };
  // Called statically, with no editor prepared.
  for (const tCase& c : cases) EXPECT_EQ(TChordEdit::IsSymmetricChord(c.Tones, c.Count), c.Symmetric);
}

TEST_F(ChordEditor, InversionsComeFromTheWorkingLibrary) {
  // Fifth has two tones and Emptied has a count of 0. Neither shows up among the four combo
  // entries.
  UseWorkingChordTypes({{"Major", Chord({60, 64, 67})},
                        {"Fifth", Chord({60, 67})},
                        {"Augmented", Chord({60, 64, 68})},
                        {"High ninth", Chord({76, 80, 83, 86, 90})},
                        {"Emptied", Chord({60, 63, 67})}},
                       {3, 2, 3, 5, 0});
  struct tCase {
    const char* Name;
    tBasicChord Def;
    int Count;
    std::function<void(TChordEdit&)> Work;
    std::vector<int> WantTones;
    int WantBase, WantInversion;
    QString WantName;
  } cases[] = {
      {"the stored recipe reopens", [] { tBasicChord c = Chord({64, 67, 72}); c[0].ChordType = 0; c[1].ChordType = 1; return c; }(), 3,
       [](TChordEdit& e) {
         EXPECT_EQ(e.ComboBox1->count(), 4);  // text 1520, Major, Augmented, High ninth
         EXPECT_EQ(e.ComboBox1->currentIndex(), 1);
         EXPECT_TRUE(e.RadioGroup_Inversion->isEnabled());
         EXPECT_EQ(e.InversionButtons.size(), 3u);
         EXPECT_TRUE(e.InversionButtons[1]->isChecked());
         // The name field is not shown for exercise 7, because the name comes from the chord type
         // and the inversion.
         EXPECT_FALSE(e.Edit1->isVisible() && e.isVisible());
       },
       {64, 67, 72}, 0, 1, "Major (First inversion)"},
      {"a chord type byte of 255 opens at entry 0", [] { tBasicChord c = Chord({60, 64, 67}); c[0].ChordType = 255; return c; }(), 3,
       [](TChordEdit& e) {
         // A ChordType of 255 does not point at any slot, so the combo opens at entry 0 with
         // inversions off. Accepting that stores no tones and an empty name.
         EXPECT_EQ(e.ComboBox1->currentIndex(), 0);
         EXPECT_FALSE(e.RadioGroup_Inversion->isEnabled());
       },
       {}, -1, -1, ""},
      {"an emptied chord type opens at entry 0", [] { tBasicChord c = Chord({60, 63, 67}); c[0].ChordType = 4; return c; }(), 3,
       [](TChordEdit& e) { EXPECT_EQ(e.ComboBox1->currentIndex(), 0); }, {}, -1, -1, ""},
      {"the augmented triad has no inversion choice", Chord({}), 0,
       [](TChordEdit& e) {
         // Picks Augmented and calls the change handler by hand. Being symmetric, the chord is
         // saved in root position: base 2, inversion 0.
         e.ComboBox1->setCurrentIndex(2);
         e.ComboBox1Change(true);
         EXPECT_FALSE(e.RadioGroup_Inversion->isEnabled());
       },
       {60, 64, 68}, 2, 0, "Augmented (Root position)"},
      {"an inversion above 91 loses tones", Chord({}), 0,
       [](TChordEdit& e) {
         e.ComboBox1->setCurrentIndex(3);
         e.ComboBox1Change(true);
         // One inversion button per tone: 5 for High ninth.
         EXPECT_EQ(e.InversionButtons.size(), 5u);
         // The second inversion lifts 76 and 80 an octave. 88 is kept, but 92 lies above 91 and is
         // dropped, leaving {83, 86, 90, 88} with count 4.
         e.InversionButtons[2]->click();
       },
       {83, 86, 90, 88}, 3, 2, "High ninth (Second inversion)"},
      {"MIDI does not play into an inversion", [] { tBasicChord c = Chord({60, 64, 67}); c[0].ChordType = 0; c[1].ChordType = 0; return c; }(), 3,
       [](TChordEdit& e) { e.MidiInNote(0x90 | 55 << 8 | 90 << 16); }, {60, 64, 67}, 0, 0, "Major (Root position)"},
  };
  // The name starts as "old", so each case shows whether it was rewritten.
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.Name);
    tBasicChord def = c.Def;
    uint8_t count = uint8_t(c.Count);
    QString name = "old";
    ASSERT_TRUE(Run(def, count, name, 7, 1, [&](TChordEdit& e) {
      c.Work(e);
      return int(QDialog::Accepted);
    }));
    std::vector<int> got;
    for (int i = 0; i < count; ++i) got.push_back(def[size_t(i)].Tone);
    EXPECT_EQ(got, c.WantTones);
    // Cases that store nothing have WantBase −1 and skip the recipe check.
    if (c.WantBase >= 0) {
      EXPECT_EQ(def[0].ChordType, c.WantBase);
      EXPECT_EQ(def[1].ChordType, c.WantInversion);
    }
    EXPECT_EQ(name, c.WantName);
  }
}

TEST_F(ChordEditor, AnEditedChordTypeChangesItsInversions) {
  // Slot 0 starts as Minor, and def holds its first inversion recorded as base 0, inversion 1.
  UseWorkingChordTypes({{"Minor", Chord({60, 63, 67})}}, {3});
  tBasicChord def = Chord({63, 67, 72});
  def[0].ChordType = 0;
  def[1].ChordType = 1;
  // The chord type was changed in the window since the inversion was made.
  controller->WorkToneData.ChordTypes.Defs[0] = Chord({60, 63, 66});
  controller->WorkToneData.ChordTypes.Names[0] = "Diminished";
  uint8_t count = 3;
  QString name;
  // Opening with kind 3 and accepting rebuilds the first inversion from the slot's current tones:
  // 60, 63, 66 gives 63, 66, 72, with the slot's new name.
  ASSERT_TRUE(Run(def, count, name, 7, 3, [](TChordEdit&) { return int(QDialog::Accepted); }));
  EXPECT_EQ(def[0].Tone, 63);
  EXPECT_EQ(def[1].Tone, 66);
  EXPECT_EQ(def[2].Tone, 72);
  EXPECT_EQ(name, "Diminished (First inversion)");
}

}  // namespace
