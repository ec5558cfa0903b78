// A folder held by a handle, in which files are opened, created, renamed
// over each other and removed, so that a file can be replaced by a finished
// copy in one step: it always holds either its old or its new content, also
// when the process dies meanwhile.
//
// Safety contract: the folder is resolved once, when it is held; every later
// step names entries relative to that handle and never follows a link in
// the last component. A file is opened for I/O only after its entry was
// held without being opened and proven a regular file (a FIFO or a device is
// never opened, not even for a moment). New files are created O_EXCL |
// O_NOFOLLOW with mode 0600; owner and mode change only through a
// descriptor; a rename first proves that the name still names the inode the
// caller holds. Swapping a name for a link, a FIFO or another file between
// two steps therefore changes nothing outside the folder: at worst the swap
// itself is renamed into the folder, which whoever could swap it could have
// done alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "platform/file.h"

namespace platform {

// What fstat says about an open file or a held folder.
struct FileFacts {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
    uint32_t mode = 0;  // type and permission bits, as st_mode
    uint64_t links = 0;
    int64_t size = 0;
    bool SameFile(const FileFacts& other) const {
        return device == other.device && inode == other.inode;
    }
};

// False when the file is not open.
bool FactsOf(const File& file, FileFacts& facts);

// The effective user of this process.
uint32_t EffectiveUser();

// Gives an open file an owner (kept as it is where the process may not give
// files away, as any rewrite by that user would) and permission bits,
// through its descriptor.
bool SetOwnerAndMode(const File& file, uint32_t owner, uint32_t group, uint32_t mode,
                     uint32_t& error);

// The mode a plain create gives a new file: 0666 less the umask.
uint32_t DefaultFileMode();

class FileFolder {
  public:
    FileFolder() = default;

    // Holds the folder path names; links on the way to it are followed (that
    // folder is what the caller named). kErrorPathNotFound when it is no
    // folder.
    static FileFolder Hold(const std::string& path, uint32_t& error);
    // Holds the sub-folder name of this folder without following a link.
    FileFolder HoldChild(const std::string& name, uint32_t& error) const;

    bool IsHeld() const { return self_.IsOpen(); }
    // The path it was held by, ending in "/".
    const std::string& Path() const { return path_; }
    const FileFacts& Facts() const { return facts_; }
    // Owned by the running user or by root, and writable by its owner
    // alone: nobody else can put or swap anything in it.
    bool IsTrusted() const;
    // Owned by the running user with no permission bits for anyone else.
    bool IsPrivate() const;
    // Makes it private: refuses (kErrorAccessDenied) a folder of another
    // user, takes the group's and others' bits from one of the running user's.
    bool MakePrivate(uint32_t& error);

    // Whether name is there (without following a link), and whether it is
    // a link; target gets the link's text.
    bool Exists(const std::string& name) const;
    bool ReadLink(const std::string& name, std::string& target) const;

    // Opens the regular file name without following a link. A write open of
    // a file whose read-only attribute is set fails with kErrorAccessDenied,
    // even for root.
    File Open(const std::string& name, FileAccess access, uint32_t& error) const;
    // Creates the new file name for reading and writing, mode 0600; fails
    // (kErrorFileExists) when anything has that name, a link included.
    File Create(const std::string& name, uint32_t& error) const;
    // Creates a new file "<prefix>XXXXXX" (six letters and digits) as
    // Create does; name gets the name made.
    File CreateUnique(const std::string& prefix, std::string& name, uint32_t& error) const;
    // Makes the sub-folder name with mode 0700; an existing entry is not an
    // error.
    bool MakeFolder(const std::string& name, uint32_t& error) const;

    // Renames from over to, replacing it, only when from still names the
    // file held open, then forces the folder's entries to the disk.
    // kErrorEntryReplaced when from names something else.
    bool RenameOver(const File& file, const std::string& from, const std::string& to,
                    uint32_t& error) const;
    // Renames from to to, never replacing anything (kErrorFileExists), only
    // when from still names the file held open.
    bool RenameAside(const File& file, const std::string& from, const std::string& to,
                     uint32_t& error) const;
    // Removes name when it still names the file held open.
    bool Remove(const File& file, const std::string& name) const;
    // True when name names the file held open.
    bool Names(const File& file, const std::string& name) const;

    // Names of the entries, "." and ".." left out.
    std::vector<std::string> List() const;
    // Forces the folder's entries to the disk.
    void Sync() const;

  private:
    Descriptor self_;
    std::string path_;
    FileFacts facts_;
};

// The folder part of a path, with a trailing "/" ("./" for a bare name).
std::string DirectoryOf(const std::string& path);

// Makes path and every missing folder above it, each new one with mode
// 0700. False when the last one is not a folder afterwards.
bool MakeFolders(const std::string& path, uint32_t& error);

}  // namespace platform
