#include "shred/seven_pass.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/runtime.h"
#include "shred/report.h"
#include "shred/target.h"
#include "shred/verify.h"

namespace shred {
namespace {

struct TPass {
    uint8_t fill;
    int32_t progressOffset;
};

constexpr std::array<TPass, 7> kPasses{{
    {0xFF, 0},
    {0x00, 33},
    {0xFF, 0},
    {0x00, 33},
    {0xFF, 0},
    {0x00, 33},
    {0xF6, 66},
}};
static_assert(kPasses.size() == kSevenPasses);

// Draws of a fresh name that may meet an existing one before the rename
// gives up; with 36^128 names a second meeting means something is wrong.
constexpr int kNameAttempts = 8;

// One rename to a fresh random name, proven to have moved this very file.
bool RenameOnce(platform::HeldEntry& entry, uint32_t& error) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        if (entry.Rename(RandomWipeName(), &error)) return true;
        if (error != platform::kErrorFileExists) return false;
    }
    return false;
}

// Twenty renames, each one done before the next name is made. A name that
// cannot be hidden is a warning, never a reason to keep the content:
// the passes run on the file under whatever name it has. False only when a
// volume lost the file at a rename and it could not be held again: nothing
// may then be written, and the file is reported under its new name.
bool HideName(TTarget& target) {
    uint32_t error = 0;
    int renamed = 0;
    while (renamed < kWipeRenames && RenameOnce(target.Entry(), error)) ++renamed;
    if (renamed == kWipeRenames) return true;
    if (error == platform::kErrorNotProven) {
        target.NotErased("cannot hold the file again after renaming it", error);
        return false;
    }
    const std::string cause = " (" + platform::ErrorText(error) + ")";
    if (renamed == 0) {
        target.Warn("its name could not be hidden" + cause);
    } else {
        target.Warn("its name was changed only " + std::to_string(renamed) + " of " +
                    std::to_string(kWipeRenames) + " times" + cause);
    }
    return true;
}

// Cuts the overwritten file to zero length through its handle, closes it and
// deletes it; raises on failure, the file then keeping its current name.
void CutAndDelete(TTarget& target, platform::File& file) {
    const auto fail = [&target](uint32_t code, const std::string& what) {
        target.LeftUnderCurrentName();
        throw platform::EOSError(code, what);
    };
    if (!file.Truncate(0)) fail(file.LastError(), "cannot cut the file to zero length");
    if (!file.Close()) fail(file.LastError(), "cannot close the cut file");
    uint32_t error = 0;
    if (!target.Entry().Remove(&error)) fail(error, "cannot delete the file");
    target.Erased();
}

int32_t ProgressAfter(int64_t written, int64_t size, int32_t progressOffset) {
    return static_cast<int32_t>(static_cast<double>(written) / static_cast<double>(size) * 100.0 /
                                3.0) +
           progressOffset;
}

// Writes [from, to) with the pass's fill byte. Reports before every chunk
// only for the first coverage of the file (report), not for growth; the
// bytes of pass number (1-based) go to target after every chunk.
int32_t RunPass(platform::File& file, uint8_t* buffer, int64_t from, int64_t to, const TPass& pass,
                int32_t number, int32_t& progress, const TWipeProgressEvent& onProgress,
                bool report, bool& cancel, const TTarget& target) {
    std::memset(buffer, pass.fill, kSevenPassChunkSize);
    if (!file.Seek(from)) return kSevenPassIoFailed;
    const int64_t size = to - from;
    int64_t written = 0;
    while (written < size) {
        if (report) Report(onProgress, progress, cancel);
        if (cancel) return kSevenPassCancelled;
        const size_t chunk =
            static_cast<size_t>(std::min<int64_t>(kSevenPassChunkSize, size - written));
        if (file.Write(buffer, chunk) != static_cast<int64_t>(chunk)) return kSevenPassIoFailed;
        written += static_cast<int64_t>(chunk);
        if (report) {
            progress = ProgressAfter(written, size, pass.progressOffset);
            target.Wrote(number, static_cast<int32_t>(kPasses.size()), written, size);
        }
    }
    return file.Flush() ? kSevenPassDone : kSevenPassIoFailed;
}

