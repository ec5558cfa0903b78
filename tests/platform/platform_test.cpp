/*
 * Exercises the platform layer's file, entry, folder, random-number, text, environment and signal
 * helpers, mostly against real files in a fresh temporary folder per test. PlatformTest makes that
 * folder with mkdtemp in SetUp. TearDown clears every seam hook, gives the owner back full rights
 * on the folder and deletes the tree. Seam hooks are process-wide and let a test inject write,
 * flush and directory-entry failures or swaps; a hook stays in force until ResetAll runs. The
 * Runtime tests drive the process generator and copies of it, so each reseed must come before the
 * draws that are compared with it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "platform/attributes.h"
#include "platform/directory.h"
#include "platform/entry.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/fs.h"
#include "platform/runtime.h"
#include "platform/seams.h"
#include "platform/signals.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// The folder a descriptor holds, as the kernel names it.
std::string HandlePath(int fd) {
    // A /proc/self/fd entry resolves to the path the kernel now records for that open descriptor.
    // Comparing it with root_ proves which folder a handle really refers to, whatever name was
    // used to open it.
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();
}

class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/rivuva-platform-XXXXXX";
        root_ = ::mkdtemp(pattern);
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override {
        // Hooks are process-wide, so they are cleared here whatever the test did; otherwise one
        // test's injected failures would reach the next.
        seams::ResetAll();
        // Adding owner read, write and search to root_ keeps remove_all able to list and unlink
        // the folder's contents even if a test narrowed the folder's rights.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }
    // Creates or truncates the file and returns its full path. The rename test relies on this to
    // put a new file under a name that was just moved away.
    std::string Make(const std::string& name, const std::string& content = "data") {
        const std::string path = root_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Yields the whole file as bytes, or an empty string when the file cannot be opened, because a
    // failed stream produces no characters.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string root_;
};

// Each name is judged by itself. The link reports a reparse point rather than the folder it points
// to, a leading dot adds hidden, a missing write bit adds read-only, regular files carry archive,
// and a fifo gets only normal.
TEST_F(PlatformTest, AttributeWordFollowsTheEntryNotItsTarget) {
    const std::string file = Make("plain");
    const std::string hidden = Make(".hidden");
    const std::string readOnly = Make("locked");
    ::chmod(readOnly.c_str(), 0444);
    fs::create_directory(root_ + "/dir");
    fs::create_directory(root_ + "/.dotdir");
    fs::create_symlink(root_ + "/dir", root_ + "/link");
    ::mkfifo((root_ + "/fifo").c_str(), 0600);

    struct Case {
        std::string path;
        uint32_t expected;
    } cases[] = {
        {file, kAttrArchive},
        {hidden, kAttrArchive | kAttrHidden},
        {readOnly, kAttrArchive | kAttrReadOnly},
        {root_ + "/dir", kAttrDirectory},
        {root_ + "/.dotdir", kAttrDirectory | kAttrHidden},
        {root_ + "/link", kAttrReparsePoint},
        {root_ + "/fifo", kAttrNormal},
    };
    // The streamed path names the failing case, which the loop would otherwise hide.
    for (const Case& c : cases) EXPECT_EQ(GetFileAttributes(c.path), c.expected) << c.path;

    uint32_t error = 0;
    // A missing last component gives file-not-found. A component that exists but is a file, as in
    // file + "/below", gives path-not-found instead.
    EXPECT_EQ(GetFileAttributes(root_ + "/missing", &error), kInvalidAttributes);
    EXPECT_EQ(error, kErrorFileNotFound);
    EXPECT_EQ(GetFileAttributes(file + "/below", &error), kInvalidAttributes);
    EXPECT_EQ(error, kErrorPathNotFound);
}

// Root ignores mode bits, so these refusals can only hold under root if they come from the
// read-only attribute itself and not from the permission bits.
TEST_F(PlatformTest, ReadOnlyAttributeRefusesWriteAndDeleteEvenForRoot) {
    const std::string path = Make("locked", "keep");
    ASSERT_TRUE(SetFileAttributes(path, kAttrReadOnly));
    uint32_t error = 0;
    File file = File::Open(path, FileAccess::kReadWrite, FileDisposition::kOpenExisting, 0, error);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(error, kErrorAccessDenied);
    // kCreateAlways would truncate the file. The error, together with the unchanged "keep" read
    // back below, shows that nothing was cut.
    file = File::Open(path, FileAccess::kWrite, FileDisposition::kCreateAlways, 0, error);
    EXPECT_EQ(error, kErrorAccessDenied);
    EXPECT_FALSE(DeleteFile(path, &error));
    EXPECT_EQ(error, kErrorAccessDenied);
    EXPECT_EQ(Read(path), "keep");

    // A read-only attribute still lets the file be opened for reading.
    file = File::Open(path, FileAccess::kRead, FileDisposition::kOpenExisting, 0, error);
    EXPECT_TRUE(file.IsOpen());
    file.Close();
    // Clearing every attribute with 0 leaves archive, as for any plain regular file in the
    // attribute test.
    ASSERT_TRUE(SetFileAttributes(path, 0));
    EXPECT_EQ(GetFileAttributes(path), kAttrArchive);
    EXPECT_TRUE(DeleteFile(path));
    EXPECT_FALSE(FileExists(path));
}

// Only a regular file may be opened. A link, even to a regular file, fails as unresolvable, and a
// folder is access-denied. A fifo is refused before any open that could wait for a peer.
TEST_F(PlatformTest, OpenRefusesEverythingButRegularFiles) {
    const std::string target = Make("target", "untouched");
    fs::create_symlink(target, root_ + "/link");
    fs::create_directory(root_ + "/dir");
    ::mkfifo((root_ + "/fifo").c_str(), 0600);

    struct Case {
        std::string name;
        uint32_t expected;
    } cases[] = {
        {"link", kErrorCantResolve},
        {"dir", kErrorAccessDenied},
        {"fifo", kErrorNotRegularFile},  // must not block waiting for a reader
        {"missing", kErrorFileNotFound},
    };
    for (const Case& c : cases) {
        // Each kind is tried with every access mode, so no mode slips past the checks on a
        // different route.
        for (FileAccess access : {FileAccess::kRead, FileAccess::kWrite, FileAccess::kReadWrite}) {
            uint32_t error = 0;
            File file =
                File::Open(root_ + "/" + c.name, access, FileDisposition::kOpenExisting, 0, error);
            EXPECT_FALSE(file.IsOpen()) << c.name;
            EXPECT_EQ(error, c.expected) << c.name;
        }
    }
    // Creating through the link must neither open nor truncate the target; "untouched" read back
    // below proves the target kept its content.
    uint32_t error = 0;
    File file =
        File::Open(root_ + "/link", FileAccess::kWrite, FileDisposition::kCreateAlways, 0, error);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Read(target), "untouched");
}

TEST_F(PlatformTest, FileReadsWritesAndCutsWith64BitPositions) {
    const std::string path = root_ + "/new";
    uint32_t error = 0;
    File file = File::Open(path, FileAccess::kReadWrite, FileDisposition::kOpenAlways,
                           kFileFlagWriteThrough, error);
    ASSERT_TRUE(file.IsOpen()) << error;
    EXPECT_EQ(file.Write("hello world", 11), 11);
    EXPECT_EQ(file.Size(), 11);
    const int64_t far = int64_t{5} << 30;  // sparse, past 4 GiB
    // far is 5 << 30 = 5368709120, beyond any 32-bit offset. The size of 5368709121 read back
    // shows that positions and sizes are kept in 64 bits.
    EXPECT_EQ(file.WriteAt(far, "x", 1), 1);
    EXPECT_EQ(file.Size(), far + 1);
    char c = 0;
    EXPECT_EQ(file.ReadAt(far, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    // SetEnd cuts the file at the current position, so seeking to 5 and cutting leaves "hello".
    ASSERT_TRUE(file.Seek(5));
    EXPECT_TRUE(file.SetEnd());
    EXPECT_EQ(file.Size(), 5);
    EXPECT_TRUE(file.Flush());
    file.Close();
    EXPECT_EQ(Read(path), "hello");

    // kCreateAlways on an existing file truncates it to size 0.
    file = File::Open(path, FileAccess::kWrite, FileDisposition::kCreateAlways, 0, error);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 0);
}

TEST_F(PlatformTest, WriteAndFlushSeamsFailOrPretend) {
    const std::string path = Make("f", "0123456789");
    uint32_t error = 0;
    File file = File::Open(path, FileAccess::kReadWrite, FileDisposition::kOpenExisting, 0, error);
    ASSERT_TRUE(file.IsOpen());
    // The hook fails any write at offset 0 with disk-full. Every other write reports success
    // without touching the file, which lets a test see how File accounts for a write that never
    // reaches disk.
    seams::SetWriteHook([](const std::string&, int64_t offset, size_t) {
        return offset == 0 ? kErrorDiskFull : seams::kPretendWritten;
    });
    seams::SetFlushHook([](const std::string&) { return kErrorWriteFault; });
    // The failed write returns -1 and keeps its cause for LastError.
    EXPECT_EQ(file.Write("AAAA", 4), -1);
    EXPECT_EQ(file.LastError(), kErrorDiskFull);
    ASSERT_TRUE(file.Seek(4));
    // The pretended write still counts all 4 bytes and moves the position from 4 to 8.
    EXPECT_EQ(file.Write("BBBB", 4), 4);
    EXPECT_EQ(file.Position(), 8);
    EXPECT_FALSE(file.Flush());
    file.Close();
    // The content is unchanged, so neither pretended write reached the file.
    EXPECT_EQ(Read(path), "0123456789");
}

// The target is made read-only to show that its attributes do not stop the link itself from being
// deleted. Deleting the link leaves the target's content, and a folder is refused with
// access-denied.
TEST_F(PlatformTest, DeleteRemovesLinksOnlyAndRefusesFolders) {
    const std::string b = Make("b", "B");
    fs::create_symlink(b, root_ + "/link");
    ::chmod(b.c_str(), 0444);
    EXPECT_TRUE(DeleteFile(root_ + "/link"));
    EXPECT_EQ(Read(b), "B");
    fs::create_directory(root_ + "/dir");
    uint32_t error = 0;
    EXPECT_FALSE(DeleteFile(root_ + "/dir", &error));
    EXPECT_EQ(error, kErrorAccessDenied);
}

TEST_F(PlatformTest, HoldReportsWhatANameIsWithoutFollowingIt) {
    const std::string file = Make("file", std::string(1000, 'z'));
    fs::create_directory(root_ + "/dir");
    fs::create_symlink(root_ + "/dir", root_ + "/link");
    struct Case {
        std::string path;
        uint32_t error;
        EntryKind kind;
    };
    // A trailing slash forces the name to resolve as a folder. dir/ still holds, link/ would need
    // the link followed and fails as unresolvable, and file/ is path-not-found.
    for (const Case& c : {Case{file, kErrorSuccess, EntryKind::kRegular},
                          Case{root_ + "/dir", kErrorSuccess, EntryKind::kDirectory},
                          Case{root_ + "/dir/", kErrorSuccess, EntryKind::kDirectory},
                          Case{root_ + "/link", kErrorSuccess, EntryKind::kSymlink},
                          Case{root_ + "/link/", kErrorCantResolve, EntryKind::kMissing},
                          Case{file + "/", kErrorPathNotFound, EntryKind::kMissing},
                          Case{root_ + "/missing", kErrorFileNotFound, EntryKind::kMissing},
                          Case{root_ + "/missing/x", kErrorPathNotFound, EntryKind::kMissing},
                          Case{file + "/x", kErrorPathNotFound, EntryKind::kMissing}}) {
        SCOPED_TRACE(c.path);
        uint32_t error = 0;
        const HeldEntry entry = HeldEntry::Hold(c.path, error);
        EXPECT_EQ(error, c.error);
        // An entry is held exactly when the error is success, so every failing case also checks
        // that nothing was held.
        EXPECT_EQ(entry.IsHeld(), c.error == kErrorSuccess);
        if (entry.IsHeld()) {
            EXPECT_EQ(entry.Kind(), c.kind);
        }
    }
    uint32_t error = 0;
    const HeldEntry entry = HeldEntry::Hold(file, error);
    // Status and Attributes describe the held file: 1000 bytes from its content, and archive like
    // any plain file.
    EXPECT_EQ(entry.Status().size, 1000);
    EXPECT_EQ(entry.Attributes(), kAttrArchive);
    EXPECT_EQ(entry.FileSystem().fileSystemClass, FileSystemClass::kStorage);
}

// Renames never replace, and like every later step they refuse to act once
// the name names something else than the entry that was held.
TEST_F(PlatformTest, HeldEntryRenamesAndRemovesOnlyWhatItHolds) {
    const std::string a = Make("a", "A");
    const std::string b = Make("b", "B");
    uint32_t error = 0;
    HeldEntry entry = HeldEntry::Hold(a, error);
    ASSERT_TRUE(entry.IsHeld());
    // Rename never replaces, so the existing b makes it fail with file-exists, and b keeps its
    // content.
    EXPECT_FALSE(entry.Rename("b", &error));
    EXPECT_EQ(error, kErrorFileExists);
    EXPECT_EQ(Read(b), "B");
    // The new name is bare and lands in the same folder; Path follows the rename to root_ + "/c".
    EXPECT_TRUE(entry.Rename("c"));
    EXPECT_EQ(entry.Path(), root_ + "/c");
    EXPECT_EQ(Read(root_ + "/c"), "A");

    // Someone puts another file under the name the entry has now.
    fs::rename(root_ + "/c", root_ + "/moved");
    Make("c", "someone else's");
    // The name c now leads to a different file than the one held. Rename and Remove both detect
    // this and refuse with kErrorEntryReplaced, leaving the newcomer alone.
    EXPECT_FALSE(entry.Rename("d", &error));
    EXPECT_EQ(error, kErrorEntryReplaced);
    EXPECT_FALSE(entry.Remove(&error));
    EXPECT_EQ(error, kErrorEntryReplaced);
    EXPECT_EQ(Read(root_ + "/c"), "someone else's");
    // OpenForIo reaches the held file itself, now named moved, so the byte read is 'A' from the
    // original content.
    File file = entry.OpenForIo(FileAccess::kRead, 0, error);
    ASSERT_TRUE(file.IsOpen()) << "the held inode itself can still be reached";
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 'A');
}

TEST_F(PlatformTest, FolderStepsNeverFollowALinkAndProveWhereTheyGo) {
    Make("one");
    fs::create_directory(root_ + "/sub");
    fs::create_directory(root_ + "/elsewhere");
    fs::create_symlink(root_ + "/elsewhere", root_ + "/link");
    uint32_t error = 0;
    HeldFolder folder = HeldFolder::Hold(root_, error);
    ASSERT_TRUE(folder.IsHeld());

    // The working folder is noted here so the end of the test can show that no folder step changed
    // it.
    const std::string before = GetCurrentDirectory();
    FolderReader reader;
    // A reader opened on the held folder's handle lists that same folder, as HandlePath confirms.
    ASSERT_TRUE(reader.Open(folder.Handle()));
    EXPECT_EQ(HandlePath(reader.Handle()), root_);
    std::set<std::string> names;
    FolderEntry entry;
    while (reader.Next(entry)) names.insert(entry.name);
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "one", "sub", "elsewhere", "link"}));

    FolderIdentity inside;
    // A name that is a link is refused as unresolvable rather than entered.
    EXPECT_FALSE(
        OpenSubFolder(folder.Handle(), "link", folder.Identity(), inside, &error).IsOpen());
    EXPECT_EQ(error, kErrorCantResolve);
    // Only one real level down is allowed: the empty name, ".", ".." and any name containing a
    // slash are all refused.
    for (const char* name : {"", ".", "..", "sub/.."}) {
        EXPECT_FALSE(OpenSubFolder(folder.Handle(), name, folder.Identity(), inside).IsOpen())
            << name;
    }
    // The hook runs with the name about to be entered and swaps "sub" for a link to elsewhere at
    // that moment. The step must still end up refusing it as unresolvable rather than entering
    // elsewhere.
    seams::SetEnterDirectoryHook([&](const std::string& name) {
        fs::remove(root_ + "/" + name);
        fs::create_directory_symlink(root_ + "/elsewhere", root_ + "/" + name);
    });
    EXPECT_FALSE(OpenSubFolder(folder.Handle(), "sub", folder.Identity(), inside, &error).IsOpen());
    EXPECT_EQ(error, kErrorCantResolve);
    // The hook is cleared so the later steps run without the swap.
    seams::ResetAll();
    // The reader's descriptor refers to root_ as well, so it serves as the parent handle. inside
    // receives the identity of the folder just opened.
    const Descriptor elsewhere =
        OpenSubFolder(reader.Handle(), "elsewhere", folder.Identity(), inside);
    ASSERT_TRUE(elsewhere.IsOpen());
    EXPECT_EQ(HandlePath(elsewhere.Get()), root_ + "/elsewhere");
    // OpenParentFolder checks the parent it reaches against the identity it is given. elsewhere's
    // own identity does not match root_, so it reports kErrorFolderMoved; root_'s identity
    // succeeds.
    EXPECT_FALSE(OpenParentFolder(elsewhere.Get(), inside, &error).IsOpen());
    EXPECT_EQ(error, kErrorFolderMoved);
    const Descriptor up = OpenParentFolder(elsewhere.Get(), folder.Identity());
    ASSERT_TRUE(up.IsOpen());
    EXPECT_EQ(HandlePath(up.Get()), root_);
    // SubEntryIs compares the name's inode. "sub" is now the swapped-in link, so it does not match
    // elsewhere's inode.
    EXPECT_TRUE(SubEntryIs(up.Get(), "elsewhere", inside.inode));
    EXPECT_FALSE(SubEntryIs(up.Get(), "sub", inside.inode));
    // Removal also checks identity: with root_'s identity the name looks replaced and nothing is
    // removed. With elsewhere's own identity the folder goes.
    EXPECT_FALSE(RemoveSubFolder(up.Get(), "elsewhere", folder.Identity(), &error));
    EXPECT_EQ(error, kErrorEntryReplaced);
    EXPECT_TRUE(RemoveSubFolder(up.Get(), "elsewhere", inside));
    EXPECT_EQ(GetCurrentDirectory(), before);
    EXPECT_FALSE(fs::exists(root_ + "/elsewhere"));
}

// A name held in a held folder: only bare names, never the current
// directory, never through a link; the entry keeps its own folder handle.
TEST_F(PlatformTest, HoldAtHoldsABareNameInTheFolderGiven) {
    Make("one", "first");
    fs::create_symlink(root_ + "/one", root_ + "/link");
    fs::create_directory(root_ + "/sub");
    uint32_t error = 0;
    HeldEntry entry;
    {
        const HeldFolder folder = HeldFolder::Hold(root_, error);
        ASSERT_TRUE(folder.IsHeld());
        // Each of these is refused as path-not-found, because HoldAt takes only a bare name inside
        // the given folder.
        for (const char* name : {"", ".", "..", "sub/../one", "/one"}) {
            EXPECT_FALSE(HeldEntry::HoldAt(folder.Handle(), name, error).IsHeld()) << name;
            EXPECT_EQ(error, kErrorPathNotFound) << name;
        }
        EXPECT_FALSE(HeldEntry::HoldAt(folder.Handle(), "missing", error).IsHeld());
        EXPECT_EQ(error, kErrorFileNotFound);
        // HoldAt does not follow a final link, so the link is held as a symlink.
        EXPECT_EQ(HeldEntry::HoldAt(folder.Handle(), "link", error).Kind(), EntryKind::kSymlink);
        // An invalid folder handle of -1 holds nothing.
        EXPECT_FALSE(HeldEntry::HoldAt(-1, "one", error).IsHeld());
        // The entry is kept past the end of this scope, which closes the folder's own handle.
        entry = HeldEntry::HoldAt(folder.Handle(), "one", error);
    }
    ASSERT_TRUE(entry.IsHeld());
    // Path stays the bare name that was given, not a path joined to the folder.
    EXPECT_EQ(entry.Path(), "one");
    EXPECT_EQ(entry.Kind(), EntryKind::kRegular);
    // The folder's own handle is gone; the entry still acts in its folder.
    ASSERT_TRUE(entry.Rename("two"));
    EXPECT_TRUE(fs::exists(root_ + "/two"));
    EXPECT_TRUE(entry.Remove());
    EXPECT_FALSE(fs::exists(root_ + "/two"));
    // Renaming and removing the held file left the link, which pointed at "one", untouched.
    EXPECT_TRUE(fs::is_symlink(root_ + "/link"));
}

TEST(Runtime, GeneratorRepeatsFromAKnownStateAndStaysInBounds) {
    // Reseeding with the same value must replay the same 100 draws.
    RandomSeed(42);
    std::vector<uint32_t> first;
    for (int i = 0; i < 100; ++i) first.push_back(Random(65436));
    RandomSeed(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random(65436), first[static_cast<size_t>(i)]);
    std::set<uint32_t> seen;
    for (int i = 0; i < 10000; ++i) {
        const uint32_t v = Random(36);
        // Every draw stays below its bound, and 10000 draws reach all 36 values.
        ASSERT_LT(v, 36u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 36u);
    // Bounds 0 and 1 both give 0.
    EXPECT_EQ(Random(0), 0u);
    EXPECT_EQ(Random(1), 0u);
}

// A jump must land where stepping lands. Stepping 2^40 times is out of reach,
// so that jump is checked against 2^20 jumps of 2^20 steps (2^20 itself being
// checked by stepping), and the largest jump against the generator's period
// of 2^64: one more step brings it back to where it started.
TEST(Runtime, SkipLandsWhereSteppingLands) {
    struct Case {
        uint64_t steps;
        uint64_t chunk;   // reach steps by steps / chunk jumps of chunk steps
        bool fullCircle;  // steps + 1 is the period
    };
    // Despite its name, kMillion is 2^20 = 1048576 steps.
    const uint64_t kMillion = uint64_t{1} << 20;
    for (const Case& c : {Case{0, 1, false}, Case{1, 1, false}, Case{2, 1, false},
                          Case{3, 1, false}, Case{1000, 1, false}, Case{65535, 1, false},
                          Case{65536, 1, false}, Case{kMillion + 7, 1, false},
                          Case{uint64_t{1} << 40, kMillion, false}, Case{~uint64_t{0}, 0, true}}) {
        SCOPED_TRACE(::testing::Message() << c.steps << " steps");
        RandomGenerator start;
        start.Seed(20261212);
        // Generators are plain values: a copy moves independently of its original and can be
        // compared with ==.
        RandomGenerator jumped = start;
        jumped.Skip(c.steps);

        RandomGenerator walked = start;
        if (c.fullCircle) {
            // Skipping 2^64 - 1 steps and then taking one more step closes the period, so the
            // generator must be back at start. Walking that far is out of reach, so the case ends
            // here.
            jumped.Next();
            EXPECT_EQ(jumped, start);
            continue;
        }
        // With chunk 1 the walk steps one at a time. The 2^40 case instead makes 2^20 jumps of
        // 2^20 steps each, a size the 2^20 + 7 case has checked against stepping.
        for (uint64_t done = 0; done < c.steps; done += c.chunk) {
            if (c.chunk == 1) {
                walked.Next();
            } else {
                walked.Skip(c.chunk);
            }
        }
        EXPECT_EQ(jumped, walked);
        // Equal state must also give equal draws, checked over the next four.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(jumped.Next(), walked.Next());
    }
}

TEST(Runtime, SnapshotDrawsWhatTheProcessGeneratorDrawsWithoutMovingIt) {
    RandomSeed(99);
    // RandomSnapshot returns a copy of the process generator. Drawing from the copy and from the
    // process in turn must give the same values for every bound, 0 and 1 included.
    RandomGenerator snapshot = RandomSnapshot();
    const RandomGenerator untouched = snapshot;
    for (const uint32_t bound : {1024u, 65436u, 36u, 0u, 1u}) {
        EXPECT_EQ(snapshot.Random(bound), Random(bound)) << "bound " << bound;
    }
    // After the same draws, the snapshot and the process generator are in the same state.
    EXPECT_EQ(RandomSnapshot(), snapshot);

    RandomSeed(99);
    EXPECT_EQ(RandomSnapshot(), untouched);
    // Skipping 65536 steps must land where 65536 draws with bound 1024 land, so each draw with
    // that bound takes exactly one step.
    RandomSkip(65536);
    RandomGenerator stepped = untouched;
    for (int i = 0; i < 65536; ++i) stepped.Random(1024);
    EXPECT_EQ(RandomSnapshot(), stepped);
    EXPECT_EQ(Random(65436), stepped.Random(65436));

    RandomGenerator seeded;
    // Seeding a fresh generator with 99 gives the same state as RandomSeed(99) gives the process
    // generator.
    seeded.Seed(99);
    EXPECT_EQ(seeded, untouched);
    // Among these cases, only the bounds 1, 1024 and 2^31 count as one-step bounds; 0, 36 and
    // 65436 do not.
    static_assert(IsOneStepBound(1) && IsOneStepBound(1024) && IsOneStepBound(1u << 31));
    static_assert(!IsOneStepBound(0) && !IsOneStepBound(36) && !IsOneStepBound(65436));
}

TEST(Runtime, CaseInsensitiveCompare) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"WipeOpt", "wipeopt", true},
        {"RootKey", "ROOTKEY", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {"", "", true},
        {"\xC3\x84rger", "\xC3\xA4rger", true},
        {"\xFF", "\xFE", false},
        {"\xFF", "\xFF", true},
    };
    // The non-ASCII cases show that the comparison does not stop at ASCII letters, while bytes
    // that still differ after folding compare as different.
    for (const Case& c : cases)
        EXPECT_EQ(SameTextInsensitive(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST(Runtime, TempFilesAndHooks) {
    const std::string path = CreateTempFile(TempDirectory(), "mfs");
    ASSERT_FALSE(path.empty());
    // rfind with a start of 0 tests whether the base name begins with the prefix "mfs".
    EXPECT_EQ(BaseName(path).rfind("mfs", 0), 0u);
    EXPECT_TRUE(FileExists(path));
    ::unlink(path.c_str());

    int paints = 0;
    // The hook is called only while set: the calls before it is set and after it is cleared leave
    // the count at 1.
    PumpPaintEvents();  // no hook: nothing happens
    SetPaintPumpHook([&] { ++paints; });
    PumpPaintEvents();
    SetPaintPumpHook(nullptr);
    PumpPaintEvents();
    EXPECT_EQ(paints, 1);
    // ExecutableDirectory ends with a slash, ready for a file name to be appended.
    EXPECT_EQ(ExecutableDirectory().back(), '/');
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is kept before any change so the destructor can put it back exactly.
        if (const char* old = ::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // The destructor restores the old value, or unsets the variable if it was unset before.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Copying is deleted so that the restore happens only once.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    // Empty means the variable was unset when the object was made.
    std::optional<std::string> old_;
};

TEST(Runtime, UserConfigDirectoryFollowsTheEnvironment) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        std::string expected;
    };
    // An absolute XDG_CONFIG_HOME is used with exactly one trailing slash. An unset, empty or
    // relative one falls back to HOME + "/.config/", with no doubled slash when HOME already ends
    // in one.
    const Case cases[] = {
        {"/srv/conf", "/home/ann", "/srv/conf/"},
        {"/srv/conf/", "/home/ann", "/srv/conf/"},
        {nullptr, "/home/ann", "/home/ann/.config/"},
        {"", "/home/ann/", "/home/ann/.config/"},
        {"relative/conf", "/home/ann", "/home/ann/.config/"},
    };
    for (const Case& c : cases) {
        // Both variables are set for one iteration and restored when it ends.
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(UserConfigDirectory(), c.expected)
            << "XDG_CONFIG_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << c.home;
    }
    // Without HOME the password database names the home folder.
    const ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    const ScopedEnv home("HOME", nullptr);
    const std::string found = UserConfigDirectory();
    // The password database may have no entry for the user, so only a non-empty answer is checked.
    if (!found.empty()) {
        EXPECT_EQ(found.front(), '/');
        EXPECT_TRUE(found.ends_with("/.config/")) << found;
    }
}

}  // namespace

// The first stop signal only raises the flag the work polls.
TEST(StopSignalsTest, TheFirstSignalIsRecordedNotFatal) {
    // Installing the handlers and then resetting the record clears any signal recorded earlier in
    // the process.
    platform::InstallStopSignals();
    platform::ResetStopSignal();
    EXPECT_EQ(platform::StopSignal(), 0);
    ::raise(SIGTERM);
    EXPECT_EQ(platform::StopSignal(), SIGTERM);
    // The default handlers are put back so later tests in the same process do not inherit these.
    platform::ResetStopSignal();
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
}
