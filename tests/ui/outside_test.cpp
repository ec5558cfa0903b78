// Paths from outside the window's dialogs: the command line, a second start
// handing its paths to the running window over the local socket.
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "app/arguments.h"
#include "app/instance_channel.h"
#include "ui/texts.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

// One row of the table-driven argument test: the raw command-line words, the absolute paths
// expected in order, and whether a help request or an error is expected; help and error default to
// false, so most rows give only three fields.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> paths;
    bool help = false;
    bool error = false;
};

// googletest calls this to print a parameter, so a failing case is reported by its name rather
// than as a dump of its fields.
void PrintTo(const ArgumentCase& c, std::ostream* out) {
    *out << c.name;
}

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, BecomeAbsolutePathsInOrder) {
    const ArgumentCase& c = GetParam();
    // Every case is parsed against the same fixed start folder, so each relative word in the table
    // is expected back joined to that folder.
    const app::TArguments parsed = app::ParseArguments(c.args, "/home/ann/work");
    EXPECT_EQ(parsed.paths, c.paths);
    EXPECT_EQ(parsed.help, c.help);
    // Only whether an error text was produced is compared, not its wording; the unknown-option row
    // expects an error and still expects the word after the option as a path.
    EXPECT_EQ(!parsed.error.empty(), c.error);
}

// Dot segments and doubled or trailing slashes are dropped, but dot-dot is kept for the file
// system to resolve; repeats stay in order, and after "--" words that look like options are paths.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arguments,
    ::testing::Values(
        ArgumentCase{"none", {}, {}},
        ArgumentCase{"absolute kept", {"/srv/a b.txt"}, {"/srv/a b.txt"}},
        ArgumentCase{"relative joins the start folder", {"x.txt"}, {"/home/ann/work/x.txt"}},
        ArgumentCase{"dot, doubled and trailing slashes go",
                     {"./sub//y/", "/srv/./d/"},
                     {"/home/ann/work/sub/y", "/srv/d"}},
        ArgumentCase{"dot-dot stays for the file system", {"../z"}, {"/home/ann/work/../z"}},
        ArgumentCase{"root stays root", {"/", "//"}, {"/", "/"}},
        ArgumentCase{"order and repeats kept (the list folds them)",
                     {"b", "a", "b"},
                     {"/home/ann/work/b", "/home/ann/work/a", "/home/ann/work/b"}},
        ArgumentCase{"bytes that are no UTF-8 pass through",
                     {"caf\xe9.txt"},
                     {"/home/ann/work/caf\xe9.txt"}},
        ArgumentCase{"help", {"--help"}, {}, true},
        ArgumentCase{"a lone dash is a name", {"-"}, {"/home/ann/work/-"}},
        ArgumentCase{"double dash ends the options",
                     {"--", "--help", "-x"},
                     {"/home/ann/work/--help", "/home/ann/work/-x"}},
        ArgumentCase{"unknown option", {"-x", "a"}, {"/home/ann/work/a"}, false, true}));

// The paths include a newline and bytes that are not valid UTF-8, so the encoding can rely neither
// on a separator nor on text decoding; an empty list must also come back as an empty vector.
TEST(InstanceMessage, CarriesAnyBytesAndRefusesStrangers) {
    const std::vector<std::string> paths = {"/a", "/caf\xe9", "/with\nnewline", "/\xff\xfe"};
    std::vector<std::string> decoded;
    ASSERT_TRUE(app::DecodePaths(app::EncodePaths(paths), decoded));
    EXPECT_EQ(decoded, paths);
    ASSERT_TRUE(app::DecodePaths(app::EncodePaths({}), decoded));
    EXPECT_TRUE(decoded.empty());

    QByteArray cut = app::EncodePaths({"/a", "/b"});
    // Dropping the last byte of a valid two-path message must make decoding fail, so a cut-off
    // transfer is never taken for a shorter list.
    cut.chop(1);
    EXPECT_FALSE(app::DecodePaths(cut, decoded));
    // Bytes from an unrelated client, here an HTTP request line, must be refused as well.
    EXPECT_FALSE(app::DecodePaths(QByteArray("GET / HTTP/1.0\r\n\r\n"), decoded));
}

TEST(InstanceSocket, LivesInTheUsersOwnFolder) {
    // Besides the fixed socket name at the end, the parent folder must exist and give no read or
    // write permission to group or others.
    const QString path = app::InstanceSocketPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/rivuva-window")));
    const QFileInfo folder(QFileInfo(path).path());
    EXPECT_TRUE(folder.isDir());
    EXPECT_FALSE(folder.permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

// Another user's runtime folder (handed over through the environment, as a
// careless sudo does) is no place for the socket: it goes to a private
// folder of the user's own, or there is none and every start opens its own
// window.
TEST(InstanceSocket, NeverInAnotherUsersRuntimeFolder) {
    // Handing a folder to another owner needs root, so for any other user the test is skipped.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Giving the temporary folder to a different owner id makes it stand for a runtime folder that
    // is not this user's.
    ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), 65534, 65534), 0);
    // The variable is put back right after the path is computed, before any assertion can end the
    // test, so later tests see the old value; one that was unset is unset again rather than set
    // empty.
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    const QString path = app::InstanceSocketPath();
    if (before.isNull()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", before);
    }
    // An empty path is an accepted answer: no socket at all.
    if (path.isEmpty()) return;
    EXPECT_FALSE(path.startsWith(folder.path())) << path.toStdString();
    const QFileInfo chosen(QFileInfo(path).path());
    EXPECT_EQ(chosen.ownerId(), geteuid());
    // Unlike the previous test, execute bits count here too, so the chosen folder must be wholly
    // closed to group and others.
    EXPECT_FALSE(chosen.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
}

