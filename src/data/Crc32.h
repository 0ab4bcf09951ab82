// SPDX-License-Identifier: GPL-3.0-or-later
// CRC-32 of IEEE 802.3 (the one of zip and PNG): reflected polynomial
// 0xEDB88320, table driven. It detects damage of stored records; it is no
// proof of origin.
#pragma once

#include <cstdint>
#include <string>

// Runs the register over Count bytes (no initial value, no final inversion).
void Crc32Update(const void* buffer, uint32_t& crc, int64_t count);
// The standard CRC-32: register from 0xFFFFFFFF, inverted at the end.
// Crc32OfBuffer("123456789", 9) == 0xCBF43926.
uint32_t Crc32OfBuffer(const void* buffer, int64_t count);

// Loads the whole file and gives its standard CRC-32 and size. Error 0, or
// 1 when the file cannot be loaded (then check value 0 and size 0).
void Crc32OfFile(const std::string& fileName, uint32_t& check, int64_t& size, int16_t& error);
// True when the file could be loaded; the check value is the complement of
// Crc32OfFile's (the register after the bytes, without the final inversion).
// The export package stores and compares these values only.
bool FileCrc32(const std::string& fileName, uint32_t& check);

// The table entry n (entry 1 is 0x77073096).
uint32_t Crc32TableEntry(int n);

// 100,000 / 40,000.
double Crc32Ratio();
