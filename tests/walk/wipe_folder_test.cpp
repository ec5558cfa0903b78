#include "walk/wipe_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/errors.h"
#include "platform/seams.h"
#include "sandbox.h"

namespace walk::testing {
namespace {

// Stands in for the per-file dispatch: records every name it is handed (as
// a path relative to the listed folder, found from the folder handle it
// comes with, so a name in the wrong folder shows), removes files and links
// by name in that folder, leaves anything else and reports false for it,
// and raises for one chosen name.
class FakeDispatch {
  public:
    explicit FakeDispatch(fs::path listed) : listed_(std::move(listed)) {}

    void RaiseOn(const std::string& name) { raiseOn_ = name; }

    WipeFileFn Fn() {
        return [this](const platform::EntryAt& file) { return Wipe(file); };
    }

    std::vector<std::string> Handed() const {
        std::vector<std::string> sorted = handed_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    const std::vector<std::string>& HandedInOrder() const { return handed_; }

  private:
    bool Wipe(const platform::EntryAt& file) {
        const std::string& name = file.name;
        EXPECT_EQ(name.find('/'), std::string::npos) << "not a bare name: " << name;
        const fs::path held = FolderOf(file.folder) / name;
        EXPECT_EQ(fs::path(file.path).lexically_normal(), held)
            << "the report path is not the file handed";
        handed_.push_back(held.lexically_relative(listed_).generic_string());
        if (name == raiseOn_) throw platform::EOSError(platform::kErrorAccessDenied, name);
        if (!IsFileOrLinkAt(file)) return false;
        return RemoveAt(file);
    }

    fs::path listed_;
    std::string raiseOn_;
    std::vector<std::string> handed_;
};

struct WalkCase {
    const char* label;
    std::vector<std::string> tree;             // below the listed folder
    std::vector<std::string> readOnlyFolders;  // made read-only after the tree is built
    std::vector<std::string> handed;           // names the dispatch gets, sorted
    std::vector<std::string> left;             // what stays below the listed folder
    bool removedByWalk;                        // WipeFolder alone removes the listed folder
    bool removedByRow;                         // gone after the folder-row step
};

const WalkCase kWalkCases[] = {
    {"EmptyFolder", {}, {}, {}, {}, true, true},
    {"OnlyEmptySubFolders", {"a/", "b/", "c/d/", "c/e/"}, {}, {}, {}, false, true},
    {"FilesThreeLevelsDown",
     {"top", "a/one", "a/b/two", "a/b/c/three", "a/b/c/also", "x/y/z/"},
     {},
     {"a/b/c/also", "a/b/c/three", "a/b/two", "a/one", "top"},
     {},
     false,
     true},
    {"HiddenAndDotFolders",
     {".hidden/secret", ".git/objects/ab/blob", "plain/.dot/file", ".empty/"},
     {},
     {".git/objects/ab/blob", ".hidden/secret", "plain/.dot/file"},
     {},
     false,
     true},
    {"ReadOnlySubFolders",
     {"ro/inner/file", "ro/file"},
     {"ro/inner", "ro"},
     {"ro/file", "ro/inner/file"},
     {},
     false,
     true},
    {"LinksAreHandedNotEntered",
     {"to-folder->folder", "to-file->canary", "sub/to-folder->folder", "dangling->missing"},
     {},
     {"dangling", "sub/to-folder", "to-file", "to-folder"},
     {},
     false,
     true},
    {"FifoIsLeftAndItsFoldersStay",
     {"pipe|", "a/b/pipe|", "a/file", "c/file"},
     {},
     {"a/b/pipe", "a/file", "c/file", "pipe"},
     {"a", "a/b", "a/b/pipe", "pipe"},
     false,
     false},
};

void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.label;
}

class WalkTableTest : public WalkSandbox, public ::testing::WithParamInterface<WalkCase> {
  protected:
    void Build(const fs::path& listed) {
        MakeTree(listed, outside_, GetParam().tree);
        for (const std::string& folder : GetParam().readOnlyFolders) {
            fs::permissions(
                listed / folder,
                fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
        }
    }

    std::vector<std::string> Left(const fs::path& listed) const {
        std::vector<std::string> left;
        for (const auto& [path, content] : TakeSnapshot(listed)) left.push_back(path);
        return left;
    }
};

TEST_P(WalkTableTest, WipeFolderHandsEveryFileAndReturnsWhereItStarted) {
    const WalkCase& c = GetParam();
    const fs::path listed = Listed();
    Build(listed);
    FakeDispatch dispatch(listed);

    WipeFolder(listed.string(), dispatch.Fn());

    EXPECT_EQ(dispatch.Handed(), c.handed);
    EXPECT_EQ(fs::current_path(), startDirectory_);
    EXPECT_EQ(fs::exists(fs::symlink_status(listed)), !c.removedByWalk);
    if (!c.removedByWalk) {
        EXPECT_EQ(Left(listed), c.left);
    }
}

TEST_P(WalkTableTest, FolderRowStepRemovesWhatTheWalkEmptied) {
    const WalkCase& c = GetParam();
    const fs::path listed = Listed();
    Build(listed);
    FakeDispatch dispatch(listed);

    EXPECT_EQ(EraseFolderRow(listed.string(), dispatch.Fn()), c.removedByRow);

    EXPECT_EQ(fs::exists(fs::symlink_status(listed)), !c.removedByRow);
    EXPECT_EQ(Left(listed), c.left);
    EXPECT_EQ(fs::current_path(), startDirectory_);
}

INSTANTIATE_TEST_SUITE_P(Trees, WalkTableTest, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(JoinPathTest, PutsOneSeparatorBetweenParentAndName) {
    const struct {
        const char* parent;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/data/folder", "sub", "/data/folder/sub"},
        {"/data/folder/", "sub", "/data/folder/sub"},
        {"/", "etc", "/etc"},
        {"/data/folder//", ".hidden", "/data/folder//.hidden"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinPath(c.parent, c.name), c.joined) << c.parent;
}

class WalkTest : public WalkSandbox {};

TEST_F(WalkTest, TrailingSeparatorWalksTheSameTree) {
    for (const std::string suffix : {"/", "//"}) {
        const fs::path listed = Listed("trailing");
        MakeTree(listed, outside_, {"file", "a/b/deep", ".h/x"});
        FakeDispatch dispatch(listed);

        EXPECT_TRUE(EraseFolderRow(listed.string() + suffix, dispatch.Fn())) << suffix;

        EXPECT_EQ(dispatch.Handed(), (std::vector<std::string>{".h/x", "a/b/deep", "file"}));
        EXPECT_FALSE(fs::exists(fs::symlink_status(listed)));
    }
}

TEST_F(WalkTest, TrailingSeparatorOnAnEmptyFolder) {
    const fs::path listed = Listed("empty");
    fs::create_directories(listed);
    FakeDispatch dispatch(listed);

    WipeFolder(listed.string() + "/", dispatch.Fn());

    EXPECT_FALSE(fs::exists(fs::symlink_status(listed)));
    EXPECT_EQ(fs::current_path(), startDirectory_);
}

TEST_F(WalkTest, PathNamingAFileRaisesAndLeavesIt) {
    const fs::path file = work_ / "plain-file";
    WriteFile(file, "not a folder");
    FakeDispatch dispatch(work_);

    try {
        WipeFolder(file.string(), dispatch.Fn());
        ADD_FAILURE() << "entering a file must raise";
    } catch (const platform::EOSError& e) {
        EXPECT_EQ(e.Code(), platform::kErrorPathNotFound);
    }
    EXPECT_FALSE(EraseFolderRow(file.string(), dispatch.Fn()));

    EXPECT_TRUE(dispatch.Handed().empty());
    EXPECT_EQ(ReadFile(file), "not a folder");
    EXPECT_EQ(fs::current_path(), startDirectory_);
}

TEST_F(WalkTest, MissingFolderRaisesWithThePlatformCode) {
    FakeDispatch dispatch(work_);
    try {
        WipeFolder((work_ / "never-made").string(), dispatch.Fn());
        ADD_FAILURE() << "entering a missing folder must raise";
    } catch (const platform::EOSError& e) {
        EXPECT_EQ(e.Code(), platform::kErrorFileNotFound);
    }
    EXPECT_TRUE(EraseFolderRow((work_ / "never-made").string(), dispatch.Fn()));
    EXPECT_EQ(fs::current_path(), startDirectory_);
}

TEST_F(WalkTest, ListedLinkToAFolderIsNotEntered) {
    const fs::path link = Listed("link");
    fs::create_symlink(outside_ / "folder", link);
    FakeDispatch dispatch(link);

    for (const std::string suffix : {"", "/"}) {
        EXPECT_THROW(WipeFolder(link.string() + suffix, dispatch.Fn()), platform::EOSError);
        EXPECT_FALSE(EraseFolderRow(link.string() + suffix, dispatch.Fn()));
    }

    EXPECT_TRUE(dispatch.Handed().empty());
    EXPECT_TRUE(fs::is_symlink(link));
}

// An error from the dispatch leaves that one file: the walk goes on with
// every other file, the folders holding the failed one stay, every
// enumeration is closed (the fixture counts descriptors) and the current
// directory is back where the outermost call found it.
TEST_F(WalkTest, DispatchErrorDeepInsideLeavesOnlyThatFile) {
    const fs::path listed = Listed();
    const std::vector<std::string> tree = {"a/b/c/f1", "a/b/c/f2", "a/b/c/stop", "a/b/c/f3",
                                           "a/b/g1",   "a/g2",     "h1",         "z/h2"};
    MakeTree(listed, outside_, tree);
    const Snapshot before = TakeSnapshot(listed);
    FakeDispatch dispatch(listed);
    dispatch.RaiseOn("stop");

    EXPECT_NO_THROW(WipeFolder(listed.string(), dispatch.Fn()));

    EXPECT_EQ(fs::current_path(), startDirectory_);
    EXPECT_EQ(dispatch.Handed().size(), tree.size());
    for (const std::string& file : tree) {
        EXPECT_EQ(fs::exists(listed / file), file == "a/b/c/stop") << file;
    }
    EXPECT_EQ(ReadFile(listed / "a/b/c/stop"), before.at("a/b/c/stop"));
    EXPECT_FALSE(fs::exists(listed / "z"));

    FakeDispatch again(listed);
    again.RaiseOn("stop");
    EXPECT_FALSE(EraseFolderRow(listed.string(), again.Fn()));
    EXPECT_TRUE(fs::exists(listed / "a/b/c/stop"));
    EXPECT_EQ(fs::current_path(), startDirectory_);
}

// Records what the walk says it left.
class TLeftRecorder : public TWalkHandler {
  public:
    explicit TLeftRecorder(FakeDispatch& dispatch) : wipe_(dispatch.Fn()) {}
    bool WipeFile(const platform::EntryAt& file) override { return wipe_(file); }
    void Left(const std::string& path, const std::string& reason) override {
        left.emplace_back(path, reason);
    }
    std::vector<std::pair<std::string, std::string>> left;

  private:
    WipeFileFn wipe_;
};

// A sub-folder swapped for a link to a folder outside between its listing and
// its entry must not lead the walk outside; it is reported and left, and the
// walk goes on with the rest.
TEST_F(WalkTest, FolderSwappedForALinkIsNotEntered) {
    const fs::path listed = Listed();
    MakeTree(listed, outside_, {"victim/file", "victim/deeper/file", "other"});
    FakeDispatch dispatch(listed);
    const fs::path stash = work_ / "stash";
    platform::seams::SetEnterDirectoryHook([&](const std::string& name) {
        if (name != "victim") return;
        fs::rename(listed / "victim", stash);
        fs::create_symlink(outside_ / "folder", listed / "victim");
    });
    TLeftRecorder handler(dispatch);

    EXPECT_NO_THROW(WipeFolder(listed.string(), handler));
    platform::seams::ResetAll();

    EXPECT_EQ(dispatch.Handed(), (std::vector<std::string>{"other"}));
    ASSERT_EQ(handler.left.size(), 1u);
    EXPECT_EQ(handler.left[0].first, listed.string() + "/victim");
    EXPECT_TRUE(fs::is_symlink(listed / "victim"));
    EXPECT_EQ(TakeSnapshot(stash).size(), 3u);
    EXPECT_EQ(fs::current_path(), startDirectory_);
}

// The listed folder being the current directory: the walk comes back into
// it, emptied; removing a process's current directory is allowed here, so
// the row step then removes it.
TEST_F(WalkTest, ListedFolderThatIsTheCurrentDirectory) {
    const fs::path listed = Listed();
    MakeTree(listed, outside_, {"file", "sub/file", "empty/"});
    fs::current_path(listed);
    FakeDispatch dispatch(listed);

    WipeFolder(listed.string(), dispatch.Fn());

    EXPECT_TRUE(fs::equivalent(fs::current_path(), listed));
    EXPECT_EQ(dispatch.Handed(), (std::vector<std::string>{"file", "sub/file"}));
    EXPECT_TRUE(fs::is_empty(listed));

    EXPECT_TRUE(EraseFolderRow(listed.string(), dispatch.Fn()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(listed)));
}

// The saved directory lies inside the listed folder and is erased with it:
// the walk still returns to it (by handle), and the row step removes the
// emptied listed folder.
TEST_F(WalkTest, StartingInsideTheListedFolder) {
    const fs::path listed = Listed();
    MakeTree(listed, outside_, {"inner/file", "other/file"});
    fs::current_path(listed / "inner");
    FakeDispatch dispatch(listed);

    EXPECT_TRUE(EraseFolderRow(listed.string(), dispatch.Fn()));

    EXPECT_EQ(dispatch.Handed(), (std::vector<std::string>{"inner/file", "other/file"}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(listed)));
}

// Deeper than the longest path the system resolves: sub-folders are entered
// and removed by their bare names, so depth is no limit.
TEST_F(WalkTest, TreeDeeperThanThePathLimit) {
    const fs::path listed = Listed();
    const std::string level(40, 'd');
    constexpr int kDepth = 150;  // 150 * 41 characters, well past 4096
    fs::create_directories(listed);
    fs::current_path(listed);
    for (int i = 0; i < kDepth; ++i) {
        WriteFile("file", "at depth " + std::to_string(i));
        fs::create_directory(level);
        fs::current_path(level);
    }
    fs::create_directory("empty-at-the-bottom");
    fs::current_path(startDirectory_);
    int handed = 0;
    const WipeFileFn wipeFile = [&handed](const platform::EntryAt& file) {
        ++handed;
        return RemoveAt(file);
    };

    EXPECT_TRUE(EraseFolderRow(listed.string(), wipeFile));

    EXPECT_EQ(handed, kDepth);
    EXPECT_FALSE(fs::exists(fs::symlink_status(listed)));
    EXPECT_EQ(fs::current_path(), startDirectory_);
}

}  // namespace
}  // namespace walk::testing
