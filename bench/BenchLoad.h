// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's one-minute load average, reported with every figure (the
// machine is shared, so a figure means little without it).
#pragma once

#include <cstdio>

inline double LoadAverage1() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}
