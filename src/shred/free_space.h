// The free-space wipe: fills the free space of a folder's file system with
// random data, so that blocks earlier overwrites could not reach (old
// copies left by copy-on-write, freed journal and directory blocks, files
// deleted without erasing) are overwritten too, then gives it all back.
// Where the file system has a journal the kernel tells of (ext3/ext4), it
// then commits small changes until every block of the journal was written
// over, taking the copies of inline content and names logged there.
//
// The fill takes the space in large files first, flushed as they grow,
// until the file system is full (a file the file system will not let grow
// further, as vfat at 4 GiB, is followed by another); then in small files, smaller and smaller,
// until not even a small one fits, so that room kept for small files,
// inline data and freed directory blocks is taken too; then everything is
// released at once. The files are unnamed where the file system allows it,
// so a crash leaves nothing behind (platform/space_filler.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace shred {

struct TFreeSpaceProgress {
    uint64_t written = 0;         // bytes of random data written so far
    uint64_t target = 0;          // free bytes this user could take at the start
    uint64_t bytesPerSecond = 0;  // 0 until a rate is known
    int64_t secondsLeft = -1;     // -1 until it can be told
    bool smallFiles = false;      // in the phase of small files
};

// The engine's cancel contract: the routine clears cancel at its start and
// passes the same variable to every call; a callback may set it.
using TFreeSpaceProgressEvent =
    std::function<void(const TFreeSpaceProgress& progress, bool& cancel)>;

struct TFreeSpaceOptions {
    TFreeSpaceProgressEvent onProgress;
    // Polled before every chunk; true ends the run like a cancel.
    std::function<bool()> stopRequested;
    // The most small files made at the end of the fill.
    uint64_t maxSmallFiles = 65536;
};

struct TFreeSpaceReport {
    bool completed = false;       // filled until full, then released
    bool stopped = false;         // a cancel or stop request ended it (released all the same)
    std::string cause;            // why it did not complete
    std::string fileSystem;       // the file system's name
    uint64_t written = 0;         // bytes of random data written
    uint64_t files = 0;           // files the data went to
    uint64_t unreached = 0;       // free bytes left at the fullest moment
    std::string unreachedReason;  // why, as RemainderReason tells; empty when not known
    bool unnamedFiles = false;
    bool journalWrittenOver = false;  // every block of its journal was written over
};

constexpr size_t kFillChunkSize = size_t{1} << 20;
// The small files: at most TFreeSpaceOptions::maxSmallFiles, first one
// block, then half of that, down to kSmallestFillFile bytes. Each is closed
// once written, so a file system that takes small files without blocks
// (ext4 inline data) never runs the fill out of descriptors.
constexpr uint64_t kSmallestFillFile = 64;

// Why free space stayed out of reach of a fill on fileSystem (its name):
// "kept for root" when the file system keeps a reserve for privileged
// processes (reserve: its free bytes an unprivileged user cannot take) and
// the run has no such privilege; "held by the file system for its own
// records" where the file system keeps space back for its metadata; empty
// when nothing can be said.
std::string RemainderReason(const std::string& fileSystem, bool privileged, uint64_t reserve);

// Wipes the free space of folder's file system. Refuses file systems held
// in memory or kernel interfaces. Any failure but a full file system stops
// the run; whatever was written is released on every way out. True only
// when the run completed.
bool WipeFreeSpace(const std::string& folder, const TFreeSpaceOptions& options,
                   TFreeSpaceReport& report);

}  // namespace shred
