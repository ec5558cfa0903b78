#include "ui/erase_list.h"

#include <algorithm>
#include <numeric>

namespace ui {

TEraseList::TEraseList(QObject* parent) : QAbstractTableModel(parent) {}

int TEraseList::AddPaths(const QStringList& paths, const QString& type) {
    const int listed = RowCount();
    std::vector<TEraseRow> fresh;
    // Rows of this batch count as listed for the paths after them.
    auto textOf = [&](uint32_t row) -> const QString& {
        return row < static_cast<uint32_t>(listed) ? rows_[row].Path : fresh[row - listed].Path;
    };
    // Hashing the whole batch first lets the table slots be fetched from
    // memory a few paths ahead of their test.
    std::vector<uint32_t> hashes(static_cast<size_t>(paths.size()));
    for (size_t i = 0; i < hashes.size(); ++i) hashes[i] = TPathIndex::HashOf(paths[qsizetype(i)]);
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < hashes.size(); ++i) {
        if (i + kAhead < hashes.size()) index_.Prefetch(hashes[i + kAhead]);
        const QString& path = paths[qsizetype(i)];
        const uint32_t hash = hashes[i];
        if (index_.Find(path, hash, textOf) >= 0) continue;
        index_.Insert(hash, listed + static_cast<int>(fresh.size()));
        fresh.push_back(TEraseRow{path, type});
    }
    if (fresh.empty()) return 0;
    beginInsertRows(QModelIndex(), listed, listed + static_cast<int>(fresh.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
    endInsertRows();
    return static_cast<int>(fresh.size());
}

bool TEraseList::Contains(const QString& path) const {
    return index_.Find(path, TPathIndex::HashOf(path),
                       [this](uint32_t row) -> const QString& { return rows_[row].Path; }) >= 0;
}

void TEraseList::RebuildIndex() {
    index_.Clear();
    for (int row = 0; row < RowCount(); ++row) {
        index_.Insert(TPathIndex::HashOf(Row(row).Path), row);
    }
}

void TEraseList::DeleteRows(const std::vector<bool>& doomed) {
    int row = std::min(RowCount(), static_cast<int>(doomed.size())) - 1;
    while (row >= 0) {
        if (!doomed[static_cast<size_t>(row)]) {
            --row;
            continue;
        }
        const int last = row;
        while (row > 0 && doomed[static_cast<size_t>(row - 1)]) --row;
        RemoveRange(row, last);
        --row;
    }
    RebuildIndex();
}

void TEraseList::RemoveRange(int first, int last) {
    beginRemoveRows(QModelIndex(), first, last);
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
    endRemoveRows();
}

void TEraseList::Clear() {
    beginResetModel();
    rows_.clear();
    index_.Clear();
    endResetModel();
}

const QString& TEraseList::CellText(const TEraseRow& row, int column) {
    return column == kTypeColumn ? row.Type : row.Path;
}

void TEraseList::sort(int column, Qt::SortOrder order) {
    if (column != kPathColumn && column != kTypeColumn) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    // QString's operator< compares UTF-16 code units, so upper case sorts
    // before lower case.
    std::vector<int> ranking(rows_.size());
    std::iota(ranking.begin(), ranking.end(), 0);
    auto text = [&](int row) -> const QString& { return CellText(rows_[size_t(row)], column); };
    if (order == Qt::AscendingOrder) {
        std::stable_sort(ranking.begin(), ranking.end(),
                         [&](int a, int b) { return text(a) < text(b); });
    } else {
        std::stable_sort(ranking.begin(), ranking.end(),
                         [&](int a, int b) { return text(b) < text(a); });
    }

    std::vector<TEraseRow> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> newRowOf(rows_.size());
    for (size_t i = 0; i < ranking.size(); ++i) {
        sorted.push_back(std::move(rows_[size_t(ranking[i])]));
        newRowOf[size_t(ranking[i])] = static_cast<int>(i);
    }
    rows_ = std::move(sorted);
    RebuildIndex();

    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        after.append(this->index(newRowOf[size_t(index.row())], index.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TEraseList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int TEraseList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kEraseListColumns;
}

QVariant TEraseList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RowCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return CellText(Row(index.row()), index.column());
}

QVariant TEraseList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == kPathColumn) return QStringLiteral("File / Folder");
    if (section == kTypeColumn) return QStringLiteral("Type");
    return {};
}

Qt::ItemFlags TEraseList::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kTypeColumn) result |= Qt::ItemIsEditable;
    return result;
}

bool TEraseList::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() != kTypeColumn) return false;
    rows_[size_t(index.row())].Type = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

}  // namespace ui
