#include "shred/free_space.h"

#include <algorithm>
#include <memory>

#include "platform/errors.h"
#include "platform/runtime.h"
#include "platform/space_filler.h"
#include "platform/writeback.h"
#include "shred/cipher.h"

namespace shred {

namespace {

// Written data is handed to the disk in runs of this size as the fill goes
// on, so that dirty pages never pile up and the end finds little to flush.
constexpr uint64_t kWriteBackRun = uint64_t{8} << 20;
// Progress is reported at most this often.
constexpr uint64_t kProgressIntervalMs = 250;

// Random data as fast as AES runs: a fresh secret key per run, the buffer
// encrypted in CBC over itself chunk after chunk. Nothing about it may be
// guessable, or a compressing or deduplicating file system would keep the
// fill small.
class TRandomStream {
  public:
    TRandomStream() : buffer_(std::make_unique<uint8_t[]>(kFillChunkSize)) {
        crypto::TAes192Key key{};
        Draw(key.data(), key.size());
        Draw(iv_.data(), iv_.size());
        Draw(buffer_.get(), crypto::kAesBlockSize);
        cipher_ = std::make_unique<crypto::TAes192>(key);
        crypto::SecureWipe(key.data(), key.size());
    }
    const uint8_t* Next() {
        cipher_->EncryptCbcBlocks(buffer_.get(), kFillChunkSize, iv_);
        std::copy_n(buffer_.get() + kFillChunkSize - iv_.size(), iv_.size(), iv_.begin());
        return buffer_.get();
    }

  private:
    static void Draw(uint8_t* data, size_t size) {
        if (!platform::SecureRandomBytes(data, size)) {
            throw platform::EOSError(platform::kErrorReadFault, "no secure random bytes");
        }
    }
    std::unique_ptr<uint8_t[]> buffer_;
    crypto::TAesBlock iv_{};
    std::unique_ptr<crypto::TAes192> cipher_;
};

// What stops a fill: a full file system ends a phase; anything else ends
// the run.
enum class TFill { kDone, kFull, kFailed, kStopped };

class TFreeSpaceRun {
  public:
    TFreeSpaceRun(const TFreeSpaceOptions& options, TFreeSpaceReport& report)
        : options_(options), report_(report), start_(platform::GetTickCount()) {}

    bool Run(const std::string& folder);

  private:
    bool Refused();
    TFill FillLargeFiles();
    TFill FillOneLargeFile(platform::File& file, uint64_t& written);
    TFill FillSmallFiles();
    TFill NewFile(platform::File*& file, bool small);
    TFill WriteFailed(uint32_t code, const std::string& what);
    bool StopRequested();
    void Report(bool force);
    bool Finish(TFill fill);
    TFill RewriteJournal();

