/*
 * Keeps the erase list's rows in a vector, with a hash index over each row's native path bytes,
 * and reports every change to attached views through Qt's model signals. Adding hashes a whole
 * batch first, tests each path against the listed rows and the earlier rows of the same batch, and
 * appends the new ones with one insert notice. Renaming, deleting and sorting each give the index
 * a newRowOf map (old row to new row, or kGone) so it stays in step with rows_; deleting and
 * sorting also remap persistent indexes so selections follow their rows. TEraseSelection reads and
 * writes whole-row selections over this model, one bit per column.
 */
#include "ui/erase_list.h"

#include <QFile>
#include <algorithm>

#include "erase/erase_row.h"
#include "ui/texts.h"

namespace ui {

namespace {

// Returned by value: the texts are translated as they are used.
QString TypeText(erasure::TRowKind kind) {
    // Only these two texts reach a row's Type from here, the same two that setData accepts.
    return kind == erasure::TRowKind::kFolder ? kFolderType : kFileType;
}

// The lead bytes of valid UTF-8 sequences of two, three and four bytes: the
// sequence's length, the smallest code point it may carry (anything lower is
// an overlong form), and the bits of the lead byte that belong to it.
struct TLead {
    // Inclusive range of lead bytes for this length; 0xC0 and 0xC1 are left out because they could
    // only start overlong two-byte forms, and bytes above 0xF4 could only carry values past
    // U+10FFFF.
    unsigned char first, last;
    size_t length;
    char32_t minimum;
    unsigned char bits;
};
// A byte in none of these ranges and not below 0x80 (a continuation byte, 0xC0, 0xC1 or above
// 0xF4) never starts a valid sequence.
constexpr TLead kLeads[] = {
    {0xC2, 0xDF, 2, 0x80, 0x1F},
    {0xE0, 0xEF, 3, 0x800, 0x0F},
    {0xF0, 0xF4, 4, 0x10000, 0x07},
};

// Length of the valid UTF-8 sequence at text[at], or 0.
size_t SequenceAt(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(at) < 0x80) return 1;
    for (const TLead& lead : kLeads) {
        if (byte(at) < lead.first || byte(at) > lead.last) continue;
        // A sequence cut short by the end of the text is invalid; the caller then escapes only its
        // lead byte and tries again at the next byte.
        if (at + lead.length > text.size()) return 0;
        char32_t value = byte(at) & lead.bits;
        for (size_t i = 1; i < lead.length; ++i) {
            // Each following byte must have the form 10xxxxxx and adds six bits; for example 0xC3
            // 0xA9 gives (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so the length is 2.
            if ((byte(at + i) & 0xC0) != 0x80) return 0;
            value = (value << 6) | (byte(at + i) & 0x3F);
        }
        const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF, and
        // UTF-16 surrogate halves, which UTF-8 may not encode.
        return value < lead.minimum || value > 0x10FFFF || surrogate ? 0 : lead.length;
    }
    return 0;
}

}  // namespace

QString ShownPathOf(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(bytes.size());
    // Moves one byte past an invalid byte and a whole sequence past a valid one; in caf\xE9 the
    // 0xE9 is a three-byte lead with no bytes after it, so SequenceAt returns 0 and the byte
    // becomes the four characters \xE9.
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = SequenceAt(bytes, at);
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0x0F];
            ++at;
        } else {
            shown.append(bytes, at, length);
            at += length;
        }
    }
    // shown now holds only valid UTF-8 plus ASCII escapes, so every byte of it decodes.
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

TEraseList::TEraseList(QObject* parent) : QAbstractTableModel(parent) {}

int TEraseList::AddPaths(const QStringList& paths, const QString& type) {
    std::vector<std::string> native;
    native.reserve(static_cast<size_t>(paths.size()));
    // encodeName gives the bytes the file system uses for the name, which is what the index and
    // the rows compare.
    for (const QString& path : paths) native.push_back(QFile::encodeName(path).toStdString());
    return AddNativePaths(
        native, type == kFolderType ? erasure::TRowKind::kFolder : erasure::TRowKind::kFile);
}

