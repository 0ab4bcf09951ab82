// SPDX-License-Identifier: GPL-3.0-or-later
// The private data store and silent message boxes every fuzz target uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hmfuzz {
// Sets up the store once (below a temporary folder); returns its root.
const std::string& Root();
// Writes Data as the whole file Path.
void Put(const std::string& path, const uint8_t* data, size_t size);
}  // namespace hmfuzz
