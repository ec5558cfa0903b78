// What the Standard method spends per file on its random pattern, apart from
// the disk: building the pattern a file draws from, and a whole three-pass
// OverwriteFile of a small file in /dev/shm (RAM, where a flush costs no disk
// time), so the pattern's share of one small file shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "shred/three_pass.h"

namespace {

void BM_FillRandomBuffer(benchmark::State& state) {
    auto buffer = std::make_unique<shred::TPatternBuffer>();
    for (auto _ : state) {
        shred::FillRandomBuffer(*buffer);
        benchmark::DoNotOptimize(buffer->data());
    }
}
BENCHMARK(BM_FillRandomBuffer);

std::string ScratchFile() {
    return "/dev/shm/rivuva-pattern-bench-" + std::to_string(std::random_device()());
}

// state.range(0): file size in bytes.
void BM_OverwriteFileInRam(benchmark::State& state) {
    const std::string path = ScratchFile();
    std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        if (!shred::OverwriteFile(path, shred::kStandardPasses, nullptr)) {
            state.SkipWithError("OverwriteFile failed");
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_OverwriteFileInRam)->Arg(4096)->Arg(200000);

}  // namespace

BENCHMARK_MAIN();
