// rivuva-shred for scripts: options, the listing and summary, the JSON
// record against its schema, lists from a stream, the dry run, write errors
// and the progress line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cli/shred/shred_cli.h"
#include "json_value.h"
#include "platform/extents.h"
#include "platform/seams.h"
#include "test_files.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using testjson::TValue;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Each test gets its own folder under the temp directory, named after the test and the process id,
// so separate test processes do not share files.
class ShredRecordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("rivuva-shred-record-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        // Clears any folder of the same name left behind by an earlier run that did not reach
        // TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Hooks set through the platform seams capture locals of the test body by reference.
        // Resetting them here keeps a later test from calling into them.
        platform::seams::ResetAll();
        fs::remove_all(dir_);
    }

    std::string Make(const std::string& name, const std::string& content = "secret") {
        WriteFile(dir_ / name, content);
        return (dir_ / name).string();
    }
    // Clears both captured streams first, so each call's output stands alone. `input` is the
    // stream read for "--files0-from -". `stopSignal` returns a signal number; the tests expect
    // the run to end with 128 plus that number once it becomes nonzero.
    int Run(const std::vector<std::string>& args, const std::string& input = {},
            const std::function<int()>& stopSignal = nullptr) {
        out_.str("");
        err_.str("");
        std::istringstream in(input);
        return RunShredCli(args, out_, err_, false, stopSignal, &in);
    }
    // Splits captured standard output at newlines; a last line without a newline still counts.
    std::vector<std::string> OutLines() const {
        std::vector<std::string> lines;
        std::istringstream in(out_.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fs::path dir_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// Each option people try, alone and bundled: what it does to a file.
TEST_F(ShredRecordTest, TheOptionTable) {
    struct TCase {
        std::vector<std::string> options;
        bool readOnly;  // the file is made read-only first
        int status;
        bool erased;
    };
    // Each usage case must also say "no pass count" on standard error (checked below).
    const std::vector<TCase> cases = {
        {{"-m", "standard"}, false, kExitAllErased, true},
        {{"-mnsa"}, false, kExitAllErased, true},
        {{"-qm", "military"}, false, kExitAllErased, true},
        {{"--one-file-system", "-m", "nsa"}, false, kExitAllErased, true},
        // Standard keeps a read-only file unless forced.
        {{"-m", "standard"}, true, kExitSomeFailed, false},
        {{"-f", "-m", "standard"}, true, kExitAllErased, true},
        {{"--force", "--method=standard"}, true, kExitAllErased, true},
        {{"-vfm", "standard"}, true, kExitAllErased, true},
        {{"-m", "military"}, true, kExitAllErased, true},
        // There is no pass count.
        {{"-n", "3"}, false, kExitUsage, false},
        {{"-vn3"}, false, kExitUsage, false},
        {{"--iterations=3"}, false, kExitUsage, false},
    };
    // Each case starts from a fresh file called "victim" and removes it at the end, so the next
    // case does not inherit this case's permissions.
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options) + (c.readOnly ? " read-only" : ""));
        const std::string file = Make("victim");
        // Setting only read bits replaces the whole mode, which takes away the owner's write
        // permission.
        if (c.readOnly) fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        std::vector<std::string> args = c.options;
        args.push_back(file);
        EXPECT_EQ(Run(args), c.status) << err_.str();
        EXPECT_EQ(fs::exists(file), !c.erased);
        if (c.status == kExitUsage) {
            EXPECT_NE(err_.str().find("no pass count"), std::string::npos) << err_.str();
        }
        // A refused read-only file must keep its mode: the run may not leave it writable.
        if (c.readOnly && !c.erased) {
            EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
        }
        fs::remove(file);
    }
}

TEST_F(ShredRecordTest, HelpListsEveryShortForm) {
    ASSERT_EQ(Run({"-h"}), kExitAllErased);
    for (const char* form :
         {"-m, --method", "-f, --force", "-v, --verbose", "-q, --quiet", "-h, --help", "--summary",
          "--report FILE", "--files0-from FILE", "--dry-run", "--one-file-system"}) {
        EXPECT_NE(out_.str().find(form), std::string::npos) << form;
    }
}

