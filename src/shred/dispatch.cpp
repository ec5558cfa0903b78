#include "shred/dispatch.h"

#include "platform/attributes.h"
#include "platform/fs.h"
#include "shred/scramble.h"
#include "shred/seven_pass.h"
#include "shred/three_pass.h"

namespace shred {

bool WipeFile(const TMethodFlags& flags, const std::string& path,
              const TWipeProgressEvent& onWipeProgress, const TPassProgressEvent& onPassProgress) {
    if (!flags.rdStandard && !flags.rdMilitary && !flags.rdNSA) return false;
    switch (platform::KindOf(path)) {
        case platform::EntryKind::kSymlink:
            // Only the name goes; what it points at is never touched.
            return platform::DeleteFile(path);
        case platform::EntryKind::kDirectory:
        case platform::EntryKind::kOther:
            return false;
        case platform::EntryKind::kRegular:
        case platform::EntryKind::kMissing:
            break;
    }
    if (flags.rdStandard) return WipeFileStandard(path, onPassProgress);
    if (flags.rdMilitary) return WipeFileMilitary(path, onWipeProgress);
    return WipeFileNSA(path, onWipeProgress);
}

}  // namespace shred
