// The files a free-space wipe fills a file system with, and their release.
//
// Where the file system has them, the files are unnamed (O_TMPFILE): they
// exist only while they are open, so a crash leaves nothing behind.
// Elsewhere they are hidden files in one hidden folder, kFillFolderName,
// made in the folder given; the release removes it, and so does the next
// run when a crashed one left it. Everything happens relative to the held
// folder, and the hidden folder is opened without following a link and
// emptied only when it is a folder of the running user's own.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace platform {

inline constexpr const char* kFillFolderName = ".rivuva-free-space";

// What statvfs says of a file system, in bytes.
struct SpaceFigures {
    uint64_t blockSize = 0;
    uint64_t size = 0;
    uint64_t free = 0;       // free blocks, root's reserve included
    uint64_t available = 0;  // what an unprivileged user may take
};

// What the kernel tells of a file system's journal (jbd2, ext3/ext4), in
// its own blocks: transactions committed since the mount, the most blocks
// one transaction may take (a third to a quarter of the journal, by kernel
// version), and the blocks a transaction logged on average.
struct JournalFigures {
    uint64_t transactions = 0;
    uint64_t maxTransactionBlocks = 0;
    uint64_t loggedPerTransaction = 0;
    uint64_t blockSize = 0;
};

// Codes a fill meets when the file system is full (no space, quota,
// file too large: they share kErrorDiskFull) or when no more files can be
// open in this process.
bool IsOutOfSpace(uint32_t code);
bool IsOutOfHandles(uint32_t code);

class SpaceFiller {
  public:
    SpaceFiller() = default;
    ~SpaceFiller();
    SpaceFiller(const SpaceFiller&) = delete;
    SpaceFiller& operator=(const SpaceFiller&) = delete;

    // Holds folder (a link in the path is followed: the folder only picks
    // the file system) and removes a hidden folder a crashed run left there.
    // False with error set when folder is not a folder that can be held, or
    // when the leftover cannot be removed (kErrorFileExists when an entry of
    // that name is not a folder of this user's own).
    bool Open(const std::string& folder, uint32_t& error);

    FileSystemInfo FileSystem() const;
    bool Space(SpaceFigures& figures, uint32_t* error = nullptr) const;
    bool UsesUnnamedFiles() const { return unnamed_ == 1; }

    // A new empty file, open for writing, that keeps its space until
    // Release. Null with error set when none can be made.
    File* NewFile(uint32_t& error);
    // A new empty small file, named in the hidden folder so that it keeps its
    // space once closed: it is closed when the next one is made, so the
    // small files of a fill take one descriptor, however many there are.
    File* NewSmallFile(uint32_t& error);
    size_t Files() const { return files_.size(); }

    // The figures of the journal of the held folder's file system; false
    // where it has none the kernel reports (/proc/fs/jbd2).
    bool Journal(JournalFigures& figures) const;
    // One small change committed to the journal: a tiny hidden file cut,
    // written again and flushed. Release removes it.
    bool CommitSmallChange(uint32_t* error = nullptr);

    // Asks the file system to write everything out (syncfs), through a
    // descriptor taken at Open, so that a fill that used up every other
    // one can still be flushed.
    bool Sync(uint32_t* error = nullptr) const;

    // Closes every file made, so that unnamed ones vanish, and removes the
    // hidden folder with its files. False with error set when something
    // could not be removed.
    bool Release(uint32_t* error = nullptr);

  private:
    bool RemoveLeftover(uint32_t& error);
    bool MakeHiddenFolder(uint32_t& error);
    Descriptor NewHiddenFile(uint32_t& error);

    Descriptor folder_;  // path-only handle of the folder filled
    Descriptor sync_;    // a plain one on it, for syncfs
    Descriptor hidden_;  // the hidden folder, once made
    int unnamed_ = -1;   // -1 not tried yet, 1 unnamed files, 0 hidden ones
    uint64_t made_ = 0;
    std::deque<File> files_;
    File small_;
};

// Lets this process keep as many files open as the hard limit allows.
void RaiseOpenFileLimit();

// Whether this process may take the blocks a file system keeps for root
// (ext4's reserve): it holds CAP_SYS_RESOURCE, as root does.
bool IsPrivileged();

}  // namespace platform