// A stream that refuses every byte, as standard output on /dev/full does.
class TFullBuffer : public std::streambuf {
  protected:
    // Returning eof from overflow makes every write fail and sets badbit on the ostream, just as
    // writing to a full device does.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(ShredRecordTest, AWriteErrorOnStandardOutputExitsWith1) {
    const std::string file = Make("victim");
    struct TCase {
        std::vector<std::string> args;
        bool erased;
    };
    // The first two cases only print; the last three still erase the file, because the write error
    // concerns the output, not the erasing.
    for (const TCase& c : std::vector<TCase>{{{"--version"}, false},
                                             {{"--help"}, false},
                                             {{"-v", file}, true},
                                             {{"--summary", file}, true},
                                             {{"--report", "-", file}, true}}) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // An earlier case erased the file, so it is made again before each case.
        if (!fs::exists(file)) Make("victim");
        TFullBuffer full;
        std::ostream out(&full);
        std::ostringstream err;
        EXPECT_EQ(RunShredCli(c.args, out, err, false), kExitSomeFailed);
        EXPECT_EQ(err.str(), "rivuva-shred: standard output: write error\n");
        EXPECT_EQ(fs::exists(file), !c.erased);
    }
}

TEST_F(ShredRecordTest, NothingOnSuccessUnlessAskedThenListingAndSummary) {
    // The set adds up to 2048 + 1000 + 24 = 3072 bytes = 3.0 KiB in three files, plus "folder" and
    // "folder/sub". That gives the "3 files and 2 folders" in the summary.
    const auto makeSet = [this] {
        WriteFile(dir_ / "folder" / "one", std::string(1000, 'x'));
        WriteFile(dir_ / "folder" / "sub" / "two", std::string(24, 'y'));
        return std::vector<std::string>{Make("file", std::string(2048, 'z')),
                                        (dir_ / "folder").string()};
    };
    const std::string folder = (dir_ / "folder").string();

    std::vector<std::string> paths = makeSet();
    // Without -v or --summary, a fully successful run prints nothing at all.
    ASSERT_EQ(Run({"-m", "nsa", paths[0], paths[1]}), kExitAllErased) << err_.str();
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "");

    paths = makeSet();
    ASSERT_EQ(Run({"--summary", "-m", "nsa", paths[0], paths[1]}), kExitAllErased);
    std::vector<std::string> lines = OutLines();
    ASSERT_EQ(lines.size(), 1u) << out_.str();
    const std::regex summary(
        "rivuva-shred: 3 files and 2 folders erased, 3\\.0 KiB, method nsa, verify off, "
        "0 warnings, 0 failures, [0-9]+\\.[0-9] s");
    EXPECT_TRUE(std::regex_match(lines[0], summary)) << lines[0];

    paths = makeSet();
    const std::string missing = (dir_ / "missing").string();
    // The missing operand adds one failure and a line on standard error. -v lists every entry on
    // standard output, followed by the summary line.
    ASSERT_EQ(Run({"-v", "--verify", "-m", "nsa", paths[0], paths[1], missing}), kExitSomeFailed);
    lines = OutLines();
    ASSERT_EQ(lines.size(), 6u) << out_.str();
    // Files as they are erased, each folder after what it held.
    EXPECT_EQ(lines[0], paths[0] + ": erased");
    // Indices 1 to 4 are compared as a set, because the order inside the walk is not fixed. Index
    // 4 must still be the folder itself, after everything it held.
    const std::set<std::string> inside(lines.begin() + 1, lines.begin() + 5);
    EXPECT_EQ(inside, (std::set<std::string>{folder + "/one: erased", folder + "/sub/two: erased",
                                             folder + "/sub: erased", folder + ": erased"}));
    EXPECT_EQ(lines[4], folder + ": erased");
    // With one failure the summary uses the singular "1 failure", and "verify on" reflects
    // --verify.
    EXPECT_NE(lines[5].find("3 files and 2 folders erased, 3.0 KiB, method nsa, verify on, "
                            "0 warnings, 1 failure, "),
              std::string::npos)
        << lines[5];
    EXPECT_EQ(err_.str(), "rivuva-shred: " + missing + ": no such file or folder\n");
}

