// SPDX-License-Identifier: GPL-3.0-or-later
// The guitar tuner: a small window that turns the microphone into a tuning
// meter. While it is open the microphone runs in the tuner's mode (22), a
// little more sensitive than the user's setting, and every analysed buffer
// reaches it through SetTunerReading: the nearest note, its deviation in
// cents and a needle that swings up to 45 degrees either way.
#pragma once

#include <QDialog>

class IMicControl;
class QPaintEvent;
class QMouseEvent;

class TGuitarTuner : public QDialog {
 public:
  explicit TGuitarTuner(QWidget* parent = nullptr);
  ~TGuitarTuner() override;

  bool HasReading = false;
  int TunerNote = 0;
  int TunerCents = 0;
  double TunerFrequency = 0.0;

  // The display onto a canvas of the paint box's size (287 x 194).
  void Paint(QPainter& canvas) const;
  // Needle tip for a deviation in cents on a display of height H.
  static QPoint NeedleTip(int cents, int height);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// Shows the tuner modally; the user's sensitivity is restored afterwards.
void ShowGuitarTuner(IMicControl& mic, QWidget* parent);
// The kernel's reading for the open tuner (nothing when none is open).
void SetTunerReading(int note, int cents, double frequency);
TGuitarTuner* OpenGuitarTuner();
