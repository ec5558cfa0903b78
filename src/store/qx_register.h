// TQxRegister: a registry-like tree of keys and typed values kept in one store
// file. Open copies the file into a temporary working copy, every change is
// written there at once, and Close writes the whole working copy back.
//
// Calling order: construct, set properties, Open, then any number of
// (OpenKey, value operations, CloseKey), Close. One key is open at a time.
// Every refusal throws ERegisterException and leaves the state unchanged.
//
// Contracts beyond the plain key/value model:
// - A damaged or hostile file never crashes or loops: a link outside the
//   body, a chain that loops, a name length of 0, a data size past the end or
//   a record of type 0 or 1 fail the operation that meets it with the
//   damaged-file message (or "Stream read error" for a record cut short).
//   When Open meets it, the store is left closed and ready for another Open.
//   Records of type codes the store does not know (13..255) are passed over;
//   a root of such a type is damage, since every walk starts there.
// - Close writes the file only when something changed since Open: a value,
//   a key or the pass phrase. A store that was only read is never written,
//   so reading leaves the file's bytes and its modification time alone.
// - Close writes the new image into a new file beside the store (made
//   O_EXCL | O_NOFOLLOW, mode 0600), forces it to the disk, gives it the
//   store's owner and mode through its descriptor and renames it over the
//   store once the name is proven to be that file, so the file holds its old
//   or its new content, never a mix, and nothing outside the store's folder
//   changes whatever is swapped in there meanwhile. Where nothing can be
//   made beside the file, the image is written over it in place, behind a
//   recovery copy in a folder private to the user that the next Open
//   restores should the save be cut short; without such a folder the save
//   in place is made without a copy (Notes says so). A file that exists but
//   cannot be written is left untouched, without an error (NotSavedCause
//   says why). Images that crashed saves left beside the file are removed.
// - A recovery copy is used only when it is the user's own, in their
//   private folder, names this store's device and inode, matches the digest
//   in its header and reads as a whole store; any other is left alone and
//   named in Notes (and in the error of an Open that then fails).
// - A final symbolic link is followed only in a folder that nobody but its
//   owner (the running user or root) can change; elsewhere Open refuses it.
// - Open holds a shared lock on the file while it reads it, Close an
//   exclusive one while it writes it; each waits at most LockWait
//   milliseconds, then fails (Open with code -3, Close with the stream's
//   open-file message). Nothing is locked from Open to Close: two processes
//   that change one store at once can lose one of the changes.
// - A store read from the short 17-byte header is moved behind the 50-byte
//   header when it is opened, every link shifted; it is saved in that form.
// - Stream values (btStream) are read and written through ReadStream and
//   WriteStream; like strings, data that grows moves to a new record.
// - Names longer than 255 bytes are refused; a key path whose last part is a
//   value opens nothing; deleting a key forgets every cached key below it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/replace_file.h"
#include "store/qx_key_cache.h"
#include "store/qx_records.h"
#include "store/qx_stream.h"
#include "store/qx_value.h"

namespace store {

class TQxMapFileStream;
struct TQxStorePlace;

// The store's own error: misuse and damaged files. what() is the message;
// Cause(), when not empty, the plain reason underneath it (the system's
// error, the recovery copies passed over).
class ERegisterException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    ERegisterException(const std::string& message, std::string cause)
        : std::runtime_error(message), cause_(std::move(cause)) {}
    const std::string& Cause() const { return cause_; }

  private:
    std::string cause_;
};

// True for the errors of a file that is not a store or is damaged (as
// opposed to misuse, a wrong pass phrase or a file that cannot be read).
bool IsDamagedStoreError(const std::exception& error);

// Asks the user for a pass phrase; empty text means cancelled.
using TQxPasswordPrompt = std::function<std::string()>;

// One child of the open key, as ListChildren reports it.
struct TQxChildInfo {
    std::string Name;
    uint8_t BlockType = btNone;
};

using TQxChildVisitor = std::function<void(const TQxChildInfo& child, const TQxValue& value)>;

