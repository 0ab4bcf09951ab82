// SPDX-License-Identifier: GPL-3.0-or-later
// CRC-32 of stored records and of whole export members, byte by byte from
// the table: a results file of a few hundred kilobytes must check in well
// under a millisecond per 100 KB.
#include "data/Crc32.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_Crc32OfBuffer(benchmark::State& state) {
  std::vector<unsigned char> buf(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<unsigned char>(i * 31);
  for (auto _ : state) benchmark::DoNotOptimize(Crc32OfBuffer(buf.data(), state.range(0)));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc32OfBuffer)->Arg(64)->Arg(1782)->Arg(100 * 1024)->Arg(4 * 1024 * 1024);

BENCHMARK_MAIN();
