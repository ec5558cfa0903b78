// Before a run, the confirmation says what it will erase; after it, the
// result box keeps a record of what it did.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "ui/run_census.h"
#include "ui/texts.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

using Record = WindowTest;

TEST(CensusText, SaysWhatTheRunCoversAsFarAsItIsKnown) {
    // The figures are positional: file rows, folder rows, bytes in file rows, files and bytes
    // found in folders, a still-counting flag and a cap-reached flag.
    struct TextCase {
        const char* name;
        TCensusFigures figures;
        QString expected;
    };
    const QString m = QStringLiteral("Standard: x");
    // Worked numbers: 3072 bytes reads 3.0 KiB, 5 MiB of bytes reads 5.0 MiB, 12345 gets a
    // thousands separator, a count of one takes the singular, and with no folder rows there is no
    // folder line.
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
        // The case name goes with any failure, so it is clear which row broke.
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
    // The dialog waits for the folder count to finish before it answers, so the counted figures
    // are final; answering no leaves every file on disk.
    dialogs.waitForCount = true;
    dialogs.confirmAnswer = false;
    // The current folder is kept so the test can show that counting does not change it.
    const QString before = QDir::currentPath();

    w.ActConvert->trigger();

    ASSERT_EQ(dialogs.eraseConfirmations.size(), 1u);
    EXPECT_EQ(dialogs.confirmations, QStringList{kConfirmMessage});
    const auto& seen = dialogs.eraseConfirmations[0];
    EXPECT_EQ(seen.method, kMilitaryText);
    EXPECT_EQ(seen.rows, (QStringList{"File: " + a, "File: " + b, "Folder: " + PathOf("tree")}));
    // The tree holds three files of 10, 20 and 30 bytes, giving 60; the two file rows hold 100 and
    // 200 bytes, giving 300.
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
    // The window is built from its own setup instead of Open, so the census can be capped at 10
    // files.
    window = std::make_unique<TfrmWipe>(dialogs, setup);
    MakeFolder("big");
    // Thirty one-byte files exceed the cap, so counting stops at 10 files and 10 bytes and both
    // figures read "more than".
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
    // Here the answer is left at yes, and after the count the folder is erased as without one.
    EXPECT_FALSE(QFileInfo::exists(PathOf("tree")));
    EXPECT_EQ(dialogs.eraseConfirmations.size(), 1u);
}

// Every line of a JSON Lines file as an object; an empty list when a line
// does not parse.
std::vector<QJsonObject> JsonLines(const QString& path) {
    QFile file(path);
    // A failed open is recorded as a failure and then reads nothing, so the list comes back empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<QJsonObject> objects;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Empty pieces, such as the one after the final newline, are skipped.
        if (line.isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        // A line that is not an object empties the whole result, which the caller's check for a
        // non-empty list catches.
        if (!document.isObject()) return {};
        objects.push_back(document.object());
    }
    return objects;
}

TEST_F(Record, EveryRunEndsInTheResultBoxWithItsRecord) {
    TfrmWipe& w = Open();
    EXPECT_FALSE(w.actLastReport->isEnabled());
    const QString a = MakeFile("a", QByteArray(1000, 'a'));
    MakeFolder("tree/sub");
    MakeFile("tree/one", QByteArray(24, '1'));
    MakeFile("tree/sub/two", QByteArray(1000, '2'));
    // The missing path gives the "Not found: 1" line and is listed under the not-found heading.
    AddFiles({a, PathOf("never-there")});
    AddFolder(PathOf("tree"));

    w.ActConvert->trigger();

    ASSERT_EQ(dialogs.reports.size(), 1u);
    const TRunReport report = dialogs.reports[0];
    EXPECT_EQ(report.Summary(), kErasedSomeMessage.arg(2).arg(3));
    QStringList record = report.RecordLines();
    // The record has nine lines; the last two depend on the clock, so only their starts are
    // checked and the first seven are compared whole.
    ASSERT_EQ(record.size(), 9) << record.join('\n').toStdString();
    EXPECT_TRUE(record[7].startsWith("Started: "));
    EXPECT_TRUE(record[8].startsWith("Time taken: 0:00:"));
    record = record.mid(0, 7);
    // Three files of 1000, 24 and 1000 bytes make 2024, shown as 2.0 KiB; tree and tree/sub make
    // the two removed folders.
    EXPECT_EQ(record, (QStringList{"Method: " + kMilitaryText, "Verified: no",
                                   "Files erased: 3 (2.0 KiB)", "Folders removed: 2", "Warnings: 0",
                                   "Not erased: 0 of 3 rows", "Not found: 1"}));
    // The text is the summary, a blank line, then the record, followed by the not-found heading
    // and its paths.
    EXPECT_TRUE(report.Text().startsWith(report.Summary() + "\n\nMethod: "));
    EXPECT_TRUE(report.Text().contains(kNotFoundHeading + "\n" + PathOf("never-there")))
        << report.Text().toStdString();

    // The window keeps it, and shows it again on request.
    EXPECT_TRUE(w.actLastReport->isEnabled());
    EXPECT_EQ(w.LastReport().Text(), report.Text());
    // Last Report opens the result box again, with the same text.
    w.actLastReport->trigger();
    ASSERT_EQ(dialogs.reports.size(), 2u);
    EXPECT_EQ(dialogs.reports[1].Text(), report.Text());
}