int TEraseList::AddNativePaths(const std::vector<std::string>& paths, erasure::TRowKind kind) {
    // Row numbers below listed are in rows_; numbers from listed upward name entries of fresh,
    // which the index learns of before the rows are inserted.
    const int listed = RowCount();
    std::vector<TEraseRow> fresh;
    // Rows of this batch count as listed for the paths after them.
    auto textOf = [&](uint32_t row) -> const std::string& {
        return row < static_cast<uint32_t>(listed) ? rows_[row].Item.path
                                                   : fresh[row - listed].Item.path;
    };
    // Hashing the whole batch first lets the table slots be fetched from
    // memory a few paths ahead of their test.
    std::vector<uint32_t> hashes(paths.size());
    for (size_t i = 0; i < hashes.size(); ++i) hashes[i] = TPathIndex::HashOf(paths[i]);
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < hashes.size(); ++i) {
        // Warms the slot that the path sixteen places later will test; the first sixteen paths are
        // tested without one.
        if (i + kAhead < hashes.size()) index_.Prefetch(hashes[i + kAhead]);
        const uint32_t hash = hashes[i];
        // A path found among rows_ or earlier in this batch is skipped, so a path repeated within
        // paths is listed once.
        if (index_.Find(paths[i], hash, textOf) >= 0) continue;
        // Inserted before the row is built, so a later duplicate in the batch finds it through the
        // fresh branch of textOf.
        index_.Insert(hash, listed + static_cast<int>(fresh.size()));
        erasure::TRow item = erasure::ListRow(paths[i]);
        // The caller's kind applies only when the name led nowhere; otherwise the kind ListRow
        // found stays.
        if (!item.seen) item.kind = kind;
        fresh.push_back(TEraseRow{ShownPathOf(item.path), TypeText(item.kind), std::move(item)});
    }
    // Nothing new: no signals are emitted.
    if (fresh.empty()) return 0;
    // One notice for the whole batch, rows listed through listed + fresh.size() - 1.
    beginInsertRows(QModelIndex(), listed, listed + static_cast<int>(fresh.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
    endInsertRows();
    return static_cast<int>(fresh.size());
}

bool TEraseList::Contains(const QString& path) const {
    return ContainsNative(QFile::encodeName(path).toStdString());
}

bool TEraseList::ContainsNative(const std::string& path) const {
    // Only rows_ is searched here, so every row number maps straight into it.
    return index_.Find(path, TPathIndex::HashOf(path), [this](uint32_t row) -> const std::string& {
        return rows_[row].Item.path;
    }) >= 0;
}

void TEraseList::RenameRow(int row, const std::string& leftAs) {
    // An out-of-range row, an empty name, or a name already listed (including this row's own)
    // changes nothing, so paths stay unique.
    if (row < 0 || row >= RowCount() || leftAs.empty() || ContainsNative(leftAs)) return;
    TEraseRow& entry = rows_[size_t(row)];
    // The index holds hashes by row: the old path's entry goes, the new one
    // comes in its place.
    std::vector<int> dropOnly(rows_.size());
    for (size_t i = 0; i < dropOnly.size(); ++i) dropOnly[i] = static_cast<int>(i);
    // -1 is kGone: only this row's entry is dropped, and every other row keeps its number.
    dropOnly[size_t(row)] = -1;
    index_.Renumber(dropOnly);
    entry.Item.path = leftAs;
    entry.Path = ShownPathOf(leftAs);
    // The row is entered again under the same number with the new path's hash.
    index_.Insert(TPathIndex::HashOf(leftAs), row);
    // Only the Path cell changes; the Type and the Item's kind stay as they were.
    emit dataChanged(index(row, kPathColumn), index(row, kPathColumn),
                     {Qt::DisplayRole, Qt::EditRole});
}

// A removed stretch reported on its own costs the views and the selection a
// pass over everything they track, so a scattered removal is reported as one
// layout change instead: one pass over the rows and one over the tracked
// indexes, whatever the number of stretches.
void TEraseList::DeleteRows(const std::vector<bool>& doomed) {
    // Example: doomed 1,1,0,1 gives newRowOf -1,-1,0,-1 and two stretches, because a stretch is
    // counted only where a doomed row follows a kept row or starts the list.
    std::vector<int> newRowOf(rows_.size());
    int kept = 0;
    int stretches = 0;
    for (size_t row = 0; row < rows_.size(); ++row) {
        const bool gone = row < doomed.size() && doomed[row];
        if (gone && (row == 0 || newRowOf[row - 1] != kGone)) ++stretches;
        newRowOf[row] = gone ? kGone : kept++;
    }
    // Nothing doomed (doomed empty or all false): no signals are emitted.
    if (stretches == 0) return;
    if (stretches <= kFewStretches) {
        RemoveStretches(newRowOf);
    } else {
        RemoveScattered(newRowOf);
    }
}

void TEraseList::RemoveStretches(const std::vector<int>& newRowOf) {
    for (int row = RowCount() - 1; row >= 0; --row) {
        if (newRowOf[size_t(row)] != kGone) continue;
        const int last = row;
        while (row > 0 && newRowOf[size_t(row - 1)] == kGone) --row;
        // The loop above has moved row up to the stretch's first row, so each run is one begin/end
        // pair; walking from the bottom keeps the rows above it at their old numbers, so newRowOf
        // still indexes them.
        beginRemoveRows(QModelIndex(), row, last);
        rows_.erase(rows_.begin() + row, rows_.begin() + last + 1);
        endRemoveRows();
    }
    // The index is renumbered once, after all erases, with the map built before them.
    index_.Renumber(newRowOf);
}

void TEraseList::RemoveScattered(const std::vector<int>& newRowOf) {
    // VerticalSortHint tells views that only rows move.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    size_t kept = 0;
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (newRowOf[row] == kGone) continue;
        // Survivors are moved forward in place, keeping their order; the tail left behind is
        // erased below.
        if (kept != row) rows_[kept] = std::move(rows_[row]);
        ++kept;
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
    // The index and the persistent indexes are remapped between the two layout signals, as
    // MovePersistentIndexes expects.
    index_.Renumber(newRowOf);
    MovePersistentIndexes(newRowOf);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Called between the two layout signals, once rows_ holds the new order.
// Indexes of removed rows become invalid, so a selection drops them.
void TEraseList::MovePersistentIndexes(const std::vector<int>& newRowOf) {
    // The persistent indexes still carry old row numbers here; each is mapped through newRowOf and
    // keeps its column.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const int row = newRowOf[size_t(index.row())];
        after.append(row == kGone ? QModelIndex() : this->index(row, index.column()));
    }
    changePersistentIndexList(before, after);
}

void TEraseList::Clear() {
    // A reset invalidates every persistent index and selection; the index is emptied to match
    // rows_.
    beginResetModel();
    rows_.clear();
    index_.Clear();
    endResetModel();
}

const QString& TEraseList::CellText(const TEraseRow& row, int column) {
    // Any column other than Type yields the Path text.
    return column == kTypeColumn ? row.Type : row.Path;
}

std::vector<int> TEraseList::SortRows(int column, Qt::SortOrder order) {
    // Other columns: no signals and an empty map.
    if (column != kPathColumn && column != kTypeColumn) return {};
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    // The texts are gathered next to their row numbers, so that a comparison
    // reads the characters without going through the row first. QStringView
    // compares UTF-16 code units, so upper case sorts before lower case.
    struct TKey {
        QStringView text;
        int row;
    };
    std::vector<TKey> keys;
    keys.reserve(rows_.size());
    for (size_t row = 0; row < rows_.size(); ++row) {
        // The views point into the QStrings held by rows_, which stay where they are while the
        // sort moves only keys; rows are moved out only after sorting.
        keys.push_back(TKey{CellText(rows_[row], column), static_cast<int>(row)});
    }
    if (order == Qt::AscendingOrder) {
        // stable_sort keeps rows of equal text in their current order in both directions;
        // descending swaps the arguments instead of reversing, which would turn ties around.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const TKey& a, const TKey& b) { return a.text < b.text; });
    } else {
        std::stable_sort(keys.begin(), keys.end(),
                         [](const TKey& a, const TKey& b) { return b.text < a.text; });
    }

    std::vector<TEraseRow> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> newRowOf(rows_.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        // Place i in keys is the row's new number; newRowOf records it by old number for the index
        // and the persistent indexes.
        sorted.push_back(std::move(rows_[size_t(keys[i].row)]));
        newRowOf[size_t(keys[i].row)] = static_cast<int>(i);
    }
    rows_ = std::move(sorted);
    index_.Renumber(newRowOf);
    MovePersistentIndexes(newRowOf);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return newRowOf;
}

int TEraseList::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : RowCount();
}

