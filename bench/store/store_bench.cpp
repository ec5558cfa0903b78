// Store figures: OpenKey by full path with the key cache warm (at several
// fills) and cold, in a store of 100,000 keys under 100 top-level keys; the
// Open + ReadInteger + Close pass of the program's options file; rivuva-store
// dumping a key of 100,000 values; and, with --memory, the peak memory of a
// store holding 100 MiB of values.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "store/qx_records.h"
#include "store/qx_register.h"

namespace {

using store::TQxRBlockItem;
using store::TQxRegister;

constexpr int kTopKeys = 100;
constexpr int kKeysPerTop = 1000;

std::string Folder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::path(platform::TempDirectory()) /
                          ("rivuva-store-bench-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(path);
        return path.string() + "/";
    }();
    return folder;
}

TQxRBlockItem Key(const std::string& name, uint32_t offset, uint32_t parent) {
    TQxRBlockItem item;
    item.SetType(store::btKey);
    item.SetName(name);
    item.Offset = offset;
    item.ParentOffset = parent;
    return item;
}

uint32_t KeySize(const std::string& name) {
    return static_cast<uint32_t>(2 + name.size() + 16);
}

void WriteFile(const std::string& file, const store::TQxMemoryStream& image) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.Bytes().data()),
              static_cast<std::streamsize>(image.Bytes().size()));
}

// Writes a new store's header into image; returns its root, still to be
// linked and written.
TQxRBlockItem StartImage(store::TQxMemoryStream& image) {
    store::TQxRFileHeadItem header;
    header.Init();
    header.SaveToStream(image);
    return Key("RootKey", 50, 0);
}

// Writes the 100,000-key store directly in the file format (creating it key
// by key through the store would walk long sibling lists for minutes).
std::string BigStore() {
    static const std::string path = [] {
        store::TQxMemoryStream image;
        TQxRBlockItem root = StartImage(image);
        uint32_t at = 50 + KeySize("RootKey");
        std::vector<TQxRBlockItem> tops;
        for (int t = 0; t < kTopKeys; ++t) {
            TQxRBlockItem top = Key("T" + std::to_string(t), at, root.Offset);
            at += KeySize(top.Name);
            for (int k = 0; k < kKeysPerTop; ++k) {
                TQxRBlockItem child = Key("K" + std::to_string(k), at, top.Offset);
                at += KeySize(child.Name);
                if (k + 1 < kKeysPerTop) child.NextOffset = at;
                if (k == 0) top.FirstChildOffset = child.Offset;
                top.LastChildOffset = child.Offset;
                child.SaveToStream(image);
            }
            tops.push_back(top);
        }
        for (size_t t = 0; t < tops.size(); ++t) {
            if (t + 1 < tops.size()) tops[t].NextOffset = tops[t + 1].Offset;
            tops[t].SaveToStream(image);
        }
        root.FirstChildOffset = tops.front().Offset;
        root.LastChildOffset = tops.back().Offset;
        root.SaveToStream(image);
        const std::string file = Folder() + "big.dat";
        WriteFile(file, image);
        return file;
    }();
    return path;
}

// One key "Values" holding 100,000 integer values, written directly in the
// file format (creating it value by value would walk the growing list).
std::string ManyValuesStore() {
    constexpr int kValues = 100000;
    static const std::string path = [] {
        store::TQxMemoryStream image;
        TQxRBlockItem root = StartImage(image);
        TQxRBlockItem key = Key("Values", 50 + KeySize("RootKey"), root.Offset);
        root.FirstChildOffset = root.LastChildOffset = key.Offset;
        uint32_t at = key.Offset + KeySize(key.Name);
        key.FirstChildOffset = at;
        for (int v = 0; v < kValues; ++v) {
            TQxRBlockItem value;
            value.SetType(store::btInteger);
            value.SetName("V" + std::to_string(v));
            value.SetValue(int32_t{v});
            value.Offset = at;
            value.ParentOffset = key.Offset;
            at += static_cast<uint32_t>(2 + value.Name.size() + 12 + 4);
            if (v + 1 < kValues) value.NextOffset = at;
            key.LastChildOffset = value.Offset;
            value.SaveToStream(image);
        }
        root.SaveToStream(image);
        key.SaveToStream(image);
        const std::string file = Folder() + "values.dat";
        WriteFile(file, image);
        return file;
    }();
    return path;
}

