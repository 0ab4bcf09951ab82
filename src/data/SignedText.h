// SPDX-License-Identifier: GPL-3.0-or-later
// A signed number with an explicit plus sign.
#pragma once

#include <QString>

// "+5", "0", "-3".
QString SignedIntToStr(int value);
