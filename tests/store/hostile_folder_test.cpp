// A store in a folder that someone else can change, and what reading it
// leaves behind: names swapped while root saves, reads that must not write,
// recovery copies that someone planted or that belong to another file, and a
// save in place with no private folder for its copy.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "copy_util.h"
#include "platform/errors.h"
#include "platform/seams.h"
#include "store/qx_register.h"
#include "store_test_util.h"

namespace {

using store::TQxRegister;
using store_test::Bytes;
using store_test::ScratchDir;

constexpr uid_t kOtherUser = 65534;  // nobody: a user who is not the one running

struct ResetSeamsAtEnd {
    ~ResetSeamsAtEnd() { platform::seams::ResetAll(); }
};

// Sets environment variables (nullptr: removes them) while it lives.
class Environment {
  public:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// What an outside file looks like: owner, mode, content and time.
struct Snapshot {
    uid_t owner = 0;
    mode_t mode = 0;
    Bytes content;
    timespec modified{};
    bool operator==(const Snapshot& other) const {
        return owner == other.owner && mode == other.mode && content == other.content &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

Snapshot SnapshotOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return Snapshot{st.st_uid, st.st_mode, store_test::ReadAll(path), st.st_mtim};
}

// Where in a save the name is swapped: as the first bytes go into the new
// file beside the store, or once they are all written (just before the new
// file gets its owner and mode and is renamed over the store).
enum class Moment { kWrite, kFlush };

struct Swap {
    const char* name;
    bool image;  // the new file beside the store; else the store itself
    std::function<void(const std::string& name, const std::string& outside)> swap;
};

void MoveAway(const std::string& name) {
    std::filesystem::rename(name, name + ".moved");
}

const Swap kSwaps[] = {
    {"image for a link", true,
     [](const std::string& name, const std::string& outside) {
         MoveAway(name);
         std::filesystem::create_symlink(outside, name);
     }},
    {"image for a FIFO", true,
     [](const std::string& name, const std::string&) {
         MoveAway(name);
         ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
     }},
    {"image for another file", true,
     [](const std::string& name, const std::string& outside) {
         MoveAway(name);
         std::filesystem::create_hard_link(outside, name);
     }},
    {"store for a link", false,
     [](const std::string& name, const std::string& outside) {
         MoveAway(name);
         std::filesystem::create_symlink(outside, name);
     }},
    {"store for another file", false,
     [](const std::string& name, const std::string& outside) {
         MoveAway(name);
         std::filesystem::create_hard_link(outside, name);
     }},
};

// Root saves a store in a folder that another user owns; that user swaps a
// name for a link, a FIFO or another file at the worst moments. Whatever the
// save then does or refuses, no file outside the folder changes owner, mode,
// content or time, and nothing blocks on the FIFO.
TEST(HostileFolder, SwapsDuringARootSave) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
    ScratchDir outsideDir;
    const std::string outside = outsideDir.File("secret");
    store_test::WriteAll(outside, {'r', 'o', 'o', 't', ' ', 'o', 'n', 'l', 'y'});
    ASSERT_EQ(::chmod(outside.c_str(), 0600), 0);
    const Snapshot before = SnapshotOf(outside);

