/*
 * Defines the shared table of row cases and the helpers that run one of them. MakeCases builds
 * each case from a setup that makes files and returns the row's path, an optional change between
 * listing and erasing, an optional hook run inside the first file's method, the expected verdict
 * and texts, and a check of the disk afterwards. RunCase lists the row, applies the change, then
 * erases either in this process or in a child that has dropped to another user. Expand fills the
 * placeholders of an expected text from the outcome, so callers compare against the erase layer's
 * own paths and reasons.
 */
#include "row_cases.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/seams.h"
#include "shred/dispatch.h"
#include "shred/target.h"
#include "shred/three_pass.h"
#include "test_files.h"

namespace erasure::testing {

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

void MakeReadOnly(const fs::path& path) {
    // perm_options::replace sets exactly these bits, so the file ends as 0440 whatever mode it
    // had, with no write bit for anyone.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
}

// A path longer than the system resolves in one piece: folders entered one
// by one, so each step stays short.
std::string MakeOverLongPath(const fs::path& work) {
    const std::string level(200, 'd');
    fs::path path = work;
    // Only builds the name in memory: 22 levels of 200 characters give more than 4400 characters,
    // past Linux's 4096-byte PATH_MAX.
    for (int i = 0; i < 22; ++i) path /= level;
    // The working folder is changed for the walk down, so it is saved here and put back once the
    // file is written.
    const fs::path saved = fs::current_path();
    fs::current_path(work);
    for (int i = 0; i < 22; ++i) {
        // Each call gets a 200-character relative name, so no single system call sees the whole
        // over-long path.
        fs::create_directory(level);
        fs::current_path(level);
    }
    // Relative to the innermost folder, so the file lands at the bottom of the chain.
    WriteFile("deep", "deep content");
    fs::current_path(saved);
    return (path / "deep").string();
}

// The reason the standard method gives for a read-only file, used in the expected texts of the
// cases that keep one.
const std::string kReadOnly = shred::kReadOnlyUnderStandard;

// A disk that raises on the first write of the file: the report must carry
// the exception's own words, whichever method was writing.
void RaiseOnWrite(const fs::path&) {
    // The hook throws for every write, whatever path, offset or size it is given.
    platform::seams::SetWriteHook([](const std::string&, int64_t, size_t) -> uint32_t {
        throw std::runtime_error("the storage went away");
    });
}

// A write that fails, then a mode that cannot be put back: the file stays,
// and writable, which the user must hear of.
void FailWriteAndModeRestore(const fs::path&) {
    // Every write returns a write fault.
    platform::seams::SetWriteHook(
        [](const std::string&, int64_t, size_t) { return platform::kErrorWriteFault; });
    // Mode changes fail with EPERM only when the owner-write bit 0200 is clear: making the file
    // writable (for example 0640) succeeds, but putting back its read-only mode (for example 0440)
    // fails.
    platform::seams::SetModeHook(
        [](const std::string&, uint32_t mode) { return (mode & 0200) == 0 ? EPERM : 0; });
}

// Built from the same EPERM that the mode hook returns, so the expected warning matches the text
// the erase layer derives from that error.
const std::string kModeWarning = std::string(shred::kModeNotRestored) + ": " + std::strerror(EPERM);

std::vector<TRowCase> MakeCases() {
    std::vector<TRowCase> cases;
    // Fields follow TRowCase's order: name, method, make, meanwhile, duringFirstFile, stop flag,
    // other-user flag, verdict, reason, standard-error lines, result details, check. Here make
    // returns a path that is never created.
    cases.push_back(
        {"Missing", wmMilitary, [](const fs::path& work) { return (work / "missing").string(); },
         nullptr, nullptr, false, false, TVerdict::kNotFound, "no such file or folder",
         "rivuva-shred: {row}: no such file or folder\n", "Not found:\n{row}", nullptr});
    cases.push_back({"UndecodableBytes", wmMilitary,
                     [](const fs::path& work) {
                         // Two names that differ only in their final bytes; the erase must remove
                         // the file by its exact bytes and leave the other one untouched.
                         WriteFile(work / "caf\xE9", "the real file");
                         WriteFile(work / "caf\xEF\xBF\xBD", "a decoy under the replacement mark");
                         return (work / "caf\xE9").string();
                     },
                     nullptr, nullptr, false, false, TVerdict::kErased, "", "", "",
                     [](const fs::path& work) {
                         EXPECT_FALSE(fs::exists(work / "caf\xE9"));
                         EXPECT_EQ(ReadFile(work / "caf\xEF\xBF\xBD"),
                                   "a decoy under the replacement mark");
                     }});
    cases.push_back({"OverLongPath", wmMilitary, MakeOverLongPath, nullptr, nullptr, false, false,
                     TVerdict::kNotErased, "File name too long",
                     "rivuva-shred: {row}: File name too long\n",
                     "Not erased:\n{row}: File name too long", nullptr});
    // Run as another user (the second flag is true): private is 0700 and owned by the test's user,
    // so the listed file cannot be reached and must keep its content.
    cases.push_back({"UnreadableParent", wmMilitary,
                     [](const fs::path& work) {
                         WriteFile(work / "private" / "file", "kept from others");
                         ::chmod((work / "private").c_str(), 0700);
                         return (work / "private" / "file").string();
                     },
                     nullptr, nullptr, false, true, TVerdict::kNotErased, "Permission denied",
                     "rivuva-shred: {row}: Permission denied\n",
                     "Not erased:\n{row}: Permission denied",
                     [](const fs::path& work) {
                         EXPECT_EQ(ReadFile(work / "private" / "file"), "kept from others");
                     }});
    // Between listing and erasing, the parent folder is moved aside and a link to outside takes
    // its name; the erase must report the change instead of following the link, so both files keep
    // their content.
    cases.push_back({"SwappedParent", wmMilitary,
                     [](const fs::path& work) {
                         WriteFile(work / "shared" / "a" / "secret", "listed content");
                         WriteFile(work / "outside" / "secret", "outside content");
                         return (work / "shared" / "a" / "secret").string();
                     },
                     [](const fs::path& work) {
                         fs::rename(work / "shared" / "a", work / "shared" / "a-moved");
                         fs::create_directory_symlink(work / "outside", work / "shared" / "a");
                     },
                     nullptr, false, false, TVerdict::kChanged, "changed since it was listed",
                     "rivuva-shred: {row}: changed since it was listed\n",
                     "Not erased:\n{row}: changed since it was listed",
                     [](const fs::path& work) {
                         EXPECT_EQ(ReadFile(work / "outside" / "secret"), "outside content");
                         EXPECT_EQ(ReadFile(work / "shared" / "a-moved" / "secret"),
                                   "listed content");
                     }});
    // The same swap, with the folder itself as the row: the link, the folder that was moved aside
    // and outside's file all survive.
    cases.push_back({"FolderRowSwappedForALink", wmMilitary,
                     [](const fs::path& work) {
                         WriteFile(work / "shared" / "a" / "listed", "listed content");
                         WriteFile(work / "outside" / "kept", "outside content");
                         return (work / "shared" / "a").string();
                     },
                     [](const fs::path& work) {
                         fs::rename(work / "shared" / "a", work / "shared" / "a-moved");
                         fs::create_directory_symlink(work / "outside", work / "shared" / "a");
                     },
                     nullptr, false, false, TVerdict::kChanged, "changed since it was listed",
                     "rivuva-shred: {row}: changed since it was listed\n",
                     "Not erased:\n{row}: changed since it was listed",
                     [](const fs::path& work) {
                         EXPECT_EQ(ReadFile(work / "outside" / "kept"), "outside content");
                         EXPECT_TRUE(fs::is_symlink(work / "shared" / "a"));
                         EXPECT_EQ(ReadFile(work / "shared" / "a-moved" / "listed"),
                                   "listed content");
                     }});
    cases.push_back(
        {"MovedAsideFile", wmMilitary,
         [](const fs::path& work) {
             WriteFile(work / "file", "moved aside");
             return (work / "file").string();
         },
         [](const fs::path& work) { fs::rename(work / "file", work / "aside"); }, nullptr, false,
         false, TVerdict::kNotFound, "no such file or folder",
         "rivuva-shred: {row}: no such file or folder\n", "Not found:\n{row}",
         [](const fs::path& work) { EXPECT_EQ(ReadFile(work / "aside"), "moved aside"); }});
    cases.push_back(
        {"MadeAgainUnderTheName", wmMilitary,
         [](const fs::path& work) {
             WriteFile(work / "file", "listed");
             return (work / "file").string();
         },
         [](const fs::path& work) {
             // A new file under the listed name is told apart from the listed one, so it is
             // reported as changed and kept.
             fs::remove(work / "file");
             WriteFile(work / "file", "another file");
         },
         nullptr, false, false, TVerdict::kChanged, "changed since it was listed",
         "rivuva-shred: {row}: changed since it was listed\n",
         "Not erased:\n{row}: changed since it was listed",
         [](const fs::path& work) { EXPECT_EQ(ReadFile(work / "file"), "another file"); }});
    cases.push_back(
        {"WalkWithTheFolderMovedAway", wmStandard,
         [](const fs::path& work) {
             WriteFile(work / "tree" / "locked", "locked");
             MakeReadOnly(work / "tree" / "locked");
             for (const char* name : {"f1", "f2", "f3", "f4"})
                 WriteFile(work / "tree" / name, name);
             return (work / "tree").string();
         },
         nullptr, [](const fs::path& work) { fs::rename(work / "tree", work / "tree-moved"); },
         false, false, TVerdict::kNotErased,
         "the folder was moved away while it was erased; 1 entry in it could not "
         "be erased",
         "rivuva-shred: {row}/locked: " + kReadOnly + "\nrivuva-shred: {row}: {reason}\n",
         "Not erased:\n{row}: {reason}\n    {row}/locked: " + kReadOnly,
         [](const fs::path& work) {
             EXPECT_EQ(ReadFile(work / "tree-moved" / "locked"), "locked");
             for (const char* name : {"f1", "f2", "f3", "f4"}) {
                 EXPECT_FALSE(fs::exists(work / "tree-moved" / name)) << name;
             }
         }});
    cases.push_back(
        {"StoppedWalk", wmMilitary,
         [](const fs::path& work) {
             // 2 << 20 is 2097152 bytes, enough that the stop set at the first progress report
             // lands during the overwrite.
             WriteFile(work / "tree" / "big", std::string(2 << 20, 'b'));
             return (work / "tree").string();
         },
         nullptr, nullptr, true, false, TVerdict::kStopped,
         "stopped; the rest of the folder is left as it is",
         "rivuva-shred: {row}/big: {entry}\nrivuva-shred: {row}: {reason}\n",
         "Not erased:\n{row}: {reason}\n    {row}/big: {entry}",
         [](const fs::path& work) {
             EXPECT_FALSE(fs::exists(work / "tree" / "big"));
             // The file's name is gone, yet the folder holds exactly one other entry; its reason
             // fills "{entry}" in the expected texts.
             EXPECT_EQ(
                 std::distance(fs::directory_iterator(work / "tree"), fs::directory_iterator()), 1);
         }});
    cases.push_back({"ReadOnlyFileInAFolder", wmStandard,
                     [](const fs::path& work) {
                         WriteFile(work / "repo" / "objects" / "ab" / "locked", "object");
                         MakeReadOnly(work / "repo" / "objects" / "ab" / "locked");
                         WriteFile(work / "repo" / "README", "readme");
                         // The walk continues past the refused file: README and the later zz
                         // folder are erased, and only the refused file's folders stay.
                         WriteFile(work / "repo" / "zz" / "later", "later");
                         return (work / "repo").string();
                     },
                     nullptr, nullptr, false, false, TVerdict::kNotErased,
                     "1 entry in it could not be erased; the folder is left in place",
                     "rivuva-shred: {row}/objects/ab/locked: " + kReadOnly +
                         "\nrivuva-shred: {row}: {reason}\n",
                     "Not erased:\n{row}: {reason}\n    {row}/objects/ab/locked: " + kReadOnly,
                     [](const fs::path& work) {
                         EXPECT_EQ(ReadFile(work / "repo" / "objects" / "ab" / "locked"), "object");
                         EXPECT_FALSE(fs::exists(work / "repo" / "README"));
                         EXPECT_FALSE(fs::exists(work / "repo" / "zz"));
                     }});
    cases.push_back({"Fifo", wmMilitary,
                     [](const fs::path& work) {
                         ::mkfifo((work / "pipe").c_str(), 0600);
                         return (work / "pipe").string();
                     },
                     nullptr, nullptr, false, false, TVerdict::kNotErased,
                     "not a regular file (device, FIFO or socket); left as it is",
                     "rivuva-shred: {row}: {reason}\n", "Not erased:\n{row}: {reason}",
                     [](const fs::path& work) { EXPECT_TRUE(fs::is_fifo(work / "pipe")); }});
    cases.push_back(
        {"LeftoverAfterAStop", wmMilitary,
         [](const fs::path& work) {
             WriteFile(work / "big", std::string(2 << 20, 'b'));
             return (work / "big").string();
         },
         nullptr, nullptr, true, false, TVerdict::kStopped, "{reason}",
         "rivuva-shred: {row}: {reason}\n", "Not erased:\n{row}: {reason}",
         [](const fs::path& work) {
             EXPECT_FALSE(fs::exists(work / "big"));
             ASSERT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1);
         }});
    for (const auto& [name, method] :
         {std::pair{"RaisingWriteUnderStandard", wmStandard}, {"RaisingWriteUnderNSA", wmNSA}}) {
        // The same case under two methods; the hook, installed inside the first file's method,
        // makes the first write throw, and the exception's text must become the reason.
        cases.push_back({name, method,
                         [](const fs::path& work) {
                             WriteFile(work / "file", "kept content");
                             return (work / "file").string();
                         },
                         nullptr, RaiseOnWrite, false, false, TVerdict::kNotErased,
                         "the storage went away", "rivuva-shred: {row}: the storage went away\n",
                         "Not erased:\n{row}: the storage went away", nullptr});
    }
    cases.push_back(
        {"ReadOnlyModeNotPutBack", wmNSA,
         [](const fs::path& work) {
             WriteFile(work / "locked", "locked content");
             MakeReadOnly(work / "locked");
             return (work / "locked").string();
         },
         nullptr, FailWriteAndModeRestore, false, false, TVerdict::kNotErased, "{reason}",
         "rivuva-shred: {row}: " + kModeWarning + "\nrivuva-shred: {row}: {reason}\n",
         "Not erased:\n{row}: {reason}\n\nWarnings:\n{row}: " + kModeWarning,
         [](const fs::path& work) {
             EXPECT_EQ(ReadFile(work / "locked"), "locked content");
             EXPECT_NE(fs::status(work / "locked").permissions() & fs::perms::owner_write,
                       fs::perms::none);
         }});
    return cases;
}