class TQxRegister {
  public:
    static constexpr uint32_t kDefaultLockWait = 10000;

    TQxRegister();
    // Closes an open key and an open store (which saves), then deletes the
    // working copy. Errors of that save are swallowed.
    virtual ~TQxRegister();
    TQxRegister(const TQxRegister&) = delete;
    TQxRegister& operator=(const TQxRegister&) = delete;

    // Properties.
    const std::string& FileName() const { return fileName_; }
    // Refused while a store is open; blank text is ignored.
    void SetFileName(const std::string& name);
    void SetAutoCreate(bool value) { autoCreate_ = value; }
    const std::string& EncryptString() const { return encryptString_; }
    // Non-blank text enciphers the body on save under it.
    void SetEncryptString(const std::string& text);
    void SetInMemory(bool value) { inMemory_ = value; }
    // Called when an enciphered file is opened without a pass phrase. Without
    // a prompt the pass phrase is empty text, which never matches.
    void SetPasswordPrompt(TQxPasswordPrompt prompt) { prompt_ = std::move(prompt); }
    // How long Open and Close wait for another process's lock on the file.
    uint32_t LockWait() const { return lockWait_; }
    void SetLockWait(uint32_t milliseconds) { lockWait_ = milliseconds; }

    virtual bool Active() const { return active_; }
    bool KeyOpen() const { return keyOpen_; }

    void Open();
    // Writes the working copy back to the file and closes the store. A file
    // that cannot be written is left as it is, without an error.
    void Close();
    // True when the last Close wrote the file; false when it left it as it
    // was (nothing changed, a file that cannot be written, an in-memory
    // store).
    bool Saved() const { return saved_; }
    // True while the open store holds changes Close would write.
    bool Modified() const { return active_ && changed_; }
    // Why the last Close left a changed store's file as it was; empty when
    // it did not.
    const std::string& NotSavedCause() const { return notSavedCause_; }
    // What the last Open or Close passed over or could not do, one line
    // each: recovery copies left alone, a save in place without a copy.
    const std::vector<std::string>& Notes() const { return notes_; }
    // Permission bits of a store file Open creates (AutoCreate); by default
    // those of any new file (0666 less the umask).
    void SetCreateMode(uint32_t mode) { createMode_ = mode; }
    // True when a key is now open. The root key's name in any letter case, or
    // an empty path, opens the root. A path that ends at a value record opens
    // nothing and returns false.
    bool OpenKey(const std::string& keyPath, bool mayCreate);
    // Never fails.
    void CloseKey();

    // Value of the open key; the number 0 when there is no such value.
    void ReadValue(const std::string& name, uint8_t type, TQxValue& value);
    void WriteValue(const std::string& name, const TQxValue& value, uint8_t type);
    // Unlinks the named child of the open key (a value or a whole key);
    // false when there is none.
    bool DeleteValue(const std::string& name);

    int32_t ReadInteger(const std::string& name);
    void WriteInteger(const std::string& name, int32_t value);
    int64_t ReadInt64(const std::string& name);
    void WriteInt64(const std::string& name, int64_t value);
    double ReadFloat(const std::string& name);
    void WriteFloat(const std::string& name, double value);
    TQxCurrency ReadCurrency(const std::string& name);
    void WriteCurrency(const std::string& name, TQxCurrency value);
    bool ReadBool(const std::string& name);
    void WriteBool(const std::string& name, bool value);
    // Day numbers from 30 December 1899; a date keeps only the whole days, a
    // time only the fraction.
    double ReadDate(const std::string& name);
    void WriteDate(const std::string& name, double days);
    double ReadTime(const std::string& name);
    void WriteTime(const std::string& name, double days);
    double ReadDateTime(const std::string& name);
    void WriteDateTime(const std::string& name, double days);
    std::string ReadString(const std::string& name);
    void WriteString(const std::string& name, const std::string& value);
    // Stream values: the bytes are copied into / out of the caller's stream.
    // ReadStream returns false (and leaves target empty) when the value is
    // absent.
    bool ReadStream(const std::string& name, TQxStream& target);
    void WriteStream(const std::string& name, TQxStream& source);

