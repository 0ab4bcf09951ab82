// SPDX-License-Identifier: GPL-3.0-or-later
// The update check's "build" value: a version number packed with a two-bit
// kind, written in base 64 with a digit alphabet of its own.
#pragma once

#include <QString>
#include <cstdint>

// Digit characters in value order 0..63.
inline constexpr char Digits64Alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";

// (number - 500) in bits 2..11, kind in bits 0..1. A number outside
// 500..1523 counts as 500, a kind outside 0..3 as 3.
int32_t PackVersionCode(int32_t number, int32_t kind);
void UnpackVersionCode(int32_t code, int32_t& number, int32_t& kind);

// Base-64 digits, most significant first; empty for values <= 0.
QString EncodeDigits64(int64_t value);
// Inverse of EncodeDigits64; characters outside the alphabet are skipped.
int64_t DecodeDigits64(const QString& s);

// The text sent as "build": the encoded kind-0 code, at least 2 characters.
QString BuildValueText(int32_t versionNumber);
