// What erasing a row would do, without doing it: rivuva-shred --dry-run.
//
// The row is held and checked as an erase holds and checks it; every file
// inside a folder row is held and checked as its method would (regular
// file, storage file system, other names), and every sub-folder is entered
// as the walk enters it (never through a link, never onto another file
// system). Nothing is opened for writing, renamed, changed or removed.
#pragma once

#include "erase/erase_row.h"
#include "erase/outcome.h"

namespace erasure {

// The outcome an erase of row would have as far as can be known without
// erasing: an entry that would be erased has the verdict kErased (a report
// writes "would erase"); one that would be left, kNotErased with the
// reason. Entries go to handler.EntryDone (and to the outcome's entries
// with options.keepEntries), each folder after what it holds.
TOutcome DryRunRow(const TRow& row, const TEraseOptions& options, TEraseHandler& handler);

}  // namespace erasure
