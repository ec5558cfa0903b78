// What the engine tells beyond "erased": where an overwrite may not have
// reached the old blocks, whether the last pass reads back from the disk,
// and the free-space wipe that takes what overwriting cannot reach.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/extents.h"
#include "platform/seams.h"
#include "platform/space_filler.h"
#include "shred/dispatch.h"
#include "shred/free_space.h"
#include "shred/placement.h"
#include "shred/report_text.h"
#include "shred_test_support.h"

namespace shred::testing {
namespace {

using platform::FileExtent;
using platform::WritePlacement;

void PretendFileSystem(uint64_t fileSystemMagic) {
    // Every file-system query made through the seam reports the given magic and success; the
    // string argument is left as it is.
    platform::seams::SetFileSystemHook([fileSystemMagic](uint64_t& magic, std::string&) {
        magic = fileSystemMagic;
        return true;
    });
}

// Maps that say the file's one extent sits at 4096 before the first pass
// and at 8192 from then on (moved), or stays at 4096 (not moved).
void PretendExtents(bool moved) {
    // The counter is shared, so every copy of the hook counts the same calls. The first call sees
    // the extent at 4096, and later calls see 8192 only when moved is set.
    auto calls = std::make_shared<int>(0);
    platform::seams::SetExtentHook(
        [calls, moved](const std::string&, bool& known, std::vector<FileExtent>& extents) {
            const bool first = (*calls)++ == 0;
            known = true;
            extents = {{0, first || !moved ? 4096u : 8192u, 65536, 0}};
        });
}

struct TPlacementCase {
    const char* name;
    WritePlacement placement;
    bool mapsKnown;
    bool moved;
    const char* warning;  // a part of it; "" for none
};

TEST(PlacementTest, TheWarningFollowsTheFileSystemAndTheMaps) {
    const TPlacementCase cases[] = {
        {"ext4", WritePlacement::kInPlace, true, false, ""},
        {"ext4", WritePlacement::kInPlace, false, false, ""},
        {"xfs", WritePlacement::kInPlace, true, true,
         "overwritten out of place on xfs (its blocks moved): old copies may remain until free "
         "space is wiped"},
        {"btrfs", WritePlacement::kOutOfPlace, true, true,
         "overwritten out of place on btrfs: old copies may remain until free space is wiped"},
        {"zfs", WritePlacement::kOutOfPlace, false, false, "overwritten out of place on zfs"},
        {"btrfs", WritePlacement::kOutOfPlace, true, false, ""},  // kept out of copy-on-write
        {"nfs", WritePlacement::kNetwork, true, false, "the server decides where the bytes go"},
        {"fuse.sshfs", WritePlacement::kUserSpace, true, false,
         "overwritten on the FUSE file system fuse.sshfs: the program behind it decides"},
        {"tmpfs", WritePlacement::kMemory, false, false, "swapped out"},
        {"overlay", WritePlacement::kLayered, true, false, "lower layer"},
        {"0x1234", WritePlacement::kUnknown, false, false, "cannot be told"},
        {"0x1234", WritePlacement::kUnknown, true, false, ""},
        {"0x1234", WritePlacement::kUnknown, true, true, "its blocks moved"},
    };
    for (const TPlacementCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << (c.mapsKnown ? " mapped" : " unmapped")
                                          << (c.moved ? " moved" : ""));
        const platform::FileSystemInfo fileSystem{platform::FileSystemClass::kStorage, c.name,
                                                  c.placement};
        // Extents read as logical offset, physical offset, length and flags. Moved cases put the
        // later map at 40960 instead of 4096.
        TExtentMap before{c.mapsKnown, {{0, 4096, 8192, 0}}};
        TExtentMap after{c.mapsKnown, {{0, c.moved ? 40960u : 4096u, 8192, 0}}};
        // Unknown maps carry no extents. With in-place placement that still gives no warning,
        // while unknown placement then cannot be told.
        if (!c.mapsKnown) before.extents.clear(), after.extents.clear();
        const std::string warning = PlacementWarning(fileSystem, before, after);
        // An empty expected warning demands an exactly empty result; otherwise only the given part
        // has to appear.
        if (*c.warning == '\0') {
            EXPECT_EQ(warning, "");
        } else {
            EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
        }
    }
}

// Blocks shared with another file or a snapshot, and content kept inline in
// metadata, are told apart from blocks the file merely left behind: no
// free-space wipe reaches either.
TEST(PlacementTest, SharedAndInlineBlocksGetTheirOwnWarning) {
    constexpr uint32_t kShared = platform::kExtentShared;
    constexpr uint32_t kInline = platform::kExtentInline;
    const std::string shared = kSharedBlocksWarning;
    const std::string inlined = kInlineDataWarning;
    const std::string leftBehind = "old copies may remain until free space is wiped";
    struct TCase {
        const char* name;
        WritePlacement placement;
        std::vector<FileExtent> before;
        std::vector<FileExtent> after;
        std::vector<std::string> parts;  // in this order; none: no warning
    } cases[] = {
        // A reflinked copy on xfs: its first overwrite moves it off the
        // shared blocks, which still belong to the other file.
        {"xfs",
         WritePlacement::kInPlace,
         {{0, 4096, 8192, kShared}},
         {{0, 40960, 8192, 0}},
         {shared}},
        {"btrfs",
         WritePlacement::kOutOfPlace,
         {{0, 4096, 8192, kShared}},
         {{0, 40960, 8192, 0}},
         {shared}},
        // Some blocks its own: those the free-space wipe does reach.
        {"btrfs",
         WritePlacement::kOutOfPlace,
         {{0, 4096, 8192, kShared}, {8192, 90000, 4096, 0}},
         {{0, 40960, 12288, 0}},
         {shared, leftBehind}},
        {"ext4",
         WritePlacement::kInPlace,
         {{0, 777, 100, kInline}},
         {{0, 777, 100, kInline}},
         {inlined}},
        {"btrfs",
         WritePlacement::kOutOfPlace,
         {{0, 0, 100, kInline}},
         {{0, 0, 100, kInline}},
         {leftBehind, inlined}},
        {"ext4", WritePlacement::kInPlace, {{0, 4096, 8192, 0}}, {{0, 4096, 8192, 0}}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " with " << c.before.size() << " extents");
        const platform::FileSystemInfo fileSystem{platform::FileSystemClass::kStorage, c.name,
                                                  c.placement};
        const std::string warning =
            PlacementWarning(fileSystem, TExtentMap{true, c.before}, TExtentMap{true, c.after});
        if (c.parts.empty()) {
            EXPECT_EQ(warning, "");
            continue;
        }
        // Each part is searched from where the previous one was found, so the parts must appear in
        // the listed order.
        size_t at = 0;
        for (const std::string& part : c.parts) {
            at = warning.find(part, at);
            ASSERT_NE(at, std::string::npos) << "'" << part << "' in '" << warning << "'";
        }
        // A warning about shared blocks alone must not suggest that a free-space wipe would reach
        // them.
        if (c.parts.size() == 1 && c.parts.front() == shared) {
            EXPECT_EQ(warning.find("until free space is wiped"), std::string::npos) << warning;
        }
    }
}

TEST(PlacementTest, MovedMeansAnyByteIsElsewhereOrWithoutAPlace) {
    const std::vector<FileExtent> before = {{0, 1000, 100, 0}, {100, 5000, 100, 0}};
    // The same bytes, split differently, stay put.
    EXPECT_FALSE(ExtentsMoved(before, {{0, 1000, 50, 0}, {50, 1050, 50, 0}, {100, 5000, 100, 0}}));
    // A shift of even one physical byte, from 5000 to 5001, counts as moved.
    EXPECT_TRUE(ExtentsMoved(before, {{0, 1000, 100, 0}, {100, 5001, 100, 0}}));
    EXPECT_TRUE(ExtentsMoved(before, {{0, 1000, 100, 0}}));  // now a hole
    // Inline data moves with its metadata, unless that is rewritten in place.
    const std::vector<FileExtent> inlined = {{0, 777, 100, platform::kExtentInline}};
    EXPECT_TRUE(ExtentsMoved(inlined, inlined));
    EXPECT_FALSE(ExtentsMoved(inlined, inlined, true));
    // Even with the third argument set, unplaced data always counts as moved.
    EXPECT_TRUE(ExtentsMoved({{0, 0, 100, platform::kExtentUnplaced}},
                             {{0, 0, 100, platform::kExtentUnplaced}}, true));
}

class AssuranceTest : public ShredTest, public ::testing::WithParamInterface<TWipingMethod> {
  protected:
    // Selects the method under test and wipes the path with verify as asked. The report is filled
    // in either way.
    bool Wipe(const fs::path& path, TWipeReport& report, bool verify = false) {
        TMethodFlags flags;
        flags.Select(GetParam());
        TWipeOptions options;
        options.verify = verify;
        return WipeFile(flags, path.string(), nullptr, nullptr, options, report);
    }
};

TEST_P(AssuranceTest, AFileOverwrittenOutOfPlaceIsErasedWithAWarning) {
    struct TCase {
        uint64_t magic;
        bool moved;
        const char* warning;
    } cases[] = {
        {EXT4_SUPER_MAGIC, false, ""},
        {XFS_SUPER_MAGIC, true, "overwritten out of place on xfs (its blocks moved)"},
        {BTRFS_SUPER_MAGIC, true, "overwritten out of place on btrfs: old copies may remain"},
        {NFS_SUPER_MAGIC, false, "network file system nfs"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.warning);
        // Each case replaces both hooks and writes a fresh victim, so a later case never inherits
        // an earlier one's extent counter.
        PretendFileSystem(c.magic);
        PretendExtents(c.moved);
        const fs::path file = Path("victim");
        WriteFile(file, SampleContent(100000));
        TWipeReport report;
        EXPECT_TRUE(Wipe(file, report));
        EXPECT_TRUE(report.erased) << report.cause;
        // A successful wipe leaves nothing in dir_, with or without a warning.
        EXPECT_TRUE(ListFolder(dir_).empty());
        if (*c.warning == '\0') {
            EXPECT_EQ(report.warning, "");
        } else {
            EXPECT_NE(report.warning.find(c.warning), std::string::npos) << report.warning;
        }
    }
}

TEST_P(AssuranceTest, SharedAndInlineMapsAreWarnedOfByEveryMethod) {
    struct TCase {
        uint64_t magic;
        uint32_t flags;
        const char* warning;
    } cases[] = {
        {XFS_SUPER_MAGIC, platform::kExtentShared, kSharedBlocksWarning},
        {BTRFS_SUPER_MAGIC, platform::kExtentShared, kSharedBlocksWarning},
        {EXT4_SUPER_MAGIC, platform::kExtentInline, kInlineDataWarning},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.warning);
        PretendFileSystem(c.magic);
        // The hook captures c by reference, which stays valid because the wipe runs within the
        // same iteration.
        platform::seams::SetExtentHook(
            [&c](const std::string&, bool& known, std::vector<FileExtent>& extents) {
                known = true;
                extents = {{0, 4096, 4096, c.flags}};
            });
        const fs::path file = Path("victim");
        WriteFile(file, SampleContent(3000));
        TWipeReport report;
        EXPECT_TRUE(Wipe(file, report)) << report.cause;
        EXPECT_TRUE(report.erased);
        // The exact match shows that these cases add no left-behind text to the shared or inline
        // warning.
        EXPECT_EQ(report.warning, c.warning);
        EXPECT_TRUE(ListFolder(dir_).empty());
    }
}

