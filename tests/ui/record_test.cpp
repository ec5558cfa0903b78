// Before a run, the confirmation says what it will erase; after it, the
// result box keeps a record of what it did.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ui/run_census.h"
#include "ui/texts.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

using Record = WindowTest;

TEST(CensusText, SaysWhatTheRunCoversAsFarAsItIsKnown) {
    struct TextCase {
        const char* name;
        TCensusFigures figures;
        QString expected;
    };
    const QString m = QStringLiteral("Standard: x");
    const TextCase cases[] = {
        {"files only",
         {2, 0, 3072, 0, 0, false, false},
         "Method: Standard: x\n2 file rows (3.0 KiB), 0 folder rows"},
        {"one of each, counting",
         {1, 1, 10, 4, 2048, true, false},
         "Method: Standard: x\n1 file row (10 bytes), 1 folder row\n"
         "In the folders: counting... 4 files, 2.0 KiB so far"},
        {"folders counted",
         {0, 2, 0, 12345, 5 * 1024 * 1024, false, false},
         "Method: Standard: x\n0 file rows, 2 folder rows\nIn the folders: 12,345 files, 5.0 MiB"},
        {"cap reached",
         {0, 1, 0, 100000, 1024, false, true},
         "Method: Standard: x\n0 file rows, 1 folder row\n"
         "In the folders: more than 100,000 files, more than 1.0 KiB"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(CensusText(m, c.figures), c.expected) << c.name;
    }
}

TEST_F(Record, TheConfirmationCountsTheFoldersAndListsTheRows) {
    TfrmWipe& w = Open();
    const QString a = MakeFile("a", QByteArray(100, 'a'));
    const QString b = MakeFile("b", QByteArray(200, 'b'));
    MakeFolder("tree/sub");
    MakeFile("tree/one", QByteArray(10, '1'));
    MakeFile("tree/two", QByteArray(20, '2'));
    MakeFile("tree/sub/three", QByteArray(30, '3'));
    AddFiles({a, b});
    AddFolder(PathOf("tree"));
    dialogs.waitForCount = true;
    dialogs.confirmAnswer = false;
    const QString before = QDir::currentPath();

    w.ActConvert->trigger();

    ASSERT_EQ(dialogs.eraseConfirmations.size(), 1u);
    EXPECT_EQ(dialogs.confirmations, QStringList{kConfirmMessage});
    const auto& seen = dialogs.eraseConfirmations[0];
    EXPECT_EQ(seen.method, kMilitaryText);
    EXPECT_EQ(seen.rows, (QStringList{"File: " + a, "File: " + b, "Folder: " + PathOf("tree")}));
    EXPECT_EQ(seen.counted.files, 3u);
    EXPECT_EQ(seen.counted.bytes, 60u);
    EXPECT_EQ(seen.counted.fileRowBytes, 300u);
    EXPECT_FALSE(seen.counted.capped);
    EXPECT_EQ(seen.figuresCounted,
              "Method: " + kMilitaryText +
                  "\n2 file rows (300 bytes), 1 folder row\nIn the folders: 3 files, 60 bytes");
    // Counting changes nothing: not the files, not the current folder.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(QFileInfo::exists(PathOf("tree/sub/three")));
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(Record, AHugeFolderIsCountedUpToTheCapOnly) {
    TWipeFormSetup setup;
    setup.settingsPath = SettingsPath();
    setup.censusLimits.files = 10;
    window = std::make_unique<TfrmWipe>(dialogs, setup);
    MakeFolder("big");
    for (int i = 0; i < 30; ++i) MakeFile(QStringLiteral("big/f%1").arg(i), "x");
    AddFolder(PathOf("big"));
    dialogs.waitForCount = true;
    dialogs.confirmAnswer = false;

    window->ActConvert->trigger();

    ASSERT_EQ(dialogs.eraseConfirmations.size(), 1u);
    const auto& seen = dialogs.eraseConfirmations[0];
    EXPECT_TRUE(seen.counted.capped);
    EXPECT_EQ(seen.counted.files, 10u);
    EXPECT_TRUE(
        seen.figuresCounted.endsWith("In the folders: more than 10 files, more than 10 bytes"))
        << seen.figuresCounted.toStdString();
}

TEST_F(Record, YesAfterTheCountErasesAsBefore) {
    TfrmWipe& w = Open();
    MakeFolder("tree");
    MakeFile("tree/one");
    AddFolder(PathOf("tree"));
    dialogs.waitForCount = true;
    w.ActConvert->trigger();
    EXPECT_FALSE(QFileInfo::exists(PathOf("tree")));
    EXPECT_EQ(dialogs.eraseConfirmations.size(), 1u);
}

}  // namespace
}  // namespace ui::testing
