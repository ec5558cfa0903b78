// The erase list: the files and folders collected for shredding, one row per
// path, shown by the grid of the main window.
#pragma once

#include <QAbstractTableModel>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace ui {

inline constexpr int kPathColumn = 0;
inline constexpr int kTypeColumn = 1;
inline constexpr int kEraseListColumns = 2;

// A listed path as the duplicate test's hash set holds it. The key hashes
// its UTF-16 code units with a fast non-cryptographic hash: the set is
// probed once per added path, so hashing dominates a large add.
struct TPathKey {
    QString text;
    friend bool operator==(const TPathKey& a, const TPathKey& b) { return a.text == b.text; }
};
size_t qHash(const TPathKey& key, size_t seed = 0) noexcept;

struct TEraseRow {
    QString Path;  // exactly as the dialog returned it
    QString Type;  // only the exact text "File" makes a file row
};

// Paths are unique: equality is code unit for code unit over the whole text,
// so case-sensitive and regardless of the row's type. A hash set mirrors the
// path column, so the test costs O(1) per path.
class TEraseList : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TEraseList(QObject* parent = nullptr);

    // Appends one row of the given type for every path not yet listed, in the
    // order given; a path repeated within paths is listed once. Views are
    // told once for the whole batch. Returns the number of rows appended.
    int AddPaths(const QStringList& paths, const QString& type);
    bool Contains(const QString& path) const { return paths_.contains(TPathKey{path}); }

    // Deletes the rows whose flag is set (flags has one entry per row), from
    // the last row up; the rows behind a deleted one move up.
    void DeleteRows(const std::vector<bool>& doomed);
    void Clear();

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const TEraseRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }

    // Sorts the rows themselves by one column's text, code unit by code unit;
    // rows of equal text keep their order. Selections follow their rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the Type column takes edits.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  private:
    static const QString& CellText(const TEraseRow& row, int column);
    void RemoveRange(int first, int last);

    std::vector<TEraseRow> rows_;
    QSet<TPathKey> paths_;
};

}  // namespace ui
