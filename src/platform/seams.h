// Test seams of the platform layer. Production code never installs a hook;
// tests use them to make a disk fail at the exact step they want to prove.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
struct FileExtent;
}

namespace platform::seams {

// Called before every File::Write/WriteAt; returning a non-zero code makes
// that write fail with it without touching the file, and returning
// kPretendWritten makes it report success without touching the file (lets a
// test follow every pass over a huge sparse file without writing it).
constexpr uint32_t kPretendWritten = 0xFFFFFFFFu;
using WriteHook = std::function<uint32_t(const std::string& path, int64_t offset, size_t count)>;
void SetWriteHook(WriteHook hook);

// Called by File::Flush; a non-zero code makes the flush fail.
using FlushHook = std::function<uint32_t(const std::string& path)>;
void SetFlushHook(FlushHook hook);

// Called by OpenSubFolder just before it opens the name, so a test
// can swap the entry for a link at that moment.
using EnterHook = std::function<void(const std::string& name)>;
void SetEnterDirectoryHook(EnterHook hook);

// Called by HeldEntry::Hold right after it checked an entry and before
// anything uses it, so a test can swap the entry (for a link, a FIFO,
// another file) between the check and the use.
using HoldHook = std::function<void(const std::string& path)>;
void SetAfterHoldHook(HoldHook hook);

// The three ways a rename without replacing can go, tried in this order.
enum class RenameStep { kNoReplace, kLink, kPlain };
// Called before each step; a non-zero errno value makes that step fail with
// it, as on a file system that lacks it (EINVAL for the no-replace rename,
// EPERM for links).
using RenameHook = std::function<int(RenameStep step)>;
void SetRenameHook(RenameHook hook);

// Called on every status a held entry reads: of its own handle (handle
// true; name is the one the handle was opened under) or of a name in its
// folder. Returning a non-zero errno value makes that read fail with it
// (ENOENT on the handle, as a FUSE volume gives once it has dropped the
// handle's name); the hook may also change the inode number reported (as a
// volume that numbers every name afresh does).
using StatusHook = std::function<int(const std::string& name, bool handle, uint64_t& inode)>;
void SetStatusHook(StatusHook hook);

// Called by the folder walk before it removes an emptied folder, so a test
// can swap a folder higher up for a link at that moment.
using RemoveFolderHook = std::function<void(const std::string& name)>;
void SetRemoveFolderHook(RemoveFolderHook hook);

// Called by DescribeFileSystem instead of asking the kernel: returning
// true with a statfs magic number (and, for the ambiguous ones, the mount
// table's type: "devtmpfs", "fuseblk", "fuse.sshfs") makes every file look
// as if it lived there.
using FileSystemHook = std::function<bool(uint64_t& magic, std::string& mountType)>;
void SetFileSystemHook(FileSystemHook hook);

// Called by ReadExtentMap after it asked the kernel, with what it got; the
// hook may change the map and whether it is known.
using ExtentHook =
    std::function<void(const std::string& path, bool& known, std::vector<FileExtent>& extents)>;
void SetExtentHook(ExtentHook hook);

// Called by ReadBack on every piece read back before the caller sees it,
// so a test can make the storage seem to hold other bytes.
using ReadBackHook =
    std::function<void(const std::string& path, int64_t offset, uint8_t* data, size_t count)>;
void SetReadBackHook(ReadBackHook hook);

// Called before every unnamed file is made for a free-space wipe; a
// non-zero errno value makes that attempt fail with it (EOPNOTSUPP, as on
// a file system without unnamed files).
using UnnamedFileHook = std::function<int()>;
void SetUnnamedFileHook(UnnamedFileHook hook);

// Called before FileFolder creates a new file at path; a non-zero errno
// value makes the creation fail with it, as in a folder the process may not
// write.
using CreateFileHook = std::function<int(const std::string& path)>;
void SetCreateFileHook(CreateFileHook hook);

// Called before a held entry's mode is changed (read-only cleared, or a
// kept mode put back) with the mode wanted; a non-zero errno value makes
// that change fail with it, as on a file system that refuses it.
using ModeHook = std::function<int(const std::string& path, uint32_t mode)>;
void SetModeHook(ModeHook hook);

// Resets every hook.
void ResetAll();

}  // namespace platform::seams
