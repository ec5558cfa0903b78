/*
 * Helpers for the shred tests: a fresh scratch folder per test with the platform hooks reset on
 * entry and exit, sample contents, permission and folder helpers, and recorders. The recorders
 * turn progress callbacks and the platform's write and flush hooks into vectors that tests
 * compare. Their lambdas capture this, so each recorder must outlive the run it records.
 */
#include "shred_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/seams.h"

namespace shred::testing {

std::string SampleContent(size_t size) {
    std::string content(size, '\0');
    // Each byte is an uppercase letter, stepping by 7 with an extra step every 251 bytes: i=1
    // gives 'H', i=250 gives 'I', and i=251 gives 'Q' instead of 'P'. No byte can equal a fill of
    // 0x00, 0xFF or 0xF6.
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
    return content;
}

void MakeFifo(const fs::path& path) {
    const std::string command = "mkfifo '" + path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void MakeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

bool IsReadOnly(const fs::path& path) {
    // Looks only at the owner's write bit, on the entry itself rather than on a link's target.
    return (fs::symlink_status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

std::vector<std::string> ListFolder(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool AllBytesAre(const std::string& bytes, uint8_t value) {
    // An empty string counts as all bytes matching.
    return std::all_of(bytes.begin(), bytes.end(),
                       [value](char c) { return static_cast<uint8_t>(c) == value; });
}

void ShredTest::SetUp() {
    platform::seams::ResetAll();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests have "/" in their names. The process id keeps two
    // runs of the suite (two build trees) out of each other's folders.
    std::string leaf = "rivuva-shred-" + std::string(info->test_suite_name()) + "-" + info->name() +
                       "-" + std::to_string(::getpid());
    std::replace(leaf.begin(), leaf.end(), '/', '_');
    dir_ = fs::temp_directory_path() / leaf;
    // Removing first clears anything left under the same name before the folder is created empty.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

void ShredTest::TearDown() {
    platform::seams::ResetAll();
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

TWipeProgressEvent TWipeRecorder::Callback() {
    return [this](int32_t position, bool& cancel) {
        positions.push_back(position);
        // A cancelAtCall of 0 never matches, since the size is at least 1 after the push.
        if (positions.size() == cancelAtCall) cancel = true;
    };
}

TPassProgressEvent TPassRecorder::Callback() {
    return [this](int32_t done, int32_t total, bool& cancel) {
        calls.emplace_back(done, total);
        if (calls.size() == cancelAtCall) cancel = true;
    };
}

TIoRecorder::TIoRecorder() {
    platform::seams::SetWriteHook([this](const std::string&, int64_t offset, size_t count) {
        events.push_back({false, offset, count});
        // The failing write is still recorded before 5 is returned to fail it; pretend returns
        // kPretendWritten in place of 0.
        if (++writes == failWriteAt) return 5u;
        return pretend ? platform::seams::kPretendWritten : 0u;
    });
    platform::seams::SetFlushHook([this](const std::string&) {
        events.push_back({true, 0, 0});
        return ++flushes == failFlushAt ? 5u : 0u;
    });
}

TIoRecorder::~TIoRecorder() {
    // Resets every hook, not only the two installed here.
    platform::seams::ResetAll();
}

std::vector<std::vector<TIoRecorder::TEvent>> TIoRecorder::WritesPerFlush() const {
    std::vector<std::vector<TEvent>> passes(1);
    for (const TEvent& event : events) {
        if (event.flush) {
            passes.emplace_back();
        } else {
            passes.back().push_back(event);
        }
    }
    // Events W W F W F give {{W,W},{W}}; the empty list after a last flush is dropped, so seven
    // flushes with no writes give seven empty lists.
    if (passes.back().empty()) passes.pop_back();
    return passes;
}

::testing::AssertionResult CoversInOrder(const std::vector<TIoRecorder::TEvent>& writes,
                                         int64_t size) {
    int64_t next = 0;
    for (const TIoRecorder::TEvent& write : writes) {
        // Writes (0,100),(100,50) with size 150 pass; (0,100),(120,30) fails at 120, where 100 was
        // expected.
        if (write.offset != next) {
            return ::testing::AssertionFailure()
                   << "write at " << write.offset << ", expected at " << next;
        }
        next += static_cast<int64_t>(write.count);
    }
    if (next != size) {
        return ::testing::AssertionFailure() << "writes end at " << next << " of " << size;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace shred::testing
