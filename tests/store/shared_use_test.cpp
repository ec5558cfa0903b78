// One store file used by several processes at once, saves cut short by
// kill -9, the recovery copy of a save in place, locks that are not let go,
// and what crashed saves leave beside the file.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "copy_util.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/seams.h"
#include "store/qx_register.h"
#include "store/qx_store_file.h"
#include "store_test_util.h"

namespace {

using store::TQxRegister;
using store_test::Bytes;
using store_test::ScratchDir;

// Every save rewrites the whole key with one generation number, in strings
// large enough that an image takes several chunks to write; an image mixed
// from two saves shows as values of different generations.
constexpr int kStrings = 4;
constexpr size_t kStringSize = 40 * 1024;

std::string Pattern(int generation, int index) {
    std::string text(kStringSize, ' ');
    for (size_t k = 0; k < text.size(); ++k) {
        text[k] = static_cast<char>('a' + (generation * 7 + index + static_cast<int>(k)) % 26);
    }
    return text;
}

void SaveGeneration(const std::string& path, int generation, bool create = false) {
    TQxRegister reg;
    reg.SetFileName(path);
    reg.SetAutoCreate(create);
    reg.Open();
    reg.OpenKey("Gen", true);
    reg.WriteInteger("g", generation);
    for (int i = 0; i < kStrings; ++i)
        reg.WriteString("s" + std::to_string(i), Pattern(generation, i));
    reg.WriteInteger("end", generation);
    reg.CloseKey();
    reg.Close();
}

// The generation the store holds, or an explanation of why it holds none.
::testing::AssertionResult HoldsOneGeneration(const std::string& path) {
    try {
        TQxRegister reg;
        reg.SetFileName(path);
        reg.Open();
        if (!reg.OpenKey("Gen", false)) return ::testing::AssertionFailure() << "no key";
        const int generation = reg.ReadInteger("g");
        for (int i = 0; i < kStrings; ++i) {
            if (reg.ReadString("s" + std::to_string(i)) != Pattern(generation, i)) {
                return ::testing::AssertionFailure() << "string " << i << " mixed";
            }
        }
        if (reg.ReadInteger("end") != generation) return ::testing::AssertionFailure() << "end";
        reg.CloseKey();
        reg.Close();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << e.what();
    }
    return ::testing::AssertionSuccess();
}

// Runs body in a child process; the child's exit status is 0 when body
// returns true, 1 when it returns false or throws.
pid_t Spawn(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    bool ok = false;
    try {
        ok = body();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
}

// "exit 0", or how the child ended.
std::string EndOf(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return "lost";
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

size_t EntriesIn(const std::filesystem::path& folder) {
    if (!std::filesystem::exists(folder)) return 0;
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                             std::filesystem::directory_iterator()));
}

// Points the user's cache folder at a scratch folder while it lives.
class CacheFolder {
  public:
    CacheFolder() {
        if (const char* old = std::getenv("XDG_CACHE_HOME")) old_ = old;
        ::setenv("XDG_CACHE_HOME", folder_.Path().c_str(), 1);
    }
    ~CacheFolder() {
        if (old_.empty()) {
            ::unsetenv("XDG_CACHE_HOME");
        } else {
            ::setenv("XDG_CACHE_HOME", old_.c_str(), 1);
        }
    }
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;
    std::filesystem::path Path() const { return folder_.Path(); }

  private:
    ScratchDir folder_;
    std::string old_;
};

// Where the saves go: a new image renamed over the file, or (nothing can be
// made beside the file) written in place behind a recovery copy.
enum class SaveKind { kBeside, kInPlace };

class SharedStoreTest : public ::testing::TestWithParam<SaveKind> {
  protected:
    void SetUp() override {
        path_ = dir_.File("options.dat");
        if (GetParam() == SaveKind::kInPlace) {
            // As in a folder this process may not write; the forked savers
            // inherit the refusal.
            const std::string folder = dir_.Path().string() + "/";
            platform::seams::SetCreateFileHook([folder](const std::string& path) {
                return path.starts_with(folder) ? EACCES : 0;
            });
        }
        store_test::WriteAll(path_, store_test::WorkedExample());
        SaveGeneration(path_, 0);
        SaveGeneration(path_, 1);
        size_ = std::filesystem::file_size(path_);
    }
    std::filesystem::path Folder() const { return std::filesystem::path(path_).parent_path(); }
    std::filesystem::path CopyFolder() const { return cache_.Path() / "rivuva"; }
    void TearDown() override { platform::seams::ResetAll(); }