    const TFreeSpaceOptions& options_;
    TFreeSpaceReport& report_;
    platform::SpaceFiller filler_;
    TRandomStream random_;
    TFreeSpaceProgress progress_;
    uint64_t start_;
    uint64_t lastReport_ = 0;
    uint64_t reserve_ = 0;   // free blocks kept from this user at the start
    bool filledUp_ = false;  // the fill took all the space it could have
    bool cancel_ = false;
};

bool TFreeSpaceRun::Run(const std::string& folder) {
    uint32_t error = 0;
    if (!filler_.Open(folder, error)) {
        report_.cause = error == platform::kErrorFileExists
                            ? std::string("an entry named ") + platform::kFillFolderName +
                                  " that is not this user's own folder is in the way"
                            : "cannot use the folder: " + platform::ErrorText(error);
        return false;
    }
    report_.fileSystem = filler_.FileSystem().name;
    if (Refused()) return false;
    platform::SpaceFigures figures;
    if (!filler_.Space(figures, &error)) {
        report_.cause = "cannot read the free space: " + platform::ErrorText(error);
        return false;
    }
    progress_.target = figures.available;
    reserve_ = figures.free - std::min(figures.free, figures.available);
    platform::RaiseOpenFileLimit();
    TFill fill = FillLargeFiles();
    if (fill == TFill::kFull) {
        progress_.smallFiles = true;
        fill = FillSmallFiles();
    }
    return Finish(fill);
}

bool TFreeSpaceRun::Refused() {
    const platform::FileSystemInfo fileSystem = filler_.FileSystem();
    if (fileSystem.fileSystemClass == platform::FileSystemClass::kPseudo) {
        report_.cause = "on " + fileSystem.name +
                        ", a kernel interface, not storage: it has no free space to wipe";
        return true;
    }
    if (fileSystem.placement == platform::WritePlacement::kMemory) {
        report_.cause = "on " + fileSystem.name +
                        ", which is held in memory: it has no free disk space to wipe";
        return true;
    }
    return false;
}

bool TFreeSpaceRun::StopRequested() {
    if (options_.stopRequested && options_.stopRequested()) cancel_ = true;
    return cancel_;
}

void TFreeSpaceRun::Report(bool force) {
    const uint64_t now = platform::GetTickCount();
    if (!force && now - lastReport_ < kProgressIntervalMs) return;
    lastReport_ = now;
    progress_.written = report_.written;
    const uint64_t elapsed = now - start_;
    if (elapsed >= 1000) {
        progress_.bytesPerSecond = report_.written * 1000 / elapsed;
        if (progress_.bytesPerSecond > 0 && !progress_.smallFiles) {
            const uint64_t left =
                progress_.target > report_.written ? progress_.target - report_.written : 0;
            progress_.secondsLeft = static_cast<int64_t>(left / progress_.bytesPerSecond);
        } else {
            progress_.secondsLeft = 0;
        }
    }
    if (options_.onProgress) options_.onProgress(progress_, cancel_);
}

TFill TFreeSpaceRun::WriteFailed(uint32_t code, const std::string& what) {
    if (platform::IsOutOfSpace(code)) return TFill::kFull;
    // Some FUSE drivers give another code when the volume is full (fusefat:
    // access denied); a volume that shows no room for another chunk is full
    // whatever its driver says.
    platform::SpaceFigures figures;
    if (filler_.Space(figures) && figures.available < kFillChunkSize) return TFill::kFull;
    report_.cause = what + ": " + platform::ErrorText(code);
    return TFill::kFailed;
}

TFill TFreeSpaceRun::NewFile(platform::File*& file, bool small) {
    uint32_t error = 0;
    file = small ? filler_.NewSmallFile(error) : filler_.NewFile(error);
    if (file) {
        ++report_.files;
        return TFill::kDone;
    }
    // No descriptor left for another file: as far as this process can
    // fill, the file system is full.
    if (platform::IsOutOfHandles(error)) return TFill::kFull;
    return WriteFailed(error, "cannot make a file to fill the free space");
}

// Writes random chunks until the file system (or the file) is full.
TFill TFreeSpaceRun::FillOneLargeFile(platform::File& file, uint64_t& written) {
    uint64_t handedOver = 0;
    while (!StopRequested()) {
        const int64_t n = file.Write(random_.Next(), kFillChunkSize);
        if (n > 0) {
            written += static_cast<uint64_t>(n);
            report_.written += static_cast<uint64_t>(n);
        }
        if (n != static_cast<int64_t>(kFillChunkSize)) {
            return WriteFailed(file.LastError(), "cannot write in the free space");
        }
        if (written - handedOver >= kWriteBackRun) {
            platform::StartWriteBack(file, static_cast<int64_t>(handedOver),
                                     static_cast<int64_t>(written - handedOver));
            handedOver = written;
        }
        Report(false);
    }
    return TFill::kStopped;
}

// Large files, one after the other, until a fresh one takes nothing.
TFill TFreeSpaceRun::FillLargeFiles() {
    for (;;) {
        platform::File* file = nullptr;
        if (const TFill made = NewFile(file, false); made != TFill::kDone) return made;
        uint64_t written = 0;
        TFill fill = FillOneLargeFile(*file, written);
        // A full file system may first say so at the flush of what it took.
        if (fill == TFill::kFull && !file->Flush()) {
            fill = WriteFailed(file->LastError(), "cannot flush the data written");
        }
        if (fill != TFill::kFull || written == 0) return fill;
    }
}

// Small files, one block first, halving whenever one no longer fits.
TFill TFreeSpaceRun::FillSmallFiles() {
    platform::SpaceFigures figures;
    filler_.Space(figures);
    uint64_t size = std::clamp<uint64_t>(figures.blockSize, kSmallestFillFile, kFillChunkSize);
    uint64_t made = 0;
    while (size >= kSmallestFillFile && made < options_.maxSmallFiles) {
        if (StopRequested()) return TFill::kStopped;
        platform::File* file = nullptr;
        if (const TFill fill = NewFile(file, true); fill != TFill::kDone) {
            return fill == TFill::kFull ? TFill::kDone : fill;
        }
        ++made;
        const int64_t n = file->Write(random_.Next(), static_cast<size_t>(size));
        if (n > 0) report_.written += static_cast<uint64_t>(n);
        if (n != static_cast<int64_t>(size)) {
            if (WriteFailed(file->LastError(), "cannot write in the free space") != TFill::kFull) {
                return TFill::kFailed;
            }
            size /= 2;
        }
        Report(false);
    }
    return TFill::kDone;
}

// Writes over every block of the file system's journal, where the kernel
// tells of one (ext3/ext4): the journal logs inode blocks, and with them
// content kept inline and names, which neither overwriting a file nor a
// fill of the free space reaches. The journal is a ring its transactions are
// written to one after the other, so once more blocks than it holds have
// been logged since the fill, every one of its blocks has been written
// over. Only after a fill that took all the space it could, as the rest of
// the wipe is done then. Each small change is a transaction of at least three
// blocks (a descriptor, an inode block, a commit block); the journal holds at most four of its
// largest transactions. Gives up without a word when the journal's count of transactions stops
// rising (a change that goes to a fast-commit area instead).
TFill TFreeSpaceRun::RewriteJournal() {
    platform::JournalFigures start;
    if (!filler_.Journal(start)) return TFill::kDone;
    const uint64_t journalBlocks = 4 * start.maxTransactionBlocks;
    constexpr uint64_t kLeastBlocksPerTransaction = 3;
    constexpr uint64_t kChangesPerLook = 64;
    uint64_t transactions = start.transactions;
    uint64_t changes = 0;
    while ((transactions - start.transactions) * kLeastBlocksPerTransaction < journalBlocks) {
        if (StopRequested()) return TFill::kStopped;
        uint32_t error = 0;
        if (!filler_.CommitSmallChange(&error)) {
            report_.cause = "cannot write over the journal: " + platform::ErrorText(error);
            return TFill::kFailed;
        }
        if (++changes % kChangesPerLook != 0) continue;
        platform::JournalFigures now;
        if (!filler_.Journal(now) || now.transactions <= transactions) return TFill::kDone;
        transactions = now.transactions;
        Report(false);
    }
    report_.journalWrittenOver = true;
    return TFill::kDone;
}

// Flushes, notes what stayed out of reach, releases everything, reports.
bool TFreeSpaceRun::Finish(TFill fill) {
    uint32_t error = 0;
    if (fill == TFill::kDone) {
        if (!filler_.Sync(&error) && !platform::IsOutOfSpace(error)) {
            fill = WriteFailed(error, "cannot flush the data written");
        }
        platform::SpaceFigures figures;
        if (filler_.Space(figures)) {
            filledUp_ = figures.available < kFillChunkSize;
            report_.unreached = figures.free;
            // Why only where the fill took all it could: a fill that ended
            // early left space for no reason the file system gives.
            if (report_.unreached > 0 && filledUp_) {
                report_.unreachedReason =
                    RemainderReason(report_.fileSystem, platform::IsPrivileged(), reserve_);
            }
        }
    }
    Report(true);
    report_.unnamedFiles = filler_.UsesUnnamedFiles();
    bool released = filler_.Release(&error);
    // With the space given back, the journal is written over; the small
    // changes that do it leave the hidden folder, released once more.
    if (released && fill == TFill::kDone && filledUp_) fill = RewriteJournal();
    if (released) released = filler_.Release(&error);
    if (!released) {
        if (report_.cause.empty()) {
            report_.cause = "cannot remove the fill files in " +
                            std::string(platform::kFillFolderName) + ": " +
                            platform::ErrorText(error);
        }
        return false;
    }
    if (fill == TFill::kStopped) {
        report_.stopped = true;
        report_.cause = "stopped; everything written was released";
        return false;
    }
    if (fill == TFill::kFailed) {
        report_.cause += "; everything written was released";
        return false;
    }
    report_.completed = true;
    return true;
}

}  // namespace

std::string RemainderReason(const std::string& fileSystem, bool privileged, uint64_t reserve) {
    // ext2/3/4 keep reserved blocks that only a privileged process may
    // take; statfs shows them as free but not available.
    const bool hasReserve = fileSystem == "ext2" || fileSystem == "ext3" || fileSystem == "ext4";
    if (hasReserve && reserve > 0 && !privileged) return "kept for root";
    // These keep free space back for their own metadata (btrfs: metadata
    // chunks and space not yet allocated to data; xfs and ext4: blocks
    // reserved so that a full file system can still be changed).
    for (const char* own : {"ext2", "ext3", "ext4", "xfs", "btrfs"}) {
        if (fileSystem == own) return "held by the file system for its own records";
    }
    return std::string();
}

bool WipeFreeSpace(const std::string& folder, const TFreeSpaceOptions& options,
                   TFreeSpaceReport& report) {
    report = TFreeSpaceReport{};
    try {
        TFreeSpaceRun run(options, report);
        return run.Run(folder);
    } catch (const std::exception& error) {
        report.cause = error.what();
        return false;
    }
}

}  // namespace shred
