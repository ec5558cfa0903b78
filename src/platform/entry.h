// A directory entry that is checked once and from then on acted on only
// through handles.
//
// Safety contract: Hold and HoldAt open the entry itself with
// O_PATH | O_NOFOLLOW, which runs no device or FIFO open semantics, and look
// at it with fstat on that handle; its parent folder is held as a handle too
// (HoldAt keeps its own duplicate of the folder handle it is given, and
// never resolves anything against the current directory). Every later step
// reaches the very inode that was checked: I/O is opened by reopening the
// handle (never the name), modes change through the handle, and renames and
// the final unlink act relative to the held parent and first make sure the
// name still names the checked inode. Nothing here resolves the entry's name
// again in a way that follows a link, so swapping the entry for a link, a
// FIFO or another file between two steps cannot redirect any of them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/attributes.h"
#include "platform/descriptor.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace platform {

// What fstat told about a held entry.
struct EntryStatus {
    EntryKind kind = EntryKind::kMissing;
    uint32_t mode = 0;  // permission bits and type, as st_mode
    uint64_t links = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    uint64_t birth = 0;  // birth time in ns since the epoch; 0 where not kept
};

// An entry as the engine is handed it: a bare name in a folder held by a
// descriptor (folder is borrowed: valid for the call it is passed to), or,
// with folder kByPath, a caller's own path in name, held once as Hold does.
// path is what reports show.
struct EntryAt {
    static constexpr int kByPath = -1;

    int folder = kByPath;
    std::string name;
    std::string path;

    static EntryAt ByPath(const std::string& path) { return EntryAt{kByPath, path, path}; }
    bool InFolder() const { return folder != kByPath; }
};

class HeldEntry {
  public:
    HeldEntry() = default;

    // Holds the entry path names: absolute, or relative to the current
    // directory. Links in the folder part are followed (that folder is what
    // the caller named); the last component never is, and a path ending in
    // "/" must name a folder (a link there gives kErrorCantResolve). Returns a HeldEntry
    // that is not IsHeld() on failure, with the code in error
    // (kErrorFileNotFound when nothing has that name).
    static HeldEntry Hold(const std::string& path, uint32_t& error);
    // Holds the entry name names in the folder folderFd holds (a plain or a
    // path-only descriptor, borrowed; the entry keeps a duplicate). name is
    // one bare component: empty, ".", ".." or a name with a "/" gives
    // kErrorPathNotFound. Path() is the name as the entry has it.
    static HeldEntry HoldAt(int folderFd, const std::string& name, uint32_t& error);
    // Either, as file says.
    static HeldEntry Hold(const EntryAt& file, uint32_t& error);

    bool IsHeld() const { return self_.IsOpen(); }
    const EntryStatus& Status() const { return status_; }
    EntryKind Kind() const { return status_.kind; }
    // Folder part as given (up to and including the last "/"), then the name
    // the entry has now: the path a report shows.
    std::string Path() const { return directoryPart_ + name_; }
    const std::string& Name() const { return name_; }

    // Attribute word of the entry as held (attributes.h).
    uint32_t Attributes() const;
    FileSystemInfo FileSystem() const;

    // Reads fstat again (after a mode change, or to see growth).
    bool Refresh(uint32_t* error = nullptr);

    // Only the read-only bit has an effect, as with SetFileAttributes.
    // Changes the held inode, never whatever the name names now.
    bool SetAttributes(uint32_t attributes, uint32_t* error = nullptr);
    // Puts back an exact permission mode (the low 12 bits of mode).
    bool RestoreMode(uint32_t mode, uint32_t* error = nullptr);

    // Opens the held inode for I/O. Only a regular file; a write open of a
    // file whose read-only attribute is set fails with kErrorAccessDenied,
    // even for root. Reopens the handle, so the file opened is provably the
    // one that was checked, whatever the name names by now.
    File OpenForIo(FileAccess access, unsigned flags, uint32_t& error) const;

    // True while the entry's name, in the held parent, still names the held
    // inode.
    bool StillNamed() const;

    // Renames the entry within its folder to newName, never replacing an
    // existing entry (kErrorFileExists then). On file systems without a
    // no-replace rename it links and unlinks, and where there are no links
    // either it renames after making sure the new name is free. Refuses
    // (kErrorNotSameEntry) when the name no longer names the held inode.
    //
    // A FUSE volume may drop the held handle at the rename (ntfs-3g does
    // after a link and unlink: the handle then gives ENOENT). The entry is
    // then held again by its new name, and only once what the volume shows
    // proves it the same file: its inode number where the volume keeps
    // numbers across names (seen at the link), otherwise its size, mode,
    // modification time and first block as read before the rename. If that
    // cannot be proven, false with kErrorNotProven; Name() is then the new
    // name, and the entry can no longer be acted on.
    bool Rename(const std::string& newName, uint32_t* error = nullptr);

    // Unlinks the entry's name from the held parent, after making sure the
    // name still names the held inode (kErrorNotSameEntry otherwise). The
    // read-only attribute protects a file from deletion for every user.
    bool Remove(uint32_t* error = nullptr);

  private:
    // What a rename on a volume that may drop handles is checked against.
    struct Fingerprint {
        bool taken = false;
        int64_t size = 0;
        int64_t modified = 0;  // nanoseconds since the epoch
        uint32_t mode = 0;
        bool contentRead = false;
        std::string firstBlock;
    };

    void Close();
    bool MayLoseHandle();
    Fingerprint TakeFingerprint() const;
    bool HoldAgain(const Fingerprint& before, uint32_t* error);

    Descriptor parent_;  // O_PATH handle of the folder holding the entry
    Descriptor self_;    // O_PATH handle of the entry itself
    std::string directoryPart_;
    std::string name_;
    std::string heldAs_;  // the name self_ was opened under
    EntryStatus status_;
    int mayLoseHandle_ = -1;  // -1 not looked at yet; 1 on FUSE
    int inodesKept_ = -1;     // -1 not known; 1 when a link showed both names one inode
};

// The folder part of a path, up to and including its last "/"; empty for a
// bare name.
std::string DirectoryPartOf(const std::string& path);

}  // namespace platform
