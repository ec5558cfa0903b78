/*
 * Tests the rivuva-shred command-line front end by calling RunShredCli directly with an argument
 * vector and two string streams that stand for standard output and standard error. Each test
 * checks the exit status, the exact text on each stream and what is left on disk. Every test gets
 * its own scratch folder, named after the test and the process id, which SetUp creates and
 * TearDown removes. Several tests replace file-system, extent or read-back behaviour through
 * platform::seams hooks and call ResetAll before they end, so later tests see the real behaviour
 * again.
 */
#include "cli/shred/shred_cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/extents.h"
#include "platform/seams.h"
#include "shred/three_pass.h"
#include "test_files.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// Holds the scratch folder and the two captured streams that every test in this file shares.
class ShredCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The name carries the test name and the pid, so two tests, or two test processes running
        // at once, never share a folder.
        dir_ = fs::temp_directory_path() /
               ("rivuva-shred-cli-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        // Clears anything left under the same name by an earlier run that stopped before TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes in binary mode so the file holds exactly the given bytes. The temporary stream is
    // closed at the end of the statement, before the path is returned as an operand.
    std::string MakeFile(const std::string& name, const std::string& content = "secret") {
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return (dir_ / name).string();
    }
    // Empties both streams first, so each check sees only this call's output. When stopSignal is
    // given, the front end polls it and takes a nonzero return as a signal; the stop test shows
    // that a return of 2 gives exit status 130.
    int Run(const std::vector<std::string>& args, bool showProgress = false,
            const std::function<int()>& stopSignal = nullptr) {
        out_.str("");
        err_.str("");
        return RunShredCli(args, out_, err_, showProgress, stopSignal);
    }

    fs::path dir_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// Each malformed command line must give kExitUsage, an error line that starts with "rivuva-shred:
// ", the usage text on standard error and nothing on standard output. The cases cover no operand,
// options that lack their value, an unknown method, a misspelled long option, unknown short
// letters, and --dry-run combined with --free-space.
TEST_F(ShredCliTest, UsageErrorsExitWith2) {
    const std::string file = MakeFile("victim");
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"--quiet"},
                                                 {"--method"},
                                                 {"--method", "fast", file},
                                                 {"--method=", file},
                                                 {"--forc", file},
                                                 {"-x", file},
                                                 {"-vx", file},
                                                 {"-m"},
                                                 {"-mfast", file},
                                                 {"--report", file},
                                                 {"--report="},
                                                 {"--files0-from"},
                                                 {"--dry-run", "--free-space", dir_.string()}}) {
        // Labels any failure with the argument vector that caused it.
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(Run(args), kExitUsage);
        // rfind with position 0 returning 0 is a starts-with check.
        EXPECT_EQ(err_.str().rfind("rivuva-shred: ", 0), 0u) << err_.str();
        EXPECT_NE(err_.str().find("usage: rivuva-shred"), std::string::npos);
        EXPECT_TRUE(out_.str().empty());
    }
    // Checked once, after all the cases: no usage error may erase the operand.
    EXPECT_TRUE(fs::exists(file));
}

