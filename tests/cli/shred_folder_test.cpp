// rivuva-shred given folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cli/shred/shred_cli.h"
#include "shred/methods.h"
#include "shred/three_pass.h"
#include "test_files.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The root folder has a random name and holds canary files outside the folders under test.
// TearDown checks those canaries, so any run that erases beyond its operands fails. The fixture
// also restores the working directory.
class ShredFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path base = fs::temp_directory_path() /
                              ("rivuva-cli-folder-" + std::to_string(std::random_device()()));
        fs::create_directories(base);
        // canonical resolves any symlinks in the temporary path, so expected paths match the ones
        // the tool prints.
        root_ = fs::canonical(base);
        WriteFile(root_ / "outside" / "canary", "kept");
        WriteFile(root_ / "outside" / "folder" / "canary", "kept too");
        startDirectory_ = fs::current_path();
    }

    void TearDown() override {
        // Restored before the checks, because some tests move into root_ or into a folder that has
        // been removed.
        fs::current_path(startDirectory_);
        EXPECT_EQ(ReadFile(root_ / "outside" / "canary"), "kept");
        EXPECT_EQ(ReadFile(root_ / "outside" / "folder" / "canary"), "kept too");
        // The error_code form keeps a failed cleanup from throwing inside TearDown.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A folder with files at three levels, a hidden folder and an empty one.
    fs::path MakeFolder(const std::string& name) {
        const fs::path folder = root_ / name;
        for (const char* file : {"top", "a/one", "a/b/two", "a/b/c/three", ".hidden/four"}) {
            // Each file's content names its own path, so reading it back shows which file it is.
            WriteFile(folder / file, std::string("content of ") + file);
        }
        // Nested empty folders with no files in them.
        fs::create_directories(folder / "empty" / "deeper");
        return folder;
    }

    // Only err_ is cleared; out_ keeps growing across runs and no test here reads it.
    int Run(const std::vector<std::string>& args) {
        err_.str("");
        return RunShredCli(args, out_, err_, false);
    }

    fs::path root_;
    fs::path startDirectory_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(ShredFolderTest, EveryMethodErasesAWholeFolder) {
    // Builds one folder per method, named after that method.
    for (const shred::TMethod& row : shred::Methods()) {
        const std::string method = row.name;
        const fs::path folder = MakeFolder(method);
        EXPECT_EQ(Run({"--method", method, folder.string()}), kExitAllErased) << err_.str();
        EXPECT_EQ(err_.str(), "");
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder))) << method;
    }
    // The walk must leave the working directory as it found it.
    EXPECT_EQ(fs::current_path(), startDirectory_);
}

TEST_F(ShredFolderTest, RelativeAndTrailingSeparatorPaths) {
    fs::current_path(root_);
    MakeFolder("relative");
    MakeFolder("trailing");
    // Only nested/inner is an operand, so nested must remain afterwards.
    MakeFolder("nested/inner");

    // "trailing/" still names the folder itself, despite its trailing separator.
    EXPECT_EQ(Run({"relative", "trailing/", "nested/inner"}), kExitAllErased) << err_.str();

    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_FALSE(fs::exists("trailing"));
    EXPECT_FALSE(fs::exists("nested/inner"));
    EXPECT_TRUE(fs::is_directory("nested"));
    EXPECT_EQ(fs::current_path(), root_);
}

// From a current directory that was removed, a relative path still leads to
// its folder, but the folder's full path cannot be known: refused, never
// taken as a path below "/" (which would name another folder, or none and
// pass for erased).
TEST_F(ShredFolderTest, RelativeFolderFromARemovedCurrentDirectoryIsRefused) {
    const fs::path folder = MakeFolder("relative");
    fs::create_directory(root_ / "gone");
    fs::current_path(root_ / "gone");
    // The current directory no longer exists, so its full path cannot be formed, yet "../relative"
    // still resolves.
    fs::remove(root_ / "gone");

    EXPECT_EQ(Run({"--method", "standard", "../relative"}), kExitSomeFailed);

    EXPECT_EQ(err_.str().rfind("rivuva-shred: ../relative: ", 0), 0u) << err_.str();
    // The unchanged content shows nothing inside the folder was erased.
    EXPECT_EQ(ReadFile(folder / "a" / "b" / "two"), "content of a/b/two");
    EXPECT_TRUE(fs::is_directory(folder / "empty" / "deeper"));
}