TEST_P(AssuranceTest, VerifyPassesOnTheDiskAndCatchesADifferentReadBack) {
    // Verify must pass for an empty file, a small one and one of 300000 bytes.
    for (const size_t size : {size_t{0}, size_t{5000}, size_t{300000}}) {
        SCOPED_TRACE(size);
        const fs::path file = Path("victim");
        WriteFile(file, SampleContent(size));
        TWipeReport report;
        EXPECT_TRUE(Wipe(file, report, true)) << report.cause;
        EXPECT_TRUE(report.erased);
        EXPECT_TRUE(ListFolder(dir_).empty());
    }
    platform::seams::SetReadBackHook(
        [](const std::string&, int64_t offset, uint8_t* data, size_t count) {
            // The flipped bit lands at byte 70000 of whichever read covers it: offset <= 70000 <
            // offset + count.
            if (offset <= 70000 && 70000 < offset + static_cast<int64_t>(count)) {
                data[70000 - offset] ^= 0x40;
            }
        });
    WriteFile(Path("victim"), SampleContent(300000));
    TWipeReport report;
    EXPECT_FALSE(Wipe(Path("victim"), report, true));
    EXPECT_FALSE(report.erased);
    EXPECT_NE(report.cause.find("verify failed"), std::string::npos) << report.cause;
    // The NSA method is only required to report the failure, not the offset where it occurred.
    if (GetParam() != wmNSA) {
        EXPECT_NE(report.cause.find("offset 70000"), std::string::npos) << report.cause;
    }
    // A failed verify leaves the file in place.
    EXPECT_EQ(ListFolder(dir_).size(), 1u);  // not deleted
}

