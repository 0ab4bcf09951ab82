// SPDX-License-Identifier: GPL-3.0-or-later
// The text of the language loader's number tables (see LanguageTables.cpp).
#pragma once

extern const char* const kLanguageTableText;
