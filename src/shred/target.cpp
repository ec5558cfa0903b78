#include "shred/target.h"

#include "platform/errors.h"
#include "platform/read_back.h"
#include "shred/verify.h"

namespace shred {

namespace {

std::string RefusalOf(const platform::HeldEntry& entry) {
    switch (entry.Kind()) {
        case platform::EntryKind::kDirectory:
            return "is a folder";
        case platform::EntryKind::kSymlink:
            return "is a symbolic link";
        case platform::EntryKind::kOther:
            return "not a regular file (device, FIFO or socket); left as it is";
        default:
            return std::string();
    }
}

uint32_t RefusalCode(platform::EntryKind kind) {
    switch (kind) {
        case platform::EntryKind::kDirectory:
            return platform::kErrorNoMoreFiles;
        case platform::EntryKind::kSymlink:
            return platform::kErrorCantResolve;
        case platform::EntryKind::kOther:
            return platform::kErrorNotRegularFile;
        default:
            return platform::kErrorSuccess;
    }
}

}  // namespace

uint32_t TTarget::Hold(const std::string& path) {
    return Hold(platform::EntryAt::ByPath(path));
}

uint32_t TTarget::Hold(const platform::EntryAt& file) {
    uint32_t error = 0;
    entry_ = platform::HeldEntry::Hold(file, error);
    if (!entry_.IsHeld()) {
        NotErased(error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound
                      ? "no such file or folder"
                      : platform::ErrorText(error));
        return error;
    }
    if (options_.expected &&
        *options_.expected != std::make_pair(entry_.Status().device, entry_.Status().inode)) {
        if (report_) report_->changed = true;
        NotErased(platform::ErrorText(platform::kErrorEntryReplaced));
        return platform::kErrorEntryReplaced;
    }
    if (const uint32_t code = RefusalCode(entry_.Kind()); code != platform::kErrorSuccess) {
        NotErased(RefusalOf(entry_));
        return code;
    }
    fileSystem_ = entry_.FileSystem();
    if (fileSystem_.fileSystemClass == platform::FileSystemClass::kPseudo) {
        NotErased(platform::ErrorText(platform::kErrorNotStorage) + " (" + fileSystem_.name + ")");
        return platform::kErrorNotStorage;
    }
    const uint64_t others = entry_.Status().links - 1;
    if (others > 0 && !options_.forceLinks) {
        NotErased("has " + std::to_string(others) + (others == 1 ? " other name" : " other names") +
                  "; not erased");
        return kErrorHasOtherNames;
    }
    return platform::kErrorSuccess;
}

void TTarget::Erased() {
    if (!report_) return;
    report_->erased = true;
    report_->cause.clear();
}

void TTarget::NotErased(const std::string& cause) {
    if (!report_) return;
    report_->erased = false;
    if (report_->cause.empty()) report_->cause = cause;
}

void TTarget::NotErased(const std::string& what, uint32_t code) {
    NotErased(what + ": " + platform::ErrorText(code));
}

void TTarget::Stopped(const std::string& howFar) {
    if (!report_) return;
    report_->erased = false;
    report_->stopped = true;
    report_->cause = "stopped " + howFar;
}

void TTarget::Warn(const std::string& warning) {
    if (report_ && report_->warning.empty()) report_->warning = warning;
}

void TTarget::RestoreMode(uint32_t keptMode) {
    uint32_t error = 0;
    if (!entry_.RestoreMode(keptMode, &error)) ModeNotRestored(error);
}

void TTarget::ModeNotRestored(uint32_t code) {
    if (report_) report_->modeNotRestored = kModeNotRestored + (": " + platform::ErrorText(code));
}

void TTarget::LeftUnderCurrentName() {
    if (report_) report_->leftAs = entry_.Path();
}

}  // namespace shred

namespace shred {

void TTarget::MapBeforeOverwrite(const platform::File& file) {
    if (report_) before_ = MapExtents(file);
}

void TTarget::CheckOverwritePlace(const platform::File& file) {
    if (!report_) return;
    const TExtentMap after = MapExtents(file);
    if (const std::string warning = PlacementWarning(fileSystem_, before_, after);
        !warning.empty()) {
        Warn(warning);
    }
}

bool TTarget::VerifyWritten(TWrittenContent& written) {
    if (!options_.verify) return true;
    uint32_t error = 0;
    if (!entry_.Refresh(&error)) {
        NotErased("cannot verify the overwrite", error);
        return false;
    }
    const int64_t length = written.Length();
    if (entry_.Status().size != length) {
        NotErased("verify failed: the file is " + std::to_string(entry_.Status().size) +
                  " bytes long, but the last pass wrote " + std::to_string(length) +
                  "; the file is left in place");
        return false;
    }
    int64_t difference = -1;
    bool same = true;
    const int64_t read = platform::ReadBack(
        entry_, length,
        [&](int64_t offset, const uint8_t* data, size_t count) {
            same = written.Matches(offset, data, count, difference);
            return same;
        },
        &error);
    if (read < 0) {
        NotErased("cannot read the file back to verify it", error);
        return false;
    }
    if (same && read < length) difference = read;
    if (same && read == length && written.Finish()) return true;
    NotErased(difference >= 0 ? "verify failed: the bytes read back from the disk at offset " +
                                    std::to_string(difference) +
                                    " differ from the last pass; the file is left in place"
                              : "verify failed: the content read back from the disk differs "
                                "from what the last pass wrote; the file is left in place");
    return false;
}

bool TTarget::RemoveDestroyed(const std::string& how) {
    uint32_t error = 0;
    if (entry_.Remove(&error)) {
        Erased();
        return true;
    }
    NotErased(how + ", but the name could not be removed", error);
    LeftUnderCurrentName();
    return false;
}

}  // namespace shred