INSTANTIATE_TEST_SUITE_P(Methods, AssuranceTest, ::testing::Values(wmStandard, wmMilitary, wmNSA),
                         [](const ::testing::TestParamInfo<TWipingMethod>& info) {
                             // Gives each instance a readable name in the test output.
                             return info.param == wmStandard   ? std::string("Standard")
                                    : info.param == wmMilitary ? std::string("Military")
                                                               : std::string("NSA");
                         });

// A disk that takes limit bytes and then is full, or fails with failure.
class TFakeDisk {
  public:
    TFakeDisk(uint64_t limit, uint32_t failure) {
        // The hook captures this, so the object must stay alive while the hook is set. Once a
        // write would push the total past limit, that write fails with the given failure code.
        platform::seams::SetWriteHook(
            [this, limit, failure](const std::string&, int64_t, size_t count) -> uint32_t {
                if (taken_ + count > limit) return failure;
                taken_ += count;
                return platform::seams::kPretendWritten;
            });
    }
    // Counts only the bytes of writes that were accepted.
    uint64_t taken_ = 0;
};

class FreeSpaceTest : public ShredTest {
  protected:
    bool Run(TFreeSpaceReport& report) {
        return WipeFreeSpace(dir_.string(), TFreeSpaceOptions{}, report);
    }
};