// What the manual page promises of each record: its fields, their types
// and values. Checked for every line of a report.
void ExpectEntrySchema(const TValue& line) {
    using T = TValue::TType;
    // Each outcome listed here is one of the values the record may carry.
    static const std::set<std::string> kOutcomes = {
        "erased",    "erased with warnings",        "not erased", "stopped",
        "not found", "changed since it was listed", "would erase"};
    static const std::regex kTime(
        "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z");
    static const std::regex kHex("([0-9a-f]{2})+");
    ASSERT_EQ(line.type, T::kObject);
    std::set<std::string> allowed = {"record",  "path",     "kind",    "size",   "method",
                                     "passes",  "verified", "outcome", "reason", "warnings",
                                     "left_as", "operand",  "started", "ended"};
    // These three fields may be absent. Every other allowed field is required on every entry.
    for (const char* optional : {"path_hex", "left_as_hex", "file_system"})
        allowed.insert(optional);
    for (const std::string& name : line.order) EXPECT_TRUE(allowed.count(name)) << "field " << name;
    for (const std::string& name : allowed) {
        if (name != "path_hex" && name != "left_as_hex" && name != "file_system") {
            ASSERT_TRUE(line.Has(name)) << "no field " << name;
        }
    }
    EXPECT_EQ(line["path"].type, T::kString);
    if (line.Has("path_hex")) {
        EXPECT_TRUE(std::regex_match(line["path_hex"].text, kHex));
    }
    EXPECT_TRUE(
        std::set<std::string>({"file", "folder", "link", "other"}).count(line["kind"].text));
    EXPECT_TRUE(line["size"].type == T::kNumber && line["size"].integer &&
                line["size"].number >= 0);
    EXPECT_TRUE(line["method"].type == T::kNull ||
                std::set<std::string>({"standard", "military", "nsa"}).count(line["method"].text));
    EXPECT_TRUE(line["passes"].type == T::kNumber && line["passes"].integer);
    EXPECT_EQ(line["verified"].type, T::kBool);
    const std::string& outcome = line["outcome"].text;
    EXPECT_TRUE(kOutcomes.count(outcome)) << outcome;
    // Only the three outcomes where the entry went, or would go, have a null reason. Every other
    // outcome must give its reason as a string.
    const bool erased =
        outcome == "erased" || outcome == "erased with warnings" || outcome == "would erase";
    EXPECT_EQ(line["reason"].type, erased ? T::kNull : T::kString) << outcome;
    ASSERT_EQ(line["warnings"].type, T::kArray);
    // The warnings list is non-empty exactly when the outcome is "erased with warnings".
    EXPECT_EQ(line["warnings"].items.empty(), outcome != "erased with warnings");
    for (const TValue& warning : line["warnings"].items) EXPECT_EQ(warning.type, T::kString);
    EXPECT_TRUE(line["left_as"].type == T::kNull || line["left_as"].type == T::kString);
    EXPECT_EQ(line["operand"].type, T::kBool);
    // Only entries named as operands carry file_system.
    EXPECT_EQ(line.Has("file_system"), line["operand"].boolean);
    for (const char* time : {"started", "ended"}) {
        EXPECT_TRUE(std::regex_match(line[time].text, kTime)) << line[time].text;
    }
    // In this fixed-width UTC format, comparing the strings orders them by time.
    EXPECT_LE(line["started"].text, line["ended"].text);
}

// Checks the closing run record. Eighteen fields are checked by name and type here. The count of
// 21 below also requires three more fields, whose types are not checked.
void ExpectRunSchema(const TValue& line) {
    using T = TValue::TType;
    ASSERT_EQ(line.type, T::kObject);
    for (const char* name : {"tool", "version"}) EXPECT_EQ(line[name].type, T::kString) << name;
    for (const char* name : {"host", "user"}) {
        EXPECT_TRUE(line[name].type == T::kString || line[name].type == T::kNull) << name;
    }
    for (const char* name :
         {"uid", "operands", "files", "folders", "bytes", "warnings", "failures", "exit_status"}) {
        EXPECT_TRUE(line[name].type == T::kNumber && line[name].integer) << name;
    }
    for (const char* name : {"verify", "force_links", "dry_run", "stopped"}) {
        EXPECT_EQ(line[name].type, T::kBool) << name;
    }
    EXPECT_TRUE(std::set<std::string>({"standard", "military", "nsa"}).count(line["method"].text));
    ASSERT_EQ(line["file_systems"].type, T::kObject);
    // file_systems maps each name to an integer count.
    for (const auto& [name, count] : line["file_systems"].fields) {
        EXPECT_TRUE(count.type == T::kNumber && count.integer) << name;
    }
    EXPECT_EQ(line.fields.size(), 21u);
}

