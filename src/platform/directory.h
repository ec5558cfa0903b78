// Directories: enumeration, the process-wide current directory, removal.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fs.h"

namespace platform {

// Enumerates the current directory, "." and ".." included, in the order the
// file system returns the entries. Attribute words come from lstat, so a
// link is reported as a link. Closed on destruction.
class DirectorySearch {
  public:
    DirectorySearch() = default;
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    // Starts the enumeration of the current directory; false and *error on failure.
    bool Start(uint32_t* error = nullptr);
    // Fetches the next entry; false when there is none.
    bool Next(FindData& out);
    void Close();

  private:
    void* dir_ = nullptr;  // DIR*
};

std::string GetCurrentDirectory();
bool SetCurrentDirectory(const std::string& path, uint32_t* error = nullptr);

// Changes into a sub-folder without ever following a symbolic link, even one
// swapped in after the folder was enumerated.
bool EnterDirectoryNoFollow(const std::string& name, uint32_t* error = nullptr);

bool RemoveDirectory(const std::string& path, uint32_t* error = nullptr);

// Remembers the current directory as an open handle and returns to it on
// destruction, so every way out of a scope restores it, even when the
// directory's path has changed meanwhile.
class CurrentDirectoryGuard {
  public:
    CurrentDirectoryGuard();
    ~CurrentDirectoryGuard();
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

    // Returns now; false when the directory cannot be re-entered.
    bool Restore(uint32_t* error = nullptr);

  private:
    int fd_ = -1;
};

}  // namespace platform
