// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/KernelServices.h"

#include <QImage>

#include <array>

namespace {
IKernelServices g_defaults;
IKernelServices* g_kernelServices = &g_defaults;
}  // namespace

QImage& IKernelServices::OffscreenBitmap(TOffscreenBitmap which) {
  static std::array<QImage, 5> bitmaps;
  return bitmaps[static_cast<size_t>(which)];
}

void SetKernelServices(IKernelServices* services) {
  g_kernelServices = services ? services : &g_defaults;
}

IKernelServices& KernelServices() { return *g_kernelServices; }
