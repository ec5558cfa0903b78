/*
 * Finds, opens, locks and maintains a store file and the files written beside it, acting through a
 * held folder handle and open descriptors rather than by path. FindStorePlace turns a file name
 * into a TQxStorePlace, and OpenLockedStoreFile opens and locks it, retrying when the name has
 * moved to another file. Images for a save come from CreateImageFile with names built from
 * ImagePrefixFor, and RemoveStaleImages deletes unlocked leftovers of that shape. Recovery copies
 * sit in a folder from HoldPrivateFolder. WriteRecoveryCopy writes them through a TQxFileStream
 * placed after a fixed header, CheckRecoveryCopy checks them, and WriteOver copies the image back
 * over the store.
 */
#include "store/qx_store_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/mapping.h"
#include "platform/runtime.h"
#include "store/qx_encrypt.h"
#include "store/qx_format.h"
#include "store/qx_messages.h"

namespace store {

namespace {

constexpr size_t kUniqueLength = 6;  // the part CreateUnique fills in
constexpr int kMaxLinksFollowed = 8;

// True only for exactly kUniqueLength ASCII letters or digits, e.g. "a9Z03k"; a tail that is
// longer, or that holds a dot, does not mark a leftover image.
bool IsUniquePart(std::string_view text) {
    return text.size() == kUniqueLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

// An image begins with the store's magic (a recovery copy with its own), or
// is empty or zeros where a save died before writing it. Anything else of a
// matching name is not ours.
bool HoldsImageOrNothing(platform::File& file) {
    // Reads at most the 16 bytes of the copy magic; a shorter file reads fewer, and an empty one
    // reads none, which the all-zero test below accepts.
    char head[kCopyMagicSize] = {};
    const int64_t n = file.ReadAt(0, head, sizeof head);
    if (n < 0) return false;
    const auto read = static_cast<size_t>(n);
    // The store magic is compared without its terminating zero, so only its letters must match;
    // the copy magic is compared with its zero, all sizeof bytes.
    const size_t magic = sizeof kMagicText - 1;
    if (read >= magic && std::memcmp(head, kMagicText, magic) == 0) return true;
    if (read == sizeof kCopyMagic && std::memcmp(head, kCopyMagic, sizeof kCopyMagic) == 0) {
        return true;
    }
    return std::all_of(head, head + read, [](char c) { return c == 0; });
}

// Everything after the last slash, or the whole path when it has none: "a/b/c" gives "c", and "a/"
// gives an empty name.
std::string BaseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Little-endian: byte i holds bits 8i to 8i+7, so 0x0102 is stored as 02 01 followed by six zero
// bytes; GetU64 reads the same order back.
void PutU64(uint8_t* at, uint64_t value) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetU64(const uint8_t* at) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

// The digest of size bytes of file from offset from on.
std::string DigestOf(platform::File& file, int64_t from, int64_t size, const std::string& step) {
    // Reads in chunks of allocation granularity, so a large image never needs its whole size in
    // memory; a short read or a read error throws with step as context.
    TQxImageDigest digest;
    std::vector<uint8_t> buffer(platform::kAllocationGranularity);
    for (int64_t done = 0; done < size;) {
        const auto part = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(buffer.size()), size - done));
        if (file.ReadAt(from + done, buffer.data(), part) != static_cast<int64_t>(part)) {
            throw platform::EOSError(platform::kErrorReadFault, step);
        }
        digest.Update(buffer.data(), part);
        done += static_cast<int64_t>(part);
    }
    return digest.Final();
}

}  // namespace

bool FindStorePlace(const std::string& fileName, TQxStorePlace& place, uint32_t& error,
                    std::string& cause) {
    // Each pass holds the folder of the current path and looks at its last component; a component
    // that is not a link ends the walk with place filled in.
    std::string path = fileName;
    for (int followed = 0;; ++followed) {
        place.folder = platform::FileFolder::Hold(platform::DirectoryOf(path), error);
        place.name = BaseNameOf(path);
        if (!place.folder.IsHeld()) {
            cause = "cannot open the folder " + platform::DirectoryOf(path) + ": " +
                    platform::ErrorText(error);
            return false;
        }
        std::string target;
        if (!place.folder.ReadLink(place.name, target)) return true;
        if (!place.folder.IsTrusted()) {
            error = platform::kErrorCantResolve;
            cause = "a symbolic link in a folder that others can change; not followed";
            return false;
        }
        // Tested after the trust check, with followed counting the links already taken, so eight
        // links are followed and a ninth is refused.
        if (followed == kMaxLinksFollowed) {
            error = platform::kErrorCantResolve;
            cause = "too many symbolic links";
            return false;
        }
        // An absolute target replaces the path; a relative one is taken against the folder that
        // held the link, and the next pass holds that target's folder afresh.
        path = target.front() == '/' ? target : place.folder.Path() + target;
    }
}

