// The walk with the real per-file dispatch behind it.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/errors.h"
#include "platform/seams.h"
#include "sandbox.h"
#include "shred/dispatch.h"
#include "walk/wipe_folder.h"

namespace walk::testing {
namespace {

// The real dispatch under one method, with a record of what it was handed
// and of what each method leaves as evidence: pass reports, percentage
// reports and the names written through.
class RecordingDispatch {
  public:
    explicit RecordingDispatch(TWipingMethod method) { flags_.Select(method); }
    ~RecordingDispatch() { platform::seams::ResetAll(); }

    void WatchWrites() {
        platform::seams::SetWriteHook([this](const std::string& path, int64_t, size_t count) {
            bytesWritten_[path] += count;
            return 0u;
        });
    }

    WipeFileFn Fn() {
        return [this](const platform::EntryAt& file) {
            handed_.push_back(file.name);
            const size_t reportedBefore = positions_.size();
            const bool result = shred::WipeFile(
                flags_, file, [this](int32_t position, bool&) { positions_.push_back(position); },
                [this](int32_t done, int32_t total, bool&) {
                    passes_.push_back({done, total});
                });
            if (positions_.size() > reportedBefore && positions_.back() == 100) ++reachedEnd_;
            return result;
        };
    }

    const std::vector<std::string>& Handed() const { return handed_; }
    const std::vector<int32_t>& Positions() const { return positions_; }
    // Files whose percentage reports ended at 100.
    size_t ReachedEnd() const { return reachedEnd_; }
    const std::vector<std::pair<int32_t, int32_t>>& Passes() const { return passes_; }
    const std::map<std::string, uint64_t>& BytesWritten() const { return bytesWritten_; }

