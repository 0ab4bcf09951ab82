// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/GuitarTunerUnit.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>

#include "data/DataAxs.h"
#include "data/LanguageTexts.h"
#include "data/MessageBox.h"
#include "theory/NoteUtils.h"
#include "theory/PictureRegistry.h"
#include "ui/MicControl.h"

namespace {

// A modal tuning meter. ShowGuitarTuner creates one dialog on first use, keeps it in g_tuner,
// switches the microphone to mode 22 with the pitch level lowered by three, runs the dialog
// modally, then stops input and restores the user's levels. While exec runs, g_open is set, so
// OpenGuitarTuner hands out the dialog only then. SetTunerReading stores a reading on the dialog
// and schedules a repaint, and Paint draws the face, the texts and the needle from the latest
// stored reading. A left click closes it.
constexpr int kWidth = 287, kHeight = 194;
TGuitarTuner* g_tuner = nullptr;
bool g_open = false;

}  // namespace

TGuitarTuner::TGuitarTuner(QWidget* parent) : QDialog(parent) {
  setObjectName("GuitarTuner");
  setWindowTitle(LanguageTextOr(38, "Guitar Tuner"));
  setFixedSize(kWidth, kHeight);
  setToolTip("Click to close");
}

TGuitarTuner::~TGuitarTuner() {
  // Cleared only when this is the registered dialog, so g_tuner never points at a destroyed one.
  if (g_tuner == this) g_tuner = nullptr;
}

QPoint TGuitarTuner::NeedleTip(int cents, int height) {
  // 157/10000 rad per cent makes 50 cents about 0.785 rad (45 degrees). The tip lies height-10
  // from the pivot at (144, height): with 0 cents and height 194 it is (144, 10); with 50 cents it
  // is about (274, 64).
  const float a = float(cents) * 157.0f / 10000.0f;
  return QPoint(144 + int(std::lround(std::sin(a) * (height - 10))), height - int(std::lround(std::cos(a) * (height - 10))));
}

namespace {

// The meter face: a scale of +-50 cents around the needle's pivot at the
// bottom middle, the in-tune zone green, the far ends red.
void PaintFace(QPainter& p) {
  const int h = kHeight;
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, QColor(0x3A, 0x3D, 0x42));
  g.setColorAt(1, QColor(0x22, 0x24, 0x28));
  p.fillRect(0, 0, kWidth, h, g);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF pivot(144, h);
  // The same cents-to-angle mapping as NeedleTip; y is subtracted because screen y grows downward.
  auto at = [&](int cents, double radius) {
    const double a = cents * 157.0 / 10000.0;
    return pivot + QPointF(std::sin(a) * radius, -std::cos(a) * radius);
  };
  const double outer = h - 14, inner = h - 30;
  auto zone = [&](int from, int to, const QColor& c) {
    p.setPen(QPen(c, 6, Qt::SolidLine, Qt::FlatCap));
    // Drawn as one-cent segments so the band follows the arc rather than a chord.
    for (int cents = from; cents < to; ++cents) p.drawLine(at(cents, outer + 3), at(cents + 1, outer + 3));
  };
  zone(-50, -40, QColor(0xD0, 0x40, 0x30));
  zone(40, 50, QColor(0xD0, 0x40, 0x30));
  zone(-5, 5, QColor(0x50, 0xC0, 0x60));
  p.setPen(QPen(QColor(0xE8, 0xE8, 0xE8), 1.5));
  for (int cents = -50; cents <= 50; cents += 5) {
    // Tick length: multiples of 25 are full length, other multiples of 10 are 0.6, the rest are
    // 0.35 (e.g. -50 full, -40 0.6, -45 0.35).
    const double len = cents % 25 == 0 ? 1.0 : cents % 10 == 0 ? 0.6 : 0.35;
    p.drawLine(at(cents, outer), at(cents, outer - (outer - inner) * len));
  }
  QFont f = p.font();
  f.setPointSize(8);
  p.setFont(f);
  const QFontMetrics fm(f);
  for (int cents : {-50, -25, 0, 25, 50}) {
    const QString t = cents > 0 ? QString("+%1").arg(cents) : QString::number(cents);
    const QPointF c = at(cents, inner - 10);
    p.drawText(QPointF(c.x() - fm.horizontalAdvance(t) / 2.0, c.y() + fm.ascent() / 2.0), t);
  }
  p.setBrush(QColor(0x90, 0x90, 0x90));
  p.setPen(Qt::NoPen);
  p.drawEllipse(pivot, 7, 7);
  p.restore();
}

}  // namespace

void TGuitarTuner::Paint(QPainter& p) const {
  // The meter is always there; the last reading stays on it whenever the
  // window is repainted (covered and uncovered, say), not only on the paint
  // that follows it.
  const int h = kHeight;
  const QImage face = Pictures::Exists("PitchMeter287x194") ? Pictures::Get("PitchMeter287x194") : QImage();
  // The stored picture is used only at exactly 287 x 194; any other size, or none, falls back to
  // the drawn face.
  if (face.size() == QSize(kWidth, kHeight))
    p.drawImage(0, 0, face);
  else
    PaintFace(p);
  // Without a reading, or for a note below 36, only the face is shown.
  if (!HasReading || TunerNote < 36) return;
  QFont f = p.font();
  f.setPointSize(10);
  p.setFont(f);
  p.setPen(Qt::white);
  const QFontMetrics fm(f);
  const QString dev = QString::number(TunerCents) + "%";
  // Baseline placing both texts 6 pixels above the bottom edge; the deviation is right-aligned at
  // x 44 and the name at x 272.
  const int y = h - fm.height() - 6 + fm.ascent();
  p.drawText(44 - fm.horizontalAdvance(dev), y, dev);
  QString name;
  try {
    name = MidiToneName(TunerNote, false);
  } catch (const std::exception&) {
    // If naming the note throws, "?" is shown instead of leaving the dialog's paint to fail.
    name = "?";
  }
  p.drawText(272 - fm.horizontalAdvance(name), y, name);
  p.setPen(QPen(QColor(255, 0, 0), 2));
  p.drawLine(QPoint(144, h), NeedleTip(TunerCents, h));
}

void TGuitarTuner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Paint(p);
}

void TGuitarTuner::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) accept();
}

void ShowGuitarTuner(IMicControl& mic, QWidget* parent) {
  if (!g_tuner) {
    try {
      g_tuner = new TGuitarTuner(parent);
    } catch (const std::exception& e) {
      ShowErrorBox("error initializing Guitar tuner form", e.what());
      return;
    }
  }
  g_tuner->setWindowTitle(LanguageTextOr(38, "Guitar Tuner"));
  const TWaveV5& w = ProgramSettingsRec.Wave;
  // The tuner listens three steps more sensitively than the user's setting.
  mic.SetMicSensitivity(w.ClapLevel, std::max(0, int(w.PitchLevel) - 3), w.HighResolution != 0);
  mic.StartMicInput(22);
  g_open = true;
  g_tuner->exec();
  g_open = false;
  mic.StopMicInput();
  mic.SetMicSensitivity(w.ClapLevel, w.PitchLevel, w.HighResolution != 0);
}

void SetTunerReading(int note, int cents, double frequency) {
  // A reading before the first ShowGuitarTuner is dropped; once the dialog exists, readings are
  // stored even while it is closed.
  if (!g_tuner) return;
  g_tuner->TunerNote = note;
  g_tuner->TunerCents = cents;
  g_tuner->TunerFrequency = frequency;
  g_tuner->HasReading = true;
  g_tuner->update();
}

TGuitarTuner* OpenGuitarTuner() { return g_open ? g_tuner : nullptr; }