// --jobs takes a whole number of files from 1 up; anything else is refused
// before anything is erased, with the word it got.
TEST_F(ShredCliTest, JobsTakeAWholeNumberFromOne) {
    const std::string file = MakeFile("victim");
    const struct {
        std::vector<std::string> args;
        // The text the error message must contain; an empty string marks a case that must be
        // accepted.
        const char* shown;  // what the message quotes; empty: accepted
    } cases[] = {
        {{"--jobs", "0"}, "'0'"},
        {{"--jobs=-1"}, "'-1'"},
        {{"-j", "four"}, "'four'"},
        {{"-j2x"}, "'2x'"},
        {{"--jobs", "+3"}, "'+3'"},
        {{"--jobs", "1025"}, "'1025'"},
        {{"--jobs", "99999999999"}, "'99999999999'"},
        {{"--jobs="}, "needs a number"},
        {{"-j"}, "needs a number"},
        {{"--jobs", "1", "--dry-run"}, ""},
        {{"-j8", "--dry-run"}, ""},
        {{"--jobs=1024", "--dry-run"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // The options follow the operand, so the accepted cases also show that options placed
        // after operands are parsed.
        std::vector<std::string> args = {file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const int status = Run(args);
        // Every accepted case carries --dry-run, which is why the file must still exist at the
        // end.
        if (c.shown[0] == '\0') {
            EXPECT_EQ(status, kExitAllErased) << err_.str();
            continue;
        }
        EXPECT_EQ(status, kExitUsage);
        EXPECT_NE(err_.str().find(c.shown), std::string::npos) << err_.str();
        EXPECT_NE(err_.str().find("usage: rivuva-shred"), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(file));
}

// With several files in flight the listing, the failure lines and the
// summary are those of one file at a time: in the order of the paths.
TEST_F(ShredCliTest, SeveralFilesInFlightReportInTheOrderOfThePaths) {
    // Thirty files of sizes 4096 to 4125 bytes are shared among four jobs.
    std::vector<std::string> args = {"-v", "--jobs", "4", "--method", "standard"};
    std::string listing;
    for (int k = 0; k < 30; ++k) {
        const std::string file = MakeFile("file" + std::to_string(k), std::string(4096 + k, 'x'));
        // k % 7 == 3 picks k = 3, 10, 17 and 24. These four files are made read-only, which
        // Standard refuses, so 26 are erased and 4 fail.
        if (k % 7 == 3) {
            ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        } else {
            // The expected verbose listing has one "erased" line per writable file, in operand
            // order, whichever job finishes first.
            listing += file + ": erased\n";
        }
        args.push_back(file);
    }
    EXPECT_EQ(Run(args), kExitSomeFailed);
    // Only the prefix is compared, because the summary line comes after the listing.
    EXPECT_EQ(out_.str().substr(0, listing.size()), listing);
    std::string failures;
    for (const int k : {3, 10, 17, 24}) {
        failures += "rivuva-shred: " + (dir_ / ("file" + std::to_string(k))).string() +
                    ": read-only: Standard does not change a file's mode; Military and NSA do\n";
    }
    EXPECT_EQ(err_.str(), failures);
    // 30 files minus the 4 read-only ones gives 26.
    EXPECT_NE(out_.str().find("26 files and 0 folders erased"), std::string::npos) << out_.str();
}

TEST_F(ShredCliTest, HelpAndVersion) {
    EXPECT_EQ(Run({"--version"}), kExitAllErased);
    EXPECT_EQ(out_.str(), "rivuva-shred 1.0\n");
    EXPECT_EQ(Run({"--help"}), kExitAllErased);
    EXPECT_EQ(out_.str().rfind("usage: rivuva-shred [-m|--method standard|military|nsa]", 0), 0u);
    EXPECT_TRUE(err_.str().empty());
}

// Runs the default method and each named one, in both the "--method x" and "--method=x" spellings,
// on a 100000-byte file and a dot-named file. The scratch folder must end up empty.
TEST_F(ShredCliTest, EveryMethodErasesTheGivenFiles) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{},
                                                    {"--method", "standard"},
                                                    {"--method=military"},
                                                    {"--method", "nsa"}}) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::vector<std::string> args = options;
        args.push_back(MakeFile("one", std::string(100000, 'x')));
        args.push_back(MakeFile(".two"));
        EXPECT_EQ(Run(args), kExitAllErased);
        EXPECT_TRUE(fs::is_empty(dir_));
        EXPECT_TRUE(err_.str().empty());
    }
}

// The operands are a FIFO, which is refused and kept; a regular file, which is erased; a symlink,
// which is removed as a name while its target is kept; and a missing path. Only the two failures
// produce lines, and they appear in operand order.
TEST_F(ShredCliTest, EachFailedPathGetsOneLineAndTheOthersAreStillErased) {
    const std::string file = MakeFile("victim");
    const std::string target = MakeFile("target", "kept");
    fs::create_symlink(target, dir_ / "link");
    ASSERT_EQ(std::system(("mkfifo '" + (dir_ / "fifo").string() + "'").c_str()), 0);
    const std::string fifo = (dir_ / "fifo").string();
    const std::string missing = (dir_ / "missing").string();

    EXPECT_EQ(Run({fifo, file, (dir_ / "link").string(), missing}), kExitSomeFailed);
    EXPECT_EQ(err_.str(), "rivuva-shred: " + fifo +
                              ": not a regular file (device, FIFO or socket); left as it is\n" +
                              "rivuva-shred: " + missing + ": no such file or folder\n");
    EXPECT_FALSE(fs::exists(file));
    // symlink_status looks at the link itself; exists on the plain path would follow it to the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "link")));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
}

