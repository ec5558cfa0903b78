// The erase list: the files and folders collected for shredding, one row per
// path, shown by the grid of the main window.
#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "erase/outcome.h"
#include "ui/path_index.h"

namespace ui {

inline constexpr int kPathColumn = 0;
inline constexpr int kTypeColumn = 1;
inline constexpr int kEraseListColumns = 2;

struct TEraseRow {
    QString Path;  // shown: the path's bytes decoded, undecodable ones as \xHH
    QString Type;  // "File" or "Folder"
    // What a run erases: the path's bytes exactly as listed, the kind, and
    // the identity its name led to when it was added.
    erasure::TRow Item;
};

// The path's bytes as the grid shows them: UTF-8 decoded, every byte that
// is not part of a valid sequence written as \xHH (caf\xE9), so no two
// different names look alike by turning into the same replacement mark.
QString ShownPathOf(const std::string& bytes);

// Paths are unique: equality is byte for byte over the whole path, so
// case-sensitive and regardless of the row's type. An index over the paths,
// kept in step with the rows, makes the test O(1) per path.
class TEraseList : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TEraseList(QObject* parent = nullptr);

    // Appends a row for every path not yet listed, in the order given; a
    // path repeated within them is listed once. Each row takes the kind and
    // identity its name leads to now (erasure::ListRow); a name that leads
    // nowhere gets kind. Views are told once for the whole batch. Returns
    // the number of rows appended.
    int AddNativePaths(const std::vector<std::string>& paths, erasure::TRowKind kind);
    // The same for paths as text (converted to the system's bytes); type is
    // kFileType or kFolderType.
    int AddPaths(const QStringList& paths, const QString& type);
    bool Contains(const QString& path) const;
    bool ContainsNative(const std::string& path) const;

    // After a run: the row's file lives on under leftAs (renamed by a method
    // that stopped or failed); the row names it from now on, so the next
    // run finishes it. Its identity stays: it is the same file.
    void RenameRow(int row, const std::string& leftAs);

    // Deletes the rows whose flag is set (doomed has one entry per row; rows
    // past its end stay); the rows behind a deleted one move up and keep
    // their order, and selections stay with the rows that remain. Costs one
    // pass over the rows however scattered the deleted ones are.
    void DeleteRows(const std::vector<bool>& doomed);
    void Clear();

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const TEraseRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }

    // Sorts the rows themselves by one column's text, code unit by code unit;
    // rows of equal text keep their order. Selections follow their rows.
    // Returns where every row went: newRowOf[old row]; empty for a column
    // that does not sort.
    std::vector<int> SortRows(int column, Qt::SortOrder order);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override {
        SortRows(column, order);
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the Type column takes edits, and only "File" or "Folder".
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  private:
    // Up to this many removed stretches are reported one by one, which lets
    // views keep their current row; more are reported as one layout change.
    static constexpr int kFewStretches = 4;
    static constexpr int kGone = -1;

    static const QString& CellText(const TEraseRow& row, int column);
    // newRowOf[old row] is the row's new place, or kGone.
    void RemoveStretches(const std::vector<int>& newRowOf);
    void RemoveScattered(const std::vector<int>& newRowOf);
    void MovePersistentIndexes(const std::vector<int>& newRowOf);

    std::vector<TEraseRow> rows_;
    TPathIndex index_;
};

// The selection over the erase list's rows. The stock selection model
// compares an old and a new selection range by range, which a scattered
// selection of many rows turns into a square when one command replaces it
// (select all, or a click that clears it); and its test for one row walks
// every range. Both are made linear here.
class TEraseSelection : public QItemSelectionModel {
    Q_OBJECT
  public:
    explicit TEraseSelection(TEraseList* list, QObject* parent = nullptr);

    using QItemSelectionModel::select;
    // A command that clears the selection before it selects clears it on
    // its own first: against an empty side the comparison is free. Views
    // see the clearing and the new selection as two changes.
    void select(const QItemSelection& selection,
                QItemSelectionModel::SelectionFlags command) override;

    // One flag per row of the list: whether all of the row's columns are
    // selected. One pass over the ranges and the rows.
    std::vector<bool> SelectedRows() const;
    // Makes the flagged rows the whole selection, one range for each run of
    // them.
    void SelectOnly(const std::vector<bool>& rows);

  private:
    const TEraseList& list_;
};

}  // namespace ui
