/*
 * These tests run the file-wiping entry point WipeFile once for each of three methods (Standard,
 * Military and NSA), each paired with its own chunk size. DispatchTest builds the method flags
 * from the test parameter and hands WipeFile two recorders that capture every wipe-position and
 * pass report. The tests then check which files are erased and which are kept, and which progress
 * values each method reports. Other tests drive WipeFile through options, failure hooks, held
 * folders and hand-set flags. Hooks installed with platform::seams are reset before the checks
 * that follow them.
 */
#include "shred/dispatch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/folder.h"
#include "platform/seams.h"
#include "shred/scramble.h"
#include "shred/seven_pass.h"
#include "shred/target.h"
#include "shred/three_pass.h"
#include "shred_test_support.h"
#include "test_files.h"

namespace shred::testing {
namespace {

// One parameter set: the method to select, a display name, and the chunk size that the size cases
// are built around.
struct TMethodCase {
    TWipingMethod method;
    const char* name;
    size_t chunkSize;
};

// googletest uses this overload to print a parameter in failure messages, so only the name shows.
void PrintTo(const TMethodCase& c, std::ostream* out) {
    *out << c.name;
}

// Turns each instantiation's name into the test-name suffix, as in
// Methods/DispatchTest.X/Standard.
std::string MethodName(const ::testing::TestParamInfo<TMethodCase>& info) {
    return info.param.name;
}

class DispatchTest : public ShredTest, public ::testing::WithParamInterface<TMethodCase> {
  protected:
    // Builds fresh flags on each call from the current parameter, so no state carries over between
    // calls.
    TMethodFlags Flags() const {
        TMethodFlags flags;
        flags.Select(GetParam().method);
        return flags;
    }
    // Uses the four-argument overload, which feeds this fixture's recorders, so later checks see
    // every report the call makes.
    bool Wipe(const fs::path& path) {
        return WipeFile(Flags(), path.string(), wipe_.Callback(), pass_.Callback());
    }
    // The last value each method reports on success.
    void ExpectFinalReport() const {
        if (GetParam().method == wmStandard) {
            ASSERT_FALSE(pass_.calls.empty());
            // For Standard, the last pass report must be pass 3 of 3, and the wipe callback must
            // never be called.
            EXPECT_EQ(pass_.calls.back(), std::make_pair(3, 3));
            EXPECT_TRUE(wipe_.positions.empty());
        } else {
            ASSERT_FALSE(wipe_.positions.empty());
            // For the other two methods, the last wipe position must be 100, and the pass callback
            // must stay silent.
            EXPECT_EQ(wipe_.positions.back(), 100);
            EXPECT_TRUE(pass_.calls.empty());
        }
    }
    void ExpectNoReport() const {
        EXPECT_TRUE(wipe_.positions.empty());
        EXPECT_TRUE(pass_.calls.empty());
    }

