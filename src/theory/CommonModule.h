// SPDX-License-Identifier: GPL-3.0-or-later
// What the music-theory, audio and exercise layers need of the main window's
// hidden common module (tHmtMainCommon). The common module itself lives in
// the user-interface layer; it implements this interface and installs itself
// at start-up with SetMainCommon. Until then (and in tests) a quiet stand-in
// answers: it paints backgrounds and otherwise does nothing.
//
// The pictures of the common module are reached through PictureRegistry;
// the shared note-input accidental is in NoteInput.h.
#pragma once

#include <cstdint>

class QImage;
class QPainter;
class QString;
class QWidget;

class IHmtMainCommon {
 public:
  virtual ~IHmtMainCommon() = default;

  // Paints Bitmap over the whole client area of Box onto Canvas. The staff
  // areas rely on being covered completely.
  virtual void PaintInfoPanel(QWidget* box, QPainter& canvas, const QImage& bitmap);

  // The info icon (states 1..6 show it, 0 hides it) and the info label.
  virtual void SetInfoIcon(int state) {}
  virtual void PlaceInfoLabel(bool clapPadShown) {}
  virtual void FitInfoLabelFont() {}
  virtual bool InfoTextFits(const QString& text) { return true; }

  // Lays the exercise screen out from the current exercise's visible
  // elements (staff areas, piano, fretboard, answer buttons).
  virtual void LayoutAnswerArea() {}
  virtual void UpdateExerciseTime() {}
  virtual void SetProgressValue(int percent) {}
  // Shifts piano and fretboard by whole octaves so that High..Low fits.
  virtual void KeepPianoRangeAround(int high, int low) {}
  // Frames answer button Number with the right-answer or wrong-answer marker.
  virtual void FrameAnswerButton(bool rightAnswerMarker, int number) {}
  virtual void SetAnswerInputMode() {}
  virtual void QuestionTimeOut() {}
  virtual void ShowTip(int number) {}
  // Metronome display positions (call target 255) and pitch-meter readings.
  virtual void SetMetronomeBeat(uint8_t a, uint8_t b) {}
  virtual void SetPitchMeterReading(int cents, int tone) {}
};

// The installed common module, or the quiet stand-in. Never null.
IHmtMainCommon& MainCommon();
// Installs the common module; nullptr restores the stand-in. The caller
// keeps ownership and uninstalls before it dies.
void SetMainCommon(IHmtMainCommon* common);
