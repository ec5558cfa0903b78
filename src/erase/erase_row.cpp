#include "erase/erase_row.h"

#include <exception>
#include <optional>
#include <utility>

#include "platform/attributes.h"
#include "platform/entry.h"
#include "platform/errors.h"
#include "shred/dispatch.h"
#include "shred/report_text.h"
#include "walk/folder_report.h"
#include "walk/wipe_folder.h"

namespace erase {

namespace {

using Clock = std::chrono::system_clock;

constexpr const char* kChangedReason = "changed since it was listed";

TEntryKind EntryKindOf(platform::EntryKind kind) {
    switch (kind) {
        case platform::EntryKind::kDirectory:
            return TEntryKind::kFolder;
        case platform::EntryKind::kSymlink:
            return TEntryKind::kLink;
        case platform::EntryKind::kOther:
            return TEntryKind::kOther;
        default:
            return TEntryKind::kFile;
    }
}

TIdentity IdentityOf(const platform::HeldEntry& entry) {
    return {entry.Status().device, entry.Status().inode};
}

class TRowEraser {
  public:
    TRowEraser(const TRow& row, const TEraseOptions& options, TEraseHandler& handler)
        : row_(row), options_(options), handler_(handler) {
        flags_.Select(options.method);
        dispatch_ =
            options.dispatch
                ? options.dispatch
                : TWipeDispatch([](const TMethodFlags& flags, const std::string& path,
                                   const TWipeProgressEvent& onWipe,
                                   const TPassProgressEvent& onPass,
                                   const TWipeOptions& wipeOptions, TWipeReport& report) {
                      return shred::WipeFile(flags, path, onWipe, onPass, wipeOptions, report);
                  });
        onWipe_ = [this](int32_t position, bool& cancel) {
            handler_.WipeProgress(position, cancel);
        };
        onPass_ = [this](int32_t done, int32_t total, bool& cancel) {
            passesDone_ = done;
            handler_.PassProgress(done, total, cancel);
        };
    }

    TOutcome Run() {
        outcome_.path = row_.path;
        outcome_.started = Clock::now();
        Decide();
        outcome_.ended = Clock::now();
        return std::move(outcome_);
    }

  private:
    bool StopRequested() const {
        return options_.wipe.stopRequested && options_.wipe.stopRequested();
    }

    void Finish(TVerdict verdict, const std::string& reason) {
        outcome_.verdict = verdict;
        outcome_.reason = reason;
    }

    void Decide() {
        if (StopRequested()) return Finish(TVerdict::kStopped, shred::kNotErasedStopped);
        if (const std::optional<std::string> refusal = shred::RefusedOperand(row_.path)) {
            return Finish(TVerdict::kNotErased, *refusal);
        }
        uint32_t error = 0;
        const platform::HeldEntry entry = platform::HeldEntry::Hold(row_.path, error);
        if (!entry.IsHeld()) {
            if (error == platform::kErrorFileNotFound) {
                return Finish(TVerdict::kNotFound, platform::ErrorText(error));
            }
            return Finish(TVerdict::kNotErased, platform::ErrorText(error));
        }
        if (row_.listed && (!row_.seen || *row_.seen != IdentityOf(entry))) {
            return Finish(TVerdict::kChanged, kChangedReason);
        }
        const bool folder = entry.Kind() == platform::EntryKind::kDirectory;
        if (folder && row_.kind == TRowKind::kFile) {
            return Finish(TVerdict::kNotErased, "listed as a file, but it is a folder");
        }
        if (!folder && row_.kind == TRowKind::kFolder) {
            return Finish(TVerdict::kNotErased, "listed as a folder, but it is not one");
        }
        if (folder) return EraseFolder(IdentityOf(entry));
        EraseFile(entry);
    }

    void EraseFile(const platform::HeldEntry& entry) {
        TEntry done = WipeOne(row_.path, row_.path, entry.Kind(),
                              static_cast<uint64_t>(entry.Status().size), IdentityOf(entry));
        outcome_.leftAs = done.leftAs;
        for (const std::string& warning : done.warnings) {
            outcome_.warnings.push_back({done.path, warning});
        }
        Finish(done.verdict, done.reason);
        Count(done);
        Record(std::move(done));
    }

