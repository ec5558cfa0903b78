#include "store/qx_store_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/mapping.h"
#include "platform/replace_file.h"
#include "platform/runtime.h"
#include "store/qx_format.h"
#include "store/qx_messages.h"

namespace store {

namespace {

constexpr size_t kUniqueLength = 6;  // the part the system fills in

bool IsUniquePart(std::string_view text) {
    return text.size() == kUniqueLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

// An image begins with the store's magic, or is empty or zeros where a save
// died before writing it. Anything else of a matching name is not ours.
bool HoldsImageOrNothing(const std::string& path) {
    uint32_t error = 0;
    platform::File file = platform::File::Open(path, platform::FileAccess::kRead,
                                               platform::FileDisposition::kOpenExisting, 0, error);
    char head[kMagicSize] = {};
    const int64_t n = file.IsOpen() ? file.ReadAt(0, head, sizeof head) : -1;
    if (n < 0) return false;
    const auto read = static_cast<size_t>(n);
    const size_t magic = sizeof kMagicText - 1;
    if (read >= magic && std::memcmp(head, kMagicText, magic) == 0) return true;
    return std::all_of(head, head + read, [](char c) { return c == 0; });
}

}  // namespace

platform::File OpenLockedStoreFile(const std::string& name, platform::FileAccess access,
                                   platform::LockKind kind, uint32_t waitMs, uint32_t& error) {
    const uint32_t start = platform::GetTickCount();
    for (;;) {
        platform::File file =
            platform::File::Open(name, access, platform::FileDisposition::kOpenExisting, 0, error);
        if (!file.IsOpen()) return file;
        const uint32_t waited = platform::GetTickCount() - start;
        const uint32_t left = waited < waitMs ? waitMs - waited : 0;
        if (!platform::LockFile(file, kind, left, error)) return platform::File();
        if (platform::IsNamedBy(file, name)) return file;
        // Replaced while this process waited: the new file is the store now.
        if (platform::GetTickCount() - start >= waitMs) {
            error = platform::kErrorSharingViolation;
            return platform::File();
        }
    }
}

std::string OpenFileFailedMessage(const std::string& name) {
    const std::string_view format = msg::kOpenFileFormat;
    const size_t at = format.find("%s");
    return std::string(format.substr(0, at)) + name + std::string(format.substr(at + 2));
}

bool CreateImageFile(const std::string& directory, const std::string& prefix, TQxImageFile& out,
                     uint32_t& error) {
    // Another save sweeping leftovers may take the new file before it is
    // locked; then it is gone or not ours, and another name is tried.
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string path = platform::CreateTempFile(directory, prefix, &error);
        if (path.empty()) return false;
        platform::File file = platform::File::Open(
            path, platform::FileAccess::kRead, platform::FileDisposition::kOpenExisting, 0, error);
        if (file.IsOpen() && platform::LockFile(file, platform::LockKind::kExclusive, 0, error) &&
            platform::IsNamedBy(file, path)) {
            out.path = path;
            out.lock = std::move(file);
            return true;
        }
    }
    error = platform::kErrorSharingViolation;
    return false;
}

std::string ImagePrefixFor(const std::string& fileName) {
    constexpr size_t kMaxNameLength = 255;
    constexpr size_t kAdded = 2 + kUniqueLength;  // two dots and the unique part
    return "." + platform::BaseName(fileName).substr(0, kMaxNameLength - kAdded) + ".";
}

void RemoveStaleImages(const std::string& directory, const std::string& prefix) {
    for (const std::string& name : platform::ListDirectory(directory)) {
        if (name.size() != prefix.size() + kUniqueLength ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            !IsUniquePart(std::string_view(name).substr(prefix.size()))) {
            continue;
        }
        const std::string path = directory + name;
        if (HoldsImageOrNothing(path)) platform::RemoveUnlockedFile(path);
    }
}

std::string RecoveryCopyPath(const platform::File& store, bool create) {
    platform::FileId id;
    if (!platform::IdOf(store, id)) return std::string();
    const std::string directory = platform::CacheDirectory(create);
    if (directory.empty()) return std::string();
    return directory + "store-" + std::to_string(id.device) + "-" + std::to_string(id.inode);
}

void WriteOver(platform::File& target, platform::File& image) {
    const int64_t size = image.Size();
    if (size < 0) throw platform::EOSError(image.LastError(), image.Path());
    std::vector<uint8_t> buffer(platform::kAllocationGranularity);
    for (int64_t offset = 0; offset < size; offset += static_cast<int64_t>(buffer.size())) {
        const auto part = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(buffer.size()), size - offset));
        if (image.ReadAt(offset, buffer.data(), part) != static_cast<int64_t>(part)) {
            throw platform::EOSError(platform::kErrorReadFault, image.Path());
        }
        if (target.WriteAt(offset, buffer.data(), part) != static_cast<int64_t>(part)) {
            throw platform::EOSError(target.LastError(), target.Path());
        }
    }
    if (!target.Truncate(size) || !target.Flush()) {
        throw platform::EOSError(target.LastError(), target.Path());
    }
}

}  // namespace store