// Rounds of passes over what a writer appends meanwhile before the file is
// cut; a file that keeps growing is not deleted.
constexpr int kGrowthRounds = 3;

// The seven passes over [0, size), then over whatever was appended while
// they ran.
int32_t RunPasses(platform::File& file, uint8_t* buffer, int64_t size,
                  const TWipeProgressEvent& onProgress, bool& cancel, const TTarget& target) {
    int32_t progress = 0;
    int64_t from = 0;
    for (int round = 0; round <= kGrowthRounds; ++round) {
        for (size_t k = 0; k < kPasses.size(); ++k) {
            const int32_t code =
                RunPass(file, buffer, from, size, kPasses[k], static_cast<int32_t>(k + 1), progress,
                        onProgress, round == 0, cancel, target);
            if (code != kSevenPassDone) return code;
        }
        const int64_t now = file.Size();
        if (now < 0) return kSevenPassIoFailed;
        if (now <= size) return kSevenPassDone;
        from = size;
        size = now;
    }
    return kSevenPassGrew;
}

std::string LeftText(int32_t code) {
    switch (code) {
        case kSevenPassNoBuffer:
            return "no memory for the overwrite; the file is left unchanged";
        case kSevenPassGrew:
            return "the file kept growing while it was overwritten; not erased";
        case kSevenPassCancelled:
            return "cancelled; the file is left partly overwritten";
        case kSevenPassNotVerified:
            return "the overwrite could not be verified; the file is left in place";
        default:
            return "cannot overwrite the file";
    }
}

// The passes over a held file, each flushed to the disk before the next,
// through a handle that stays open in file for the cut that follows.
// Returns 0, 11, 19, 1223 or 1224.
int32_t OverwriteHeld(TTarget& target, const TWipeProgressEvent& onProgress, bool& cancel,
                      platform::File& file) {
    cancel = false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kSevenPassChunkSize]);
    if (!buffer) return kSevenPassNoBuffer;
    uint32_t error = 0;
    if (!target.Entry().Refresh(&error)) {
        target.NotErased("cannot read the file size", error);
        return kSevenPassIoFailed;
    }
    const int64_t size = target.Entry().Status().size;
    // Every pass is on the disk before the next one starts, and that is the
    // one promise the method makes. The flush that ends every pass (fdatasync)
    // keeps it on a plain handle: it returns only once every page of the file
    // written so far is on the device and the device's own cache is flushed,
    // and it reports a failed write-back of any of them as its own failure.
    // The next pass writes nothing before it returns, so no pass can be
    // folded into the next one in the page cache. A write-through handle
    // (O_DSYNC) promises the same at the end of the pass and nothing more
    // that the method needs; it only added a flush of the device after every
    // 256 KiB chunk, some 2,000 flushes a pass for 512 MiB, which a loop
    // device or a network disk turns into one fsync of its backing store
    // each. Chunks, their size, the callbacks and the cancel checks stay
    // exactly as they were; what a cancel or failure leaves mid-pass reaches
    // the disk with the ordinary write-back instead of at once.
    file = target.Entry().OpenForIo(platform::FileAccess::kWrite, platform::kFileFlagNone, error);
    if (!file.IsOpen()) {
        target.NotErased("cannot open the file for writing", error);
        return kSevenPassIoFailed;
    }
    target.MapBeforeOverwrite(file);
    try {
        const int32_t code = RunPasses(file, buffer.get(), size, onProgress, cancel, target);
        if (code == kSevenPassIoFailed) {
            target.NotErased("cannot overwrite the file", file.LastError());
        }
        if (code == kSevenPassDone) target.CheckOverwritePlace(file);
        return code;
    } catch (const std::exception& raised) {
        // An error raised by a callback ends the run like a failed write, and
        // its text says why the file is left.
        target.NotErased(std::string("cannot overwrite the file: ") + raised.what());
        return kSevenPassIoFailed;
    } catch (...) {
        target.NotErased("cannot overwrite the file: a progress callback raised an unknown error");
        return kSevenPassIoFailed;
    }
}

