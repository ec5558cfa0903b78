/*
 * Counts what a folder run would erase, using the erase layer's dry run. CountFolderRow builds a
 * folder row and options that poll stop, then hands a TCounter to DryRunRow. The counter adds only
 * file entries whose verdict is erased and reports the running tally after each one. FileRowBytes
 * asks the erase layer for a file row's size.
 */
#include "ui/census_count.h"

#include "erase/dry_run.h"
#include "erase/erase_row.h"

namespace ui {

namespace {

class TCounter : public erasure::TEraseHandler {
  public:
    explicit TCounter(const std::function<void(const TCensusTally&)>& onEntry)
        : onEntry_(onEntry) {}
    void EntryDone(const erasure::TEntry& entry) override {
        // Folders and files the dry run would not erase are left out of the tally.
        if (entry.kind != erasure::TEntryKind::kFile || entry.verdict != erasure::TVerdict::kErased) {
            return;
        }
        ++tally_.files;
        tally_.bytes += entry.size;
        if (onEntry_) onEntry_(tally_);
    }

  private:
    // Holds a reference to the caller's function; the counter exists only inside CountFolderRow,
    // while that argument is alive.
    const std::function<void(const TCensusTally&)>& onEntry_;
    TCensusTally tally_;
};

}  // namespace

void CountFolderRow(const std::string& path, TWipingMethod method,
                    const std::function<bool()>& stop,
                    const std::function<void(const TCensusTally&)>& onEntry) {
    erasure::TRow row;
    row.path = path;
    row.kind = erasure::TRowKind::kFolder;
    erasure::TEraseOptions options;
    options.method = method;
    options.keepEntries = false;
    options.wipe.stopRequested = stop;
    TCounter counter(onEntry);
    erasure::DryRunRow(row, options, counter);
}

uint64_t FileRowBytes(const std::string& path) {
    erasure::TRow row;
    row.path = path;
    return erasure::RowFileSize(row);
}

}  // namespace ui