platform::File OpenLockedStoreFile(const TQxStorePlace& place, platform::FileAccess access,
                                   platform::LockKind kind, uint32_t waitMs, uint32_t& error) {
    // One deadline covers every retry: the unsigned tick difference stays right across a counter
    // wrap, and left drops to zero once waitMs is spent, so the lock is then only tried once
    // without waiting.
    const uint32_t start = platform::GetTickCount();
    for (;;) {
        platform::File file = place.folder.Open(place.name, access, error);
        if (!file.IsOpen()) return file;
        const uint32_t waited = platform::GetTickCount() - start;
        const uint32_t left = waited < waitMs ? waitMs - waited : 0;
        if (!platform::LockFile(file, kind, left, error)) return platform::File();
        // Names checks that the name still leads to the locked file; if a save renamed another
        // file over it during the wait, this file is let go and the loop opens and locks the new
        // one.
        if (place.folder.Names(file, place.name)) return file;
        // Replaced while this process waited: the new file is the store now.
        if (platform::GetTickCount() - start >= waitMs) {
            error = platform::kErrorSharingViolation;
            return platform::File();
        }
    }
}

std::string OpenFileFailedMessage(const std::string& name) {
    const std::string_view format = msg::kOpenFileFormat;
    // Puts name in place of the first "%s" of the format by splicing, not printf, so a percent
    // sign in name is kept as it is.
    const size_t at = format.find("%s");
    return std::string(format.substr(0, at)) + name + std::string(format.substr(at + 2));
}

bool CreateImageFile(const platform::FileFolder& folder, const std::string& prefix,
                     std::string& name, platform::File& file, uint32_t& error) {
    file = folder.CreateUnique(prefix, name, error);
    // New and unnamed to anyone yet but a sweep of leftovers, which takes
    // only unlocked files.
    return file.IsOpen() && platform::LockFile(file, platform::LockKind::kExclusive, 0, error);
}

std::string ImagePrefixFor(const std::string& fileName) {
    // 255 less two dots and six unique characters leaves 247 characters of the base name: a
    // 300-character name is cut to 247, giving a prefix of 249 and image names of 255.
    constexpr size_t kMaxNameLength = 255;
    constexpr size_t kAdded = 2 + kUniqueLength;  // two dots and the unique part
    return "." + BaseNameOf(fileName).substr(0, kMaxNameLength - kAdded) + ".";
}

void RemoveStaleImages(const platform::FileFolder& folder, const std::string& prefix) {
    // Only names of exactly the prefix plus six letters or digits count, so the store file itself
    // and other hidden files beside it are never taken.
    for (const std::string& name : folder.List()) {
        if (name.size() != prefix.size() + kUniqueLength ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            !IsUniquePart(std::string_view(name).substr(prefix.size()))) {
            continue;
        }
        uint32_t error = 0;
        platform::File file = folder.Open(name, platform::FileAccess::kRead, error);
        platform::FileFacts facts;
        // Files that cannot be opened or inspected, files of another user, and files holding
        // anything but an image or nothing are left alone.
        if (!file.IsOpen() || !platform::FactsOf(file, facts) ||
            facts.owner != platform::EffectiveUser() || !HoldsImageOrNothing(file)) {
            continue;
        }
        // Held locked while it goes, so no save can take it up meanwhile.
        if (platform::LockFile(file, platform::LockKind::kExclusive, 0, error)) {
            folder.Remove(file, name);
        }
    }
}

TQxFileStream::TQxFileStream(platform::File& file, int64_t base, std::string step)
    : file_(file), base_(base), step_(std::move(step)) {
    // The size counts only the bytes after base, clamped to 0..INT32_MAX: a fresh copy shorter
    // than its header starts at 0, and base plus 3 GiB reports INT32_MAX.
    const int64_t size = file_.Size();
    size_ = static_cast<int32_t>(std::clamp<int64_t>(size - base_, 0, INT32_MAX));
}

void TQxFileStream::SetSize(int32_t newSize) {
    if (newSize < 0) return;
    // Cuts or extends the file at base plus newSize and pulls the position back inside the new
    // size; a negative size is ignored.
    if (!file_.Truncate(base_ + newSize)) throw platform::EOSError(file_.LastError(), step_);
    size_ = newSize;
    position_ = std::min(position_, size_);
}

