#include "ui/GuitarTunerUnit.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>

#include "data/DataAxs.h"
#include "data/MessageBox.h"
#include "theory/NoteUtils.h"
#include "theory/PictureRegistry.h"
#include "ui/MicControl.h"

namespace {

constexpr int kWidth = 287, kHeight = 194;
TGuitarTuner* g_tuner = nullptr;
bool g_open = false;

}  // namespace

TGuitarTuner::TGuitarTuner(QWidget* parent) : QDialog(parent) {
  setObjectName("GuitarTuner");
  setWindowTitle("Guitar and bass tuner");
  setFixedSize(kWidth, kHeight);
  setToolTip("Click to close");
}

TGuitarTuner::~TGuitarTuner() {
  if (g_tuner == this) g_tuner = nullptr;
}

QPoint TGuitarTuner::NeedleTip(int cents, int height) {
  const float a = float(cents) * 157.0f / 10000.0f;
  return QPoint(144 + int(std::lround(std::sin(a) * (height - 10))), height - int(std::lround(std::cos(a) * (height - 10))));
}

void TGuitarTuner::Paint(QPainter& p) const {
  // The last reading stays on the display whenever the window is repainted
  // (covered and uncovered, say), not only on the paint that follows it.
  if (!HasReading) return;
  const int h = kHeight;
  if (Pictures::Exists("Tuner - large - without border line"))
    p.drawImage(0, 0, Pictures::Get("Tuner - large - without border line"));
  else
    p.fillRect(0, 0, kWidth, h, QColor(0x30, 0x30, 0x30));
  if (TunerNote < 36) return;
  QFont f = p.font();
  f.setPointSize(10);
  p.setFont(f);
  p.setPen(Qt::white);
  const QFontMetrics fm(f);
  const QString dev = QString::number(TunerCents) + "%";
  const int y = h - fm.height() - 6 + fm.ascent();
  p.drawText(44 - fm.horizontalAdvance(dev), y, dev);
  QString name;
  try {
    name = MidiToneName(TunerNote, false);
  } catch (const std::exception&) {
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
  if (!g_tuner) return;
  g_tuner->TunerNote = note;
  g_tuner->TunerCents = cents;
  g_tuner->TunerFrequency = frequency;
  g_tuner->HasReading = true;
  g_tuner->update();
}

TGuitarTuner* OpenGuitarTuner() { return g_open ? g_tuner : nullptr; }
