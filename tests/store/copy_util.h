// Recovery copies as a save in place that died would have left them, for
// the tests that plant, break or move them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/replace_file.h"
#include "store/qx_store_file.h"
#include "store_test_util.h"

namespace store_test {

// The identity of the store file at path.
inline platform::FileFacts FactsOfFile(const std::string& path) {
    uint32_t error = 0;
    const platform::File file = platform::File::Open(
        path, platform::FileAccess::kRead, platform::FileDisposition::kOpenExisting, 0, error);
    platform::FileFacts facts;
    platform::FactsOf(file, facts);
    return facts;
}

// Writes a recovery copy holding image for the store at path, named for
// facts (the store's own by default), into folder; returns its path.
inline std::string WriteCopy(const std::filesystem::path& folder, const platform::FileFacts& facts,
                             const Bytes& image) {
    const std::string path = (folder / store::CopyNameFor(facts)).string();
    std::filesystem::remove(path);
    uint32_t error = 0;
    const platform::FileFolder held = platform::FileFolder::Hold(folder.string(), error);
    platform::File copy = held.Create(store::CopyNameFor(facts), error);
    store::WriteRecoveryCopy(
        copy, facts,
        [&](store::TQxStream& out) {
            out.WriteBuffer(image.data(), static_cast<int32_t>(image.size()));
        },
        "write");
    return path;
}

// The private folder this process uses for recovery copies, made when
// missing.
inline std::filesystem::path PrivateFolder() {
    platform::FileFolder folder;
    std::vector<std::string> notes;
    std::string why;
    if (!store::HoldPrivateFolder(true, "", folder, notes, why)) return {};
    return folder.Path();
}

}  // namespace store_test