    for (const Moment moment : {Moment::kWrite, Moment::kFlush}) {
        for (const Swap& swap : kSwaps) {
            SCOPED_TRACE(std::string(swap.name) +
                         (moment == Moment::kWrite ? " at the first write" : " before the rename"));
            ScratchDir dir;
            const std::string store = dir.File("options.dat");
            store_test::WriteAll(store, store_test::WorkedExample());
            ASSERT_EQ(::chmod(store.c_str(), 0644), 0);
            ASSERT_EQ(::chown(store.c_str(), kOtherUser, kOtherUser), 0);
            ASSERT_EQ(::chown(dir.Path().c_str(), kOtherUser, kOtherUser), 0);

            const std::string imagePrefix = dir.File(".options.dat.");
            bool swapped = false;
            const auto maybeSwap = [&](const std::string& path) {
                if (swapped || !path.starts_with(imagePrefix)) return;
                swapped = true;
                swap.swap(swap.image ? path : store, outside);
            };
            const ResetSeamsAtEnd reset;
            if (moment == Moment::kWrite) {
                platform::seams::SetWriteHook([&](const std::string& path, int64_t, size_t) {
                    maybeSwap(path);
                    return 0u;
                });
            } else {
                platform::seams::SetFlushHook([&](const std::string& path) {
                    maybeSwap(path);
                    return 0u;
                });
            }
            TQxRegister reg;
            reg.SetFileName(store);
            reg.Open();
            ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
            reg.WriteInteger("WipingMethod", 3);
            reg.WriteString("Long", std::string(100000, 'x'));
            reg.CloseKey();
            try {
                reg.Close();
            } catch (const platform::EOSError& error) {
                // Refusing is one right answer; changing the outside file is none.
                EXPECT_EQ(error.Code(), platform::kErrorEntryReplaced) << error.what();
            }
            platform::seams::ResetAll();
            // A swap of the store itself cannot stop the save: the new file
            // takes the name, with the store's owner and mode.
            EXPECT_EQ(reg.Saved(), !swap.image);
            if (reg.Saved()) {
                struct stat st {};
                ASSERT_EQ(::lstat(store.c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_uid, kOtherUser);
                EXPECT_EQ(st.st_mode & 07777, 0644u);
                EXPECT_GT(st.st_size, 100000);
            }
            EXPECT_TRUE(swapped);
            EXPECT_TRUE(SnapshotOf(outside) == before);
            EXPECT_EQ(before.content, store_test::ReadAll(outside));
        }
    }
}

// Reading a store never writes it: its bytes and its time stay as they were,
// whatever was read and however the store was left.
TEST(StoreReads, LeaveTheFileAlone) {
    ScratchDir dir;
    const std::string path = dir.File("options.dat");
    const auto make = [&](const std::string& pass) {
        std::filesystem::remove(path);
        TQxRegister reg;
        reg.SetFileName(path);
        reg.SetAutoCreate(true);
        if (!pass.empty()) reg.SetEncryptString(pass);
        reg.Open();
        ASSERT_TRUE(reg.OpenKey("WipeOpt", true));
        reg.WriteInteger("WipingMethod", 2);
        reg.WriteString("Name", "text");
        reg.CloseKey();
        reg.Close();
    };
    struct Row {
        const char* name;
        const char* pass;  // the store's; empty: plain
        std::function<void(TQxRegister&)> read;
    };
    const Row rows[] = {
        {"values", "",
         [](TQxRegister& reg) {
             ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
             EXPECT_EQ(reg.ReadInteger("WipingMethod"), 2);
             EXPECT_EQ(reg.ReadString("Name"), "text");
             EXPECT_EQ(reg.ReadInteger("Missing"), 0);
             EXPECT_EQ(reg.ListChildren().size(), 2u);
             reg.CloseKey();
         }},
        {"a missing key", "",
         [](TQxRegister& reg) { EXPECT_FALSE(reg.OpenKey("No.Such", false)); }},
        {"a value deleted that is not there", "",
         [](TQxRegister& reg) {
             ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
             EXPECT_FALSE(reg.DeleteValue("Missing"));
             reg.CloseKey();
         }},
        {"the same pass phrase set again", "pw",
         [](TQxRegister& reg) { reg.SetEncryptString("pw"); }},
        {"an enciphered store, asked for its pass phrase", "pw",
         [](TQxRegister& reg) {
             ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
             EXPECT_EQ(reg.ReadInteger("WipingMethod"), 2);
             reg.CloseKey();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        make(row.pass);
        const Snapshot before = SnapshotOf(path);
        ::usleep(20000);  // a write now would show in the time
        TQxRegister reg;
        reg.SetFileName(path);
        if (row.pass[0] != '\0') reg.SetPasswordPrompt([&] { return std::string(row.pass); });
        reg.Open();
        row.read(reg);
        EXPECT_FALSE(reg.Modified());
        reg.Close();
        EXPECT_FALSE(reg.Saved());
        EXPECT_TRUE(SnapshotOf(path) == before);
        EXPECT_EQ(dir.EntryCount(), 1u);
    }
    // A store left open to its destructor is not written either.
    make("");
    const Snapshot before = SnapshotOf(path);
    ::usleep(20000);
    {
        TQxRegister reg;
        reg.SetFileName(path);
        reg.Open();
        ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
        reg.ReadInteger("WipingMethod");
        reg.CloseKey();
    }
    EXPECT_TRUE(SnapshotOf(path) == before);
}

// A store left half written (here: its header broken) with a recovery copy
// that must not be trusted: the copy is left alone, the store is not
// written, and the error names the copy and why it was passed over.
TEST(RecoveryCopies, ThatCannotBeTrustedAreLeftAlone) {
    ScratchDir cache;
    Environment environment;
    environment.Set("XDG_CACHE_HOME", cache.Path().c_str());
    ScratchDir foreign;
    ScratchDir dir;
    const std::string path = dir.File("options.dat");
    const Bytes image = store_test::WorkedExample();
    Bytes damaged = image;
    damaged[0] = 'q';

    const bool root = ::geteuid() == 0;
    struct Row {
        const char* name;
        bool needsRoot;
        // Makes the copy for the store file at path; returns its path.
        std::function<std::string(const std::string& path)> plant;
        const char* reason;
    };
    const auto own = [&](const std::string& store) {
        return store_test::WriteCopy(store_test::PrivateFolder(), store_test::FactsOfFile(store),
                                     image);
    };
    const Row rows[] = {
        {"planted by another user", true,
         [&](const std::string& store) {
             const std::string copy = own(store);
             EXPECT_EQ(::chown(copy.c_str(), kOtherUser, kOtherUser), 0);
             return copy;
         },
         "it belongs to another user"},
        {"in a folder of another user", true,
         [&](const std::string& store) {
             const std::filesystem::path folder = foreign.Path() / "rivuva";
             std::filesystem::create_directories(folder);
             const std::string copy =
                 store_test::WriteCopy(folder, store_test::FactsOfFile(store), image);
             EXPECT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
             ::setenv("XDG_CACHE_HOME", foreign.Path().c_str(), 1);
             return copy;
         },
         "the folder belongs to another user"},
        {"made for another file", false,
         [&](const std::string& store) {
             platform::FileFacts other = store_test::FactsOfFile(store);
             const std::string name = store::CopyNameFor(other);
             other.inode += 1;
             const std::string made =
                 store_test::WriteCopy(store_test::PrivateFolder(), other, image);
             const std::string copy = (store_test::PrivateFolder() / name).string();
             std::filesystem::rename(made, copy);
             return copy;
         },
         "it was made for another file"},
        {"content that does not match its digest", false,
         [&](const std::string& store) {
             const std::string copy = own(store);
             Bytes bytes = store_test::ReadAll(copy);
             bytes.back() ^= 1;
             store_test::WriteAll(copy, bytes);
             return copy;
         },
         "its content does not match its digest"},
        {"no header", false,
         [&](const std::string& store) {
             const std::string copy = own(store);
             store_test::WriteAll(copy, image);
             return copy;
         },
         "it is not a recovery copy"},
        {"cut short", false,
         [&](const std::string& store) {
             const std::string copy = own(store);
             std::filesystem::resize_file(copy, std::filesystem::file_size(copy) - 1);
             return copy;
         },
         "it is cut short"},
        {"a second name", false,
         [&](const std::string& store) {
             const std::string copy = own(store);
             std::filesystem::create_hard_link(copy, cache.File("elsewhere"));
             return copy;
         },
         "it has other names"},
        {"an image that is no whole store", false,
         [&](const std::string& store) {
             Bytes broken = image;
             broken[67] = 0xF0;  // the root's first child far past the end
             return store_test::WriteCopy(store_test::PrivateFolder(),
                                          store_test::FactsOfFile(store), broken);
         },
         "the store it holds is damaged"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && !root) continue;
        ::setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
        std::filesystem::remove(path);
        store_test::WriteAll(path, damaged);
        const std::string copy = row.plant(path);
        const Bytes copyBytes = store_test::ReadAll(copy);
        TQxRegister reg;
        reg.SetFileName(path);
        try {
            reg.Open();
            ADD_FAILURE() << "opened";
        } catch (const store::ERegisterException& error) {
            EXPECT_STREQ(error.what(), "文件头读取错误,注册表文件损坏!");
            EXPECT_EQ(error.Cause(), "recovery copy " + copy + " ignored: " + row.reason);
        }
        EXPECT_EQ(store_test::ReadAll(path), damaged);
        EXPECT_EQ(store_test::ReadAll(copy), copyBytes);
        std::filesystem::remove(copy);
        std::filesystem::remove(cache.File("elsewhere"));
    }
}

// With no folder private to the user anywhere, a save that cannot be made
// beside the file is still made in place, without a copy, and says so.
TEST(RecoveryCopies, SaveInPlaceWithoutAPrivateFolder) {
    ScratchDir dir;
    const std::string path = dir.File("options.dat");
    store_test::WriteAll(path, store_test::WorkedExample());
    const std::string notAFolder = dir.File("not-a-folder");
    store_test::WriteAll(notAFolder, {'x'});

    TQxRegister reg;  // its working copy made before the folders go
    Environment environment;
    for (const char* name : {"XDG_CACHE_HOME", "HOME", "TMPDIR"}) {
        environment.Set(name, notAFolder.c_str());
    }
    environment.Set("XDG_RUNTIME_DIR", nullptr);
    const std::string prefix = dir.Path().string() + "/";
    const ResetSeamsAtEnd reset;
    platform::seams::SetCreateFileHook(
        [prefix](const std::string& name) { return name.starts_with(prefix) ? EACCES : 0; });

    reg.SetFileName(path);
    reg.Open();
    ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
    reg.WriteInteger("WipingMethod", 3);
    reg.CloseKey();
    reg.Close();
    EXPECT_TRUE(reg.Saved());
    ASSERT_EQ(reg.Notes().size(), 1u);
    EXPECT_EQ(reg.Notes()[0],
              "saved in place without a recovery copy: no folder private to this user");
    Bytes expected = store_test::WorkedExample();
    expected[126] = 3;
    EXPECT_EQ(store_test::ReadAll(path), expected);
    EXPECT_EQ(dir.EntryCount(), 2u);
}

}  // namespace