// Entry lines of a report, then the run line; each checked.
std::pair<std::vector<TValue>, TValue> ReadReport(const std::string& text) {
    std::vector<TValue> entries;
    std::istringstream in(text);
    std::vector<TValue> lines;
    // Each line is parsed on its own. A line that is not JSON is reported and skipped, so the
    // lines after it are still checked.
    for (std::string line; std::getline(in, line);) {
        SCOPED_TRACE(line);
        try {
            lines.push_back(testjson::Parse(line));
        } catch (const std::exception& error) {
            ADD_FAILURE() << "not JSON: " << error.what();
        }
    }
    if (lines.empty()) {
        ADD_FAILURE() << "an empty report";
        return {};
    }
    // Every line but the last must be an entry; the last must be the run record.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["record"].text, "entry");
        ExpectEntrySchema(lines[i]);
        entries.push_back(lines[i]);
    }
    EXPECT_EQ(lines.back()["record"].text, "run");
    ExpectRunSchema(lines.back());
    return {entries, lines.back()};
}

// A run with every kind of outcome, its record read back against the
// schema: erased, erased with a warning, not erased, not found, a name
// that is not UTF-8, a folder, and a file a stop signal ended.
TEST_F(ShredRecordTest, TheRecordOfAMixedRunFollowsTheSchema) {
    const std::string plain = Make("plain", std::string(5000, 'p'));
    const std::string warned = Make("warned", std::string(5000, 'w'));
    // Its name holds byte 0xE9, which is not UTF-8 by itself. The report is expected to give it a
    // path_hex.
    const std::string latin1 = Make("caf\xe9", "x");
    WriteFile(dir_ / "folder" / "inner", "inner");
    const std::string folder = (dir_ / "folder").string();
    const std::string fifo = (dir_ / "fifo").string();
    // A FIFO is not a regular file, so it is expected to end "not erased".
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    const std::string missing = (dir_ / "missing").string();
    // 3 MiB, so that the write hook below can fire past the 1 MiB offset while this file is still
    // being written.
    const std::string big = Make("big", std::string(3 << 20, 'b'));
    const std::string report = (dir_ / "report.jsonl").string();

    // The warned file's blocks seem to move during the overwrite.
    std::map<std::string, int> maps;
    // The first extent map of the warned file passes untouched. From the second call on, the hook
    // replaces it with a different, known extent list.
    platform::seams::SetExtentHook(
        [&maps](const std::string& path, bool& known, std::vector<platform::FileExtent>& extents) {
            if (path.find("warned") == std::string::npos || ++maps[path] < 2) return;
            known = true;
            extents = {platform::FileExtent{0, 1 << 30, 8192, 0}};
        });
    // A stop signal once the big file is half written.
    std::atomic<int> signal = 0;
    // Raises signal 2 once a write to the big file reaches 1 MiB. The callback passed to Run then
    // returns it.
    platform::seams::SetWriteHook([&signal](const std::string& path, int64_t offset, size_t) {
        if (path.find("big") != std::string::npos && offset >= (1 << 20)) signal = 2;
        return 0u;
    });
    // The big file is the only name in the list stream. It counts as the seventh operand after the
    // six given on the command line.
    const int status = Run({"-m", "standard", "--report", report, "--files0-from", "-", plain,
                            warned, latin1, folder, fifo, missing},
                           big + '\0', [&signal] { return signal.load(); });
    // 130 is 128 + 2, the signal the write hook raised.
    EXPECT_EQ(status, 130) << err_.str();

    const auto [entries, run] = ReadReport(ReadFile(report));
    std::map<std::string, std::string> outcomes;
    for (const TValue& entry : entries) {
        // Entries with a path_hex are keyed by it, so the Latin-1 name is matched by its bytes.
        outcomes[entry.Has("path_hex") ? "hex:" + entry["path_hex"].text : entry["path"].text] =
            entry["outcome"].text;
    }
    // Two lowercase hex digits per byte, the form kHex accepts. `digits` holds the two digits plus
    // the terminating NUL.
    const std::string hexName = [&latin1] {
        std::string hex;
        char digits[3];
        for (const unsigned char c : latin1) {
            std::snprintf(digits, sizeof digits, "%02x", c);
            hex += digits;
        }
        return hex;
    }();
    EXPECT_EQ(outcomes[plain], "erased");
    EXPECT_EQ(outcomes[warned], "erased with warnings");
    EXPECT_EQ(outcomes["hex:" + hexName], "erased");
    EXPECT_EQ(outcomes[folder + "/inner"], "erased");
    EXPECT_EQ(outcomes[folder], "erased");
    EXPECT_EQ(outcomes[fifo], "not erased");
    EXPECT_EQ(outcomes[missing], "not found");
    EXPECT_EQ(outcomes[big], "stopped");
    // Every key was filled once, so no path appears in two entries.
    EXPECT_EQ(entries.size(), outcomes.size());
    for (const TValue& entry : entries) {
        const std::string& path = entry["path"].text;
        if (path == plain) {
            EXPECT_EQ(entry["method"].text, "standard");
            // The standard method is recorded with three passes.
            EXPECT_EQ(entry["passes"].number, 3);
            EXPECT_EQ(entry["size"].number, 5000);
            EXPECT_TRUE(entry["operand"].boolean);
            EXPECT_EQ(entry["file_system"].type, TValue::TType::kString);
        }
        if (path == folder + "/inner") {
            EXPECT_FALSE(entry["operand"].boolean);
        }
        if (path == big) {
            EXPECT_NE(entry["reason"].text.find("stopped"), std::string::npos);
        }
    }
    EXPECT_EQ(run["tool"].text, "rivuva-shred");
    EXPECT_EQ(run["method"].text, "standard");
    EXPECT_EQ(run["files"].number, 4);  // plain, warned, the Latin-1 name, inner
    EXPECT_EQ(run["folders"].number, 1);
    // plain 5000 + warned 5000 + the Latin-1 file's "x" 1 + inner's "inner" 5. The stopped 3 MiB
    // file is not counted.
    EXPECT_EQ(run["bytes"].number, 5000 + 5000 + 1 + 5);
    EXPECT_EQ(run["warnings"].number, 1);
    // The fourth failure stands for the rest of the list that was never read.
    EXPECT_EQ(run["failures"].number, 4);  // fifo, missing, big, the list not read further
    EXPECT_EQ(run["operands"].number, 7);
    EXPECT_TRUE(run["stopped"].boolean);
    EXPECT_EQ(run["exit_status"].number, 130);
    EXPECT_TRUE(fs::exists(big));
}

