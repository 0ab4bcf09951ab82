// SPDX-License-Identifier: GPL-3.0-or-later
// The libFuzzer entry of one target, HM_FUZZ_FN, chosen at build time.
#include "../FuzzTargets.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hmfuzz::HM_FUZZ_FN(data, size);
  return 0;
}