  private:
    TMethodFlags flags_;
    std::vector<std::string> handed_;
    std::vector<int32_t> positions_;
    std::vector<std::pair<int32_t, int32_t>> passes_;
    std::map<std::string, uint64_t> bytesWritten_;
    size_t reachedEnd_ = 0;
};

const std::vector<std::string> kDeepTree = {"top.txt",      "a/one.txt",  "a/b/two.txt",
                                            "a/b/c/three",  "a/b/c/four", ".cache/x/five",
                                            "empty/folder/"};
constexpr size_t kDeepFiles = 6;

class WalkDispatchTest : public WalkSandbox {};

class WalkMethodTest : public WalkSandbox, public ::testing::WithParamInterface<TWipingMethod> {};

// Every file at every depth goes through the selected method, and every
// folder is gone afterwards.
TEST_P(WalkMethodTest, FilesThreeLevelsDownAreShreddedByTheSelectedMethod) {
    const fs::path listed = Listed();
    MakeTree(listed, outside_, kDeepTree);
    std::map<std::string, uint64_t> sizes;
    for (const auto& [path, content] : TakeSnapshot(listed)) {
        if (content != "<dir>") sizes[fs::path(path).filename().string()] = content.size();
    }
    ASSERT_EQ(sizes.size(), kDeepFiles);
    RecordingDispatch dispatch(GetParam());
    dispatch.WatchWrites();

    EXPECT_TRUE(EraseFolderRow(listed.string(), dispatch.Fn()));

    EXPECT_FALSE(fs::exists(fs::symlink_status(listed)));
    EXPECT_EQ(fs::current_path(), startDirectory_);
    EXPECT_EQ(dispatch.Handed().size(), kDeepFiles);
    const auto& written = dispatch.BytesWritten();
    switch (GetParam()) {
        case wmStandard:
            EXPECT_EQ(dispatch.Passes().size(), 3 * kDeepFiles);
            EXPECT_TRUE(dispatch.Positions().empty());
            for (const auto& [name, size] : sizes) {
                ASSERT_TRUE(written.count(name)) << name;
                EXPECT_EQ(written.at(name), 3 * size) << name;
            }
            break;
        case wmMilitary:
            EXPECT_TRUE(dispatch.Passes().empty());
            EXPECT_EQ(dispatch.ReachedEnd(), kDeepFiles);
            EXPECT_FALSE(written.empty());
            for (const auto& [name, bytes] : written) {
                EXPECT_EQ(name.size(), 128u) << "written under its own name: " << name;
            }
            break;
        case wmNSA:
            EXPECT_TRUE(dispatch.Passes().empty());
            EXPECT_EQ(dispatch.ReachedEnd(), kDeepFiles);
            for (const auto& [name, size] : sizes) EXPECT_TRUE(written.count(name)) << name;
            break;
    }
}

// The fixture compares every byte outside the listed folder on tear-down, so
// a target touched through its link shows there.
TEST_P(WalkMethodTest, LinksAreRemovedAndTheirTargetsKept) {
    const fs::path listed = Listed();
    MakeTree(listed, outside_,
             {"data", "to-folder->folder", "to-file->canary", "deep/to-inner->folder/inner"});
    RecordingDispatch dispatch(GetParam());

    EXPECT_TRUE(EraseFolderRow(listed.string(), dispatch.Fn()));

    EXPECT_FALSE(fs::exists(fs::symlink_status(listed)));
    EXPECT_EQ(ReadFile(outside_ / "canary"), "canary bytes that must survive");
}

TEST_P(WalkMethodTest, FifoIsLeftWithoutBlockingAndItsFolderStays) {
    const fs::path listed = Listed();
    MakeTree(listed, outside_, {"before", "pipes/pipe|", "pipes/file", "after/file"});
    RecordingDispatch dispatch(GetParam());

    EXPECT_FALSE(EraseFolderRow(listed.string(), dispatch.Fn()));

    std::vector<std::string> left;
    for (const auto& [path, content] : TakeSnapshot(listed)) left.push_back(path);
    EXPECT_EQ(left, (std::vector<std::string>{"pipes", "pipes/pipe"}));
    EXPECT_EQ(fs::current_path(), startDirectory_);
}

// The walk hands bare names at any depth; no method may depend on the full
// path of a file, which here is longer than the system resolves.
TEST_P(WalkMethodTest, TreeDeeperThanThePathLimitIsErasedByEveryMethod) {
    const fs::path listed = Listed();
    const std::string level(40, 'd');
    constexpr int kDepth = 110;  // 110 * 41 characters, past 4096
    fs::create_directories(listed);
    fs::current_path(listed);
    int files = 0;
    for (int i = 0; i < kDepth; ++i) {
        if (i % 20 == 0 || i == kDepth - 1) {
            WriteFile("file", "content at depth " + std::to_string(i));
            ++files;
        }
        fs::create_directory(level);
        fs::current_path(level);
    }
    fs::current_path(startDirectory_);
    RecordingDispatch dispatch(GetParam());

    EXPECT_TRUE(EraseFolderRow(listed.string(), dispatch.Fn()));

    EXPECT_EQ(dispatch.Handed().size(), static_cast<size_t>(files));
    EXPECT_EQ(fs::current_path(), startDirectory_);
    if (fs::exists(fs::symlink_status(listed))) {
        // Clean up what survived: the fixture cannot remove paths this long.
        EraseFolderRow(listed.string(),
                       [](const platform::EntryAt& file) { return RemoveAt(file); });
    }
}

// Under Standard a file that cannot be opened raises: that file and the
// folders holding it stay, and the walk goes on with everything else, so one
// read-only file does not leave the rest of the tree unerased.
TEST_F(WalkDispatchTest, ReadOnlyFileDeepInsideIsLeftAndTheWalkGoesOn) {
    const fs::path listed = Listed();
    const std::vector<std::string> tree = {"a/b/c/first", "a/b/c/locked", "a/b/c/last",
                                           "a/b/side",    "a/z/more",     "top"};
    MakeTree(listed, outside_, tree);
    fs::permissions(listed / "a/b/c/locked", fs::perms::owner_read | fs::perms::group_read,
                    fs::perm_options::replace);
    const std::string locked = ReadFile(listed / "a/b/c/locked");
    RecordingDispatch dispatch(wmStandard);

    EXPECT_NO_THROW(WipeFolder(listed.string(), dispatch.Fn()));

    EXPECT_EQ(fs::current_path(), startDirectory_);
    EXPECT_EQ(dispatch.Handed().size(), tree.size());
    for (const std::string& file : tree) {
        EXPECT_EQ(fs::exists(listed / file), file == "a/b/c/locked") << file;
    }
    EXPECT_EQ(ReadFile(listed / "a/b/c/locked"), locked);
    EXPECT_FALSE(fs::exists(listed / "a/z"));

    RecordingDispatch again(wmStandard);
    EXPECT_FALSE(EraseFolderRow(listed.string(), again.Fn()));
    EXPECT_TRUE(fs::exists(listed / "a/b/c/locked"));
}

INSTANTIATE_TEST_SUITE_P(Methods, WalkMethodTest, ::testing::Values(wmStandard, wmMilitary, wmNSA),
                         [](const auto& info) {
                             return std::string(info.param == wmStandard   ? "Standard"
                                                : info.param == wmMilitary ? "Military"
                                                                           : "NSA");
                         });

}  // namespace
}  // namespace walk::testing
