#include "shred/seven_pass.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/runtime.h"
#include "shred/report.h"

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

// Only a regular file is ever renamed and overwritten.
uint32_t RefuseSpecialEntry(const std::string& path) {
    switch (platform::KindOf(path)) {
        case platform::EntryKind::kRegular:
            return platform::kErrorSuccess;
        case platform::EntryKind::kSymlink:
            return platform::kErrorCantResolve;
        case platform::EntryKind::kDirectory:
            return platform::kErrorNoMoreFiles;
        case platform::EntryKind::kMissing:
            return platform::kErrorFileNotFound;
        case platform::EntryKind::kOther:
            break;
    }
    return platform::kErrorNotRegularFile;
}

// Everything up to and including the last "/"; empty for a bare name.
std::string DirectoryPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Leaves the file under its last random name. A failed rename is not looked
// at: the names that follow are derived as if it had succeeded, and the
// open of the passes then fails on the name that does not exist.
std::string HideName(const std::string& directory, const std::string& name) {
    std::string current = directory + name;
    for (int i = 0; i < kWipeRenames; ++i) {
        std::string next = directory + RandomWipeName();
        platform::MoveFile(current, next);
        current = std::move(next);
    }
    return current;
}

// Cuts the file to zero length and deletes it; raises on failure.
void CutAndDelete(const std::string& path) {
    uint32_t error = 0;
    platform::File file = platform::File::Open(path, platform::FileAccess::kWrite,
                                               platform::FileDisposition::kCreateAlways,
                                               platform::kFileFlagNone, error);
    if (!file.IsOpen()) throw platform::EOSError(error, "cannot cut the file to zero length");
    if (!file.Close()) throw platform::EOSError(file.LastError(), "cannot close the cut file");
    if (!platform::DeleteFile(path, &error))
        throw platform::EOSError(error, "cannot delete the file");
}

int32_t ProgressAfter(int64_t written, int64_t size, int32_t progressOffset) {
    return static_cast<int32_t>(static_cast<double>(written) / static_cast<double>(size) * 100.0 /
                                3.0) +
           progressOffset;
}

// Writes [0, size) with the pass's fill byte from the current position 0.
int32_t RunPass(platform::File& file, uint8_t* buffer, int64_t size, const TPass& pass,
                int32_t& progress, const TWipeProgressEvent& onProgress, bool& cancel) {
    std::memset(buffer, pass.fill, kSevenPassChunkSize);
    int64_t written = 0;
    while (written < size) {
        Report(onProgress, progress, cancel);
        if (cancel) return kSevenPassCancelled;
        const size_t chunk =
            static_cast<size_t>(std::min<int64_t>(kSevenPassChunkSize, size - written));
        if (file.Write(buffer, chunk) != static_cast<int64_t>(chunk)) return kSevenPassIoFailed;
        written += static_cast<int64_t>(chunk);
        progress = ProgressAfter(written, size, pass.progressOffset);
    }
    return kSevenPassDone;
}

int32_t RunPasses(platform::File& file, uint8_t* buffer, int64_t size,
                  const TWipeProgressEvent& onProgress, bool& cancel) {
    int32_t progress = 0;
    for (const TPass& pass : kPasses) {
        if (!file.Seek(0)) return kSevenPassIoFailed;
        const int32_t code = RunPass(file, buffer, size, pass, progress, onProgress, cancel);
        if (code != kSevenPassDone) return code;
        if (!file.Flush()) return kSevenPassIoFailed;
    }
    return file.Close() ? kSevenPassDone : kSevenPassIoFailed;
}

}  // namespace

bool WipeFileMilitary(const std::string& path, const TWipeProgressEvent& onProgress) {
    return SevenPassWipe(path, onProgress) == kSevenPassDone;
}

int32_t SevenPassWipe(const std::string& path, const TWipeProgressEvent& onProgress) {
    platform::FindData entry;
    uint32_t error = platform::FindFile(path, platform::kSearchMaskFiles, entry);
    if (error == platform::kErrorSuccess) error = RefuseSpecialEntry(path);
    if (error != platform::kErrorSuccess) return static_cast<int32_t>(error);

    const std::string directory = DirectoryPart(path);
    platform::SetFileAttributes(directory + entry.name, platform::kAttrArchive);
    platform::Randomize();
    const std::string current = HideName(directory, entry.name);

    bool cancel = false;
    const int32_t code = SevenPassOverwrite(current, onProgress, cancel);
    if (code != kSevenPassDone) return code;
    CutAndDelete(current);
    Report(onProgress, 100, cancel);
    return kSevenPassDone;
}

int32_t SevenPassOverwrite(const std::string& path, const TWipeProgressEvent& onProgress,
                           bool& cancel) {
    cancel = false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kSevenPassChunkSize]);
    if (!buffer) return kSevenPassNoBuffer;
    const int64_t size = ProbeFileSize(path);
    // Write-through, so every chunk reaches the device as it is written; the
    // flush that ends every pass covers what the device itself still caches.
    uint32_t error = 0;
    platform::File file = platform::File::Open(path, platform::FileAccess::kWrite,
                                               platform::FileDisposition::kOpenExisting,
                                               platform::kFileFlagWriteThrough, error);
    // An unknown size would let the file be deleted without a single write.
    if (!file.IsOpen() || size < 0) return kSevenPassIoFailed;
    try {
        return RunPasses(file, buffer.get(), size, onProgress, cancel);
    } catch (...) {
        // An error raised by a callback ends the run like a failed write.
        return kSevenPassIoFailed;
    }
}

int64_t ProbeFileSize(const std::string& path) {
    // Searched as given: a relative name resolves against the current
    // directory all the same, and a file deeper than the longest full path
    // the system accepts is still found.
    platform::FindData entry;
    if (platform::FindFile(path, platform::kSearchMaskFiles, entry) != platform::kErrorSuccess) {
        return -1;
    }
    return static_cast<int64_t>(entry.size);
}

std::string RandomWipeName() {
    std::string name(kWipeNameLength, ' ');
    for (char& c : name) {
        c = WipeNameChars[platform::Random(static_cast<uint32_t>(WipeNameChars.size()))];
    }
    return name;
}

}  // namespace shred
