// A scratch folder for walk tests: a "listed" area the tests erase and an
// "outside" area of canary files that no test may change.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "test_files.h"

namespace walk::testing {

namespace fs = std::filesystem;

// Everything below root (links not followed): relative path -> "<dir>",
// "<fifo>", "<link:target>" or the file's bytes.
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const fs::path& root);

using testsupport::ReadFile;
using testsupport::WriteFile;

// Creates each entry below root. "a/b" is a file holding its own path,
// "a/" a folder, "a/p|" a FIFO, "a/l->target" a symbolic link to target
// (relative targets resolve against the sandbox's outside area).
void MakeTree(const fs::path& root, const fs::path& outside,
              const std::vector<std::string>& entries);

// Number of open descriptors of this process.
size_t OpenDescriptorCount();

// The folder a handle the walk hands out holds, as the kernel names it.
fs::path FolderOf(int folderFd);

// What a stand-in dispatch does with an entry it is handed: looks at it and
// removes it (not a folder) in its held folder, never through the current
// directory or the path.
bool IsFileOrLinkAt(const platform::EntryAt& file);
bool RemoveAt(const platform::EntryAt& file);

class WalkSandbox : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A folder path below the work area, absolute, not yet created.
    fs::path Listed(const std::string& name = "listed") const { return work_ / name; }

    fs::path root_;     // canonical, so it compares with the current directory
    fs::path work_;     // where listed folders live
    fs::path outside_;  // canaries: a file, a folder with a file
    fs::path startDirectory_;

  private:
    Snapshot outsideBefore_;
    size_t descriptorsBefore_ = 0;
};

}  // namespace walk::testing