class Outside : public WindowTest {
  protected:
    // Collects the Type column of every erase-list row in order, for comparison with the file and
    // folder kind texts.
    QStringList Types() {
        QStringList types;
        for (int row = 0; row < window->EraseList().RowCount(); ++row) {
            types << window->EraseList().Row(row).Type;
        }
        return types;
    }
    // Turns a path into the local byte encoding, since ListPathsFromOutside takes std::string
    // paths as a second start would send them.
    static std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }
    // Lets events run until check holds or a few seconds have passed.
    static bool Eventually(const std::function<bool()>& check) {
        QElapsedTimer clock;
        clock.start();
        while (!check() && clock.elapsed() < 5000) QTest::qWait(20);
        // The check runs once more after the loop, so a condition met during the last 20 ms wait
        // still counts; the loop gives up after 5000 ms.
        return check();
    }
};

TEST_F(Outside, ArgumentsAreListedWithTheirKindFromTheDisk) {
    TfrmWipe& w = Open();
    const QString file = MakeFile("a.txt");
    const QString folder = MakeFolder("dir");
    const QString missing = PathOf("gone.txt");
    AddFiles({file});
    // The file is already listed and the folder is passed twice, yet three rows result in
    // first-seen order; the missing path gets the file kind because the disk shows no folder
    // there.
    w.ListPathsFromOutside({Native(file), Native(folder), Native(missing), Native(folder)});
    EXPECT_EQ(Paths(), (QStringList{file, folder, missing}));
    EXPECT_EQ(Types(), (QStringList{kFileType, kFolderType, kFileType}));
    EXPECT_TRUE(w.ActConvert->isEnabled());
}

TEST_F(Outside, ASecondStartAddsToTheRunningWindow) {
    TfrmWipe& w = Open();
    const QString socket = PathOf("window.socket");
    // The server listens on a socket in the test folder, and its PathsArrived signal is wired to
    // the window as a running instance would wire it.
    app::TInstanceServer server;
    ASSERT_TRUE(server.Listen(socket));
    QObject::connect(
        &server, &app::TInstanceServer::PathsArrived, &w,
        [&w](const std::vector<std::string>& paths) { w.ListPathsFromOutside(paths); });

    const QString file = MakeFile("b.txt");
    const QString folder = MakeFolder("sub");
    ASSERT_TRUE(app::SendToRunningInstance(socket, {Native(file), Native(folder)}));
    // Delivery goes through the event loop, so the test lets events run until both rows are there.
    EXPECT_TRUE(Eventually([&] { return w.EraseList().RowCount() == 2; }));
    EXPECT_EQ(Types(), (QStringList{kFileType, kFolderType}));

    // A second window at the same place is refused while this one answers.
    app::TInstanceServer second;
    // Listen must fail while a live server holds the socket, so two windows cannot share one
    // place.
    EXPECT_FALSE(second.Listen(socket));
    // A start without paths changes nothing in the list.
    ASSERT_TRUE(app::SendToRunningInstance(socket, {}));
    // Gives the empty message time to arrive; the row count must still be two afterwards.
    QTest::qWait(100);
    EXPECT_EQ(w.EraseList().RowCount(), 2);
}

TEST_F(Outside, NobodyListeningMeansThisStartOpensTheWindow) {
    const QString socket = PathOf("none.socket");
    // Sending fails when nothing listens, which tells this start to open the window itself.
    EXPECT_FALSE(app::SendToRunningInstance(socket, {"/x"}, 500));
    // A socket file a crashed window left behind is taken over.
    QFile stale(socket);
    // An empty ordinary file at the socket path stands for the leftover; Listen must replace it
    // and then accept a send.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    app::TInstanceServer server;
    EXPECT_TRUE(server.Listen(socket));
    EXPECT_TRUE(app::SendToRunningInstance(socket, {"/x"}));
}

TEST_F(Outside, PathsArrivingDuringARunWaitForItsEnd) {
    TfrmWipe& w = Open();
    const QString first = MakeFile("first.txt");
    AddFiles({first});
    const QString later = MakeFile("later.txt");
    // The first file is held so that the DuringRun callback runs while erasing is still going on.
    HoldFirstFile();
    DuringRun([&] {
        w.ListPathsFromOutside({Native(later)});
        // While the run goes on the new path is held back, so the list being erased does not
        // change.
        EXPECT_EQ(Paths(), QStringList{first});
    });
    w.ActConvert->trigger();
    EXPECT_TRUE(ranDuringRun);
    // Once the run ends the held path is added after the first one, which is why the test waits
    // for two rows.
    EXPECT_TRUE(Eventually([&] { return w.EraseList().RowCount() == 2; }));
    EXPECT_EQ(Paths(), (QStringList{first, later}));
}

TEST_F(Outside, PathsArrivingWhileEraseNowAsksWaitForTheAnswer) {
    TfrmWipe& w = Open();
    const QString first = MakeFile("first.txt");
    AddFiles({first});
    const QString later = MakeFile("later.txt");
    // Answering no, and listing a path while the question is open, shows whether the question and
    // the list stay in step.
    dialogs.confirmAnswer = false;
    dialogs.duringConfirm = [&] { w.ListPathsFromOutside({Native(later)}); };
    w.ActConvert->trigger();
    // The question named one row; the list did not change under it.
    EXPECT_EQ(dialogs.eraseConfirmations.at(0).rows, QStringList{"File: " + first});
    EXPECT_EQ(Paths(), QStringList{first});
    // The held path is added after the answer; the first file still exists because the answer was
    // no.
    EXPECT_TRUE(Eventually([&] { return w.EraseList().RowCount() == 2; }));
    EXPECT_TRUE(QFileInfo::exists(first));
}

}  // namespace
}  // namespace ui::testing
