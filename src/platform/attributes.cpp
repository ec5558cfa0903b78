/*
 * Turns lstat data into the attribute word and tells what kind an entry is, never following a
 * link. KindOf and GetFileAttributes both go through LStat. FileExists and DirectoryExists are
 * tests on KindOf. SetFileAttributes hands the change to a HeldEntry, so it lands on the entry
 * that was looked up.
 */
#include "platform/attributes.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/entry.h"
#include "platform/errors.h"

namespace platform {

namespace {

// Fills st from lstat. On failure it stores the translated errno only when error is non-null,
// which lets KindOf pass nullptr.
bool LStat(const std::string& path, struct stat& st, uint32_t* error) {
    if (::lstat(path.c_str(), &st) == 0) return true;
    if (error) *error = ErrorCodeFromErrno(errno);
    return false;
}

}  // namespace

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

EntryKind KindOf(const std::string& path) {
    struct stat st {};
    // An empty path counts as missing without calling lstat; GetFileAttributes reports the same
    // case as path-not-found.
    if (path.empty() || !LStat(path, st, nullptr)) return EntryKind::kMissing;
    if (S_ISREG(st.st_mode)) return EntryKind::kRegular;
    if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
    if (S_ISLNK(st.st_mode)) return EntryKind::kSymlink;
    return EntryKind::kOther;
}

uint32_t AttributesFromMode(unsigned mode, const std::string& name) {
    uint32_t attributes = 0;
    if (S_ISLNK(mode)) {
        attributes |= kAttrReparsePoint;
    } else {
        if ((mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
        if (S_ISDIR(mode)) attributes |= kAttrDirectory;
        if (S_ISREG(mode)) attributes |= kAttrArchive;
    }
    // Hidden comes from the name alone, so a link can be hidden too: ".profile" gets kAttrHidden,
    // while "." and ".." never do.
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= kAttrHidden;
    // For example, a writable regular file yields kAttrArchive (0x20). kAttrNormal comes only when
    // no bit applies, such as a writable FIFO with a plain name.
    return attributes == 0 ? kAttrNormal : attributes;
}

uint32_t GetFileAttributes(const std::string& path, uint32_t* error) {
    struct stat st {};
    if (path.empty()) {
        if (error) *error = kErrorPathNotFound;
        return kInvalidAttributes;
    }
    if (!LStat(path, st, error)) return kInvalidAttributes;
    return AttributesFromMode(st.st_mode, BaseName(path));
}

bool SetFileAttributes(const std::string& path, uint32_t attributes, uint32_t* error) {
    // Through a held handle: the mode changes on the entry that was looked
    // at, never on what a link swapped in meanwhile points to.
    uint32_t code = 0;
    HeldEntry entry = HeldEntry::Hold(path, code);
    if (!entry.IsHeld()) {
        if (error) *error = code;
        return false;
    }
    return entry.SetAttributes(attributes, error);
}

bool FileExists(const std::string& path) {
    const EntryKind kind = KindOf(path);
    // A dangling link still counts, since lstat sees the link itself.
    return kind == EntryKind::kRegular || kind == EntryKind::kSymlink;
}

bool DirectoryExists(const std::string& path) {
    return KindOf(path) == EntryKind::kDirectory;
}

}  // namespace platform
