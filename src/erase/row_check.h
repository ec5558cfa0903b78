// What an erase and a dry run decide the same way about a row before
// anything is done to it, so that "would erase" and "erased" can never
// disagree about which rows go.
#pragma once

#include <optional>
#include <string>

#include "erase/erase_row.h"
#include "erase/outcome.h"
#include "platform/entry.h"

namespace erasure {

// The reason given for a row whose name leads nowhere.
inline constexpr const char* kNotFoundReason = "no such file or folder";

// Why a row goes no further, and whether it was met as a folder.
struct TRowRefusal {
    TVerdict verdict = TVerdict::kNotErased;
    std::string reason;
    bool folder = false;
};

// Holds the row's name into entry (its last component never followed) and
// checks it: a stop request, a refused operand, a name that leads nowhere,
// another inode than the one listed, a kind other than the one listed.
// Nothing when the row may go on with entry.
std::optional<TRowRefusal> CheckRow(const TRow& row, const TEraseOptions& options,
                                    platform::HeldEntry& entry);

TEntryKind EntryKindOf(platform::EntryKind kind);
TIdentity IdentityOf(const platform::HeldEntry& entry);

// What an erase and a dry run of one row share: the outcome's path and
// times, the row's checks, and the turn to the file or the folder it holds.
class TRowWork {
  public:
    TRowWork(const TRow& row, const TEraseOptions& options, TEraseHandler& handler)
        : row_(row), options_(options), handler_(handler) {}
    virtual ~TRowWork() = default;
    TRowWork(const TRowWork&) = delete;
    TRowWork& operator=(const TRowWork&) = delete;

    TOutcome Run();

  protected:
    // The row held a file or a folder that passed every check.
    virtual void OnFile(platform::HeldEntry& entry) = 0;
    virtual void OnFolder(platform::HeldEntry& entry) = 0;

    bool StopRequested() const;
    void Finish(TVerdict verdict, const std::string& reason);
    // Hands an entry to the handler, and keeps it when asked to.
    void Keep(TEntry entry);

    const TRow& row_;
    const TEraseOptions& options_;
    TEraseHandler& handler_;
    TOutcome outcome_;

  private:
    void Decide();
};

}  // namespace erasure