int TEraseList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kEraseListColumns;
}

QVariant TEraseList::data(const QModelIndex& index, int role) const {
    // The column is not checked; CellText shows Path for any column other than Type.
    if (!index.isValid() || index.row() >= RowCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return CellText(Row(index.row()), index.column());
}

QVariant TEraseList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == kPathColumn) return tr("File / Folder");
    if (section == kTypeColumn) return tr("Type");
    return {};
}

Qt::ItemFlags TEraseList::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Path is never editable; it changes only through RenameRow.
    if (index.column() == kTypeColumn) result |= Qt::ItemIsEditable;
    return result;
}

bool TEraseList::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() != kTypeColumn) return false;
    const QString type = value.toString();
    // Any other text is refused, which keeps Type and Item.kind in agreement.
    if (type != kFileType && type != kFolderType) return false;
    TEraseRow& row = rows_[size_t(index.row())];
    row.Type = type;
    row.Item.kind = type == kFolderType ? erasure::TRowKind::kFolder : erasure::TRowKind::kFile;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

TEraseSelection::TEraseSelection(TEraseList* list, QObject* parent)
    : QItemSelectionModel(list, parent), list_(*list) {}

void TEraseSelection::select(const QItemSelection& selection,
                             QItemSelectionModel::SelectionFlags command) {
    const QItemSelectionModel::SelectionFlags adds = Select | Deselect | Toggle;
    // Applies only to commands that both clear and select while something is selected:
    // ClearAndSelect over a large selection becomes a Clear on its own, then a Select against an
    // empty selection.
    if ((command & Clear) && (command & adds) && hasSelection()) {
        QItemSelectionModel::select(QItemSelection(), Clear);
        command &= ~QItemSelectionModel::SelectionFlags(Clear);
    }
    QItemSelectionModel::select(selection, command);
}