std::string KeyPath(int top, int key) {
    return "T" + std::to_string(top) + ".K" + std::to_string(key);
}

// Opens keys T0.K0 .. T0.K(n-1) once, then times OpenKey + CloseKey over
// them: every lookup is a cache hit. The counter shows the cache's fill.
void BM_OpenKeyWarm(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    TQxRegister reg;
    reg.SetFileName(BigStore());
    reg.Open();
    std::vector<std::string> paths;
    for (int k = 0; k < keys; ++k) {
        paths.push_back(KeyPath(0, k));
        reg.OpenKey(paths.back(), false);
        reg.CloseKey();
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reg.OpenKey(paths[i], false));
        reg.CloseKey();
        if (++i == paths.size()) i = 0;
    }
    state.counters["cached"] = static_cast<double>(reg.KeyCache().Count());
}
BENCHMARK(BM_OpenKeyWarm)->Arg(10)->Arg(100)->Arg(999);

// Each lookup names a key under another top-level key than the last one, so
// the walks of the lookups between evict it: the tree is walked every time
// (up to 100 top-level siblings, then up to 1,000 siblings).
void BM_OpenKeyCold(benchmark::State& state) {
    TQxRegister reg;
    reg.SetFileName(BigStore());
    reg.Open();
    int i = 0;
    for (auto _ : state) {
        const std::string path = KeyPath(i % kTopKeys, (i * 7919) % kKeysPerTop);
        benchmark::DoNotOptimize(reg.OpenKey(path, false));
        reg.CloseKey();
        ++i;
    }
}
BENCHMARK(BM_OpenKeyCold);

// What the program does at start and at exit with options.dat.
void BM_OpenReadIntegerClose(benchmark::State& state) {
    const std::string file = Folder() + "options.dat";
    {
        TQxRegister reg;
        reg.SetFileName(file);
        reg.SetAutoCreate(true);
        reg.Open();
        reg.OpenKey("WipeOpt", true);
        reg.WriteInteger("WipingMethod", 2);
        reg.CloseKey();
        reg.Close();
    }
    for (auto _ : state) {
        TQxRegister reg;
        reg.SetFileName(file);
        reg.Open();
        if (reg.OpenKey("WipeOpt", false))
            benchmark::DoNotOptimize(reg.ReadInteger("WipingMethod"));
        reg.CloseKey();
        reg.Close();
    }
}
BENCHMARK(BM_OpenReadIntegerClose);

// The whole rivuva-store process: open, dump every value, save, exit.
void BM_DumpKeyOf100000Values(benchmark::State& state) {
    const std::string command =
        std::string(RIVUVA_STORE_CLI) + " '" + ManyValuesStore() + "' dump >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("dump failed");
    }
}
BENCHMARK(BM_DumpKeyOf100000Values)->Unit(benchmark::kMillisecond)->UseRealTime();

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    }
    return -1;
}

// Writes 100 MiB of string values into a store, saves it, reads one back,
// and reports the peak resident memory above the starting point.
int MeasureMemory() {
    const std::string file = Folder() + "hundred.dat";
    const std::string chunk(256 << 10, 'v');
    const long baseline = StatusKiB("VmHWM:");
    {
        TQxRegister reg;
        reg.SetFileName(file);
        reg.SetAutoCreate(true);
        reg.Open();
        reg.OpenKey("Big", true);
        for (int i = 0; i < 400; ++i) reg.WriteString("V" + std::to_string(i), chunk);
        reg.CloseKey();
        reg.Close();
        reg.Open();
        reg.OpenKey("Big", false);
        const bool same = reg.ReadString("V399") == chunk;
        reg.CloseKey();
        reg.Close();
        if (!same) return 1;
    }
    const long peak = StatusKiB("VmHWM:");
    std::printf("store file: %.1f MiB\n",
                static_cast<double>(std::filesystem::file_size(file)) / (1 << 20));
    std::printf("peak resident: baseline %ld KiB, peak %ld KiB, above baseline %.2f MiB\n",
                baseline, peak, static_cast<double>(peak - baseline) / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int result = 0;
    if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) {
        result = MeasureMemory();
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    return result;
}
