// Scratch folders, file contents and recorders of what the engine does,
// shared by the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "shred/wipe_types.h"
#include "test_files.h"

namespace shred::testing {

namespace fs = std::filesystem;

using testsupport::ReadFile;
using testsupport::WriteFile;
// size bytes of a pattern no method ever writes by chance.
std::string SampleContent(size_t size);
void MakeFifo(const fs::path& path);
void MakeReadOnly(const fs::path& path);
bool IsReadOnly(const fs::path& path);
// Names of the entries of a folder, sorted.
std::vector<std::string> ListFolder(const fs::path& folder);
bool AllBytesAre(const std::string& bytes, uint8_t value);

// A fresh folder per test, removed afterwards; test hooks are reset on both
// ends so that a failing test cannot leak a hook into the next one.
class ShredTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    fs::path Path(const std::string& name) const { return dir_ / name; }

    fs::path dir_;
};

// Every value a TWipeProgressEvent receives; sets cancel at call number
// cancelAtCall (1-based; 0 never).
struct TWipeRecorder {
    std::vector<int32_t> positions;
    size_t cancelAtCall = 0;
    TWipeProgressEvent Callback();
};

struct TPassRecorder {
    std::vector<std::pair<int32_t, int32_t>> calls;
    size_t cancelAtCall = 0;
    TPassProgressEvent Callback();
};

// Installs the platform's write and flush hooks for its lifetime and
// records every write (offset, count) and flush in order. failWriteAt /
// failFlushAt (1-based) make that call fail; pretend makes writes report
// success without touching the disk.
class TIoRecorder {
  public:
    struct TEvent {
        bool flush;
        int64_t offset;
        size_t count;
    };
    TIoRecorder();
    ~TIoRecorder();
    TIoRecorder(const TIoRecorder&) = delete;
    TIoRecorder& operator=(const TIoRecorder&) = delete;

    size_t failWriteAt = 0;
    size_t failFlushAt = 0;
    bool pretend = false;
    std::vector<TEvent> events;
    size_t writes = 0;
    size_t flushes = 0;

    // The writes between flushes: one entry per flushed pass (writes after
    // the last flush form a last entry of their own).
    std::vector<std::vector<TEvent>> WritesPerFlush() const;
};

// True when the writes cover [0, size) exactly once, in order, without gaps.
::testing::AssertionResult CoversInOrder(const std::vector<TIoRecorder::TEvent>& writes,
                                         int64_t size);

}  // namespace shred::testing