TEST_F(ShredFolderTest, FolderHoldingAFifoIsReportedAndKept) {
    const fs::path folder = MakeFolder("with-fifo");
    const std::string mkfifo = "mkfifo '" + (folder / "a" / "pipe").string() + "'";
    ASSERT_EQ(std::system(mkfifo.c_str()), 0);

    EXPECT_EQ(Run({folder.string()}), kExitSomeFailed);

    // Two lines: the FIFO first, then the folder's summary counting one entry. The other files are
    // gone.
    EXPECT_EQ(err_.str(), "rivuva-shred: " + (folder / "a" / "pipe").string() +
                              ": not a regular file (device, FIFO or socket); left as it is\n" +
                              "rivuva-shred: " + folder.string() +
                              ": 1 entry in it could not be erased; the folder is left in place\n");
    EXPECT_TRUE(fs::is_fifo(folder / "a" / "pipe"));
    EXPECT_FALSE(fs::exists(folder / "a" / "one"));
    EXPECT_FALSE(fs::exists(folder / "top"));
}

// One file the walk cannot erase is reported on its own line; every other
// file goes, the folders holding it stay, and the folder's line says so.
TEST_F(ShredFolderTest, AFileThatCannotBeErasedIsReportedAndTheWalkGoesOn) {
    const fs::path folder = MakeFolder("read-only");
    WriteFile(folder / "a" / "b" / "locked", "locked content");
    // Replaces all permission bits with owner read only.
    fs::permissions(folder / "a" / "b" / "locked", fs::perms::owner_read,
                    fs::perm_options::replace);

    EXPECT_EQ(Run({"--method", "standard", folder.string()}), kExitSomeFailed);

    EXPECT_EQ(err_.str(), "rivuva-shred: " + (folder / "a/b/locked").string() + ": " +
                              shred::kReadOnlyUnderStandard + "\nrivuva-shred: " + folder.string() +
                              ": 1 entry in it could not be erased; the folder is left in place\n");
    EXPECT_EQ(ReadFile(folder / "a" / "b" / "locked"), "locked content");
    EXPECT_FALSE(fs::exists(folder / "a" / "one"));
    EXPECT_FALSE(fs::exists(folder / "top"));
    // The working directory stays unchanged even after a failure inside the walk.
    EXPECT_EQ(fs::current_path(), startDirectory_);
}

// A link to a folder is removed as a name; spelled with a trailing "/" it
// would lead into the target, which is refused.
TEST_F(ShredFolderTest, LinkToAFolderIsNeverWalked) {
    const fs::path link = root_ / "link";
    fs::create_directory_symlink(root_ / "outside" / "folder", link);

    // With a trailing "/", the path leads through the link into the target, which is refused. The
    // TearDown canaries confirm the target is untouched.
    EXPECT_EQ(Run({link.string() + "/"}), kExitSomeFailed);
    EXPECT_TRUE(fs::is_symlink(link));

    // Without the slash, the link is removed as a name.
    EXPECT_EQ(Run({link.string()}), kExitAllErased) << err_.str();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(ShredFolderTest, FilesAndFoldersTogether) {
    const fs::path folder = MakeFolder("mixed");
    WriteFile(root_ / "single", "single file");

    // A file, a folder and a missing path; only the missing one produces a line.
    EXPECT_EQ(Run({(root_ / "single").string(), folder.string(), (root_ / "missing").string()}),
              kExitSomeFailed);

    EXPECT_EQ(err_.str(),
              "rivuva-shred: " + (root_ / "missing").string() + ": no such file or folder\n");
    EXPECT_FALSE(fs::exists(root_ / "single"));
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace cli
