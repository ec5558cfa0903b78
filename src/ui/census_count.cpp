#include "ui/census_count.h"

#include "erase/dry_run.h"
#include "erase/erase_row.h"

namespace ui {

namespace {

class TCounter : public erase::TEraseHandler {
  public:
    explicit TCounter(const std::function<void(const TCensusTally&)>& onEntry)
        : onEntry_(onEntry) {}
    void EntryDone(const erase::TEntry& entry) override {
        if (entry.kind != erase::TEntryKind::kFile || entry.verdict != erase::TVerdict::kErased) {
            return;
        }
        ++tally_.files;
        tally_.bytes += entry.size;
        if (onEntry_) onEntry_(tally_);
    }

  private:
    const std::function<void(const TCensusTally&)>& onEntry_;
    TCensusTally tally_;
};

}  // namespace

void CountFolderRow(const std::string& path, TWipingMethod method,
                    const std::function<bool()>& stop,
                    const std::function<void(const TCensusTally&)>& onEntry) {
    erase::TRow row;
    row.path = path;
    row.kind = erase::TRowKind::kFolder;
    erase::TEraseOptions options;
    options.method = method;
    options.keepEntries = false;
    options.wipe.stopRequested = stop;
    TCounter counter(onEntry);
    erase::DryRunRow(row, options, counter);
}

uint64_t FileRowBytes(const std::string& path) {
    erase::TRow row;
    row.path = path;
    return erase::RowFileSize(row);
}

}  // namespace ui