TEST_F(ShredRecordTest, ADryRunTouchesNothingAndSaysWhatWouldGo) {
    WriteFile(dir_ / "tree" / "a", "a");
    WriteFile(dir_ / "tree" / "sub" / "b", std::string(100, 'b'));
    fs::create_directories(dir_ / "tree" / "empty");
    fs::create_symlink(dir_ / "tree" / "a", dir_ / "tree" / "link");
    WriteFile(dir_ / "kept" / "c", "c");
    ASSERT_EQ(std::system(("mkfifo '" + (dir_ / "kept" / "fifo").string() + "'").c_str()), 0);
    const std::string file = Make("file", "file");
    fs::permissions(file, fs::perms::owner_read);
    // Records, for every entry under dir_, its type and permission bits, plus contents and
    // modification time for regular files. symlink_status describes the link itself, so any write,
    // chmod or removal shows as a difference.
    const auto snapshot = [this] {
        std::map<std::string, std::string> state;
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            const fs::file_status status = fs::symlink_status(entry.path());
            std::string what = std::to_string(static_cast<int>(status.type())) + " " +
                               std::to_string(static_cast<int>(status.permissions()));
            if (fs::is_regular_file(status)) {
                what +=
                    " " + ReadFile(entry.path()) + " " +
                    std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count());
            }
            state[entry.path().string()] = what;
        }
        return state;
    };
    const auto before = snapshot();

    // "--report -" writes the JSON lines to standard output among the -v lines. The loop below
    // keeps only the lines that begin with '{'.
    const int status = Run({"--dry-run", "-v", "--report", "-", "-m", "standard",
                            (dir_ / "tree").string(), (dir_ / "kept").string(), file});
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(status, kExitSomeFailed);  // the FIFO would stay, and so would its folder

    std::map<std::string, std::string> outcomes;
    std::istringstream in(out_.str());
    std::string report;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("{", 0) == 0) report += line + "\n";
    }
    const auto [entries, run] = ReadReport(report);
    for (const TValue& entry : entries) outcomes[entry["path"].text] = entry["outcome"].text;
    const std::string tree = (dir_ / "tree").string();
    const std::string kept = (dir_ / "kept").string();
    // The link counts as a file: a, sub/b, link and c make the 4 files below, and tree, sub and
    // empty make the 3 folders.
    EXPECT_EQ(outcomes, (std::map<std::string, std::string>{
                            {tree + "/a", "would erase"},
                            {tree + "/sub/b", "would erase"},
                            {tree + "/sub", "would erase"},
                            {tree + "/empty", "would erase"},
                            {tree + "/link", "would erase"},
                            {tree, "would erase"},
                            {kept + "/c", "would erase"},
                            {kept + "/fifo", "not erased"},
                            {kept, "not erased"},
                            {file, "not erased"},  // read-only, and Standard without -f
                        }));
    EXPECT_TRUE(run["dry_run"].boolean);
    EXPECT_EQ(run["files"].number, 4);
    EXPECT_EQ(run["folders"].number, 3);
    EXPECT_NE(out_.str().find(tree + "/sub/b: would erase\n"), std::string::npos);
    EXPECT_NE(out_.str().find("4 files and 3 folders would be erased"), std::string::npos);
    EXPECT_NE(err_.str().find(kept + "/fifo: not a regular file"), std::string::npos) << err_.str();

    // With -f the read-only file would go; still nothing is touched.
    EXPECT_EQ(Run({"--dry-run", "-f", "-v", "-m", "standard", file}), kExitAllErased);
    EXPECT_EQ(out_.str().rfind(file + ": would erase\n", 0), 0u) << out_.str();
    EXPECT_EQ(snapshot(), before);

    // A relative folder operand names its entries from where the run started,
    // not from inside the folder it walks.
    const fs::path started = fs::current_path();
    // The working folder is restored straight after Run, before any checks, so the rest of the
    // test runs from where it started.
    fs::current_path(dir_);
    const int relative = Run({"--dry-run", "-v", "tree"});
    fs::current_path(started);
    EXPECT_EQ(relative, kExitAllErased);
    EXPECT_NE(out_.str().find(tree + "/sub/b: would erase\n"), std::string::npos) << out_.str();
    EXPECT_EQ(snapshot(), before);
}

