// What the engine must never do, whatever happens to a name while it works:
// write through a link, open a FIFO, touch a kernel interface, destroy the
// content of names outside the list, or report a survivor as erased.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>
#include <utility>

#include "platform/errors.h"
#include "platform/seams.h"
#include "shred/dispatch.h"
#include "shred/seven_pass.h"
#include "shred/three_pass.h"
#include "shred_test_support.h"

namespace shred::testing {
namespace {

class SafetyTest : public ShredTest, public ::testing::WithParamInterface<TWipingMethod> {
  protected:
    TMethodFlags Flags() const {
        TMethodFlags flags;
        flags.Select(GetParam());
        return flags;
    }

    bool Wipe(const fs::path& path, TWipeReport& report, const TWipeOptions& options = {}) {
        return WipeFile(Flags(), path.string(), nullptr, nullptr, options, report);
    }

    // An outside file a hostile user would like the program to change: its
    // content and its exact mode are checked afterwards.
    fs::path MakeCanary() {
        const fs::path canary = Path("outside-canary");
        WriteFile(canary, "outside content");
        ::chmod(canary.c_str(), 0755);
        return canary;
    }

    static mode_t ModeOf(const fs::path& path) {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
};

// The entry is swapped between the check and every later step: for a link
// to an outside file, for a FIFO. The checked file is what gets destroyed;
// the link's target keeps content and mode, the FIFO is never opened.
// Another user's file in a folder everyone may write: a user who cannot
// open it for writing must leave it exactly as it was, under its own name
// (no method renames what it then cannot overwrite). Run in a child that
// has given up root.
TEST_P(SafetyTest, AFileThisUserCannotWriteKeepsItsNameAndContent) {
    const fs::path shared = Path("shared");
    fs::create_directory(shared);
    ::chmod(dir_.c_str(), 0755);
    ::chmod(shared.c_str(), 0777);
    const fs::path victim = shared / "someone-elses";
    WriteFile(victim, "not yours");
    ::chmod(victim.c_str(), 0644);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        TWipeReport report;
        try {
            Wipe(victim, report);
        } catch (...) {
            ::_exit(report.leftAs.empty() ? 0 : 2);
        }
        ::_exit(report.erased ? 1 : (report.leftAs.empty() ? 0 : 2));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 erased, 2 left under another name, 3 no setuid";
    EXPECT_EQ(ListFolder(shared), std::vector<std::string>{"someone-elses"});
    EXPECT_EQ(ReadFile(victim), "not yours");
}

TEST_P(SafetyTest, AnEntrySwappedAfterTheCheckCannotRedirectAnyStep) {
    const fs::path canary = MakeCanary();
    for (const bool toFifo : {false, true}) {
        SCOPED_TRACE(toFifo ? "swapped for a FIFO" : "swapped for a link");
        const fs::path victim = Path("victim");
        const fs::path moved = Path("moved-away");
        WriteFile(victim, SampleContent(100000));
        ::chmod(victim.c_str(), 0464);
        bool swapped = false;
        platform::seams::SetAfterHoldHook([&](const std::string&) {
            if (std::exchange(swapped, true)) return;
            fs::rename(victim, moved);
            if (toFifo) {
                MakeFifo(victim);
            } else {
                fs::create_symlink(canary, victim);
            }
        });
        TWipeReport report;
        try {
            Wipe(victim, report);
        } catch (const platform::EOSError&) {
            // Standard raises when the file it holds is read-only; the point
            // here is what it did not touch.
        }
        platform::seams::SetAfterHoldHook(nullptr);

        EXPECT_FALSE(report.erased) << "the name now names something else";
        EXPECT_EQ(ReadFile(canary), "outside content");
        EXPECT_EQ(ModeOf(canary), 0755u);
        EXPECT_EQ(toFifo ? fs::is_fifo(fs::symlink_status(victim))
                         : fs::is_symlink(fs::symlink_status(victim)),
                  true);
        fs::remove(victim);
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path() != canary) fs::remove(entry.path());
        }
    }
}

// Kernel interfaces are refused before anything is written or changed:
// a process's own name stands in for the host name or a SysRq trigger.
TEST_P(SafetyTest, FilesOnPseudoFileSystemsAreRefusedUntouched) {
    const fs::path comm = "/proc/self/comm";
    const std::string before = ReadFile(comm);
    TWipeReport report;
    EXPECT_FALSE(Wipe(comm, report));
    EXPECT_NE(report.cause.find("not a file on a storage file system (proc)"), std::string::npos)
        << report.cause;
    EXPECT_EQ(ReadFile(comm), before);
}

// Another name of the same file, outside the list, would lose its content.
TEST_P(SafetyTest, AFileWithOtherNamesIsLeftUnlessForced) {
    const fs::path victim = Path("victim");
    const fs::path other = Path("other-name");
    WriteFile(victim, "shared content");
    fs::create_hard_link(victim, other);

    TWipeReport report;
    EXPECT_FALSE(Wipe(victim, report));
    EXPECT_EQ(report.cause, "has 1 other name; not erased");
    EXPECT_EQ(ReadFile(victim), "shared content");

    TWipeOptions force;
    force.forceLinks = true;
    Wipe(victim, report, force);
    EXPECT_TRUE(report.erased) << report.cause;
    EXPECT_FALSE(fs::exists(victim));
    EXPECT_NE(ReadFile(other), "shared content");
}

// A stop request ends the file at the next chunk: it is reported as
// stopped, not erased, and left where the report says.
TEST_P(SafetyTest, AStopRequestEndsTheFileAtTheNextChunkAndSaysWhereItIs) {
    const fs::path victim = Path("victim");
    WriteFile(victim, SampleContent(3 << 20));
    int chunks = 0;
    TWipeOptions options;
    options.stopRequested = [&chunks] { return ++chunks > 2; };
    TWipeReport report;

    EXPECT_FALSE(Wipe(victim, report, options));

    EXPECT_TRUE(report.stopped);
    EXPECT_FALSE(report.erased);
    EXPECT_EQ(report.cause.rfind("stopped ", 0), 0u) << report.cause;
    const fs::path left = report.leftAs.empty() ? victim : fs::path(report.leftAs);
    EXPECT_TRUE(fs::exists(left)) << left;
    EXPECT_EQ(ListFolder(dir_).size(), 1u);
}

// Whatever a writer appends while the passes run is destroyed too; a file
// that never stops growing is not reported erased.
TEST_P(SafetyTest, DataAppendedDuringTheErasureDoesNotSurvive) {
    const fs::path victim = Path("victim");
    WriteFile(victim, SampleContent(300000));
    int appends = 0;
    const int wanted = 1;
    // The hook hears the file's current name, which Military has changed.
    platform::seams::SetWriteHook([&](const std::string& path, int64_t, size_t) -> uint32_t {
        if (appends < wanted) {
            ++appends;
            std::ofstream(path, std::ios::binary | std::ios::app) << "APPENDED SECRET";
        }
        return 0;
    });
    TWipeReport report;
    Wipe(victim, report);
    platform::seams::SetWriteHook(nullptr);
    EXPECT_TRUE(report.erased) << report.cause;
    EXPECT_FALSE(fs::exists(victim));

    // The same through the pass engine alone, which leaves the file to look at.
    if (GetParam() == wmStandard) {
        WriteFile(victim, SampleContent(300000));
        appends = 0;
        platform::seams::SetWriteHook([&](const std::string&, int64_t, size_t) -> uint32_t {
            if (appends++ == 0) {
                std::ofstream(victim, std::ios::binary | std::ios::app) << "APPENDED SECRET";
            }
            return 0;
        });
        EXPECT_TRUE(OverwriteFile(victim.string(), 3, nullptr));
        platform::seams::SetWriteHook(nullptr);
        const std::string content = ReadFile(victim);
        EXPECT_EQ(content.size(), 300000u + 15u);
        EXPECT_EQ(content.find("APPENDED"), std::string::npos);
    }
}

TEST_P(SafetyTest, AFileThatKeepsGrowingIsNotReportedErased) {
    const fs::path victim = Path("victim");
    WriteFile(victim, SampleContent(1000));
    platform::seams::SetWriteHook([&](const std::string& path, int64_t, size_t) -> uint32_t {
        std::ofstream(path, std::ios::binary | std::ios::app) << "MORE";
        return 0;
    });
    TWipeReport report;
    EXPECT_FALSE(Wipe(victim, report));
    platform::seams::SetWriteHook(nullptr);
    EXPECT_FALSE(report.erased);
    EXPECT_NE(report.cause.find("kept growing"), std::string::npos) << report.cause;
    EXPECT_EQ(ListFolder(dir_).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Methods, SafetyTest, ::testing::Values(wmStandard, wmMilitary, wmNSA),
                         [](const auto& info) {
                             return info.param == wmStandard   ? "Standard"
                                    : info.param == wmMilitary ? "Military"
                                                               : "NSA";
                         });

// File systems without a no-replace rename (or without links either, like
// FAT through FUSE) still get the name hidden; where no rename works at
// all, the content is destroyed and the file deleted under its own name.
TEST_F(ShredTest, MilitaryErasesTheContentWhateverRenamesTheFileSystemHas) {
    struct Case {
        const char* name;
        int noReplace, link, plain;
        const char* warning;
    };
    for (const Case& c : {Case{"no no-replace rename", EINVAL, 0, 0, ""},
                          Case{"no links either", EINVAL, EPERM, 0, ""},
                          Case{"no rename at all", EINVAL, EPERM, EPERM,
                               "its name could not be hidden (Operation not permitted)"}}) {
        SCOPED_TRACE(c.name);
        const fs::path victim = Path("victim");
        WriteFile(victim, SampleContent(5000));
        int renamesTried = 0;
        platform::seams::SetRenameHook([&](platform::seams::RenameStep step) {
            switch (step) {
                case platform::seams::RenameStep::kNoReplace:
                    ++renamesTried;
                    return c.noReplace;
                case platform::seams::RenameStep::kLink:
                    return c.link;
                case platform::seams::RenameStep::kPlain:
                    return c.plain;
            }
            return 0;
        });
        TMethodFlags flags;
        flags.Select(wmMilitary);
        TWipeReport report;
        EXPECT_TRUE(WipeFile(flags, victim.string(), nullptr, nullptr, {}, report));
        platform::seams::SetRenameHook(nullptr);

        EXPECT_TRUE(report.erased) << report.cause;
        EXPECT_EQ(report.warning, c.warning);
        EXPECT_EQ(renamesTried, c.plain == 0 ? kWipeRenames : 1);
        EXPECT_TRUE(ListFolder(dir_).empty());
    }
}

// Random names come from the secure source: no two files meet the same
// name, so no rename can land on another file.
TEST(WipeNameTest, NamesAreUniformLengthAlphabetAndDoNotRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 3000; ++i) {
        const std::string name = RandomWipeName();
        ASSERT_EQ(name.size(), kWipeNameLength);
        ASSERT_EQ(name.find_first_not_of(WipeNameChars), std::string::npos);
        ASSERT_TRUE(seen.insert(name.substr(0, 16)).second) << "a repeated name";
    }
}

// A failed scramble puts the exact mode back, not a near one.
TEST_F(ShredTest, AFailedScrambleRestoresTheExactMode) {
    const fs::path victim = Path("victim");
    WriteFile(victim, SampleContent(20000));
    ::chmod(victim.c_str(), 0464);
    platform::seams::SetWriteHook(
        [](const std::string&, int64_t, size_t) -> uint32_t { return platform::kErrorDiskFull; });
    TMethodFlags flags;
    flags.Select(wmNSA);
    TWipeReport report;
    EXPECT_FALSE(WipeFile(flags, victim.string(), nullptr, nullptr, {}, report));
    platform::seams::SetWriteHook(nullptr);
    struct stat st {};
    ::stat(victim.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0464u);
    EXPECT_NE(report.cause.find("No space left on device"), std::string::npos) << report.cause;
}

using RaceStressTest = ShredTest;

// A real race: another thread keeps swapping the file for a link to an
// outside file (and back) while files are erased by every method; the
// outside file never changes.
TEST_F(RaceStressTest, RacingSwapsNeverReachTheOutsideFile) {
    const fs::path canary = Path("canary");
    WriteFile(canary, "outside content");
    ::chmod(canary.c_str(), 0755);
    const fs::path victim = Path("victim");
    const fs::path spare = Path("spare");
    std::atomic<bool> done{false};
    std::thread attacker([&] {
        while (!done) {
            std::error_code ignored;
            fs::rename(victim, spare, ignored);
            fs::create_symlink(canary, victim, ignored);
            fs::remove(victim, ignored);
            fs::rename(spare, victim, ignored);
        }
    });
    for (int round = 0; round < 3000; ++round) {
        std::error_code ignored;
        if (!fs::exists(fs::symlink_status(victim)) && !fs::exists(spare)) {
            WriteFile(victim, SampleContent(3000));
        }
        TMethodFlags flags;
        flags.Select(static_cast<TWipingMethod>(1 + round % 3));
        TWipeReport report;
        try {
            WipeFile(flags, victim.string(), nullptr, nullptr, {}, report);
        } catch (const platform::EOSError&) {
        }
    }
    done = true;
    attacker.join();
    EXPECT_EQ(ReadFile(canary), "outside content");
    struct stat st {};
    ::lstat(canary.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

}  // namespace
}  // namespace shred::testing
