// File contents for tests: read a whole file, write one (parents created);
// a test's own change of the current directory, undone on every way out.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);

// Makes folder the current directory (for tests of relative operands: the
// engine itself never changes it) and returns to the one it found, by
// path, on destruction or at Restore.
class TCurrentDirectory {
  public:
    explicit TCurrentDirectory(const std::filesystem::path& folder);
    ~TCurrentDirectory();
    TCurrentDirectory(const TCurrentDirectory&) = delete;
    TCurrentDirectory& operator=(const TCurrentDirectory&) = delete;

    void Restore();

  private:
    std::filesystem::path saved_;
};

}  // namespace testsupport
