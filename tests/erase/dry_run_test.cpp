#include "erase/dry_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "erase/erase_row.h"
#include "test_files.h"

namespace erasure {
namespace {

namespace fs = std::filesystem;

// A dry run decides a row as an erase would, touching nothing: a listed row
// is checked against the identity it was listed with, as the window's
// confirmation counts its rows with it.
TEST(DryRunTest, ListedRowsAreDecidedAsAnEraseWouldAndNothingIsTouched) {
    const fs::path dir =
        fs::temp_directory_path() / ("rivuva-dry-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto write = [](const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    };
    struct TCase {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<void(const fs::path&)> afterListing;
        TVerdict verdict;
        size_t entries;
    };
    const std::vector<TCase> cases = {
        {"file", [&](const fs::path& p) { write(p, "x"); }, nullptr, TVerdict::kErased, 1},
        {"folder",
         [&](const fs::path& p) {
             fs::create_directories(p / "sub");
             write(p / "a", "a");
             write(p / "sub" / "b", "b");
         },
         nullptr, TVerdict::kErased, 4},
        {"removed since", [&](const fs::path& p) { write(p, "x"); },
         [](const fs::path& p) { fs::remove(p); }, TVerdict::kNotFound, 0},
        {"made again", [&](const fs::path& p) { write(p, "x"); },
         [&](const fs::path& p) {
             write(p.string() + ".new", "y");
             fs::rename(p.string() + ".new", p);
         },
         TVerdict::kChanged, 0},
        {"now a folder", [&](const fs::path& p) { write(p, "x"); },
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         TVerdict::kChanged, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        c.make(path);
        const TRow row = ListRow(path.string());
        if (c.afterListing) c.afterListing(path);
        TEraseOptions options;
        options.method = wmNSA;
        TEraseHandler quiet;
        const TOutcome outcome = DryRunRow(row, options, quiet);
        EXPECT_EQ(outcome.verdict, c.verdict) << outcome.reason;
        EXPECT_EQ(outcome.entries.size(), c.entries);
        if (c.verdict != TVerdict::kNotFound) {
            EXPECT_TRUE(fs::exists(path));
        }
    }
    EXPECT_EQ(
        std::distance(fs::recursive_directory_iterator(dir), fs::recursive_directory_iterator()),
        7);  // all still there: file, folder with three inside, made again, now a folder
    fs::remove_all(dir);
}

size_t OpenDescriptorCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// A folder row deeper than the dry run keeps folder handles for, given
// relative to the current directory: every file and folder is decided, named
// by its full path, with the current directory left alone throughout and the
// descriptors bounded; nothing is touched.
TEST(DryRunTest, ADeepFolderRowIsWalkedOnHandlesWithoutTheCurrentDirectory) {
    const fs::path dir = fs::canonical(fs::temp_directory_path()) /
                         ("rivuva-dry-deep-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    constexpr int kDepth = 60;
    fs::path level = dir / "tree";
    for (int i = 0; i < kDepth; ++i) {
        testsupport::WriteFile(level / "file", std::to_string(i));
        level /= "d";
    }
    fs::create_directories(level);
    const testsupport::TCurrentDirectory inside(dir);
    class TWatch : public TEraseHandler {
      public:
        void EntryDone(const TEntry& entry) override {
            most = std::max(most, OpenDescriptorCount());
            if (fs::current_path() != here) moved = true;
            if (entry.path.rfind((here / "tree").string(), 0) != 0) strays.push_back(entry.path);
        }
        fs::path here;
        size_t most = 0;
        bool moved = false;
        std::vector<std::string> strays;
    } watch;
    watch.here = dir;
    const size_t before = OpenDescriptorCount();
    TEraseOptions options;
    options.method = wmStandard;

    const TOutcome outcome = DryRunRow(ListRow("tree"), options, watch);

    EXPECT_EQ(outcome.verdict, TVerdict::kErased) << outcome.reason;
    EXPECT_EQ(outcome.files, static_cast<uint64_t>(kDepth));
    EXPECT_EQ(outcome.folders, static_cast<uint64_t>(kDepth + 1));
    EXPECT_FALSE(watch.moved) << "the current directory changed during the dry run";
    EXPECT_EQ(fs::current_path(), dir);
    EXPECT_TRUE(watch.strays.empty()) << watch.strays.front();
    // Sixteen folders' handles, the row held as an entry and as a folder,
    // one listing, and the one this count opens: far fewer than the depth.
    EXPECT_LE(watch.most, before + 22) << "descriptors grow with the depth";
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_EQ(testsupport::ReadFile(dir / "tree" / "d" / "d" / "file"), "2");
    EXPECT_TRUE(fs::is_directory(level));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace erasure