TEST_F(FreeSpaceTest, FillsUntilFullThenReleasesEverything) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "hidden files");
        // The unnamed-file seam is made to return EOPNOTSUPP, so the run falls back to hidden
        // files.
        if (!unnamed) platform::seams::SetUnnamedFileHook([] { return EOPNOTSUPP; });
        // The limit is five full chunks plus 3 * 4096 bytes, so the fill needs large files and
        // small ones to reach it.
        TFakeDisk disk(5 * kFillChunkSize + 3 * 4096, platform::kErrorDiskFull);
        TFreeSpaceReport report;
        EXPECT_TRUE(Run(report)) << report.cause;
        EXPECT_TRUE(report.completed);
        // The report counts exactly the bytes the disk accepted.
        EXPECT_EQ(report.written, disk.taken_);
        EXPECT_GE(report.files, 2u);  // a large one and small ones
        EXPECT_TRUE(ListFolder(dir_).empty());
    }
}

TEST_F(FreeSpaceTest, AWriteErrorOtherThanFullStopsTheRunAndLeavesNothing) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "hidden files");
        if (!unnamed) platform::seams::SetUnnamedFileHook([] { return EOPNOTSUPP; });
        TFakeDisk disk(3 * kFillChunkSize, platform::kErrorWriteFault);
        TFreeSpaceReport report;
        EXPECT_FALSE(Run(report));
        EXPECT_FALSE(report.completed);
        // The cause names the write fault and says the fill files were released.
        EXPECT_NE(report.cause.find(platform::ErrorText(platform::kErrorWriteFault)),
                  std::string::npos)
            << report.cause;
        EXPECT_NE(report.cause.find("released"), std::string::npos);
        EXPECT_TRUE(ListFolder(dir_).empty());
    }
}