TEST_F(Record, ACompleteRunStillOpensTheBoxWithErasingCompleteFirst) {
    TfrmWipe& w = Open();
    AddFiles({MakeFile("x")});
    // Verification is turned on before the run, so the record says every file was read back and
    // the summary is the complete message.
    w.actVerify->trigger();
    w.ActConvert->trigger();
    ASSERT_EQ(dialogs.reports.size(), 1u);
    EXPECT_EQ(dialogs.reports[0].Summary(), kErasingCompleteMessage);
    EXPECT_TRUE(dialogs.reports[0].Text().startsWith(kErasingCompleteMessage + "\n"));
    EXPECT_TRUE(dialogs.reports[0].RecordLines().contains(
        "Verified: yes, every file was read back after its last pass"));
    EXPECT_TRUE(dialogs.informations.isEmpty());
}

TEST_F(Record, SaveReportWritesTheTextOrTheJsonLinesOfRivuvaShred) {
    TfrmWipe& w = Open();
    MakeFolder("tree");
    MakeFile("tree/one", QByteArray(300, '1'));
    const QString fifo = PathOf("fifo");
    // A FIFO among the file rows is not erased, which gives the single failure counted in the JSON
    // record.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    AddFiles({MakeFile("a", QByteArray(100, 'a')), fifo});
    AddFolder(PathOf("tree"));
    // With saving turned on, the result box writes the report to the queued JSON target.
    dialogs.saveReports = true;
    const QString json = PathOf("report.jsonl");
    dialogs.reportTargets.push_back(TReportTarget{json, TReportFormat::kJson});

    w.ActConvert->trigger();

    ASSERT_EQ(dialogs.reports.size(), 1u);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    const std::vector<QJsonObject> lines = JsonLines(json);
    ASSERT_FALSE(lines.empty());
    // The run record comes last: three operands (a, the FIFO, tree), two files (a, tree/one) of
    // 100 and 300 bytes, making 400, and one failure, the FIFO.
    const QJsonObject run = lines.back();
    EXPECT_EQ(run["record"].toString(), "run");
    EXPECT_EQ(run["tool"].toString(), "rivuva");
    EXPECT_EQ(run["method"].toString(), "military");
    EXPECT_EQ(run["verify"].toBool(), false);
    EXPECT_EQ(run["operands"].toInt(), 3);
    EXPECT_EQ(run["files"].toInt(), 2);
    EXPECT_EQ(run["folders"].toInt(), 1);
    EXPECT_EQ(run["bytes"].toInt(), 400);
    EXPECT_EQ(run["failures"].toInt(), 1);
    EXPECT_EQ(run["exit_status"].toInt(), 1);
    QStringList entries;
    // Every line before the last is an entry record, collected as its path and outcome for the
    // checks below.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["record"].toString(), "entry");
        entries << lines[i]["path"].toString() + " " + lines[i]["outcome"].toString();
    }
    EXPECT_TRUE(entries.contains(PathOf("a") + " erased")) << entries.join('\n').toStdString();
    EXPECT_TRUE(entries.contains(fifo + " not erased")) << entries.join('\n').toStdString();
    EXPECT_TRUE(entries.contains(PathOf("tree/one") + " erased"));
    EXPECT_TRUE(entries.contains(PathOf("tree") + " erased"));

    // The plain text is the box's text; a place that cannot be written says so.
    const QString text = PathOf("report.txt");
    // An empty return from Save means the text was written.
    EXPECT_TRUE(w.LastReport().Save(text, TReportFormat::kText).isEmpty());
    QFile saved(text);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), w.LastReport().Text());
    dialogs.reportTargets.push_back(
        TReportTarget{PathOf("no-such-folder/r.txt"), TReportFormat::kText});
    // A target in a folder that does not exist makes SaveReportAs return false and show one error
    // naming that path.
    EXPECT_FALSE(SaveReportAs(dialogs, nullptr, w.LastReport()));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(PathOf("no-such-folder/r.txt")));
}

}  // namespace
}  // namespace ui::testing