int32_t TQxFileStream::Read(void* buffer, int32_t count) {
    // Reads stop at size_, not at the end of the file, and a short read from the file moves the
    // position only by what came back.
    if (position_ < 0 || count <= 0 || position_ >= size_) return 0;
    const int32_t n = std::min(count, size_ - position_);
    const int64_t got = file_.ReadAt(base_ + position_, buffer, static_cast<size_t>(n));
    if (got < 0) throw platform::EOSError(file_.LastError(), step_);
    position_ += static_cast<int32_t>(got);
    return static_cast<int32_t>(got);
}

int32_t TQxFileStream::Write(const void* buffer, int32_t count) {
    if (position_ < 0 || count <= 0) return 0;
    const int64_t put = file_.WriteAt(base_ + position_, buffer, static_cast<size_t>(count));
    // Unlike Read, a partial write throws; writing after a seek past the end grows size_ to the
    // new position, so the gap counts toward the size.
    if (put != count) throw platform::EOSError(file_.LastError(), step_);
    position_ += count;
    size_ = std::max(size_, position_);
    return count;
}

int32_t TQxFileStream::Seek(int32_t offset, int origin) {
    // Positions are not clamped to the size; a later Read there returns 0, and a Write extends the
    // file.
    position_ = SeekTarget(position_, size_, offset, origin);
    return position_;
}

std::string CopyNameFor(const platform::FileFacts& store) {
    // Named by the store's device and inode, not its path, e.g. device 2049 and inode 131 give
    // "store-2049-131", so the copy belongs to the file itself and follows it through a rename.
    return "store-" + std::to_string(store.device) + "-" + std::to_string(store.inode);
}

bool HoldPrivateFolder(bool create, const std::string& copyName, platform::FileFolder& out,
                       std::vector<std::string>& notes, std::string& why) {
    // Places are tried in order, and the first that is wholly the user's and can be made private
    // wins; why keeps the reason of the first place that failed, not the last.
    const uint32_t me = platform::EffectiveUser();
    const std::vector<platform::PrivateFolderPlace> places = platform::PrivateFolderPlaces();
    for (const platform::PrivateFolderPlace& place : places) {
        uint32_t error = 0;
        platform::FileFolder folder = platform::FileFolder::Hold(place.anchor, error);
        if (!folder.IsHeld() && create && place.mayMakeAnchor &&
            error == platform::kErrorPathNotFound) {
            // The user's own cache folder may not have been made yet; it is
            // made only inside a folder of theirs.
            const platform::FileFolder parent =
                platform::FileFolder::Hold(platform::DirectoryOf(place.anchor.substr(
                                               0, place.anchor.find_last_not_of('/') + 1)),
                                           error);
            // The parent comes from the anchor with its trailing slashes cut, so it is the folder
            // above the anchor itself; the anchor is made only when that parent belongs to the
            // running user.
            if (parent.IsHeld() && parent.Facts().owner == me) {
                platform::MakeFolders(place.anchor, error);
                folder = platform::FileFolder::Hold(place.anchor, error);
            }
        }
        // Turns false as soon as any held step below the anchor belongs to another user; a step
        // that cannot be held breaks out, and the place is skipped.
        bool ours = true;
        for (const std::string& step : place.steps) {
            if (!folder.IsHeld()) break;
            // Folders are made only where the running user may put them
            // without touching another user's folder: their own, or a
            // shared one with the sticky bit (the temporary folder).
            const bool mayMake = folder.Facts().owner == me || (folder.Facts().mode & 01000) != 0;
            if (create && mayMake) folder.MakeFolder(step, error);
            folder = folder.HoldChild(step, error);
            if (folder.IsHeld() && folder.Facts().owner != me) ours = false;
        }
        if (!folder.IsHeld()) continue;
        const std::string path = place.Path();
        if (!ours) {
            // A copy in such a folder is never used, only reported in notes.
            if (!copyName.empty() && folder.Exists(copyName)) {
                notes.push_back("recovery copy " + path + copyName +
                                " ignored: the folder belongs to another user");
            }
            if (why.empty()) why = path + " belongs to another user";
            continue;
        }
        // Applied only to the last held folder, after every ownership check above has passed.
        if (!folder.MakePrivate(error)) {
            if (why.empty()) why = path + " cannot be made private: " + platform::ErrorText(error);
            continue;
        }
        out = std::move(folder);
        return true;
    }
    if (why.empty()) why = "no folder private to this user";
    return false;
}

