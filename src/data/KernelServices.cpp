// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/KernelServices.h"

namespace {
TNullKernelServices g_defaults;
IKernelServices* g_kernelServices = &g_defaults;
}  // namespace

void SetKernelServices(IKernelServices* services) {
  // A null pointer falls back to the built-in null services, so KernelServices always has an
  // object to return.
  g_kernelServices = services ? services : &g_defaults;
}

IKernelServices& KernelServices() { return *g_kernelServices; }
