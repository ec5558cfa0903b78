// Military on a FUSE volume that drops a file's handle once the handle's
// name is gone (as ntfs-3g does after the link and unlink that stand in for
// its missing no-replace rename). The file must be held again by its new
// name and proven the same file, or left alone under that name.
#include <gtest/gtest.h>
#include <linux/magic.h>

#include <cerrno>
#include <functional>

#include "platform/errors.h"
#include "platform/seams.h"
#include "shred/dispatch.h"
#include "shred_test_support.h"

namespace shred::testing {
namespace {

// What happens to the file at the moment the volume drops its handle.
enum class TSwap {
    kNone,         // nothing: the new name names the renamed file
    kOtherFile,    // another file of the same size and times, another first byte
    kSameContent,  // another file with the very same bytes and times takes it
};

struct TVolumeCase {
    const char* name;
    bool inodesKept;  // the volume numbers files (true) or every name afresh
    TSwap swap;
    bool erased;
};

class FuseVolumeTest : public ShredTest {
  protected:
    // A FUSE volume without a no-replace rename, whose handles go stale when
    // their name goes. Inode numbers are the file's, or (inodesKept false)
    // differ for every name, as a volume that numbers names gives them.
    void PretendVolume(bool inodesKept, std::function<void()> onFirstLoss) {
        platform::seams::SetFileSystemHook([](uint64_t& magic, std::string& mountType) {
            magic = FUSE_SUPER_MAGIC;
            mountType = "fuseblk";
            return true;
        });
        platform::seams::SetRenameHook([](platform::seams::RenameStep step) {
            return step == platform::seams::RenameStep::kNoReplace ? EINVAL : 0;
        });
        auto lost = std::make_shared<bool>(false);
        platform::seams::SetStatusHook([this, inodesKept, lost, onFirstLoss](
                                           const std::string& name, bool handle, uint64_t& inode) {
            if (handle && !fs::exists(Path(name))) {
                if (!*lost && onFirstLoss) onFirstLoss();
                *lost = true;
                ++losses_;
                return ENOENT;
            }
            if (!inodesKept) inode ^= std::hash<std::string>{}(name) << 8;
            return 0;
        });
    }

    // The one entry of the folder.
    fs::path OnlyEntry() const {
        const auto names = ListFolder(dir_);
        return names.size() == 1 ? dir_ / names.front() : fs::path();
    }

    int losses_ = 0;
};

TEST_F(FuseVolumeTest, AFileLostAtARenameIsErasedOnlyWhenProvenTheSame) {
    const TVolumeCase cases[] = {
        {"inodes kept, same file", true, TSwap::kNone, true},
        {"names numbered afresh, same file", false, TSwap::kNone, true},
        {"inodes kept, another file takes the name", true, TSwap::kOtherFile, false},
        {"names numbered afresh, another file takes the name", false, TSwap::kOtherFile, false},
        // The inode tells this one apart even though nothing else does.
        {"inodes kept, a copy with the same bytes takes the name", true, TSwap::kSameContent,
         false},
    };
    const std::string content = SampleContent(20000);
    for (const TVolumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        losses_ = 0;
        const fs::path file = Path("victim");
        WriteFile(file, content);
        std::string planted;
        PretendVolume(c.inodesKept, [this, &c, &content, &planted] {
            if (c.swap == TSwap::kNone) return;
            // Planted beside the folder's one entry, then moved over it.
            const fs::path renamed = OnlyEntry();
            planted = content;
            if (c.swap == TSwap::kOtherFile) planted[0] = static_cast<char>(planted[0] ^ 0x55);
            WriteFile(Path("planted"), planted);
            fs::last_write_time(Path("planted"), fs::last_write_time(renamed));
            fs::permissions(Path("planted"), fs::status(renamed).permissions());
            fs::rename(Path("planted"), renamed);
        });
        TMethodFlags flags;
        flags.Select(wmMilitary);
        TWipeReport report;
        const bool erased =
            WipeFile(flags, file.string(), nullptr, nullptr, TWipeOptions{}, report);
        EXPECT_GE(losses_, 1);
        EXPECT_EQ(erased, c.erased) << report.cause;
        EXPECT_EQ(report.erased, c.erased);
        if (c.erased) {
            EXPECT_TRUE(ListFolder(dir_).empty());
        } else {
            // Stopped at the first rename that lost it: reported under the
            // name it has now, and nothing written to what that names.
            const fs::path left = OnlyEntry();
            EXPECT_EQ(report.leftAs, left.string());
            EXPECT_NE(report.cause.find("cannot hold the file again after renaming it"),
                      std::string::npos)
                << report.cause;
            EXPECT_NE(report.cause.find(platform::ErrorText(platform::kErrorNotProven)),
                      std::string::npos);
            EXPECT_EQ(ReadFile(left), planted);
        }
        platform::seams::ResetAll();
        for (const auto& name : ListFolder(dir_)) fs::remove(dir_ / name);
    }
}

}  // namespace
}  // namespace shred::testing