// Sets the stop request at the first percentage a method reports.
class TCaseHandler : public TEraseHandler {
  public:
    TCaseHandler(bool stopAtFirstProgress, std::atomic<bool>& stop)
        : stopAtFirstProgress_(stopAtFirstProgress), stop_(stop) {}
    // The bool out-parameter is left alone; the stop travels through the shared atomic that
    // Erase's stopRequested reads.
    void WipeProgress(int32_t, bool&) override {
        if (stopAtFirstProgress_) stop_ = true;
    }

  private:
    bool stopAtFirstProgress_;
    std::atomic<bool>& stop_;
};

// Runs one erase in this process. stop, firstFile and the handler live on this frame and are
// captured by reference, which holds because EraseRow returns before they go away.
TOutcome Erase(const TRowCase& c, const TRow& row, const fs::path& work) {
    std::atomic<bool> stop = false;
    bool firstFile = true;
    TEraseOptions options;
    options.method = c.method;
    options.wipe.stopRequested = [&stop] { return stop.load(); };
    options.dispatch = [&](const TMethodFlags& flags, const platform::EntryAt& file,
                           const TWipeProgressEvent& onWipe, const TPassProgressEvent& onPass,
                           const TWipeOptions& wipeOptions, TWipeReport& report) {
        // firstFile makes the hook run once per erase, even when a folder row sends many files
        // through dispatch.
        if (firstFile && c.duringFirstFile) c.duringFirstFile(work);
        firstFile = false;
        return shred::WipeFile(flags, file, onWipe, onPass, wipeOptions, report);
    };
    TCaseHandler handler(c.stopAtFirstProgress, stop);
    TOutcome outcome = EraseRow(row, options, handler);
    // Clears any hooks installed by duringFirstFile so they do not reach the next case.
    platform::seams::ResetAll();
    return outcome;
}

