/*
 * Runs the checks that an erase and a dry run apply alike to a row, and frames one row's work.
 * CheckRow holds the path and refuses in a fixed order: stop, refused operand, missing, changed,
 * then kind. TRowWork::Run stamps start and end times around Decide. Decide either finishes with a
 * refusal or hands the held entry to the subclass's OnFile or OnFolder.
 */
#include "erase/row_check.h"

#include <chrono>
#include <utility>

#include "platform/errors.h"
#include "shred/report_text.h"

namespace erasure {

std::optional<TRowRefusal> CheckRow(const TRow& row, const TEraseOptions& options,
                                    platform::HeldEntry& entry) {
    // A stop request is checked first, so nothing is held once a stop was asked for.
    if (options.wipe.stopRequested && options.wipe.stopRequested()) {
        return TRowRefusal{TVerdict::kStopped, shred::kNotErasedStopped};
    }
    // A refused operand is turned away before its name is held.
    if (const std::optional<std::string> refusal = shred::RefusedOperand(row.path)) {
        return TRowRefusal{TVerdict::kNotErased, *refusal};
    }
    uint32_t error = 0;
    entry = platform::HeldEntry::Hold(row.path, error);
    if (!entry.IsHeld()) {
        // A missing folder part leads nowhere as much as a missing name.
        if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound) {
            return TRowRefusal{TVerdict::kNotFound, kNotFoundReason};
        }
        return TRowRefusal{TVerdict::kNotErased, platform::ErrorText(error)};
    }
    // A listed row with no recorded identity named nothing when listed, so finding something now
    // counts as changed. Birth time is compared too, so a reused inode number does not match.
    if (row.listed && (!row.seen || *row.seen != IdentityOf(entry))) {
        return TRowRefusal{TVerdict::kChanged, VerdictText(TVerdict::kChanged)};
    }
    const bool folder = entry.Kind() == platform::EntryKind::kDirectory;
    if (folder && row.kind == TRowKind::kFile) {
        // The folder flag is set because this row met a folder, even though it was refused.
        return TRowRefusal{TVerdict::kNotErased, "listed as a file, but it is a folder", true};
    }
    if (!folder && row.kind == TRowKind::kFolder) {
        return TRowRefusal{TVerdict::kNotErased, "listed as a folder, but it is not one"};
    }
    return std::nullopt;
}

TEntryKind EntryKindOf(platform::EntryKind kind) {
    switch (kind) {
        case platform::EntryKind::kDirectory:
            return TEntryKind::kFolder;
        case platform::EntryKind::kSymlink:
            return TEntryKind::kLink;
        case platform::EntryKind::kOther:
            return TEntryKind::kOther;
        // Regular files, and any kind not named above, count as files.
        default:
            return TEntryKind::kFile;
    }
}

TIdentity IdentityOf(const platform::HeldEntry& entry) {
    return {entry.Status().device, entry.Status().inode, entry.Status().birth};
}

TOutcome TRowWork::Run() {
    outcome_.path = row_.path;
    outcome_.started = std::chrono::system_clock::now();
    Decide();
    outcome_.ended = std::chrono::system_clock::now();
    // The outcome is moved out, so this object's copy is left moved-from.
    return std::move(outcome_);
}

bool TRowWork::StopRequested() const {
    return options_.wipe.stopRequested && options_.wipe.stopRequested();
}

void TRowWork::Finish(TVerdict verdict, const std::string& reason) {
    outcome_.verdict = verdict;
    outcome_.reason = reason;
}

void TRowWork::Keep(TEntry entry) {
    // The handler sees every entry, whether or not it is kept.
    handler_.EntryDone(entry);
    if (options_.keepEntries) outcome_.entries.push_back(std::move(entry));
}

void TRowWork::Decide() {
    platform::HeldEntry entry;
    if (const std::optional<TRowRefusal> refusal = CheckRow(row_, options_, entry)) {
        // The refusal's folder flag carries into the outcome.
        outcome_.folder = refusal->folder;
        return Finish(refusal->verdict, refusal->reason);
    }
    outcome_.folder = entry.Kind() == platform::EntryKind::kDirectory;
    if (outcome_.folder) return OnFolder(entry);
    OnFile(entry);
}

}  // namespace erasure
