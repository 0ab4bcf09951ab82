// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/VersionCode.h"

#include <cstring>

// Example: number 600, kind 0 gives (100 << 2) | 0 = 400.
int32_t PackVersionCode(int32_t number, int32_t kind) {
  if (number < 500 || number > 1523) number = 500;
  if (kind < 0 || kind > 3) kind = 3;
  return ((number - 500) << 2) | kind;
}

void UnpackVersionCode(int32_t code, int32_t& number, int32_t& kind) {
  kind = code & 3;
  // The ten-bit mask inverts PackVersionCode: 400 gives kind 0 and number 600.
  number = ((code >> 2) & 1023) + 500;
}

QString EncodeDigits64(int64_t value) {
  QString s;
  // Example: 400 = 6·64 + 16 gives two digits, the characters at indexes 6 and 16.
  while (value > 0) {
    s.prepend(QLatin1Char(Digits64Alphabet[value & 63]));
    value >>= 6;
  }
  return s;
}

int64_t DecodeDigits64(const QString& s) {
  uint64_t value = 0, weight = 1;  // unsigned: overlong texts wrap instead of overflowing
  for (qsizetype i = s.size() - 1; i >= 0; --i) {
    const QChar c = s[i];
    if (c.unicode() > 127 || c.unicode() == 0) continue;
    const char* at = std::strchr(Digits64Alphabet, char(c.unicode()));
    if (!at) continue;
    value += uint64_t(at - Digits64Alphabet) * weight;
    weight *= 64;
  }
  return int64_t(value);
}

QString BuildValueText(int32_t versionNumber) {
  QString s = EncodeDigits64(PackVersionCode(versionNumber, 0));
  while (s.size() < 2) s.prepend(QLatin1Char('0'));
  return s;
}