// The erase by a user without root, in a child; its outcome comes back
// through a pipe (verdict, then the reason).
TOutcome EraseAsOtherUser(const TRowCase& c, const TRow& row, const fs::path& work) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    // In the child, the read end is closed, the group and then the user are set to 65534, and the
    // erase runs. Exit code 3 means the ids could not be dropped and 4 means the write failed; the
    // parent's exit-status check reports either one.
    if (child == 0) {
        ::close(ends[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const TOutcome outcome = Erase(c, row, work);
        // Only the verdict and the reason cross the pipe, for example "2\nPermission denied";
        // entries and the leftover are not carried.
        const std::string message =
            std::to_string(static_cast<int>(outcome.verdict)) + "\n" + outcome.reason;
        if (::write(ends[1], message.data(), message.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    TOutcome outcome;
    outcome.path = row.path;
    const size_t newline = message.find('\n');
    // With no newline (for example, the child exited before writing), only path is set and the
    // verdict keeps its default.
    if (newline == std::string::npos) return outcome;
    outcome.verdict = static_cast<TVerdict>(std::stoi(message.substr(0, newline)));
    // Splitting at the first newline only, so a reason that itself holds newlines comes back
    // whole.
    outcome.reason = message.substr(newline + 1);
    return outcome;
}

}  // namespace

const std::vector<TRowCase>& RowCases() {
    // Built on the first call only; every later call returns the same vector.
    static const std::vector<TRowCase> cases = MakeCases();
    return cases;
}

// The process id and the case name keep folders of concurrent test processes and of different
// cases apart; remove_all clears any folder left under the same name.
TCaseFolder::TCaseFolder(const std::string& name)
    : path_(fs::temp_directory_path() /
            ("rivuva-rows-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(path_);
    // 0755 regardless of the umask, so a child running as another user can enter the case folder
    // and is stopped only by the modes the case sets itself.
    fs::create_directories(path_);
    ::chmod(path_.c_str(), 0755);
}

TCaseFolder::~TCaseFolder() {
    // With the error_code overload, remove_all reports failure in ignored instead of throwing out
    // of the destructor.
    std::error_code ignored;
    // Deep trees go folder by folder; the rest in one sweep.
    fs::remove_all(path_, ignored);
    if (fs::exists(path_)) std::system(("rm -rf '" + path_.string() + "'").c_str());
}

TOutcome RunCase(const TRowCase& c, const fs::path& work) {
    // The order matters: the row is listed before meanwhile runs, so the erase compares the disk
    // against what was listed.
    const TRow row = ListRow(c.make(work));
    if (c.meanwhile) c.meanwhile(work);
    return c.asOtherUser ? EraseAsOtherUser(c, row, work) : Erase(c, row, work);
}

std::string Expand(const std::string& text, const TOutcome& outcome) {
    std::string out = text;
    std::string entry;
    for (const TEntry& done : outcome.entries) {
        // "{entry}" takes the first entry with a non-empty reason; with none, it expands to an
        // empty string.
        if (entry.empty()) entry = done.reason;
    }
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{entry}", entry},
                                     {"{reason}", outcome.reason},
                                     {"{row}", outcome.path},
                                     {"{left}", outcome.leftAs}}) {
        for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at)) {
            out.replace(at, key.size(), value);
            // Searching resumes after the inserted value, so a value that contains its own key is
            // not expanded again. For example, "{row}: {reason}" with path /w/f and reason x
            // becomes "/w/f: x".
            at += value.size();
        }
    }
    return out;
}

}  // namespace erasure::testing
