// The walk stays inside the listed tree whatever is swapped under it, never
// crosses into another mount, refuses paths that name something else than
// a folder of the user's, and erases trees of any depth with few
// descriptors.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
    bool WipeFile(const std::string& name, const std::string&) override { return fs::remove(name); }
    void Left(const std::string& path, const std::string& reason) override {
        left.emplace_back(path, reason);
    }
    void Stopped(const std::string& reason) override { stopped = reason; }

    std::vector<std::pair<std::string, std::string>> left;
    std::string stopped;
};

using WalkSafetyTest = WalkSandbox;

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

}  // namespace
}  // namespace walk::testing
