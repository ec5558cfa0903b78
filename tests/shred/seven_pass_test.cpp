/*
 * Tests SevenPassWipe, WipeFile and ProbeFileSize inside the scratch folder that ShredTest makes
 * for each test. Each test writes a file of sample bytes and runs a wipe while TWipeRecorder
 * collects progress positions and TIoRecorder or a flush hook records the writes, the flushes and
 * the file at each flush. It then checks the return code, the bytes left and the names that
 * remain. Hooks set by hand are removed with seams::ResetAll right after the run, and each case
 * that leaves a file removes it, so the next case again finds one entry.
 */
#include "shred/seven_pass.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/errors.h"
#include "platform/seams.h"
#include "shred/dispatch.h"
#include "shred_test_support.h"
#include "test_files.h"

namespace shred::testing {
namespace {

using SevenPassTest = ShredTest;

// True for names shaped like the random name the wiped file is given: exactly kWipeNameLength
// characters, each one of WipeNameChars.
bool IsWipeName(const std::string& name) {
    return name.size() == kWipeNameLength &&
           name.find_first_not_of(WipeNameChars) == std::string::npos;
}

// The one file left in the folder after an interrupted run.
fs::path OnlyEntry(const fs::path& folder) {
    const auto names = ListFolder(folder);
    // A wrong count is recorded as a non-fatal failure and an empty path is returned, so the
    // calling case still runs its remaining checks.
    if (names.size() != 1) {
        ADD_FAILURE() << names.size() << " entries left";
        return {};
    }
    return folder / names.front();
}

TEST_F(SevenPassTest, ProgressAndPassesFollowTheFileSize) {
    struct Case {
        size_t size;
        std::vector<int32_t> progress;
    };
    // Position 0 comes before any write, each pair of FF/00 passes reports 33 then 66, and the
    // last pass reports 100. At 600000 bytes each pass takes three writes, so a pair reads 14, 29,
    // 33, 47, 62, 66 and the last pass reads 80, 95, 100, which makes 22 calls. An empty file gets
    // only 100.
    const std::vector<int32_t> oneWritePerPass{0, 33, 66, 33, 66, 33, 66, 100};
    const std::vector<Case> cases{
        {0, {100}},
        {1000, oneWritePerPass},
        {kSevenPassChunkSize, oneWritePerPass},
        {600000,
         {0, 14, 29, 33, 47, 62, 66, 14, 29, 33, 47, 62, 66, 14, 29, 33, 47, 62, 66, 80, 95, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size);
        const fs::path file = Path("victim");
        WriteFile(file, SampleContent(c.size));
        TWipeRecorder progress;
        TIoRecorder io;
        EXPECT_EQ(SevenPassWipe(file.string(), progress.Callback()), kSevenPassDone);
        EXPECT_EQ(progress.positions, c.progress);
        EXPECT_TRUE(ListFolder(dir_).empty());

        // Splitting the writes at flushes must give exactly seven lists, one per pass; for size 0
        // each list is empty, which CoversInOrder accepts.
        const auto passes = io.WritesPerFlush();
        ASSERT_EQ(passes.size(), 7u);
        for (const auto& pass : passes) {
            // Each pass rewrites the whole file from offset 0 in order, with no write larger than
            // kSevenPassChunkSize.
            EXPECT_TRUE(CoversInOrder(pass, static_cast<int64_t>(c.size)));
            for (const auto& write : pass) EXPECT_LE(write.count, kSevenPassChunkSize);
        }
    }
}

TEST_F(SevenPassTest, PassesWriteFFAnd00ThreeTimesThenF6UnderARandomName) {
    const size_t size = 600000;
    WriteFile(Path("victim"), SampleContent(size));
    // What each pass left, taken when the pass is flushed.
    std::vector<std::pair<std::string, std::string>> flushed;  // name, content
    // Returning 0 lets the flush succeed; the hook holds a reference to the local vector, so it is
    // removed as soon as the wipe returns.
    platform::seams::SetFlushHook([&flushed](const std::string& path) {
        flushed.emplace_back(fs::path(path).filename().string(), ReadFile(path));
        return 0u;
    });
    ASSERT_EQ(SevenPassWipe(Path("victim").string(), nullptr), kSevenPassDone);
    platform::seams::ResetAll();

    const uint8_t fills[] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xF6};
    ASSERT_EQ(flushed.size(), 7u);
    for (size_t pass = 0; pass < flushed.size(); ++pass) {
        SCOPED_TRACE(::testing::Message() << "pass " << pass + 1);
        EXPECT_TRUE(IsWipeName(flushed[pass].first));
        // One name across all seven flushes shows that the file is renamed once, before the first
        // pass is flushed.
        EXPECT_EQ(flushed[pass].first, flushed.front().first);
        EXPECT_EQ(flushed[pass].second.size(), size);
        EXPECT_TRUE(AllBytesAre(flushed[pass].second, fills[pass]));
    }
}

TEST_F(SevenPassTest, CancelStopsRightAfterTheCallAndLeavesTheFileUnderItsRandomName) {
    struct Case {
        size_t cancelAtCall;
        size_t zeroBytes;  // leading 0x00 bytes of the second pass
        size_t ffBytes;    // then 0xFF bytes of the first pass
    };
    const size_t size = 600000;
    // Call 1 comes before any write; call 5 before the second write of pass 2.
    for (const Case& c :
         {Case{1, 0, 0}, Case{5, kSevenPassChunkSize, size - kSevenPassChunkSize}}) {
        SCOPED_TRACE(::testing::Message() << "cancel at call " << c.cancelAtCall);
        const fs::path file = Path("victim");
        const std::string original = SampleContent(size);
        WriteFile(file, original);
        // Made read-only first, so that the leftover's write bit can show the wipe changed the
        // attributes.
        MakeReadOnly(file);
        TWipeRecorder progress;
        progress.cancelAtCall = c.cancelAtCall;
        EXPECT_EQ(SevenPassWipe(file.string(), progress.Callback()), kSevenPassCancelled);
        // The callback runs exactly cancelAtCall times: the wipe makes no further call once cancel
        // is set.
        EXPECT_EQ(progress.positions.size(), c.cancelAtCall);

        const fs::path left = OnlyEntry(dir_);
        EXPECT_TRUE(IsWipeName(left.filename().string()));
        EXPECT_FALSE(IsReadOnly(left));  // attributes were reset before the renames
        const std::string content = ReadFile(left);
        ASSERT_EQ(content.size(), size);
        // Cancelled at call 1, the file is already renamed but keeps its original bytes; at call
        // 5, pass 1 has filled it with 0xFF and pass 2 has written one chunk of 0x00.
        if (c.zeroBytes + c.ffBytes == 0) {
            EXPECT_EQ(content, original);
        } else {
            EXPECT_TRUE(AllBytesAre(content.substr(0, c.zeroBytes), 0x00));
            EXPECT_TRUE(AllBytesAre(content.substr(c.zeroBytes), 0xFF));
        }
        fs::remove(left);
    }
}

TEST_F(SevenPassTest, FailedWriteOrFlushGives19AndKeepsWhatWasWritten) {
    struct Case {
        const char* name;
        size_t failWriteAt;
        size_t failFlushAt;
        size_t ffBytes;  // leading 0xFF bytes; the rest is the original content
    };
    const size_t size = 600000;
    // A failing third write leaves the two chunks already written as 0xFF; a failing first flush
    // comes after pass 1 wrote the whole file, so all of it is 0xFF, yet the run still reports
    // failure.
    for (const Case& c :
         {Case{"first write", 1, 0, 0}, Case{"third write", 3, 0, 2 * kSevenPassChunkSize},
          Case{"first flush", 0, 1, size}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = Path("victim");
        const std::string original = SampleContent(size);
        WriteFile(file, original);
        TWipeRecorder progress;
        {
            // The recorder lives in this block so its hooks are gone before the leftover is listed
            // and read.
            TIoRecorder io;
            io.failWriteAt = c.failWriteAt;
            io.failFlushAt = c.failFlushAt;
            EXPECT_EQ(SevenPassWipe(file.string(), progress.Callback()), kSevenPassIoFailed);
        }
        const fs::path left = OnlyEntry(dir_);
        EXPECT_TRUE(IsWipeName(left.filename().string()));
        const std::string content = ReadFile(left);
        ASSERT_EQ(content.size(), size);
        EXPECT_TRUE(AllBytesAre(content.substr(0, c.ffBytes), 0xFF));
        EXPECT_EQ(content.substr(c.ffBytes), original.substr(c.ffBytes));
        fs::remove(left);
    }
}

// An error raised by a progress or a bytes callback ends the run like a
// failed write: the file stays under its random name with what was written,
// and the report names the cause, the exception's own text included.
TEST_F(SevenPassTest, AnErrorRaisedByACallbackReachesTheReport) {
    struct Case {
        const char* name;
        bool fromProgress;  // else from onBytes
        int raiseAtCall;    // both come once the first chunk of pass 1 is written
        bool standardError;
        const char* cause;
    };
    const size_t size = 600000;
    for (const Case& c :
         {Case{"progress, runtime_error", true, 2, true,
               "cannot overwrite the file: the meter broke down"},
          Case{"bytes, runtime_error", false, 1, true,
               "cannot overwrite the file: the meter broke down"},
          Case{"progress, not a standard exception", true, 2, false,
               "cannot overwrite the file: a progress callback raised an unknown error"}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = Path("victim");
        const std::string original = SampleContent(size);
        WriteFile(file, original);
        int calls = 0;
        // Counts calls and throws once the count reaches raiseAtCall. Progress call 1 is position
        // 0, before any write, so the progress cases raise at call 2. The int covers a thrown
        // value that is not a std::exception.
        const auto raise = [&calls, &c] {
            if (++calls < c.raiseAtCall) return;
            if (c.standardError) throw std::runtime_error("the meter broke down");
            throw 42;
        };
        TWipeProgressEvent onProgress;
        TWipeOptions options;
        if (c.fromProgress) {
            onProgress = [&raise](int32_t, bool&) { raise(); };
        } else {
            options.onBytes = [&raise](int32_t, int32_t, int64_t, int64_t) { raise(); };
        }
        TMethodFlags military;
        TWipeReport report;
        // The callback's exception does not escape WipeFile; it comes back as a false result and
        // the report's fields.
        EXPECT_FALSE(WipeFile(military, file.string(), onProgress, nullptr, options, report));
        EXPECT_FALSE(report.erased);
        EXPECT_EQ(report.cause, c.cause);

        const fs::path left = OnlyEntry(dir_);
        EXPECT_TRUE(IsWipeName(left.filename().string()));
        EXPECT_EQ(report.leftAs, left.string());
        const std::string content = ReadFile(left);
        ASSERT_EQ(content.size(), size);
        // Only the first chunk of pass 1 reached the file before the raise; the rest is unchanged.
        EXPECT_TRUE(AllBytesAre(content.substr(0, kSevenPassChunkSize), 0xFF));
        EXPECT_EQ(content.substr(kSevenPassChunkSize), original.substr(kSevenPassChunkSize));
        fs::remove(left);
    }
}

TEST_F(SevenPassTest, FailedFinalDeleteIsRaisedAndTheCutFileKeepsItsRandomName) {
    const fs::path file = Path("victim");
    WriteFile(file, SampleContent(1000));
    // The handle of the passes stays writable and cuts the file; the delete
    // that follows is refused by the read-only attribute.
    auto callback = [this](int32_t position, bool&) {
        // For 1000 bytes, 66 is reported after pass 2 and again after passes 4 and 6; by then the
        // file already has its random name, which OnlyEntry finds.
        if (position == 66) MakeReadOnly(OnlyEntry(dir_));
    };
    // The refused delete escapes as platform::EOSError rather than a return code, and it leaves an
    // empty file under the random name.
    EXPECT_THROW(SevenPassWipe(file.string(), callback), platform::EOSError);
    const fs::path left = OnlyEntry(dir_);
    EXPECT_TRUE(IsWipeName(left.filename().string()));
    EXPECT_EQ(fs::file_size(left), 0u);
}

TEST_F(SevenPassTest, RefusesWhatIsNotARegularFileWithoutChangingIt) {
    fs::create_directory(Path("folder"));
    WriteFile(Path("folder/inside"), "kept");
    MakeFifo(Path("fifo"));
    WriteFile(Path("target"), "kept");
    fs::create_symlink(Path("target"), Path("link"));
    struct Case {
        const char* name;
        int32_t code;
    };
    for (const Case& c : {Case{"missing", int32_t(platform::kErrorFileNotFound)},
                          Case{"folder", int32_t(platform::kErrorNoMoreFiles)},
                          Case{"fifo", int32_t(platform::kErrorNotRegularFile)},
                          Case{"link", int32_t(platform::kErrorCantResolve)}}) {
        SCOPED_TRACE(c.name);
        TWipeRecorder progress;
        EXPECT_EQ(SevenPassWipe(Path(c.name).string(), progress.Callback()), c.code);
        // No progress call shows the target was refused before any write.
        EXPECT_TRUE(progress.positions.empty());
    }
    // The folder keeps its original names, the fifo and the symlink keep their kinds, and both the
    // link's target and the folder's file keep their content.
    EXPECT_EQ(ListFolder(dir_), (std::vector<std::string>{"fifo", "folder", "link", "target"}));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(Path("fifo"))));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("link"))));
    EXPECT_EQ(ReadFile(Path("target")), "kept");
    EXPECT_EQ(ReadFile(Path("folder/inside")), "kept");
}

