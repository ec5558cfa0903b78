// File contents for tests: read a whole file, write one (parents created).
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);

}  // namespace testsupport
