// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/TutorWindows.h"

#include <QDialog>
#include <QPainter>

#include "data/LanguageTexts.h"
#include "theory/PictureRegistry.h"

namespace {
// Stays empty until SetTutorWindowRunner stores a function. While it is empty, RunTutorWindow
// falls back to dialog.exec().
tTutorWindowRunner g_runner;
}

QString TutorText(int number, const char* english) {
  const QString t = LanguageText(number);
  return t.isEmpty() ? QString::fromUtf8(english) : t;
}

QString TutorExerciseName(int exercise) {
  struct tName {
    int Text;
    const char* English;
  };
  // The table is indexed by exercise number, and entry 0 is a placeholder so kNames[exercise]
  // needs no offset. Text numbers do not follow exercise order: exercise 11 uses text 1100 and
  // exercise 12 uses text 450.
  static constexpr tName kNames[13] = {
      {0, ""},
      {200, "Chord Identification"},   {400, "Interval Identification"}, {600, "Interval Comparison"},
      {800, "Rhythm Imitation"},       {1000, "Rhythm Reading"},         {1200, "Rhythm Correction"},
      {1400, "Chord Inversions"},      {1600, "Scale Identification"},   {1800, "Melodic Dictation"},
      {2000, "Chord Progressions"},    {1100, "Rhythm Dictation"},       {450, "Interval Singing"}};
  // Rejecting out-of-range numbers before indexing keeps the read inside the 13-entry table.
  if (exercise < 1 || exercise > 12) return QString();
  return TutorText(kNames[exercise].Text, kNames[exercise].English);
}

void PaintTutorFace(QPainter& p, const QString& name, int width, int height, bool smile) {
  // A compiled-in picture is drawn unscaled at the origin, so width, height and smile only affect
  // the drawn fallback face.
  if (Pictures::Exists(name)) {
    p.drawImage(0, 0, Pictures::Get(name));
    return;
  }
  // The pen, brush and antialiasing changes below are undone by restore(), leaving the caller's
  // painter as it was.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face(2, 2, width - 4, height - 4);
  p.setPen(QPen(QColor(0x5a, 0x46, 0x1e), 1.5));
  p.setBrush(QColor(0xff, 0xd8, 0x6b));
  p.drawEllipse(face);
  p.setBrush(QColor(0x33, 0x2a, 0x1a));
  // The eyes sit 20% of the face width either side of centre and 36% down, with a radius of 6% of
  // the width. For a 100×100 box the face is 96 wide, so the eyes are 19.2 px off centre with
  // radius 5.76.
  const double ex = face.width() * 0.2, ey = face.height() * 0.36, er = face.width() * 0.06;
  p.drawEllipse(QPointF(face.center().x() - ex, face.top() + ey), er, er);
  p.drawEllipse(QPointF(face.center().x() + ex, face.top() + ey), er, er);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x5a, 0x46, 0x1e), 2, Qt::SolidLine, Qt::RoundCap));
  const QRectF mouth(face.center().x() - face.width() * 0.24, face.top() + face.height() * 0.5,
                     face.width() * 0.48, face.height() * 0.26);
  // Qt angles are in sixteenths of a degree. The arc starts at 200° and sweeps 140° to 340°, the
  // lower part of the mouth ellipse. Without a smile, a flat line is drawn 2 px below the mouth
  // box centre, inset 3 px at each end.
  if (smile)
    p.drawArc(mouth, 200 * 16, 140 * 16);
  else
    p.drawLine(QPointF(mouth.left() + 3, mouth.center().y() + 2), QPointF(mouth.right() - 3, mouth.center().y() + 2));
  p.restore();
}

void SetTutorWindowRunner(tTutorWindowRunner runner) { g_runner = std::move(runner); }

// The return value is whatever the installed runner returns, otherwise exec()'s result.
int RunTutorWindow(QDialog& dialog) { return g_runner ? g_runner(dialog) : dialog.exec(); }