// Reads the file back and compares it with the last pass's fill byte.
int32_t VerifyLastPass(TTarget& target) {
    uint32_t error = 0;
    if (!target.Entry().Refresh(&error)) return kSevenPassNotVerified;
    TFilledContent written(kPasses.back().fill, target.Entry().Status().size);
    return target.VerifyWritten(written) ? kSevenPassDone : kSevenPassNotVerified;
}

}  // namespace

int32_t WipeMilitary(TTarget& target, const TWipeProgressEvent& onProgress) {
    platform::HeldEntry& entry = target.Entry();
    entry.SetAttributes(platform::kAttrArchive);
    // The general generator is seeded here, as every Military file always
    // did; the Standard pattern draws from it. The names no longer do.
    platform::Randomize();
    // The file must open for writing before its name changes, so a file this
    // user cannot write keeps its name and is reported, not left under a
    // random one. The passes open it again under its new name.
    uint32_t error = 0;
    if (!entry.OpenForIo(platform::FileAccess::kWrite, platform::kFileFlagNone, error).IsOpen()) {
        target.NotErased("cannot open the file", error);
        return kSevenPassIoFailed;
    }
    if (!HideName(target)) {
        target.LeftUnderCurrentName();
        return kSevenPassIoFailed;
    }

    bool cancel = false;
    platform::File file;
    int32_t code = OverwriteHeld(target, onProgress, cancel, file);
    if (code == kSevenPassDone && target.Verifying()) code = VerifyLastPass(target);
    if (code != kSevenPassDone) {
        target.NotErased(LeftText(code));
        target.LeftUnderCurrentName();
        return code;
    }
    CutAndDelete(target, file);
    Report(onProgress, 100, cancel);
    return kSevenPassDone;
}

int32_t SevenPassWipe(const std::string& path, const TWipeProgressEvent& onProgress) {
    TTarget target(TWipeOptions{}, nullptr);
    if (const uint32_t refused = target.Hold(path); refused != platform::kErrorSuccess) {
        return static_cast<int32_t>(refused);
    }
    return WipeMilitary(target, onProgress);
}

int32_t SevenPassOverwrite(const std::string& path, const TWipeProgressEvent& onProgress,
                           bool& cancel) {
    cancel = false;
    TTarget target(TWipeOptions{}, nullptr);
    if (target.Hold(path) != platform::kErrorSuccess) return kSevenPassIoFailed;
    platform::File file;
    const int32_t code = OverwriteHeld(target, onProgress, cancel, file);
    if (code == kSevenPassDone && !file.Close()) return kSevenPassIoFailed;
    return code;
}

int64_t ProbeFileSize(const std::string& path) {
    // Looked up as given: a relative name resolves against the current
    // directory all the same, and a file deeper than the longest full path
    // the system accepts is still found.
    uint32_t error = 0;
    const platform::HeldEntry entry = platform::HeldEntry::Hold(path, error);
    if (!entry.IsHeld() || entry.Kind() != platform::EntryKind::kRegular) return -1;
    return entry.Status().size;
}

std::string RandomWipeName() {
    // Bytes at or above the largest multiple of the alphabet's size are
    // drawn again, so every character is equally likely.
    constexpr unsigned kAlphabet = WipeNameChars.size();
    constexpr unsigned kLimit = 256 / kAlphabet * kAlphabet;
    std::string name;
    name.reserve(kWipeNameLength);
    uint8_t bytes[kWipeNameLength * 2];
    while (name.size() < kWipeNameLength) {
        if (!platform::SecureRandomBytes(bytes, sizeof bytes)) {
            throw platform::EOSError(platform::kErrorReadFault, "no secure random bytes");
        }
        for (const uint8_t byte : bytes) {
            if (byte >= kLimit || name.size() == kWipeNameLength) continue;
            name.push_back(WipeNameChars[byte % kAlphabet]);
        }
    }
    return name;
}

}  // namespace shred
