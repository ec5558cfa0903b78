#include "shred/target.h"

#include "platform/errors.h"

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
    uint32_t error = 0;
    entry_ = platform::HeldEntry::Hold(path, error);
    if (!entry_.IsHeld()) {
        NotErased(error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound
                      ? "no such file or folder"
                      : platform::ErrorText(error));
        return error;
    }
    if (const uint32_t code = RefusalCode(entry_.Kind()); code != platform::kErrorSuccess) {
        NotErased(RefusalOf(entry_));
        return code;
    }
    const platform::FileSystemInfo fileSystem = entry_.FileSystem();
    if (fileSystem.fileSystemClass == platform::FileSystemClass::kPseudo) {
        NotErased(platform::ErrorText(platform::kErrorNotStorage) + " (" + fileSystem.name + ")");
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

void TTarget::LeftUnderCurrentName() {
    if (report_) report_->leftAs = entry_.Path();
}

}  // namespace shred

namespace shred {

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
