/*
 * Reads and writes whole files as raw bytes, creating missing parent folders before a write, and
 * switches the current directory for a scope, returning by the saved path on destruction or at
 * Restore.
 */
#include "test_files.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

TCurrentDirectory::TCurrentDirectory(const std::filesystem::path& folder)
    : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

TCurrentDirectory::~TCurrentDirectory() {
    std::error_code ignored;
    // The error code swallows a failed return here, since a destructor must not throw; Restore
    // reports the same failure by throwing.
    std::filesystem::current_path(saved_, ignored);
}

void TCurrentDirectory::Restore() {
    std::filesystem::current_path(saved_);
}

}  // namespace testsupport
