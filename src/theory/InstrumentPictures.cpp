// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/InstrumentPictures.h"

#include "theory/PictureRegistry.h"

#include <QFontMetrics>
#include <QPainter>

// Registers the compiled-in instruments resource with Qt. Q_INIT_RESOURCE may not be used inside a
// namespace, which is why this file-scope wrapper exists.
static void InitInstrumentResources() { Q_INIT_RESOURCE(instruments); }

namespace InstrumentPictures {

void Init() {
  // The function-local static runs the registration once, on the first call, with thread-safe
  // initialisation from the language. Later calls only touch the flag.
  static const bool done = [] {
    InitInstrumentResources();
    return true;
  }();
  (void)done;
}

// Get and ListItem each call Init first, so the pictures are registered before any lookup whatever
// the caller did.
QImage Get(const QString& name) {
  Init();
  return Pictures::Get(name);
}

QImage ListItem(const QString& name, int index, QSize itemSize) {
  Init();
  return Pictures::ListItem(name, index, itemSize);
}

}  // namespace InstrumentPictures

const char* NoteMarkPicture(tNoteMark mark) {
  switch (mark) {
    case qrSelected: return "GuitarIconSelect";
    case qrCorrect: return "GuitarIconCorrect";
    case qrWrong: return "GuitarIconWrong";
    default: return "GuitarIconPreSelect";
  }
}

// The lowest byte is red, then green, then blue: 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor TColor(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

QFont InstrumentFont(int pixelSize, bool serif) {
  QFont f(serif ? QStringLiteral("Serif") : QStringLiteral("Sans Serif"));
  f.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
  // A pixel size below 1 is raised to 1, so zero or negative sizes still give a usable font.
  f.setPixelSize(std::max(pixelSize, 1));
  return f;
}

void TextOut(QPainter& p, int x, int y, const QString& text) {
  // drawText places text by its baseline. Adding the font's ascent moves the text down so that y
  // is its top edge.
  p.drawText(x, y + QFontMetrics(p.font()).ascent(), text);
}

void TextCentred(QPainter& p, int x, int y, int w, int h, const QString& text) {
  p.drawText(QRect(x, y, w, h), Qt::AlignCenter, text);
}
