// What the Standard method spends per file on its random pattern, apart from
// the disk: the whole 64 KiB buffer drawn at once (FillRandomBuffer), the lazy
// pattern filled for the one random pass over a file, and a whole three-pass
// OverwriteFile of a small file in /dev/shm (RAM, where a flush costs no disk
// time), so the pattern's share of one small file shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "platform/runtime.h"
#include "shred/methods.h"
#include "shred/random_pattern.h"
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

// state.range(0): file size in bytes; the start offset is drawn as a pass
// draws it.
void BM_RandomPatternForOnePass(benchmark::State& state) {
    for (auto _ : state) {
        shred::TRandomPattern pattern = shred::TRandomPattern::Draw();
        const uint32_t offset = platform::Random(shred::kStartOffsetBound);
        benchmark::DoNotOptimize(pattern.ForPass(offset, state.range(0)).data());
    }
}
BENCHMARK(BM_RandomPatternForOnePass)->Arg(4096)->Arg(65536);

std::string ScratchFile() {
    return "/dev/shm/rivuva-pattern-bench-" + std::to_string(std::random_device()());
}

// state.range(0): file size in bytes.
void BM_OverwriteFileInRam(benchmark::State& state) {
    const std::string path = ScratchFile();
    std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        if (!shred::OverwriteFile(path, shred::MethodOf(wmStandard).schedule, nullptr)) {
            state.SkipWithError("OverwriteFile failed");
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_OverwriteFileInRam)->Arg(4096)->Arg(200000);

}  // namespace

BENCHMARK_MAIN();