void WriteRecoveryCopy(platform::File& copy, const platform::FileFacts& store,
                       const std::function<void(TQxStream&)>& writeImage, const std::string& step) {
    // The image is written through a stream that starts at the header size, so the header bytes
    // stay untouched until the image is done.
    TQxFileStream image(copy, kCopyHeaderSize, step);
    writeImage(image);
    const int64_t size = image.GetSize();
    uint8_t header[kCopyHeaderSize] = {};
    std::memcpy(header, kCopyMagic, sizeof kCopyMagic);
    // Header offsets: magic at 0, device at 16, inode at 24, image size at 32, digest at 40.
    PutU64(header + 16, store.device);
    PutU64(header + 24, store.inode);
    PutU64(header + 32, static_cast<uint64_t>(size));
    // The digest is read back from the file rather than taken from the stream, so it covers the
    // bytes the copy actually holds.
    const std::string digest = DigestOf(copy, kCopyHeaderSize, size, step);
    std::memcpy(header + 40, digest.data(), digest.size());
    // The header goes in only after the image and its digest are complete; truncating to header
    // plus image drops any longer, older content after it, and the flush forces both to the disk
    // before returning.
    if (copy.WriteAt(0, header, sizeof header) != static_cast<int64_t>(sizeof header) ||
        !copy.Truncate(kCopyHeaderSize + size) || !copy.Flush()) {
        throw platform::EOSError(copy.LastError(), step);
    }
}

std::string CheckRecoveryCopy(platform::File& copy, const platform::FileFacts& store) {
    platform::FileFacts facts;
    // Checks run from cheap to costly: owner and link count from the file facts, then the header,
    // then the size, and only then the digest over the whole image.
    if (!platform::FactsOf(copy, facts)) return "it cannot be read";
    if (facts.owner != platform::EffectiveUser()) return "it belongs to another user";
    // A copy with a second hard link could be changed through that other name, so only a file with
    // a single name is accepted.
    if (facts.links != 1) return "it has other names";
    uint8_t header[kCopyHeaderSize] = {};
    if (copy.ReadAt(0, header, sizeof header) != static_cast<int64_t>(sizeof header) ||
        std::memcmp(header, kCopyMagic, sizeof kCopyMagic) != 0) {
        return "it is not a recovery copy";
    }
    if (GetU64(header + 16) != store.device || GetU64(header + 24) != store.inode) {
        return "it was made for another file";
    }
    const uint64_t size = GetU64(header + 32);
    // The size test comes before the subtraction, so a file shorter than the header is rejected as
    // cut short; for a valid copy, a 100-byte image makes a 164-byte file.
    if (facts.size < kCopyHeaderSize ||
        size != static_cast<uint64_t>(facts.size - kCopyHeaderSize)) {
        return "it is cut short";
    }
    try {
        const std::string digest =
            DigestOf(copy, kCopyHeaderSize, static_cast<int64_t>(size), "read");
        if (std::memcmp(digest.data(), header + 40, digest.size()) != 0) {
            return "its content does not match its digest";
        }
    } catch (const std::exception&) {
        // A read failure while digesting is returned as a reason and never thrown, so the caller
        // can pass over this copy.
        return "it cannot be read";
    }
    return std::string();
}

void WriteOver(platform::File& target, platform::File& source, int64_t from) {
    // A negative size means source is shorter than from, or its size could not be got; a 164-byte
    // source with from 64 copies 100 bytes.
    const int64_t size = source.Size() - from;
    if (size < 0) throw platform::EOSError(source.LastError(), source.Path());
    std::vector<uint8_t> buffer(platform::kAllocationGranularity);
    for (int64_t offset = 0; offset < size; offset += static_cast<int64_t>(buffer.size())) {
        const auto part = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(buffer.size()), size - offset));
        if (source.ReadAt(from + offset, buffer.data(), part) != static_cast<int64_t>(part)) {
            throw platform::EOSError(platform::kErrorReadFault, source.Path());
        }
        if (target.WriteAt(offset, buffer.data(), part) != static_cast<int64_t>(part)) {
            throw platform::EOSError(target.LastError(), target.Path());
        }
    }
    // The truncate drops whatever target held beyond the new length: a 500-byte target written
    // over with 100 bytes ends at 100.
    if (!target.Truncate(size) || !target.Flush()) {
        throw platform::EOSError(target.LastError(), target.Path());
    }
}

}  // namespace store