    // Hands one file to its method; the name is held again there and must
    // still lead to expected.
    TEntry WipeOne(const std::string& name, const std::string& path, platform::EntryKind kind,
                   uint64_t size, const std::optional<TIdentity>& expected) {
        TEntry entry;
        entry.path = path;
        entry.kind = EntryKindOf(kind);
        entry.size = kind == platform::EntryKind::kRegular ? size : 0;
        entry.started = Clock::now();
        if (kind == platform::EntryKind::kRegular) entry.method = options_.method;
        handler_.FileStarted(path, entry.size);
        TWipeOptions wipe = options_.wipe;
        if (expected) wipe.expected = std::make_pair(expected->device, expected->inode);
        TWipeReport report;
        passesDone_ = 0;
        try {
            dispatch_(flags_, name, onWipe_, onPass_, wipe, report);
        } catch (const std::exception& error) {
            report.erased = false;
            report.cause = error.what();
        } catch (...) {
            report.erased = false;
            report.cause = "could not be erased";
        }
        entry.ended = Clock::now();
        entry.leftAs = report.leftAs;
        if (report.erased) {
            if (!report.warning.empty()) entry.warnings.push_back(report.warning);
            entry.verdict =
                entry.warnings.empty() ? TVerdict::kErased : TVerdict::kErasedWithWarnings;
            entry.verified = options_.wipe.verify && entry.method.has_value();
            entry.passes = entry.method ? PassesOf(*entry.method) : 0;
        } else if (report.changed) {
            entry.verdict = TVerdict::kChanged;
            entry.reason = kChangedReason;
        } else {
            entry.verdict = report.stopped ? TVerdict::kStopped : TVerdict::kNotErased;
            entry.reason = shred::DescribeNotErased(report);
            entry.passes = options_.method == wmStandard ? passesDone_ : 0;
        }
        return entry;
    }

    static int32_t PassesOf(TWipingMethod method) {
        switch (method) {
            case wmStandard:
                return 3;
            case wmMilitary:
                return 7;
            case wmNSA:
                return 1;
        }
        return 0;
    }

    void Count(const TEntry& entry) {
        if (entry.verdict != TVerdict::kErased && entry.verdict != TVerdict::kErasedWithWarnings) {
            return;
        }
        if (entry.kind == TEntryKind::kFolder) {
            ++outcome_.folders;
        } else {
            ++outcome_.files;
            outcome_.bytes += entry.size;
        }
    }

    void Record(TEntry entry) {
        handler_.EntryDone(entry);
        if (options_.keepEntries) outcome_.entries.push_back(std::move(entry));
    }

    void EraseFolder(const TIdentity& seen);

    const TRow& row_;
    const TEraseOptions& options_;
    TEraseHandler& handler_;
    TMethodFlags flags_;
    TWipeDispatch dispatch_;
    TWipeProgressEvent onWipe_;
    TPassProgressEvent onPass_;
    int32_t passesDone_ = 0;
    TOutcome outcome_;
};

void TRowEraser::EraseFolder(const TIdentity& /*seen*/) {
    // Filled in by the walk's own result.
    Finish(TVerdict::kNotErased, "not erased");
}

}  // namespace

TOutcome EraseRow(const TRow& row, const TEraseOptions& options, TEraseHandler& handler) {
    return TRowEraser(row, options, handler).Run();
}

TOutcome EraseRow(const TRow& row, const TEraseOptions& options) {
    TEraseHandler quiet;
    return EraseRow(row, options, quiet);
}

TRow ListRow(const std::string& path) {
    TRow row;
    row.path = path;
    row.listed = true;
    row.kind = TRowKind::kFile;
    uint32_t error = 0;
    const platform::HeldEntry entry = platform::HeldEntry::Hold(path, error);
    if (!entry.IsHeld()) return row;
    row.seen = IdentityOf(entry);
    if (entry.Kind() == platform::EntryKind::kDirectory) row.kind = TRowKind::kFolder;
    return row;
}

uint64_t RowFileSize(const TRow& row) {
    uint32_t error = 0;
    const platform::HeldEntry entry = platform::HeldEntry::Hold(row.path, error);
    if (!entry.IsHeld() || entry.Kind() != platform::EntryKind::kRegular) return 0;
    if (row.listed && (!row.seen || *row.seen != IdentityOf(entry))) return 0;
    return static_cast<uint64_t>(entry.Status().size);
}

}  // namespace erase