    CacheFolder cache_;
    ScratchDir dir_;
    std::string path_;
    uintmax_t size_ = 0;
};

std::string NameOf(const ::testing::TestParamInfo<SaveKind>& info) {
    return info.param == SaveKind::kInPlace ? "InPlace" : "Beside";
}

void PrintTo(SaveKind kind, std::ostream* out) {
    *out << (kind == SaveKind::kInPlace ? "in place" : "beside");
}

// No process crashes and every load sees one whole image; lost updates
// between the two writers are allowed.
TEST_P(SharedStoreTest, TwoWritersAndAReader) {
    const std::string path = path_;
    std::vector<pid_t> writers;
    for (int writer = 0; writer < 2; ++writer) {
        writers.push_back(Spawn([path, writer] {
            for (int round = 0; round < 40; ++round) SaveGeneration(path, 2 + 2 * round + writer);
            return true;
        }));
    }
    const pid_t reader = Spawn([path] {
        for (int round = 0; round < 100; ++round) {
            if (!HoldsOneGeneration(path)) return false;
        }
        return true;
    });
    for (const pid_t writer : writers) EXPECT_EQ(EndOf(writer), "exit 0");
    EXPECT_EQ(EndOf(reader), "exit 0");
    EXPECT_TRUE(HoldsOneGeneration(path_));
    EXPECT_EQ(std::filesystem::file_size(path_), size_);
    EXPECT_EQ(EntriesIn(Folder()), 1u);
    EXPECT_EQ(EntriesIn(CopyFolder()), 0u);
}

// Saves killed at random moments: the file is never longer than an image,
// the next Open sees a whole generation, and the next save clears away the
// images and copies the killed ones left.
TEST_P(SharedStoreTest, KilledSaves) {
    const int kills = GetParam() == SaveKind::kInPlace ? 300 : 150;
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> delayUs(0, 25000);
    const std::string path = path_;
    for (int kill = 0; kill < kills; ++kill) {
        const pid_t saver = Spawn([path, kill] {
            for (int generation = 2 + kill * 1000;; ++generation) SaveGeneration(path, generation);
            return true;
        });
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(saver, SIGKILL);
        ASSERT_EQ(EndOf(saver), "signal 9");
        ASSERT_EQ(std::filesystem::file_size(path_), size_) << "kill " << kill;
        ASSERT_TRUE(HoldsOneGeneration(path_)) << "kill " << kill;
    }
    SaveGeneration(path_, 1);
    EXPECT_EQ(EntriesIn(Folder()), 1u);
    EXPECT_EQ(EntriesIn(CopyFolder()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SharedStoreTest,
                         ::testing::Values(SaveKind::kBeside, SaveKind::kInPlace), NameOf);

class StoreFileTest : public ::testing::Test {
  protected:
    void SetUp() override { SaveGeneration(StorePath(), 1, true); }
    std::string StorePath() const { return dir_.File("options.dat"); }

    CacheFolder cache_;
    ScratchDir dir_;
};

TEST_F(StoreFileTest, LockHeldTooLong) {
    uint32_t error = 0;
    platform::File holder =
        platform::File::Open(StorePath(), platform::FileAccess::kRead,
                             platform::FileDisposition::kOpenExisting, 0, error);
    ASSERT_TRUE(platform::LockFile(holder, platform::LockKind::kExclusive, 0, error));
    TQxRegister reg;
    reg.SetFileName(StorePath());
    reg.SetLockWait(50);
    EXPECT_EQ(store_test::MessageOf([&] { reg.Open(); }),
              "打开文件不成功.错误码:-3 ,错误信息:打开文件不成功");
    EXPECT_FALSE(reg.Active());

    // A reader's shared lock keeps a save waiting; the store stays open.
    holder.Close();
    holder = platform::File::Open(StorePath(), platform::FileAccess::kRead,
                                  platform::FileDisposition::kOpenExisting, 0, error);
    ASSERT_TRUE(platform::LockFile(holder, platform::LockKind::kShared, 0, error));
    reg.Open();
    ASSERT_TRUE(reg.OpenKey("Gen", false));
    reg.WriteInteger("end", 7);
    reg.CloseKey();
    EXPECT_EQ(store_test::MessageOf([&] { reg.Close(); }), "打开文件: " + StorePath() + " 出错!");
    EXPECT_TRUE(reg.Active());
    holder.Close();
    reg.Close();
    EXPECT_TRUE(reg.Saved());
    EXPECT_EQ(store_test::ReadAll(StorePath()).size(), std::filesystem::file_size(StorePath()));
}

// A save in place that died while it wrote the file left a mix of two images
// and its recovery copy. Open mends the file from the copy; when the file
// cannot be written, Open reads the copy instead and leaves both as they are.
TEST_F(StoreFileTest, RecoveryCopyAfterACrash) {
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "read-only");
        SaveGeneration(StorePath(), 1);
        const Bytes old = store_test::ReadAll(StorePath());
        SaveGeneration(StorePath(), 2);
        Bytes mixed = store_test::ReadAll(StorePath());
        std::copy(old.begin(), old.begin() + old.size() / 2, mixed.begin());
        store_test::WriteAll(StorePath(), mixed);

        const std::string copy = store_test::WriteCopy(store_test::PrivateFolder(),
                                                       store_test::FactsOfFile(StorePath()), old);
        if (!writable)
            std::filesystem::permissions(StorePath(), std::filesystem::perms::owner_read);

        TQxRegister reg;
        reg.SetFileName(StorePath());
        reg.Open();
        ASSERT_TRUE(reg.OpenKey("Gen", false));
        EXPECT_EQ(reg.ReadInteger("g"), 1);
        EXPECT_EQ(reg.ReadString("s3"), Pattern(1, 3));
        reg.CloseKey();
        reg.Close();
        EXPECT_EQ(store_test::ReadAll(StorePath()), writable ? old : mixed);
        EXPECT_EQ(std::filesystem::exists(copy), !writable);
        std::filesystem::permissions(StorePath(), std::filesystem::perms::owner_all);
        std::filesystem::remove(copy);
    }
}

// Images that crashed saves left beside the file go at the next save; an
// image a live save holds, and files that only look alike, stay.
TEST_F(StoreFileTest, LeftoverImagesAreRemoved) {
    const Bytes image = store_test::ReadAll(StorePath());
    struct Entry {
        const char* name;
        Bytes content;
        bool stays;
    };
    const Entry entries[] = {
        {".options.dat.Ab12Cd", {}, false},                        // died before writing
        {".options.dat.zz99ZZ", Bytes(4096, 0), false},            // died with the file grown
        {".options.dat.q1w2e3", image, false},                     // died before the rename
        {".options.dat.locked", image, true},                      // a save still writing it
        {".options.dat.backup", {'n', 'o', 't', 'e', 's'}, true},  // not an image
        {".options.dat.Ab12C", {}, true},                          // another name
        {".other.dat.Ab12Cd", {}, true},                           // another store's
    };
    for (const Entry& entry : entries) store_test::WriteAll(dir_.File(entry.name), entry.content);
    uint32_t error = 0;
    platform::File live =
        platform::File::Open(dir_.File(".options.dat.locked"), platform::FileAccess::kRead,
                             platform::FileDisposition::kOpenExisting, 0, error);
    ASSERT_TRUE(platform::LockFile(live, platform::LockKind::kExclusive, 0, error));

    SaveGeneration(StorePath(), 2);
    for (const Entry& entry : entries) {
        EXPECT_EQ(std::filesystem::exists(dir_.File(entry.name)), entry.stays) << entry.name;
    }
    EXPECT_EQ(dir_.EntryCount(), 5u);
    EXPECT_TRUE(HoldsOneGeneration(StorePath()));
}

}  // namespace