TEST_F(SevenPassTest, ABareNameKeepsEveryNameInTheCurrentDirectory) {
    WriteFile(Path("victim"), SampleContent(5000));
    fs::create_directory(Path("elsewhere"));
    // From here the bare names passed below resolve against dir_.
    const testsupport::TCurrentDirectory inside(dir_);
    TWipeRecorder progress;
    progress.cancelAtCall = 1;
    // Cancelled at its first call, the wipe has already renamed the file within dir_ and has put
    // nothing in the other folder.
    EXPECT_EQ(SevenPassWipe("victim", progress.Callback()), kSevenPassCancelled);
    auto names = ListFolder(dir_);
    ASSERT_EQ(names.size(), 2u);
    std::erase(names, "elsewhere");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(IsWipeName(names.front()));
    EXPECT_TRUE(ListFolder(Path("elsewhere")).empty());

    // Passing the random name back as a bare name finishes the wipe and leaves only the subfolder.
    EXPECT_EQ(SevenPassWipe(names.front(), nullptr), kSevenPassDone);
    EXPECT_EQ(ListFolder(dir_), std::vector<std::string>{"elsewhere"});
}

TEST_F(SevenPassTest, ProbeFileSizeReportsFilesOnly) {
    WriteFile(Path("file"), SampleContent(12345));
    fs::create_directory(Path("folder"));
    // Gives the byte count for a regular file and -1 for a folder or a missing name; a bare name
    // resolves against the working directory.
    EXPECT_EQ(ProbeFileSize(Path("file").string()), 12345);
    EXPECT_EQ(ProbeFileSize(Path("folder").string()), -1);
    EXPECT_EQ(ProbeFileSize(Path("missing").string()), -1);
    const testsupport::TCurrentDirectory inside(dir_);
    EXPECT_EQ(ProbeFileSize("file"), 12345);
}

}  // namespace
}  // namespace shred::testing
