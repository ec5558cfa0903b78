#include "ui/erase_list.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QPersistentModelIndex>

#include "ui/texts.h"

namespace ui {
namespace {

QStringList Paths(const TEraseList& list) {
    QStringList paths;
    for (int row = 0; row < list.RowCount(); ++row) paths << list.Row(row).Path;
    return paths;
}

TEST(EraseList, DuplicateTestIsExactAcrossTypesAndWithinOneBatch) {
    TEraseList list;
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
    list.DeleteRows({false, true, false, true, false});
    EXPECT_EQ(Paths(list), (QStringList{"/0", "/2", "/4"}));
    EXPECT_EQ(list.AddPaths({"/1", "/2"}, kFileType), 1);
    list.DeleteRows({true, true, true, true});
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.AddPaths({"/0", "/1"}, kFileType), 2);
    list.Clear();
    EXPECT_FALSE(list.Contains("/0"));
    EXPECT_EQ(list.AddPaths({"/0"}, kFileType), 1);
}

TEST(EraseList, SortsByCodeUnitAndKeepsEqualRowsInOrder) {
    TEraseList list;
    list.AddPaths({"/b", "/B", "/a", "/\u00e9"}, kFileType);
    list.AddPaths({"/A"}, kFolderType);
    list.sort(kPathColumn, Qt::AscendingOrder);
    EXPECT_EQ(Paths(list), (QStringList{"/A", "/B", "/a", "/b", "/\u00e9"}));
    list.sort(kPathColumn, Qt::DescendingOrder);
    EXPECT_EQ(Paths(list), (QStringList{"/\u00e9", "/b", "/a", "/B", "/A"}));
    list.sort(kTypeColumn, Qt::AscendingOrder);
    EXPECT_EQ(Paths(list), (QStringList{"/\u00e9", "/b", "/a", "/B", "/A"}));
    list.sort(kTypeColumn, Qt::DescendingOrder);
    EXPECT_EQ(Paths(list), (QStringList{"/A", "/\u00e9", "/b", "/a", "/B"}));
}

TEST(EraseList, SelectionFollowsItsRowsThroughASort) {
    TEraseList list;
    list.AddPaths({"/c", "/a", "/b"}, kFileType);
    QItemSelectionModel selection(&list);
    selection.select(list.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.sort(kPathColumn, Qt::AscendingOrder);
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(list.Row(selection.selectedRows().front().row()).Path, "/c");
}

TEST(EraseList, OnlyTheTypeColumnTakesEdits) {
    TEraseList list;
    list.AddPaths({"/x"}, kFileType);
    EXPECT_FALSE(list.flags(list.index(0, kPathColumn)) & Qt::ItemIsEditable);
    EXPECT_TRUE(list.flags(list.index(0, kTypeColumn)) & Qt::ItemIsEditable);
    EXPECT_FALSE(list.setData(list.index(0, kPathColumn), "/y"));
    EXPECT_TRUE(list.setData(list.index(0, kTypeColumn), "file"));
    EXPECT_EQ(list.Row(0).Path, "/x");
    EXPECT_EQ(list.Row(0).Type, "file");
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
    for (int i = 0; i < 5000; ++i) paths << QStringLiteral("/p/%1").arg(i);
    EXPECT_EQ(list.AddPaths(paths, kFileType), 5000);
    EXPECT_EQ(list.AddPaths(paths, kFolderType), 0);

    std::vector<bool> odd(5000);
    for (size_t row = 0; row < odd.size(); ++row) odd[row] = row % 2 == 1;
    list.DeleteRows(odd);
    list.sort(kPathColumn, Qt::DescendingOrder);
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(list.Contains(QStringLiteral("/p/%1").arg(i)), i % 2 == 0) << i;
    }
    EXPECT_EQ(list.AddPaths(paths, kFileType), 2500);
    EXPECT_EQ(list.RowCount(), 5000);
}

}  // namespace
}  // namespace ui
