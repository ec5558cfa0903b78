// The walk stays inside the listed tree whatever is swapped under it, never
// crosses into another mount, refuses paths that name something else than
// a folder of the user's, and erases trees of any depth with few
// descriptors.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/errors.h"
#include "platform/seams.h"
#include "sandbox.h"
#include "walk/wipe_folder.h"

namespace walk::testing {
namespace {

// Removes files by name and records what the walk says it left.
class TRecordingHandler : public TWalkHandler {
  public:
    bool WipeFile(const platform::EntryAt& file) override { return RemoveAt(file); }
    void Left(const std::string& path, const std::string& reason) override {
        left.emplace_back(path, reason);
    }
    void Stopped(const std::string& reason) override { stopped = reason; }

    std::vector<std::pair<std::string, std::string>> left;
    std::string stopped;
};

using WalkSafetyTest = WalkSandbox;

// Two threads meet here before each goes on, turn by turn, so two walks
// interleave file by file. A thread that waits too long goes on alone
// (and the test fails on its count), so a broken walk cannot hang it.
class TLockStep {
  public:
    // Returns false when the other thread did not come.
    bool Meet() {
        std::unique_lock lock(mutex_);
        const uint64_t round = arrived_++ / 2;
        changed_.notify_all();
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return arrived_ >= 2 * (round + 1); });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t arrived_ = 0;
};

TEST_F(WalkSafetyTest, PathsThatNameTheRootOrADotComponentAreRefused) {
    const fs::path listed = Listed();
    MakeTree(listed, outside_, {"file", "sub/file"});
    const std::string kept = ReadFile(listed / "sub" / "file");
    fs::create_directory_symlink(outside_ / "folder", Listed("link"));
    struct Case {
        std::string path;
        uint32_t code;
    };
    for (const Case& c :
         {Case{"/", platform::kErrorRootFolder}, Case{"//", platform::kErrorRootFolder},
          Case{"/..", platform::kErrorDotName},
          Case{listed.string() + "/.", platform::kErrorDotName},
          Case{(listed / "sub").string() + "/..", platform::kErrorDotName},
          Case{Listed("link").string() + "/.", platform::kErrorDotName},
          Case{Listed("link").string(), platform::kErrorCantResolve},
          Case{"/sys/kernel", platform::kErrorNotStorage}}) {
        SCOPED_TRACE(c.path);
        TRecordingHandler handler;
        try {
            WipeFolder(c.path, handler);
            ADD_FAILURE() << "not refused";
        } catch (const platform::EOSError& error) {
            EXPECT_EQ(error.Code(), c.code);
        }
    }
    // ".." from inside the folder names its parent.
    fs::current_path(listed / "sub");
    TRecordingHandler handler;
    EXPECT_FALSE(EraseFolderRow("..", handler));
    EXPECT_NE(handler.stopped.find("\"..\""), std::string::npos) << handler.stopped;
    fs::current_path(startDirectory_);
    EXPECT_EQ(ReadFile(listed / "sub" / "file"), kept);
}

// While the walk is deep inside, an attacker swaps a folder higher up for a
// link to a look-alike tree elsewhere. The walk goes on in the folder it
// holds, and the look-alike's empty folders are never removed.
TEST_F(WalkSafetyTest, AFolderSwappedForALinkHigherUpCannotRedirectRemovals) {
    const fs::path listed = Listed();
    MakeTree(listed, outside_, {"a/b/c/", "a/b/file", "a/file"});
    const fs::path decoy = Listed("decoy");
    fs::create_directories(decoy / "b" / "c");
    bool swapped = false;
    platform::seams::SetRemoveFolderHook([&](const std::string&) {
        if (std::exchange(swapped, true)) return;
        fs::rename(listed / "a", Listed("a-moved"));
        fs::create_directory_symlink(decoy, listed / "a");
    });
    TRecordingHandler handler;
    EraseFolderRow(listed.string(), handler);
    platform::seams::SetRemoveFolderHook(nullptr);

    EXPECT_TRUE(swapped);
    EXPECT_TRUE(fs::is_directory(decoy / "b" / "c"));
    EXPECT_FALSE(fs::exists(Listed("a-moved") / "b"));
    EXPECT_FALSE(fs::exists(Listed("a-moved") / "file"));
    EXPECT_EQ(fs::current_path(), startDirectory_);
}

// A file system mounted inside the listed folder is not entered: it and its
// parents stay, and the mount point is reported.
TEST_F(WalkSafetyTest, AMountInsideTheListedFolderIsNotEntered) {
    const fs::path listed = Listed();
    MakeTree(listed, outside_, {"top", "inner/mnt/"});
    const std::string mount = "mount --bind '" + (outside_ / "folder").string() + "' '" +
                              (listed / "inner/mnt").string() + "' 2>/dev/null";
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot bind-mount here";
    TRecordingHandler handler;
    const bool erased = EraseFolderRow(listed.string(), handler);
    std::system(("umount '" + (listed / "inner/mnt").string() + "'").c_str());

    EXPECT_FALSE(erased);
    ASSERT_EQ(handler.left.size(), 1u);
    EXPECT_EQ(handler.left[0].first, (listed / "inner/mnt").string());
    EXPECT_NE(handler.left[0].second.find("another file system"), std::string::npos);
    EXPECT_FALSE(fs::exists(listed / "top"));
    EXPECT_TRUE(fs::is_directory(listed / "inner/mnt"));
}

// 10,000 levels, with the process allowed 64 descriptors: the walk keeps a
// bounded number open and erases every level.
TEST_F(WalkSafetyTest, ATreeOfTenThousandLevelsIsErasedWithFewDescriptors) {
    const fs::path listed = Listed();
    fs::create_directories(listed);
    constexpr int kDepth = 10000;
    ASSERT_EQ(::chdir(listed.c_str()), 0);
    for (int i = 0; i < kDepth; ++i) {
        if (i % 2500 == 0) WriteFile("file", "at depth " + std::to_string(i));
        ASSERT_EQ(::mkdir("d", 0755), 0);
        ASSERT_EQ(::chdir("d"), 0);
    }
    fs::current_path(startDirectory_);

    rlimit before{};
    ::getrlimit(RLIMIT_NOFILE, &before);
    rlimit low = before;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    TRecordingHandler handler;
    const bool erased = EraseFolderRow(listed.string(), handler);
    ::setrlimit(RLIMIT_NOFILE, &before);

    EXPECT_TRUE(erased) << handler.stopped;
    EXPECT_TRUE(handler.left.empty());
    EXPECT_FALSE(fs::exists(listed));
}

// The walk never reads or changes the process's current directory: from
// inside every callback and afterwards it is where the test put it, and
// names the tree shares with that folder are never resolved there.
TEST_F(WalkSafetyTest, TheCurrentDirectoryIsNeverChangedNorUsed) {
    const fs::path listed = Listed();
    MakeTree(listed, outside_, {"canary", "folder/canary", "a/b/canary", "a/file", "c/"});
    const fs::path here = outside_ / "folder";
    const testsupport::TCurrentDirectory inside(here);
    size_t handed = 0;
    const WipeFileFn wipeFile = [&](const platform::EntryAt& file) {
        ++handed;
        EXPECT_EQ(fs::current_path(), here) << file.path;
        EXPECT_NE(FolderOf(file.folder), here) << file.path;
        return RemoveAt(file);
    };

    EXPECT_TRUE(EraseFolderRow(listed.string(), wipeFile));

    EXPECT_EQ(handed, 4u);
    EXPECT_EQ(fs::current_path(), here);
    EXPECT_FALSE(fs::exists(fs::symlink_status(listed)));
}

// Two walks on two trees of the same shape and names, on two threads, file
// by file in lock step: each hands only files of its own tree and erases
// all of it, which a walk through the one process-wide current directory
// could not do.
TEST_F(WalkSafetyTest, TwoWalksOnTwoThreadsEachEraseOnlyTheirTree) {
    const std::vector<std::string> tree = {"same",       "a/same",   "a/b/same",
                                           "a/b/c/same", "d/e/same", "f/"};
    const fs::path first = Listed("first");
    const fs::path second = Listed("second");
    MakeTree(first, outside_, tree);
    MakeTree(second, outside_, tree);
    TLockStep lockStep;
    struct TRun {
        fs::path listed;
        bool erased = false;
        size_t handed = 0;
        size_t met = 0;
        std::vector<std::string> strays;  // handed from outside its tree
    };
    TRun runs[2] = {{first, false, 0, 0, {}}, {second, false, 0, 0, {}}};
    const auto walk = [&lockStep](TRun& run) {
        run.erased = EraseFolderRow(run.listed.string(), [&](const platform::EntryAt& file) {
            ++run.handed;
            run.met += lockStep.Meet() ? 1 : 0;
            const std::string folder = FolderOf(file.folder).string() + "/";
            if (folder.rfind(run.listed.string() + "/", 0) != 0 ||
                file.path.rfind(run.listed.string() + "/", 0) != 0) {
                run.strays.push_back(file.path + " in " + folder);
                return false;
            }
            return RemoveAt(file);
        });
    };
    std::thread other(walk, std::ref(runs[1]));
    walk(runs[0]);
    other.join();

    for (const TRun& run : runs) {
        SCOPED_TRACE(run.listed.string());
        EXPECT_TRUE(run.erased);
        EXPECT_EQ(run.handed, 5u);
        EXPECT_EQ(run.met, 5u) << "the walks did not run side by side";
        EXPECT_TRUE(run.strays.empty()) << run.strays.front();
        EXPECT_FALSE(fs::exists(fs::symlink_status(run.listed)));
    }
    EXPECT_EQ(fs::current_path(), startDirectory_);
}

// Deeper than the walk keeps folder handles for: every level is erased, and
// the descriptors open while it works stay within the bound whatever the
// depth.
TEST_F(WalkSafetyTest, ADeepTreeIsErasedWithABoundedNumberOfDescriptors) {
    const fs::path listed = Listed();
    constexpr int kDepth = 300;
    fs::path level = listed;
    for (int i = 0; i < kDepth; ++i) {
        WriteFile(level / "file", std::to_string(i));
        if (i % 7 == 0) fs::create_directories(level / "side" / "empty");
        level /= "d";
    }
    fs::create_directories(level);
    const size_t before = OpenDescriptorCount();
    size_t most = 0;
    std::vector<int> depths;
    const std::string top = listed.string();
    const WipeFileFn wipeFile = [&](const platform::EntryAt& file) {
        most = std::max(most, OpenDescriptorCount());
        // The file handed is the one at the depth its path names.
        const auto depth = std::count(file.path.begin() + top.size(), file.path.end(), '/') - 1;
        depths.push_back(static_cast<int>(depth));
        EXPECT_EQ(ReadFile(FolderOf(file.folder) / file.name), std::to_string(depth));
        return RemoveAt(file);
    };

    EXPECT_TRUE(EraseFolderRow(top, wipeFile));

    EXPECT_FALSE(fs::exists(fs::symlink_status(listed)));
    ASSERT_EQ(depths.size(), static_cast<size_t>(kDepth));
    std::sort(depths.begin(), depths.end());
    for (int i = 0; i < kDepth; ++i) EXPECT_EQ(depths[i], i);
    // Sixteen folders' handles, the listed folder held twice over, and the
    // one this count opens.
    EXPECT_LE(most, before + 20) << "descriptors grow with the depth";
}

// A folder moved out of the tree, deep enough that its parent's handle was
// closed, is not followed up: its new parent is not the folder it left, so
// the walk ends there and nothing in the new parent is touched.
TEST_F(WalkSafetyTest, AFolderMovedOutBelowAClosedHandleEndsTheWalk) {
    const fs::path listed = Listed();
    constexpr int kDepth = 24;
    fs::path level = listed;
    fs::path moved;
    for (int i = 0; i < kDepth; ++i) {
        WriteFile(level / "file", std::to_string(i));
        if (i == 3) moved = level;
        level /= "d";
    }
    fs::create_directories(level);
    const fs::path away = work_ / "away";
    fs::create_directories(work_ / "d");  // a look-alike under the folder's new parent
    WriteFile(work_ / "file", "not the tree's");
    bool swapped = false;
    // Moves it once the walk is deep below it.
    class TMovingHandler : public TRecordingHandler {
      public:
        std::function<bool(const platform::EntryAt&)> moveAt;
        bool WipeFile(const platform::EntryAt& file) override {
            if (moveAt && moveAt(file)) moveAt = nullptr;
            return TRecordingHandler::WipeFile(file);
        }
    } moving;
    moving.moveAt = [&](const platform::EntryAt& file) {
        if (file.path.size() < listed.string().size() + 2 * (kDepth - 2)) return false;
        fs::rename(moved, away);
        swapped = true;
        return true;
    };

    EXPECT_FALSE(EraseFolderRow(listed.string(), moving));

    EXPECT_TRUE(swapped);
    EXPECT_NE(moving.stopped.find("moved away"), std::string::npos) << moving.stopped;
    EXPECT_TRUE(fs::is_directory(work_ / "d"));
    EXPECT_EQ(ReadFile(work_ / "file"), "not the tree's");
    // What was walked below the moved folder went; the levels above it,
    // not yet come back to, stay as they were.
    EXPECT_TRUE(fs::is_directory(away));
    EXPECT_TRUE(fs::is_directory(listed / "d" / "d"));
}

}  // namespace
}  // namespace walk::testing