// Names from a stream, combined with operands: each erased as it is read,
// an empty entry an error of its own, the last name without its NUL.
TEST_F(ShredRecordTest, NamesFromAStream) {
    const std::string operand = Make("operand");
    const std::string first = Make("first");
    const std::string second = Make("with\nnewline");
    const std::string last = Make("last");
    // The list is first, then an empty entry (entry 2), then a name containing a newline, and last
    // a name with no trailing NUL.
    const std::string list = first + '\0' + '\0' + second + '\0' + last;
    EXPECT_EQ(Run({"-m", "nsa", "--files0-from", "-", operand}, list), kExitSomeFailed);
    // Entries are split on NUL only, so the newline in a name is not an error. Only the empty
    // entry is reported, and the run still erases the other names.
    EXPECT_EQ(err_.str(), "rivuva-shred: -: entry 2: empty name\n");
    for (const std::string& path : {operand, first, second, last}) EXPECT_FALSE(fs::exists(path));

    const std::string listFile = (dir_ / "list").string();
    WriteFile(listFile, Make("from-file") + '\0');
    EXPECT_EQ(Run({"-m", "nsa", "--files0-from=" + listFile}), kExitAllErased) << err_.str();
    EXPECT_FALSE(fs::exists(dir_ / "from-file"));

    // Once stopped, the rest of a list is not read: one line says so.
    const std::string stopHere = Make("stop-here", std::string(3 << 20, 's'));
    const std::string notReached = Make("not-reached");
    std::atomic<int> signal = 0;
    // Raises signal 15 on any write to stop-here past offset 0.
    platform::seams::SetWriteHook([&signal](const std::string& path, int64_t offset, size_t) {
        if (path.find("stop-here") != std::string::npos && offset > 0) signal = 15;
        return 0u;
    });
    EXPECT_EQ(Run({"-m", "standard", "--files0-from", "-"}, stopHere + '\0' + notReached + '\0',
                  [&signal] { return signal.load(); }),
              128 + 15);
    // Reset at once, so the later runs in this test erase without the hook.
    platform::seams::ResetAll();
    EXPECT_NE(err_.str().find("rivuva-shred: -: stopped; the list was not read past entry 1\n"),
              std::string::npos)
        << err_.str();
    EXPECT_TRUE(fs::exists(notReached));

    // A list that cannot be read stops the run before anything is erased.
    const std::string kept = Make("kept");
    // An unreadable list fails the run before the operand is touched. The same holds for a report
    // path in a folder that does not exist.
    EXPECT_EQ(Run({"--files0-from", (dir_ / "no-list").string(), kept}), kExitSomeFailed);
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(Run({"--report", (dir_ / "no" / "such" / "folder").string(), kept}), kExitSomeFailed);
    EXPECT_TRUE(fs::exists(kept));
}

