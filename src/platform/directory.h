// The process-wide current directory and folder removal by path; the walk
// itself goes through held folders (folder.h).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

std::string GetCurrentDirectory();
bool SetCurrentDirectory(const std::string& path, uint32_t* error = nullptr);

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
