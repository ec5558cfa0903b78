// Loading the store file (mending it from a recovery copy an in-place save
// left) and saving it: beside the file and renamed over it, or in place
// behind a durable recovery copy.
#include <cstdio>
#include <iterator>
#include <unordered_set>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/fs.h"
#include "platform/replace_file.h"
#include "platform/runtime.h"
#include "store/qx_encrypt.h"
#include "store/qx_format.h"
#include "store/qx_map_file_stream.h"
#include "store/qx_messages.h"
#include "store/qx_register.h"
#include "store/qx_store_file.h"
#include "store/qx_stream.h"

namespace store {

// Reads the store file into the working copy. When an in-place save died
// half-way (its recovery copy is still there and proves to be this file's),
// the file is first mended from the copy; when it cannot be mended, the
// copy is what is loaded.
bool TQxRegister::LoadImage(const TQxStorePlace& place) {
    uint32_t error = 0;
    platform::File store = OpenLockedStoreFile(place, platform::FileAccess::kRead,
                                               platform::LockKind::kShared, lockWait_, error);
    if (!store.IsOpen()) throw platform::EOSError(error, "cannot open");
    platform::FileFacts facts;
    if (!platform::FactsOf(store, facts))
        throw platform::EOSError(store.LastError(), "cannot open");
    if (facts.size == 0) {
        openCause_ = msg::kEmptyFileCause;
        return false;
    }
    const std::string copyName = CopyNameFor(facts);
    platform::FileFolder folder;
    std::string why;
    if (HoldPrivateFolder(false, copyName, folder, notes_, why) && folder.Exists(copyName)) {
        platform::File copy = folder.Open(copyName, platform::FileAccess::kRead, error);
        std::string reason =
            copy.IsOpen() ? CheckRecoveryCopy(copy, facts) : platform::ErrorText(error);
        if (reason.empty()) reason = LoadCopyImage(copy);
        if (reason.empty()) {
            store.Close();
            RestoreFromCopy(place, copy, folder, copyName);
            return true;
        }
        notes_.push_back("recovery copy " + folder.Path() + copyName + " ignored: " + reason);
    }
    working_->LoadFromFile(store);
    return true;
}

// Loads the image a recovery copy holds into the working copy; why it is no
// whole store, or empty when it is one. An enciphered image can only be
// checked as far as its header before the pass phrase is known; the digest
// has proven it is the image that was written.
std::string TQxRegister::LoadCopyImage(platform::File& copy) {
    try {
        TQxFileStream image(copy, kCopyHeaderSize, "read");
        if (image.GetSize() < kShortHeaderSize) return "it holds no store";
        working_->SetSize(0);
        working_->CopyFrom(image, 0);
        header_.LoadFromStream(*working_);
        if (!header_.MagicIsValid()) return "it holds no store";
        if (header_.Encrypted != 1) CheckWholeTree();
    } catch (const std::exception&) {
        Clear();
        return "the store it holds is damaged";
    }
    Clear();
    working_->SetSize(0);
    TQxFileStream image(copy, kCopyHeaderSize, "read");
    working_->CopyFrom(image, 0);
    return std::string();
}

// Best effort: whatever fails leaves the copy for the next Open, and the
// working copy holds its image.
void TQxRegister::RestoreFromCopy(const TQxStorePlace& place, platform::File& copy,
                                  platform::FileFolder& folder, const std::string& copyName) {
    uint32_t error = 0;
    platform::File store = OpenLockedStoreFile(place, platform::FileAccess::kReadWrite,
                                               platform::LockKind::kExclusive, lockWait_, error);
    platform::FileFacts facts;
    // Another process may have mended it, or renamed a new file over it; a
    // file with other names is never written in place.
    if (!store.IsOpen() || !platform::FactsOf(store, facts) || facts.links != 1 ||
        CopyNameFor(facts) != copyName) {
        return;
    }
    try {
        WriteOver(store, copy, kCopyHeaderSize);
    } catch (const std::exception&) {
        return;
    }
    folder.Remove(copy, copyName);
}

void TQxRegister::SaveToFile() {
    saved_ = false;
    if (inMemory_) return;
    TQxStorePlace place;
    uint32_t error = 0;
    std::string cause;
    if (!FindStorePlace(fileName_, place, error, cause)) {
        throw platform::EOSError(error, "cannot save");
    }
    // The store file stays locked until the new content is in place, so no
    // load reads it half written and no other save runs meanwhile.
    platform::File store;
    const bool exists = place.folder.Exists(place.name);
    if (exists) {
        store = OpenLockedStoreFile(place, platform::FileAccess::kReadWrite,
                                    platform::LockKind::kExclusive, lockWait_, error);
        if (error == platform::kErrorSharingViolation) {
            throw std::runtime_error(OpenFileFailedMessage(fileName_));
        }
        // A file that exists but cannot be written is left exactly as it is.
        if (!store.IsOpen() && error != platform::kErrorFileNotFound) {
            notSavedCause_ = platform::ErrorText(error);
            return;
        }
    }
    SaveBeside(place, store, store.IsOpen());
}

// Writes the image into a new file beside the store and renames it over the
// store. Every step after the creation acts on the new file's descriptor;
// the rename happens only while the new name still names that file.
void TQxRegister::SaveBeside(TQxStorePlace& place, platform::File& store, bool exists) {
    const platform::FileFolder& folder = place.folder;
    const std::string prefix = ImagePrefixFor(place.name);
    RemoveStaleImages(folder, prefix);
    std::string imageName;
    platform::File image;
    uint32_t error = 0;
    if (!CreateImageFile(folder, prefix, imageName, image, error)) {
        // Nothing can be made beside the file: a folder that cannot be
        // written, or no room for a longer name.
        if (exists) {
            SaveInPlace(store);
            return;
        }
        throw platform::EOSError(error, "cannot create a file in " + folder.Path());
    }
    const std::string step = "cannot write the new file beside it";
    try {
        TQxFileStream target(image, 0, step);
        SaveToStream(target);
        if (!image.Flush()) throw platform::EOSError(image.LastError(), step);
        platform::FileFacts facts;
        if (exists && platform::FactsOf(store, facts)) {
            if (!platform::SetOwnerAndMode(image, facts.owner, facts.group, facts.mode & 0777,
                                           error)) {
                throw platform::EOSError(error, "cannot give the new file the store's owner");
            }
        } else {
            platform::FactsOf(image, facts);
            const uint32_t mode = createMode_ != 0 ? createMode_ : platform::DefaultFileMode();
            if (!platform::SetOwnerAndMode(image, facts.owner, facts.group, mode, error)) {
                throw platform::EOSError(error, "cannot give the new file its mode");
            }
        }
        if (!folder.RenameOver(image, imageName, place.name, error)) {
            throw platform::EOSError(error, "cannot put the new file in place of the old one");
        }
    } catch (...) {
        folder.Remove(image, imageName);
        throw;
    }
    // Someone who can change the folder could still have swapped the names
    // between the last check and the rename; then the save did not happen.
    if (!folder.Names(image, place.name)) {
        throw platform::EOSError(platform::kErrorEntryReplaced,
                                 "the new file was swapped before it took the store's name");
    }
    saved_ = true;
}

// Writes the image over the live file without ever mapping it. The image is
// first made durable as a recovery copy in the user's private folder, so
// that a crash while the file is overwritten is mended by the next Open; the
// copy goes once the file is on the disk. Without a private folder the file
// is written without a copy.
void TQxRegister::SaveInPlace(platform::File& store) {
    platform::FileFacts facts;
    if (!platform::FactsOf(store, facts)) {
        throw platform::EOSError(store.LastError(), "cannot write the file in place");
    }
    // Writing in place would change the content under every other name too.
    if (facts.links != 1) {
        throw platform::EOSError(platform::kErrorAccessDenied,
                                 "cannot write the file in place: it has other names");
    }
    const std::string copyName = CopyNameFor(facts);
    platform::FileFolder folder;
    std::string why;
    platform::File copy;
    if (HoldPrivateFolder(true, copyName, folder, notes_, why)) {
        const std::string step = "cannot write the recovery copy in " + folder.Path();
        const std::string prefix = copyName + ".";
        RemoveStaleImages(folder, prefix);
        std::string name;
        uint32_t error = 0;
        if (!CreateImageFile(folder, prefix, name, copy, error)) {
            throw platform::EOSError(error, step);
        }
        try {
            WriteRecoveryCopy(
                copy, facts, [this](TQxStream& image) { SaveToStream(image); }, step);
            if (!folder.RenameOver(copy, name, copyName, error)) {
                throw platform::EOSError(error, step);
            }
        } catch (...) {
            folder.Remove(copy, name);
            throw;
        }
    } else {
        notes_.push_back("saved in place without a recovery copy: " + why);
    }
    const std::string step = "cannot write the file in place";
    TQxFileStream target(store, 0, step);
    SaveToStream(target);
    if (!store.Truncate(working_->GetSize()) || !store.Flush()) {
        throw platform::EOSError(store.LastError(), step);
    }
    if (copy.IsOpen()) folder.Remove(copy, copyName);
    saved_ = true;
}

void TQxRegister::SaveToStream(TQxStream& target) {
    const int32_t saved = working_->Position();
    try {
        const int32_t size = working_->GetSize();
        if (!encryptOn_) {
            target.SetPosition(0);
            target.SetSize(size);
            target.CopyFrom(*working_, 0);
            if (header_.Encrypted == 1) {
                // The body goes out plain, so the header must say so.
                TQxRFileHeadItem plain = header_;
                plain.Encrypted = 0;
                plain.PasswordDigest.clear();
                plain.SaveToStream(target);
            }
        } else {
            target.SetSize(size);
            TQxRFileHeadItem head = header_;
            head.Encrypted = 1;
            head.PasswordDigest = Md5DigestText(encryptString_);
            head.SaveToStream(target);
            working_->SetPosition(kHeaderSize);
            target.SetPosition(kHeaderSize);
            TQxEncryptComponent cipher;
            cipher.EncryptStream(et3Des, encryptString_, *working_, target, size - kHeaderSize);
        }
    } catch (...) {
        working_->SetPosition(saved);
        throw;
    }
    working_->SetPosition(saved);
}

}  // namespace store
