// A signed number with an explicit plus sign.
#pragma once

#include <QString>

// "+5", "0", "-3".
QString SignedIntToStr(int value);