std::vector<bool> TEraseSelection::SelectedRows() const {
    // A row's selected columns are kept as a bitmask in one unsigned char.
    static_assert(kEraseListColumns <= 8, "one bit a column");
    // With two columns, kWholeRow is binary 11, that is 3.
    constexpr unsigned kWholeRow = (1u << kEraseListColumns) - 1;
    const size_t rows = static_cast<size_t>(list_.RowCount());
    std::vector<unsigned char> columns(rows, 0);
    for (const QItemSelectionRange& range : selection()) {
        // Ranges of another model or of child rows are ignored.
        if (range.model() != &list_ || range.parent().isValid()) continue;
        unsigned bits = 0;
        for (int column = std::max(range.left(), 0);
             column <= std::min(range.right(), kEraseListColumns - 1); ++column) {
            bits |= 1u << column;
        }
        // Ranges are clipped to the list's rows and columns; a row counts as selected when the
        // ranges together cover every column, even when they are split over several ranges.
        const size_t bottom = std::min(static_cast<size_t>(range.bottom()) + 1, rows);
        for (size_t row = static_cast<size_t>(std::max(range.top(), 0)); row < bottom; ++row) {
            columns[row] |= static_cast<unsigned char>(bits);
        }
    }
    std::vector<bool> selected(rows);
    for (size_t row = 0; row < rows; ++row) selected[row] = columns[row] == kWholeRow;
    return selected;
}

void TEraseSelection::SelectOnly(const std::vector<bool>& rows) {
    QItemSelection runs;
    size_t row = 0;
    while (row < rows.size()) {
        if (!rows[row]) {
            ++row;
            continue;
        }
        const size_t first = row;
        while (row < rows.size() && rows[row]) ++row;
        // Each run of flagged rows becomes one range over all columns, so SelectedRows afterwards
        // reports exactly these rows.
        runs.append(
            QItemSelectionRange(list_.index(static_cast<int>(first), 0),
                                list_.index(static_cast<int>(row) - 1, kEraseListColumns - 1)));
    }
    // Goes through the select override, so the old selection is cleared on its own first.
    select(runs, ClearAndSelect);
}

}  // namespace ui