// A run killed in the middle leaves nothing with unnamed files; with hidden
// ones it leaves its folder, which the next run removes.
TEST_F(FreeSpaceTest, NothingIsLeftAfterACrash) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "hidden files");
        if (!unnamed) platform::seams::SetUnnamedFileHook([] { return EOPNOTSUPP; });
        // The crash happens in a child so the test process survives. _exit skips destructors and
        // exit handlers, so nothing the run made is cleaned up on the way out.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int writes = 0;
            platform::seams::SetWriteHook([&writes](const std::string&, int64_t, size_t) {
                // Exit code 0 marks the crash; a run that finished would exit with 1.
                if (++writes == 3) ::_exit(0);  // the crash, mid-fill
                return platform::seams::kPretendWritten;
            });
            TFreeSpaceReport report;
            WipeFreeSpace(dir_.string(), TFreeSpaceOptions{}, report);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(ListFolder(dir_), unnamed ? std::vector<std::string>{}
                                            : std::vector<std::string>{platform::kFillFolderName});
        // The next run must remove the folder the crashed run left and leave dir_ empty.
        TFakeDisk disk(kFillChunkSize, platform::kErrorDiskFull);
        TFreeSpaceReport report;
        EXPECT_TRUE(Run(report)) << report.cause;
        EXPECT_TRUE(ListFolder(dir_).empty());
    }
}

TEST_F(FreeSpaceTest, AStopReleasesEverything) {
    // A limit of 2^40 bytes is never reached, so only the stop can end the run.
    TFakeDisk disk(uint64_t{1} << 40, platform::kErrorDiskFull);
    TFreeSpaceOptions options;
    int polls = 0;
    // The stop is requested from the fifth poll onward.
    options.stopRequested = [&polls] { return ++polls > 4; };
    TFreeSpaceReport report;
    EXPECT_FALSE(WipeFreeSpace(dir_.string(), options, report));
    EXPECT_TRUE(report.stopped);
    EXPECT_TRUE(ListFolder(dir_).empty());
}

// A file system that takes small files without blocks (ext4 inline data)
// lets the fill make far more files than a process may hold open: it must
// end cleanly at the descriptor limit and report the space it wrote.
TEST_F(FreeSpaceTest, TheFillStopsCleanlyAtTheDescriptorLimit) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "hidden files");
        // The limit is set in a child because a lowered hard limit cannot be raised again; results
        // come back as exit codes.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!unnamed) platform::seams::SetUnnamedFileHook([] { return EOPNOTSUPP; });
            // Large writes find the disk full after two chunks; small ones
            // always fit, as inline data does.
            uint64_t taken = 0;
            platform::seams::SetWriteHook([&taken](const std::string&, int64_t, size_t count) {
                // Writes of a chunk or more fail once two chunks are taken, while smaller writes
                // always fit.
                if (count >= kFillChunkSize && taken >= 2 * kFillChunkSize) {
                    return platform::kErrorDiskFull;
                }
                taken += count;
                return platform::seams::kPretendWritten;
            });
            // Room for a handful of files beyond those open now, and no way
            // to raise it again.
            const int open = static_cast<int>(ListFolder("/proc/self/fd").size());
            // Soft and hard limits are both set to the descriptors open now plus six.
            const rlimit limit{static_cast<rlim_t>(open + 6), static_cast<rlim_t>(open + 6)};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
            TFreeSpaceOptions options;
            options.maxSmallFiles = 300;
            TFreeSpaceReport report;
            const bool wiped = WipeFreeSpace(dir_.string(), options, report);
            const bool released = ListFolder(dir_).empty();
            if (!wiped || !report.completed || !report.cause.empty()) ::_exit(1);
            // The run must report exactly the bytes taken and at least 300 files, and leave
            // nothing in dir_.
            if (report.written != taken || report.files < 300 || !released) ::_exit(2);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "1: not completed, 2: wrong figures or left files, 3: no limit set";
    }
}

