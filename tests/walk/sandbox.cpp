/*
 * Builds trees for the walk tests from short entry strings, records a folder as a map from
 * relative path to content or marker, and counts this process's open descriptors through /proc.
 * WalkSandbox::SetUp makes a fresh root holding a work folder and an outside folder seeded with
 * canary files, then records the outside snapshot, the current directory and the descriptor count.
 * TearDown checks all three again, so a leaked handle or any change outside fails the test, and
 * then removes the root.
 */
#include "sandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace walk::testing {

Snapshot TakeSnapshot(const fs::path& root) {
    Snapshot snapshot;
    // A missing root gives an empty map instead of letting the iterator throw.
    if (!fs::exists(fs::symlink_status(root))) return snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        // symlink_status keeps links from being followed, so a link to /x/y is recorded as
        // "<link:/x/y>" and its target is not read.
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            snapshot[relative] = "<link:" + fs::read_symlink(entry.path()).string() + ">";
        } else if (fs::is_directory(status)) {
            snapshot[relative] = "<dir>";
        } else if (fs::is_regular_file(status)) {
            // The whole content is stored, so an overwrite of even one byte changes the snapshot.
            snapshot[relative] = ReadFile(entry.path());
        } else {
            snapshot[relative] = "<special>";
        }
    }
    return snapshot;
}

void MakeTree(const fs::path& root, const fs::path& outside,
              const std::vector<std::string>& entries) {
    fs::create_directories(root);
    for (const std::string& entry : entries) {
        // "a->b" makes root/a a link to outside/b, a trailing "/" makes a folder and a trailing
        // "|" a FIFO. Anything else is a file: "d/f" creates root/d and writes "content of d/f".
        const auto arrow = entry.find("->");
        if (arrow != std::string::npos) {
            const fs::path link = root / entry.substr(0, arrow);
            fs::create_directories(link.parent_path());
            fs::create_symlink(outside / entry.substr(arrow + 2), link);
        } else if (entry.back() == '/') {
            fs::create_directories(root / entry);
        } else if (entry.back() == '|') {
            const fs::path fifo = root / entry.substr(0, entry.size() - 1);
            fs::create_directories(fifo.parent_path());
            const std::string command = "mkfifo '" + fifo.string() + "'";
            // The ASSERT returns only from MakeTree, so the caller goes on after a failed mkfifo.
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        } else {
            fs::create_directories((root / entry).parent_path());
            WriteFile(root / entry, "content of " + entry);
        }
    }
}

size_t OpenDescriptorCount() {
    size_t count = 0;
    // The iterator's own open handle is counted as well, the same on every call, so counts taken
    // before and after still match.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

fs::path FolderOf(int folderFd) {
    return fs::read_symlink("/proc/self/fd/" + std::to_string(folderFd));
}

// AT_SYMLINK_NOFOLLOW makes a link count as a link even when its target is a folder or is missing.
bool IsFileOrLinkAt(const platform::EntryAt& file) {
    struct stat st {};
    return ::fstatat(file.folder, file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

bool RemoveAt(const platform::EntryAt& file) {
    return ::unlinkat(file.folder, file.name.c_str(), 0) == 0;
}

void WalkSandbox::SetUp() {
    std::random_device random;
    const fs::path base = fs::temp_directory_path() / ("rivuva-walk-" + std::to_string(random()));
    fs::create_directories(base);
    // canonical resolves any links in the temp path, so paths read back from /proc compare equal
    // to paths under root_.
    root_ = fs::canonical(base);
    work_ = root_ / "work";
    outside_ = root_ / "outside";
    fs::create_directories(work_);
    fs::create_directories(outside_ / "folder" / "inner");
    WriteFile(outside_ / "canary", "canary bytes that must survive");
    WriteFile(outside_ / "folder" / "canary", "folder canary");
    WriteFile(outside_ / "folder" / "inner" / "deep", "deep canary");
    outsideBefore_ = TakeSnapshot(outside_);
    startDirectory_ = fs::current_path();
    descriptorsBefore_ = OpenDescriptorCount();
}

void WalkSandbox::TearDown() {
    // The directory is restored first, because a walk may have changed it and the checks use
    // absolute paths.
    fs::current_path(startDirectory_);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore_) << "a handle outlived the walk";
    EXPECT_EQ(TakeSnapshot(outside_), outsideBefore_)
        << "something outside the listed folder changed";
    std::error_code ignored;
    // Owner rights are added back so folders a test made unreadable can be removed. Links are
    // skipped because permissions would change their targets.
    for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
        if (entry.is_symlink(ignored)) continue;
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
}

}  // namespace walk::testing
