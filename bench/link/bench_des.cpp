// Single and triple DES throughput, one block per call with the key given each time (as the DES
// tool and the firmware upload call it), in blocks per second.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "link/des.h"

namespace {

const std::array<uint8_t, 8> kK1{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const std::array<uint8_t, 8> kK2{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

template <void (*Fn)(DesKey, DesBlock)>
void BM_Single(benchmark::State& state) {
  std::array<uint8_t, 8> block{0x4E, 0x6F, 0x77, 0x20, 0x69, 0x73, 0x20, 0x74};
  for (auto _ : state) {
    Fn(kK1, block);
    benchmark::DoNotOptimize(block);
  }
  state.counters["blocks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

template <void (*Fn)(DesKey, DesKey, DesBlock)>
void BM_Triple(benchmark::State& state) {
  std::array<uint8_t, 8> block{0x4E, 0x6F, 0x77, 0x20, 0x69, 0x73, 0x20, 0x74};
  for (auto _ : state) {
    Fn(kK1, kK2, block);
    benchmark::DoNotOptimize(block);
  }
  state.counters["blocks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Single<DesEncrypt>)->Name("DesEncrypt");
BENCHMARK(BM_Single<DesDecrypt>)->Name("DesDecrypt");
BENCHMARK(BM_Triple<TripleDesEncrypt>)->Name("TripleDesEncrypt");
BENCHMARK(BM_Triple<TripleDesDecrypt>)->Name("TripleDesDecrypt");

}  // namespace

BENCHMARK_MAIN();