// Every size text is made on the one scale: bytes below 1 KiB, then the
// largest unit that keeps the number at 1 or more, up to the last allowed.
TEST(SizeWording, OneScaleForEverySize) {
    // kPiB is 1024^5 bytes.
    constexpr uint64_t kKiB = 1024, kPiB = kKiB * kKiB * kKiB * kKiB * kKiB;
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},           {1, "1 byte"},
        {1023, "1023 bytes"},     {kKiB, "1.0 KiB"},
        {1536, "1.5 KiB"},        {kKiB * kKiB - 1, "1024.0 KiB"},
        {kKiB * kKiB, "1.0 MiB"}, {5 * kKiB * kKiB * kKiB, "5.0 GiB"},
        {kPiB, "1.0 PiB"},        {2048 * kPiB, "2048.0 PiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(SizeText(c.bytes), c.text);
    }
    // A scale of four units stops at TiB.
    const TScaledBytes capped = ScaleBytes(kPiB, 4);
    EXPECT_EQ(capped.value, 1024.0);
    EXPECT_STREQ(capped.unit, "TiB");
}

TEST(FreeSpaceWording, TheRemainderSaysWhyOnlyWhereItCanBeTold) {
    struct TCase {
        const char* fileSystem;
        bool privileged;
        uint64_t reserve;
        const char* text;  // "" for no line at all
    } cases[] = {
        {"ext4", false, 4096, "8.0 KiB of free space could not be reached (kept for root)"},
        {"ext3", false, 4096, "8.0 KiB of free space could not be reached (kept for root)"},
        // Root takes the reserve: what is left is the file system's own.
        {"ext4", true, 4096,
         "8.0 KiB of free space could not be reached (held by the file system for its own "
         "records)"},
        // Made without a reserve (mkfs -m 0).
        {"ext4", false, 0,
         "8.0 KiB of free space could not be reached (held by the file system for its own "
         "records)"},
        // No reserve for root, whoever runs it.
        {"btrfs", false, 4096,
         "8.0 KiB of free space could not be reached (held by the file system for its own "
         "records)"},
        {"xfs", false, 0,
         "8.0 KiB of free space could not be reached (held by the file system for its own "
         "records)"},
        {"fuseblk.ntfs", false, 4096, "8.0 KiB of free space could not be reached"},
        {"fuse.fusefat", true, 0, "8.0 KiB of free space could not be reached"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fileSystem << (c.privileged ? " as root" : ""));
        TFreeSpaceReport report;
        report.completed = true;
        report.fileSystem = c.fileSystem;
        report.unreached = 8192;
        // The reason follows the file system name, privilege and reserve. ext4 or ext3 run without
        // privilege and with a reserve gives kept-for-root. Root, a zero reserve, btrfs or xfs
        // gives the file system's own records, and the FUSE names give no reason.
        report.unreachedReason = RemainderReason(c.fileSystem, c.privileged, c.reserve);
        EXPECT_EQ(DescribeFreeSpaceUnreached(report), c.text);
    }
    TFreeSpaceReport full;
    // A report with nothing unreached gives no line at all.
    EXPECT_EQ(DescribeFreeSpaceUnreached(full), "");
}

TEST_F(FreeSpaceTest, MemoryAndPseudoFileSystemsAreRefused) {
    // A limit of 0 fails any write, so taken_ staying 0 proves the refusal came before any write.
    TFakeDisk disk(0, platform::kErrorWriteFault);
    for (const uint64_t magic :
         {uint64_t{TMPFS_MAGIC}, uint64_t{RAMFS_MAGIC}, uint64_t{PROC_SUPER_MAGIC}}) {
        PretendFileSystem(magic);
        TFreeSpaceReport report;
        EXPECT_FALSE(Run(report));
        EXPECT_NE(report.cause.find("no free"), std::string::npos) << report.cause;
        EXPECT_EQ(disk.taken_, 0u);
    }
}

}  // namespace
}  // namespace shred::testing
