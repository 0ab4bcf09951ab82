// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/SignedText.h"

// Only positive values get "+": 0 stays "0" and -3 keeps its minus.
QString SignedIntToStr(int value) {
  return value > 0 ? QStringLiteral("+") + QString::number(value) : QString::number(value);
}