    // The children of the open key in list order.
    std::vector<TQxChildInfo> ListChildren();
    // Calls visit for every child of the open key in list order, with its
    // value read in the same pass (the number 0 for keys and for types the
    // store does not know). When streamData is given, a stream value's bytes
    // are in it during the call. visit must not change the store.
    void ForEachChild(const TQxChildVisitor& visit, TQxStream* streamData = nullptr);
    // Full path of the open key ("" for the root).
    std::string OpenKeyPath() const;

    // The file half of Open: 0, -1 (missing), -2 (creation failed) or
    // -3 (could not be read). Format errors are thrown.
    virtual int LoadFromFile(const std::string& name, bool create);
    // Empties the working copy, the cache and the items.
    virtual void Clear();

    // For tests and tools.
    const TQxKeyCache& KeyCache() const { return keyCache_; }

  private:
    void RequireNoKeyOpen() const;
    void RequireStoreOpen() const;
    void RequireKeyOpen() const;
    void InitNew();
    void SaveToFile();
    void SaveToStream(TQxStream& target);
    void SaveBeside(TQxStorePlace& place, platform::File& store, bool exists);
    void SaveInPlace(platform::File& store);
    bool LoadImage(const TQxStorePlace& place);
    std::string LoadCopyImage(platform::File& copy);
    void RestoreFromCopy(const TQxStorePlace& place, platform::File& copy,
                         platform::FileFolder& folder, const std::string& copyName);
    void CheckWholeTree();
    void CheckPassword();
    void DecryptBody();
    std::string AskPassPhrase();

    // Calls step with the offset of every child of the open key in list
    // order; step returns the offset of the next one.
    void WalkChildren(const std::function<uint32_t(uint32_t)>& step);
    uint32_t FindKeyByPath(const std::string& keyPath);
    uint32_t FindChild(const TQxRBlockItem& parent, const std::string& name);
    uint32_t CreateKeyPath(const std::string& keyPath);
    uint32_t CreateItem(const std::string& name, TQxRBlockItem& parent, uint8_t type);
    void BuildPath(TQxRBlockItem& item);
    void FindPredecessor(const TQxRBlockItem& parent, uint32_t offset, TQxRBlockItem& out);
    void RebaseShortHeader();
    std::string KeyPathOf(const TQxRBlockItem& key) const;
    void ReadRecord(uint32_t offset, TQxRBlockItem& item, TQxStream* data = nullptr);
    // Name and links only: what walks along links need.
    void ReadLinks(uint32_t offset, TQxRBlockItem& item);
    void RequireRecordAt(uint32_t offset) const;
    void WriteRecord(TQxRBlockItem& item, TQxStream* data = nullptr);
    void RefreshItemsAt(const TQxRBlockItem& written);
    void WriteValueRecord(const std::string& name, const TQxValue& value, uint8_t type,
                          TQxStream* data);
    int32_t BodyStart() const { return header_.BodyStart(); }

    TQxKeyCache keyCache_;
    TQxRFileHeadItem header_;
    TQxRBlockItem root_;
    TQxRBlockItem scratch_;
    TQxRBlockItem openKey_;
    std::unique_ptr<TQxMapFileStream> working_;
    std::string fileName_;
    bool autoCreate_ = false;
    bool active_ = false;
    bool keyOpen_ = false;
    bool encryptOn_ = false;
    std::string encryptString_;
    bool inMemory_ = false;
    bool saved_ = false;
    bool changed_ = false;
    bool askedPhrase_ = false;  // encryptString_ came from the prompt
    std::string notSavedCause_;
    std::string openCause_;
    std::vector<std::string> notes_;
    uint32_t createMode_ = 0;  // 0: that of any new file
    uint32_t lockWait_ = kDefaultLockWait;
    TQxPasswordPrompt prompt_;
};

}  // namespace store
