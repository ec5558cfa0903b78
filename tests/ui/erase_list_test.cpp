/*
 * Exercises TEraseList, the table model behind the file grid. Rows enter through AddPaths or
 * AddNativePaths under an exact duplicate test kept in an index that Contains exposes. They leave
 * through DeleteRows, driven by a flag per row, or through Clear. The tests check that removals,
 * sorts and edits keep the row order, that index, persistent indexes and attached selection models
 * stay in step, and that the path text shown for raw bytes keeps every byte visible.
 */
#include "ui/erase_list.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <algorithm>
#include <vector>

#include "ui/texts.h"

namespace ui {
namespace {

// Reads each row's Path in the current row order.
QStringList Paths(const TEraseList& list) {
    QStringList paths;
    for (int row = 0; row < list.RowCount(); ++row) paths << list.Row(row).Path;
    return paths;
}

TEST(EraseList, DuplicateTestIsExactAcrossTypesAndWithinOneBatch) {
    TEraseList list;
    // Within a batch the repeated /a/File.txt is dropped, so 3 are added. In the second batch /b
    // is already listed as a file, while /b/ and /A/file.txt differ by a slash and by case, so 2
    // are added.
    EXPECT_EQ(list.AddPaths({"/a/File.txt", "/a/file.txt", "/a/File.txt", "/b"}, kFileType), 3);
    EXPECT_EQ(list.AddPaths({"/b", "/b/", "/A/file.txt"}, kFolderType), 2);
    EXPECT_EQ(Paths(list), (QStringList{"/a/File.txt", "/a/file.txt", "/b", "/b/", "/A/file.txt"}));
    EXPECT_EQ(list.Row(2).Type, kFileType);
    EXPECT_EQ(list.Row(3).Type, kFolderType);
    EXPECT_EQ(list.AddPaths({}, kFileType), 0);
}

TEST(EraseList, DeletedPathsCanBeAddedAgain) {
    TEraseList list;
    list.AddPaths({"/0", "/1", "/2", "/3", "/4"}, kFileType);
    // A true flag removes its row.
    list.DeleteRows({false, true, false, true, false});
    EXPECT_EQ(Paths(list), (QStringList{"/0", "/2", "/4"}));
    // /1 was removed and comes back, while /2 is still listed, so only 1 is added.
    EXPECT_EQ(list.AddPaths({"/1", "/2"}, kFileType), 1);
    list.DeleteRows({true, true, true, true});
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.AddPaths({"/0", "/1"}, kFileType), 2);
    // Clear also empties the duplicate index.
    list.Clear();
    EXPECT_FALSE(list.Contains("/0"));
    EXPECT_EQ(list.AddPaths({"/0"}, kFileType), 1);
}

// One removal scenario: the row count, one flag per row saying whether it goes, the rows expected
// to remain, and how the removal should be reported.
struct RemovalCase {
    const char* name;
    int rows;
    std::vector<bool> doomed;  // may be shorter than the list
    std::vector<int> kept;     // in their new order
    int removalReports;        // rowsRemoved signals; 0: one layout change
};

void PrintTo(const RemovalCase& c, std::ostream* out) {
    *out << c.name;
}

class EraseListRemoval : public ::testing::TestWithParam<RemovalCase> {};

// Whether the removal is reported stretch by stretch or as one layout change,
// the rows that stay keep their order, the duplicate test and the indexes
// the views hold follow them, and a selection stays with the rows it covered.
TEST_P(EraseListRemoval, KeepsTheRestInOrderAndTheIndexesWithIt) {
    const RemovalCase& c = GetParam();
    TEraseList list;
    QStringList paths;
    for (int i = 0; i < c.rows; ++i) paths << QStringLiteral("/r/%1").arg(i);
    list.AddPaths(paths, kFileType);
    std::vector<QPersistentModelIndex> held;
    // Each row gets a persistent index, alternating between columns 0 and 1, so that columns are
    // checked to survive too.
    for (int row = 0; row < c.rows; ++row) held.emplace_back(list.index(row, row % 2));
    QItemSelectionModel selection(&list);
    // Every third row, starting with row 0, is selected.
    for (int row = 0; row < c.rows; row += 3) {
        selection.select(list.index(row, 0),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QSignalSpy removals(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layouts(&list, &QAbstractItemModel::layoutChanged);

    list.DeleteRows(c.doomed);

    QStringList expected;
    for (int row : c.kept) expected << paths[row];
    EXPECT_EQ(Paths(list), expected);
    EXPECT_EQ(removals.count(), c.removalReports);
    // A single layoutChanged is expected only when the removal is reported that way and at least
    // one row actually went. The Nothing case emits neither signal.
    EXPECT_EQ(layouts.count(), c.removalReports == 0 && c.kept.size() < size_t(c.rows) ? 1 : 0);
    for (int row = 0; row < c.rows; ++row) {
        const auto at = std::find(c.kept.begin(), c.kept.end(), row);
        const bool stays = at != c.kept.end();
        EXPECT_EQ(list.Contains(paths[row]), stays) << row;
        ASSERT_EQ(held[size_t(row)].isValid(), stays) << row;
        if (!stays) continue;
        EXPECT_EQ(held[size_t(row)].row(), at - c.kept.begin()) << row;
        EXPECT_EQ(held[size_t(row)].column(), row % 2) << row;
        const bool selected = row % 3 == 0;
        EXPECT_EQ(selection.isRowSelected(held[size_t(row)].row()), selected) << row;
    }
    // Re-adding every path adds back exactly the removed ones.
    EXPECT_EQ(list.AddPaths(paths, kFileType), c.rows - static_cast<int>(c.kept.size()));
}

// These two constants make the flag rows readable: X removes a row and o keeps it.
constexpr bool o = false, X = true;

// FourStretchesOneByOne removes the stretches {0}, {2}, {4,5} and {8}, each reported by its own
// rowsRemoved. FiveStretchesAtOnce comes out as one layout change. In RowsPastTheFlagsStay, rows
// 12 and 13 have no flag and stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, EraseListRemoval,
    ::testing::Values(
        RemovalCase{"Nothing", 4, {o, o, o, o}, {0, 1, 2, 3}, 0},
        RemovalCase{"OneStretchInTheMiddle", 6, {o, X, X, X, o, o}, {0, 4, 5}, 1},
        RemovalCase{"Everything", 3, {X, X, X}, {}, 1},
        RemovalCase{"FourStretchesOneByOne", 9, {X, o, X, o, X, X, o, o, X}, {1, 3, 6, 7}, 4},
        RemovalCase{"FiveStretchesAtOnce", 10, {X, o, X, o, X, X, o, X, o, X}, {1, 3, 6, 8}, 0},
        RemovalCase{"RowsPastTheFlagsStay",
                    14,
                    {o, X, o, X, o, X, o, X, o, X, o, X},
                    {0, 2, 4, 6, 8, 10, 12, 13},
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EraseList, SortsByCodeUnitAndKeepsEqualRowsInOrder) {
    TEraseList list;
    list.AddPaths({"/b", "/B", "/a", "/\u00e9"}, kFileType);
    list.AddPaths({"/A"}, kFolderType);
    // Comparison is by UTF-16 code unit, so upper case sorts before lower case and é sorts last.
    list.sort(kPathColumn, Qt::AscendingOrder);
    EXPECT_EQ(Paths(list), (QStringList{"/A", "/B", "/a", "/b", "/\u00e9"}));
    list.sort(kPathColumn, Qt::DescendingOrder);
    EXPECT_EQ(Paths(list), (QStringList{"/\u00e9", "/b", "/a", "/B", "/A"}));
    // The type sort is stable. Ascending keeps the whole previous order, and descending moves the
    // one folder row, /A, to the front with the files keeping their order.
    list.sort(kTypeColumn, Qt::AscendingOrder);
    EXPECT_EQ(Paths(list), (QStringList{"/\u00e9", "/b", "/a", "/B", "/A"}));
    list.sort(kTypeColumn, Qt::DescendingOrder);
    EXPECT_EQ(Paths(list), (QStringList{"/A", "/\u00e9", "/b", "/a", "/B"}));
}

TEST(EraseList, SelectionFollowsItsRowsThroughASort) {
    TEraseList list;
    list.AddPaths({"/c", "/a", "/b"}, kFileType);
    QItemSelectionModel selection(&list);
    // Row 0 holds /c, and after the sort the selection follows it to its new row.
    selection.select(list.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.sort(kPathColumn, Qt::AscendingOrder);
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(list.Row(selection.selectedRows().front().row()).Path, "/c");
}

// The grid shows a path's bytes: valid UTF-8 decoded, every other byte as
// \xHH, so two names never look alike by both turning into a replacement mark.
TEST(EraseList, ShownPathsKeepEveryByteVisible) {
    // Each case pairs raw path bytes with the text the grid should show. Bytes outside valid
    // UTF-8, such as the overlong, surrogate, cut and beyond runs, show escaped byte by byte.
    const struct {
        const char* bytes;
        QString shown;
    } cases[] = {
        {"/tmp/caf\xC3\xA9", QStringLiteral("/tmp/caf\u00e9")},
        {"/tmp/caf\xE9", QStringLiteral("/tmp/caf\\xE9")},
        {"/tmp/caf\xEF\xBF\xBD", QStringLiteral("/tmp/caf\ufffd")},
        {"/overlong\xC0\xAF", QStringLiteral("/overlong\\xC0\\xAF")},
        {"/surrogate\xED\xA0\x80", QStringLiteral("/surrogate\\xED\\xA0\\x80")},
        {"/cut\xE2\x82", QStringLiteral("/cut\\xE2\\x82")},
        {"/four\xF0\x9F\x98\x80", QString::fromUtf8("/four\xF0\x9F\x98\x80")},
        {"/beyond\xF4\x90\x80\x80", QStringLiteral("/beyond\\xF4\\x90\\x80\\x80")},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownPathOf(c.bytes), c.shown) << c.bytes;

    // Listed side by side, they are two rows.
    TEraseList list;
    // AddNativePaths compares raw bytes, so the two caf names are two rows, and the exact repeat
    // of the first is dropped.
    EXPECT_EQ(list.AddNativePaths({"/tmp/caf\xE9", "/tmp/caf\xEF\xBF\xBD", "/tmp/caf\xE9"},
                                  erasure::TRowKind::kFile),
              2);
    // The row keeps the original bytes in Item.path, not the shown text.
    EXPECT_EQ(list.Row(0).Item.path, "/tmp/caf\xE9");
}

TEST(EraseList, OnlyTheTypeColumnTakesEdits) {
    TEraseList list;
    list.AddPaths({"/x"}, kFileType);
    EXPECT_FALSE(list.flags(list.index(0, kPathColumn)) & Qt::ItemIsEditable);
    EXPECT_TRUE(list.flags(list.index(0, kTypeColumn)) & Qt::ItemIsEditable);
    // The path column refuses edits.
    EXPECT_FALSE(list.setData(list.index(0, kPathColumn), "/y"));
    // Only the two types: any other text is refused and the row keeps its own.
    for (const char* other : {"file", "Banana", "", "Folder "}) {
        EXPECT_FALSE(list.setData(list.index(0, kTypeColumn), QString::fromUtf8(other))) << other;
    }
    EXPECT_EQ(list.Row(0).Type, kFileType);
    // Setting the folder text changes both Type and Item.kind and leaves the path alone.
    EXPECT_TRUE(list.setData(list.index(0, kTypeColumn), kFolderType.text()));
    EXPECT_EQ(list.Row(0).Path, "/x");
    EXPECT_EQ(list.Row(0).Type, kFolderType);
    EXPECT_EQ(list.Row(0).Item.kind, erasure::TRowKind::kFolder);
    EXPECT_EQ(list.headerData(kPathColumn, Qt::Horizontal).toString(), "File / Folder");
    EXPECT_EQ(list.headerData(kTypeColumn, Qt::Horizontal).toString(), "Type");
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST(EraseList, IndexStaysInStepThroughGrowthRemovalsAndSorts) {
    TEraseList list;
    QStringList paths;
    // 5000 rows make sure the duplicate index keeps pace with a large list.
    for (int i = 0; i < 5000; ++i) paths << QStringLiteral("/p/%1").arg(i);
    EXPECT_EQ(list.AddPaths(paths, kFileType), 5000);
    // Every path is listed already, and the duplicate test ignores the type, so nothing is added.
    EXPECT_EQ(list.AddPaths(paths, kFolderType), 0);

    std::vector<bool> odd(5000);
    for (size_t row = 0; row < odd.size(); ++row) odd[row] = row % 2 == 1;
    // This removes the 2500 odd rows. After the descending sort, Contains must hold only for even
    // numbers.
    list.DeleteRows(odd);
    list.sort(kPathColumn, Qt::DescendingOrder);
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(list.Contains(QStringLiteral("/p/%1").arg(i)), i % 2 == 0) << i;
    }
    // Re-adding every path brings back exactly the 2500 removed ones, for 5000 rows again.
    EXPECT_EQ(list.AddPaths(paths, kFileType), 2500);
    EXPECT_EQ(list.RowCount(), 5000);
}

}  // namespace
}  // namespace ui
