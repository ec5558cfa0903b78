// Replacing a file by a finished copy in one step, so the file always holds
// either its old or its new content, also when the process dies meanwhile.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Renames source over target, replacing it. The source takes the target's
// owner (where allowed) and permission bits first (when the target exists), and the directory entry
// is forced to the disk afterwards. Both must be in the same directory. Refuses a target that is
// not a regular file (a link, a folder, a device).
bool ReplaceFile(const std::string& source, const std::string& target, uint32_t* error = nullptr);

// The folder part of a path, with a trailing "/" ("./" for a bare name).
std::string DirectoryOf(const std::string& path);

}  // namespace platform