    // The recorders persist across WipeFile calls within a test unless they are reset.
    TWipeRecorder wipe_;
    TPassRecorder pass_;
};

TEST_P(DispatchTest, ErasesFilesOfEveryShape) {
    const size_t chunk = GetParam().chunkSize;
    // Four sizes: empty, smaller than a chunk, exactly one chunk, and two chunks plus a 1234-byte
    // tail. For Military, that tail is 2*kSevenPassChunkSize+1234.
    for (size_t size : {size_t{0}, size_t{1000}, chunk, 2 * chunk + 1234}) {
        SCOPED_TRACE(::testing::Message() << "size " << size);
        // Resetting the recorders makes back() and the emptiness checks describe this size only.
        wipe_ = {};
        pass_ = {};
        // The same name can be reused because the previous iteration's file was erased.
        const fs::path file = Path("victim");
        WriteFile(file, SampleContent(size));
        EXPECT_TRUE(Wipe(file));
        EXPECT_TRUE(ListFolder(dir_).empty());
        ExpectFinalReport();
    }
}

TEST_P(DispatchTest, ErasesHiddenFiles) {
    WriteFile(Path(".hidden"), SampleContent(3000));
    EXPECT_TRUE(Wipe(Path(".hidden")));
    EXPECT_TRUE(ListFolder(dir_).empty());
}

// Standard refuses a read-only file (the open error is raised and the file
// is untouched); the other two methods clear the attribute and erase it.
TEST_P(DispatchTest, ReadOnlyFiles) {
    const fs::path file = Path("locked");
    WriteFile(file, SampleContent(3000));
    MakeReadOnly(file);
    if (GetParam().method == wmStandard) {
        // The open error escapes as an exception, and the content and read-only mode both survive.
        EXPECT_THROW(Wipe(file), platform::EOSError);
        EXPECT_EQ(ReadFile(file), SampleContent(3000));
        EXPECT_TRUE(IsReadOnly(file));
    } else {
        EXPECT_TRUE(Wipe(file));
        EXPECT_TRUE(ListFolder(dir_).empty());
    }
}

// Asked to, Standard clears the read-only mode as the others do; a file it
// then keeps gets its mode back.
TEST_P(DispatchTest, ClearReadOnlyLetsEveryMethodEraseAReadOnlyFile) {
    const fs::path file = Path("locked");
    WriteFile(file, SampleContent(3000));
    MakeReadOnly(file);
    TWipeOptions options;
    options.clearReadOnly = true;
    TWipeReport report;
    // No callbacks are given here; if the wipe fails, report.cause is printed with the failure.
    EXPECT_TRUE(WipeFile(Flags(), file.string(), nullptr, nullptr, options, report))
        << report.cause;
    EXPECT_TRUE(ListFolder(dir_).empty());
}

// A read-only file that stays gets its mode back however its method ended:
// a failed write, or a callback that raised; when the mode cannot be put
// back, the report says so, as the file is now writable.
class ReadOnlyModeRestore : public ShredTest {};

TEST_F(ReadOnlyModeRestore, IsDoneOrReported) {
    struct TCase {
        const char* name;
        TWipingMethod method;
        bool raise;         // the write raises instead of failing
        bool restoreFails;  // the mode change back to read-only is refused
    };
    for (const TCase& c :
         {TCase{"Standard, failed write", wmStandard, false, false},
          TCase{"Standard, raised", wmStandard, true, false},
          TCase{"Standard, restore refused", wmStandard, false, true},
          TCase{"NSA, failed write", wmNSA, false, false}, TCase{"NSA, raised", wmNSA, true, false},
          TCase{"NSA, restore refused", wmNSA, false, true}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = Path("locked");
        WriteFile(file, SampleContent(3000));
        MakeReadOnly(file);
        // Every write either fails with a write fault or throws, so no case can change the file's
        // bytes.
        platform::seams::SetWriteHook([&c](const std::string&, int64_t, size_t) -> uint32_t {
            if (c.raise) throw std::runtime_error("raised by the disk");
            return platform::kErrorWriteFault;
        });
        if (c.restoreFails) {
            platform::seams::SetModeHook(
                [](const std::string&, uint32_t mode) { return (mode & 0200) == 0 ? EPERM : 0; });
        }
        TMethodFlags flags;
        flags.Select(c.method);
        TWipeOptions options;
        options.clearReadOnly = true;
        TWipeReport report;
        // Starts as true, so EXPECT_FALSE below fails unless the call really reports failure or
        // throws.
        bool ok = true;
        try {
            ok = WipeFile(flags, file.string(), nullptr, nullptr, options, report);
        } catch (const std::runtime_error& error) {
            ok = false;
            EXPECT_TRUE(c.raise);
            EXPECT_STREQ(error.what(), "raised by the disk");
        }
        // Reset before the checks. Otherwise the mode hook from a "restore refused" case would
        // still apply to the next case in the loop.
        platform::seams::ResetAll();
        EXPECT_FALSE(ok);
        // Only NSA's raised case is checked for the exception message in report.cause.
        if (c.raise && c.method == wmNSA) {
            EXPECT_EQ(report.cause, "raised by the disk");
        }
        EXPECT_EQ(ReadFile(file), SampleContent(3000));
        EXPECT_EQ(IsReadOnly(file), !c.restoreFails);
        // The expected text is kModeNotRestored, then ": ", then the EPERM message. It is empty
        // whenever the restore succeeds.
        EXPECT_EQ(
            report.modeNotRestored,
            c.restoreFails ? std::string(kModeNotRestored) + ": " + std::strerror(EPERM) : "");
    }
}

// Every method reports its bytes the same way: each pass from its start to
// the whole size, never back within a pass, passes counted from 1.
TEST_P(DispatchTest, BytesArePassedOnForEveryPass) {
    // Standard has 3 passes, Military 7 and NSA 1. Every call must carry this count.
    const int32_t expectedPasses = GetParam().method == wmStandard   ? 3
                                   : GetParam().method == wmMilitary ? 7
                                                                     : 1;
    // Two chunks plus 1234 bytes, so each pass spans several chunk writes and ends on a partial
    // one.
    const int64_t size = static_cast<int64_t>(2 * GetParam().chunkSize + 1234);
    WriteFile(Path("victim"), SampleContent(static_cast<size_t>(size)));
    struct TCall {
        int32_t pass, passes;
        int64_t done, size;
    };
    std::vector<TCall> calls;
    TWipeOptions options;
    options.onBytes = [&calls](int32_t pass, int32_t passes, int64_t done, int64_t total) {
        calls.push_back({pass, passes, done, total});
    };
    TWipeReport report;
    ASSERT_TRUE(WipeFile(Flags(), Path("victim").string(), nullptr, nullptr, options, report));
    ASSERT_FALSE(calls.empty());
    // Walks the calls with a running pass and position. A call may stay in the same pass with a
    // non-decreasing position, or move to the next pass once the last one has reached size,
    // starting again from 0. For NSA, that means one pass climbing to size; for Standard, three
    // such climbs in turn.
    int32_t pass = 1;
    int64_t done = 0;
    for (const TCall& call : calls) {
        EXPECT_EQ(call.passes, expectedPasses);
        EXPECT_EQ(call.size, size);
        ASSERT_TRUE(call.pass == pass || call.pass == pass + 1) << call.pass << " after " << pass;
        if (call.pass == pass + 1) {
            EXPECT_EQ(done, size) << "pass " << pass << " did not reach the end";
            pass = call.pass;
            done = 0;
        }
        EXPECT_GE(call.done, done);
        EXPECT_LE(call.done, size);
        done = call.done;
    }
    EXPECT_EQ(pass, expectedPasses);
    EXPECT_EQ(done, size);
}

TEST_P(DispatchTest, LeavesFoldersFifosAndMissingPathsAndReportsFailure) {
    fs::create_directory(Path("folder"));
    WriteFile(Path("folder/inside"), "kept");
    // The folder's mode is made read-only and recorded, so the check below proves WipeFile left
    // its permissions unchanged.
    MakeReadOnly(Path("folder"));
    const auto folderPermissions = fs::status(Path("folder")).permissions();
    MakeFifo(Path("fifo"));
    for (const char* name : {"folder", "fifo", "missing"}) {
        SCOPED_TRACE(name);
        // A folder, a FIFO and a missing path each make WipeFile return false.
        EXPECT_FALSE(Wipe(Path(name)));
    }
    ExpectNoReport();
    EXPECT_EQ(ListFolder(dir_), (std::vector<std::string>{"fifo", "folder"}));
    EXPECT_EQ(fs::status(Path("folder")).permissions(), folderPermissions);
    EXPECT_EQ(ReadFile(Path("folder/inside")), "kept");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(Path("fifo"))));
}

TEST_P(DispatchTest, RemovesALinkAsANameOnly) {
    fs::create_directory(Path("data"));
    WriteFile(Path("data/target"), "kept");
    // One link to a file, one to a folder, and one to nothing. Each must go, while its target
    // stays as it was.
    fs::create_symlink(Path("data/target"), Path("to-file"));
    fs::create_directory_symlink(Path("data"), Path("to-folder"));
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    for (const char* name : {"to-file", "to-folder", "dangling"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Wipe(Path(name)));
    }
    // Links are removed without any progress report.
    ExpectNoReport();
    EXPECT_EQ(ListFolder(dir_), std::vector<std::string>{"data"});
    EXPECT_EQ(ReadFile(Path("data/target")), "kept");
}

TEST_P(DispatchTest, NoFlagSetLeavesTheFile) {
    WriteFile(Path("victim"), "kept");
    fs::create_symlink(Path("victim"), Path("link"));
    TMethodFlags none;
    // The default flags have only Military set, so clearing it leaves no method at all. WipeFile
    // then returns false and removes neither the file nor the link.
    none.rdMilitary = false;
    for (const char* name : {"victim", "link"}) {
        EXPECT_FALSE(WipeFile(none, Path(name).string(), wipe_.Callback(), pass_.Callback()));
    }
    EXPECT_EQ(ListFolder(dir_), (std::vector<std::string>{"link", "victim"}));
    EXPECT_EQ(ReadFile(Path("victim")), "kept");
}

// A bare name in a held folder is erased there, whatever the current
// directory holds under the same names; a link there goes as a name only and
// a FIFO stays, as with a path.
TEST_P(DispatchTest, ANameInAHeldFolderIsErasedThereAndNowhereElse) {
    for (const char* folder : {"held", "elsewhere"}) {
        WriteFile(Path(folder) / "victim", SampleContent(10000));
    }
    const std::string elsewhere = ReadFile(Path("elsewhere/victim"));
    fs::create_symlink(Path("elsewhere/victim"), Path("held/link"));
    MakeFifo(Path("held/fifo"));
    // The current directory becomes "elsewhere", which holds its own "victim". If the bare name
    // were resolved against the current directory, that file would be hit.
    const testsupport::TCurrentDirectory inside(Path("elsewhere"));
    uint32_t error = 0;
    const platform::HeldFolder held = platform::HeldFolder::Hold(Path("held").string(), error);
    ASSERT_TRUE(held.IsHeld());
    struct TCase {
        const char* name;
        bool erased;
    };
    for (const TCase& c : {TCase{"victim", true}, TCase{"link", true}, TCase{"fifo", false}}) {
        SCOPED_TRACE(c.name);
        // A held-folder handle, the bare name, and a full path string; the bare name is looked up
        // under the handle.
        const platform::EntryAt file{held.Handle(), c.name, Path("held").string() + "/" + c.name};
        TWipeReport report;
        EXPECT_EQ(
            WipeFile(Flags(), file, wipe_.Callback(), pass_.Callback(), TWipeOptions{}, report),
            c.erased);
        // report.erased must match the return value for the victim and the link (erased) and for
        // the FIFO (kept).
        EXPECT_EQ(report.erased, c.erased) << report.cause;
    }
    EXPECT_EQ(ListFolder(Path("held")), std::vector<std::string>{"fifo"});
    EXPECT_EQ(ListFolder(Path("elsewhere")), std::vector<std::string>{"victim"});
    // The victim in "elsewhere" is both the current directory's namesake and the link's target,
    // and it stays byte for byte.
    EXPECT_EQ(ReadFile(Path("elsewhere/victim")), elsewhere);
}

// Each method is paired with the chunk constant that its size cases use.
INSTANTIATE_TEST_SUITE_P(Methods, DispatchTest,
                         ::testing::Values(TMethodCase{wmStandard, "Standard", kPatternBufferSize},
                                           TMethodCase{wmMilitary, "Military", kSevenPassChunkSize},
                                           TMethodCase{wmNSA, "NSA", kScrambleChunkSize}),
                         MethodName);

TEST(DispatchFlagsTest, MilitaryIsInForceUntilAnotherMethodIsChosen) {
    const TMethodFlags flags;
    EXPECT_FALSE(flags.rdStandard);
    EXPECT_TRUE(flags.rdMilitary);
    EXPECT_FALSE(flags.rdNSA);
}

using DispatchOrderTest = ShredTest;

TEST_F(DispatchOrderTest, TheFirstSetFlagDecidesAndIsReadAtEveryCall) {
    TMethodFlags flags;
    // With all three flags set, Standard is expected to decide: three pass reports and no wipe
    // positions.
    flags.rdStandard = flags.rdMilitary = flags.rdNSA = true;
    TPassRecorder pass;
    TWipeRecorder wipe;
    WriteFile(Path("a"), "a");
    EXPECT_TRUE(WipeFile(flags, Path("a").string(), wipe.Callback(), pass.Callback()));
    EXPECT_EQ(pass.calls.size(), 3u);
    EXPECT_TRUE(wipe.positions.empty());

    // Select must leave Standard unset. Otherwise Standard would run again and the pass count
    // would rise above 3.
    flags.Select(wmNSA);
    WriteFile(Path("b"), "b");
    EXPECT_TRUE(WipeFile(flags, Path("b").string(), wipe.Callback(), pass.Callback()));
    EXPECT_EQ(pass.calls.size(), 3u);
    // The recorders were not reset. The pass count stays at 3 from file "a", and wiping the
    // one-byte file "b" with NSA adds two reports of 100.
    EXPECT_EQ(wipe.positions, (std::vector<int32_t>{100, 100}));
    EXPECT_TRUE(ListFolder(dir_).empty());
}

}  // namespace
}  // namespace shred::testing