// Standard raises on a file it cannot open; a read-only one is said to be
// read-only, with the methods that would take it.
TEST_F(ShredCliTest, ARaisedErrorBecomesTheReason) {
    const std::string file = MakeFile("locked");
    // Clears the write bits for owner, group and others, so the file is read-only.
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(Run({"--method", "standard", file}), kExitSomeFailed);
    // The expected reason is the library constant, so the wording lives in one place.
    EXPECT_EQ(err_.str(), "rivuva-shred: " + file + ": " + shred::kReadOnlyUnderStandard + "\n");
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(ShredCliTest, DoubleDashEndsTheOptions) {
    // Works from inside dir_, so the operands are bare names that look like options.
    const testsupport::TCurrentDirectory inside(dir_);
    MakeFile("--quiet");
    MakeFile("-m");
    // After "--", the names "--quiet" and "-m" are taken as operands, not options.
    EXPECT_EQ(Run({"--method", "nsa", "--", "--quiet", "-m"}), kExitAllErased);
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(ShredCliTest, ProgressGoesToStandardErrorUnlessQuiet) {
    const std::string file = MakeFile("victim", std::string(40000, 'x'));
    // With showProgress set, each update starts with a carriage return and ESC [K (erase to end of
    // line), so it overwrites the previous one. nsa is expected to report a single pass.
    EXPECT_EQ(Run({"--method", "nsa", file}, true), kExitAllErased);
    const std::string progress = err_.str();
    EXPECT_EQ(progress.rfind("\r\033[Krivuva-shred: " + file + ": pass 1/1, ", 0), 0u) << progress;
    EXPECT_EQ(progress.substr(progress.size() - 4), "\r\033[K");  // the line is cleared
    EXPECT_TRUE(out_.str().empty());

    // --quiet suppresses progress even when showProgress is true.
    EXPECT_EQ(Run({"--quiet", "--method", "standard", MakeFile("victim")}, true), kExitAllErased);
    EXPECT_TRUE(err_.str().empty());
}

// The branches report success once the content is destroyed, even if the
// removal then fails; the front end must not call such a path erased. An
// append-only folder (a file-system attribute even root obeys) refuses the
// removal while the file itself can still be overwritten.
TEST_F(ShredCliTest, AFileWhoseNameCannotBeRemovedIsAFailure) {
    const fs::path folder = dir_ / "append-only";
    fs::create_directories(folder);
    std::ofstream(folder / "victim", std::ios::binary) << "secret";
    const std::string chattr = "chattr +a '" + folder.string() + "' 2>/dev/null";
    // chattr may be missing, or the file system or privileges may not allow the attribute; in that
    // case the test is skipped.
    if (std::system(chattr.c_str()) != 0) GTEST_SKIP() << "no append-only attribute here";
    const int status = Run({"--method", "nsa", (folder / "victim").string()});
    // The attribute is cleared before the checks, so TearDown can remove the folder even if an
    // expectation fails.
    std::system(("chattr -a '" + folder.string() + "'").c_str());
    EXPECT_EQ(status, kExitSomeFailed);
    EXPECT_NE(err_.str().find("could not be removed"), std::string::npos) << err_.str();
    // The name survives even though the content was overwritten.
    EXPECT_TRUE(fs::exists(folder / "victim"));
}

// Operands that name the root folder or end in "." or ".." name something
// else than the user may think; refused before anything is looked at.
TEST_F(ShredCliTest, RootAndDotOperandsAreRefused) {
    const std::string file = MakeFile("kept");
    fs::create_directories(dir_ / "sub");
    // The working directory is dir_/sub, so "." and ".." name real folders, and the test checks
    // afterwards that they still exist.
    testsupport::TCurrentDirectory back(dir_ / "sub");
    // "/", "//" and "/.." all name the root. Every case must fail with a line that quotes the
    // operand exactly as typed.
    for (const std::string& path :
         std::vector<std::string>{"/", "//", "/..", ".", "..", "./", "../", dir_.string() + "/.",
                                  (dir_ / "sub").string() + "/.."}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Run({path}), kExitSomeFailed);
        EXPECT_EQ(err_.str().rfind("rivuva-shred: " + path + ": ", 0), 0u) << err_.str();
    }
    back.Restore();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
}

TEST_F(ShredCliTest, OtherNamesKeepAFileUnlessForced) {
    const std::string file = MakeFile("victim", "shared");
    // A hard link gives the file a second name. Without --force-links, the file is refused with a
    // count of its other names.
    fs::create_hard_link(file, dir_ / "other");
    EXPECT_EQ(Run({file}), kExitSomeFailed);
    EXPECT_EQ(err_.str(), "rivuva-shred: " + file + ": has 1 other name; not erased\n");
    EXPECT_EQ(Run({"--force-links", file}), kExitAllErased) << err_.str();
    EXPECT_FALSE(fs::exists(file));
}

// A name with a newline cannot forge a second report line.
TEST_F(ShredCliTest, ControlCharactersInNamesAreEscaped) {
    // The name holds a newline followed by text shaped like a report line. Using a FIFO makes the
    // tool refuse it and print the name in an error line.
    const std::string fifo = (dir_ / "evil\nrivuva-shred: x: erased").string();
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    EXPECT_EQ(Run({fifo}), kExitSomeFailed);
    // The newline is printed as backslash-n, so the error stream holds exactly one line.
    EXPECT_EQ(err_.str(), "rivuva-shred: " + dir_.string() +
                              "/evil\\nrivuva-shred: x: erased: not a regular file (device, "
                              "FIFO or socket); left as it is\n");
}

// A stop signal ends the file in hand at the next chunk: it is reported with
// where it is left, the paths not reached are reported, and the status says
// which signal it was.
TEST_F(ShredCliTest, AStopSignalReportsTheFileInHandAndTheRest) {
    // 3 << 20 is 3145728 bytes, so military needs several chunks. The signal reads 0 for the first
    // three polls and 2 after that, and 128 + 2 gives exit 130.
    const std::string big = MakeFile("big", std::string(3 << 20, 'x'));
    const std::string next = MakeFile("next");
    int polls = 0;
    const auto signal = [&polls] { return ++polls > 3 ? 2 : 0; };
    EXPECT_EQ(Run({"--method", "military", big, next}, false, signal), 130);
    const std::string report = err_.str();
    EXPECT_EQ(report.rfind("rivuva-shred: " + big + ": stopped at ", 0), 0u) << report;
    EXPECT_NE(report.find("; the file is left as " + dir_.string() + "/"), std::string::npos);
    EXPECT_NE(report.find("rivuva-shred: " + next + ": not erased (stopped)\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(next));
    // Two entries remain: the stopped file, under the name it was left as, and the untouched next
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// A warning is its own line and keeps exit 0; --strict makes it a
// failure, the file being erased all the same.
TEST_F(ShredCliTest, WarningsAreLinesAndStrictMakesThemFailures) {
    // Every file-system query now reports the btrfs magic.
    platform::seams::SetFileSystemHook([](uint64_t& magic, std::string&) {
        magic = 0x9123683E;  // btrfs
        return true;
    });
    // Maps that cannot be compared: on btrfs that is an overwrite out of place.
    platform::seams::SetExtentHook(
        [](const std::string&, bool& known, std::vector<platform::FileExtent>&) { known = false; });
    // The warning appears in both runs; only the exit status changes, and the file is gone either
    // way.
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "--strict" : "plain");
        const std::string file = MakeFile("victim", std::string(20000, 'x'));
        std::vector<std::string> args = {"--method", "standard", file};
        if (strict) args.insert(args.begin(), "--strict");
        EXPECT_EQ(Run(args), strict ? kExitSomeFailed : kExitAllErased);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_NE(err_.str().find(": erased, but overwritten out of place on btrfs"),
                  std::string::npos)
            << err_.str();
    }
    platform::seams::ResetAll();
}

TEST_F(ShredCliTest, VerifyKeepsAFileThatReadsBackDifferently) {
    // Flips the lowest bit of the first byte of every read-back, so verification always sees a
    // mismatch.
    platform::seams::SetReadBackHook([](const std::string&, int64_t, uint8_t* data, size_t count) {
        if (count > 0) data[0] ^= 1;
    });
    const std::string file = MakeFile("victim", std::string(20000, 'x'));
    EXPECT_EQ(Run({"--verify", file}), kExitSomeFailed);
    EXPECT_NE(err_.str().find("verify failed"), std::string::npos) << err_.str();
    // After the reset, verification passes again on a fresh file.
    platform::seams::ResetAll();
    EXPECT_EQ(Run({"--verify", "--method=nsa", MakeFile("other", "secret")}), kExitAllErased);
}

TEST_F(ShredCliTest, FreeSpaceRefusesMemoryFileSystems) {
    // Makes every query report tmpfs, which free-space mode is expected to refuse.
    platform::seams::SetFileSystemHook([](uint64_t& magic, std::string&) {
        magic = 0x01021994;  // tmpfs
        return true;
    });
    EXPECT_EQ(Run({"--free-space", dir_.string()}), kExitSomeFailed);
    EXPECT_NE(err_.str().find("held in memory"), std::string::npos) << err_.str();
    platform::seams::ResetAll();
}

}  // namespace
}  // namespace cli