// A record kept inside a folder it erases is erased with it: a failure,
// never a run that says it kept a record.
TEST_F(ShredRecordTest, ARecordErasedWithThePathsIsAFailure) {
    WriteFile(dir_ / "folder" / "file", "x");
    const std::string folder = (dir_ / "folder").string();
    // The record file lies inside the folder being erased.
    EXPECT_EQ(Run({"-m", "nsa", "--report", folder + "/record.jsonl", folder}), kExitSomeFailed);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(err_.str(),
              "rivuva-shred: " + folder +
                  "/record.jsonl: erased with the paths it records; no record is kept\n");
}

// A report file is never written through a link planted under its name.
TEST_F(ShredRecordTest, TheReportFileIsNotWrittenThroughALink) {
    const std::string target = Make("target", "kept");
    fs::create_symlink(target, dir_ / "report");
    const std::string file = Make("victim");
    // Refusing to write through the link fails the run before the victim is erased, and the link's
    // target keeps its contents.
    EXPECT_EQ(Run({"--report", (dir_ / "report").string(), file}), kExitSomeFailed);
    EXPECT_EQ(ReadFile(target), "kept");
    EXPECT_TRUE(fs::exists(file));
}

// The line on a terminal: the share of all passes, never going back, at
// most ten times a second, cleared at the end.
TEST(ProgressLineTest, MonotonicOverAllPassesAndThrottled) {
    std::ostringstream err;
    int64_t now = 0;
    // The clock is injected as a lambda reading `now` in milliseconds, so the throttle can be
    // driven without waiting.
    TProgressLine line(err, true, [&now] { return now; });
    line.Begin("file", 1000, 7);
    int draws = 0;
    for (int pass = 1; pass <= 7; ++pass) {
        for (int64_t done = 0; done <= 1000; done += 100) {
            // Seven passes of 11 reports each is 77 calls, one every 5 ms, covering 5 to 385 ms.
            // Drawing at most once per 100 ms gives the four draws checked below.
            now += 5;  // 77 reports in 385 ms
            line.Bytes(pass, 7, done, 1000);
        }
    }
    line.End();
    const std::string text = err.str();
    // Each draw starts with a carriage return and the ANSI erase-line sequence, so the line is
    // rewritten in place.
    std::regex drawn("\r\033\\[Krivuva-shred: file: pass ([1-7])/7, ([0-9]+) %");
    int lastPass = 0, lastPercent = -1;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), drawn);
         it != std::sregex_iterator(); ++it) {
        ++draws;
        const int pass = std::stoi((*it)[1]), percent = std::stoi((*it)[2]);
        EXPECT_GE(pass, lastPass);
        EXPECT_GE(percent, lastPercent);
        lastPass = pass;
        lastPercent = percent;
    }
    EXPECT_EQ(draws, 4);  // at 0, 100, 200 and 300 ms
    // The percent counts finished passes too. Halfway through pass 6 of 7 is (5 + 0.5) / 7, about
    // 79 %, so the last draw must show at least 70.
    EXPECT_GE(lastPercent, 70);
    // The last four characters are the carriage return and the erase-line sequence that clear the
    // line.
    EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");

    std::ostringstream off;
    // A line built with false writes nothing, whatever it is told.
    TProgressLine disabled(off, false);
    disabled.Begin("file", 1000, 1);
    disabled.Bytes(1, 1, 1000, 1000);
    disabled.End();
    EXPECT_EQ(off.str(), "");
}

}  // namespace
}  // namespace cli
