#include "erase/dry_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "erase/erase_row.h"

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

}  // namespace
}  // namespace erasure
