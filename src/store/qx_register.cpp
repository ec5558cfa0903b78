/*
 * Implements the store: a tree of named keys and typed values held in a working copy (a
 * TQxMapFileStream), loaded from and saved to a store file, with an optional pass phrase under
 * which the body is enciphered. Open loads or creates the file, checks the header, the password
 * and the root record, and rebases short-header images; Close saves when changed_ is set and then
 * clears everything. Keys are found by walking child chains from the root, and keyCache_ remembers
 * the path-to-offset pairs seen along the way. OpenKey must come before value reads and writes,
 * and CloseKey before Close or another Open. Every record write goes through WriteRecord, which
 * marks the store changed and refreshes the root and open-key items; new records are appended at
 * the end of the working copy.
 */
#include "store/qx_register.h"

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
#include "store/qx_store_file.h"
#include "store/qx_stream.h"

namespace store {

namespace {

// Empty text and text made only of bytes <= 0x20 both count as blank.
bool IsBlank(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) > 0x20) return false;
    }
    return true;
}

// Splits at every "."; stops once the rest after a "." is blank. Components
// are not trimmed, so two dots in a row give an empty component.
std::vector<std::string> SplitPath(const std::string& path) {
    // For example, "a.b." gives {a, b}, "a..b" gives {a, "", b} and "a. " gives {a}.
    std::vector<std::string> parts;
    std::string rest = path;
    while (!IsBlank(rest)) {
        const auto dot = rest.find('.');
        if (dot == std::string::npos) {
            parts.push_back(rest);
            break;
        }
        parts.push_back(rest.substr(0, dot));
        rest.erase(0, dot + 1);
    }
    return parts;
}

std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
}

// Bounds a walk along links: no chain in an intact file can hold more
// records than fit in it, so a longer one is a cycle.
class ChainWalk {
  public:
    // For a stream of s bytes and a minimum record size of m, the walk allows s / m + 1 steps.
    explicit ChainWalk(int32_t streamSize) : left_(streamSize / kMinRecordSize + 1) {}
    void Step() {
        // Post-decrement: the check fails on the first step taken after the budget is used up.
        if (left_-- <= 0) throw ERegisterException(msg::kRootKeyDamaged);
    }

  private:
    int32_t left_;
};

// Codes 0 and 1 mark items in memory only and are never written; any other
// code the store does not know is a record it passes over.
void RequireRecordType(const TQxRBlockItem& item) {
    if (item.BlockType == btNone || item.BlockType == btDeleted) {
        throw ERegisterException(msg::kRootKeyDamaged);
    }
}

// code is negative; a code the table does not know (an overriding
// LoadFromFile may return one) has no text.
std::string OpenFailedMessage(int code) {
    constexpr int kKnown = static_cast<int>(std::size(msg::kResultTexts));
    // The texts are indexed by -code, so only codes from 0 down to one minus the table size are
    // looked up; for example, -3 selects the fourth text. Lower codes get an empty reason.
    const char* reason = code > -kKnown ? msg::kResultTexts[-code] : "";
    char text[256];
    std::snprintf(text, sizeof text, msg::kOpenFailedFormat, code, reason);
    return text;
}

std::string JoinNotes(const std::vector<std::string>& notes) {
    std::string text;
    // Notes are joined with "; ", with no separator before the first.
    for (const std::string& note : notes) text += (text.empty() ? "" : "; ") + note;
    return text;
}

}  // namespace

// Groups the failures that mean the file's content is bad, as opposed to its access: any
// EReadError, either damaged-file message, or a store error whose cause starts with the empty-file
// cause.
bool IsDamagedStoreError(const std::exception& error) {
    if (dynamic_cast<const EReadError*>(&error) != nullptr) return true;
    const std::string text = error.what();
    if (text == msg::kHeaderDamaged || text == msg::kRootKeyDamaged) return true;
    const auto* store = dynamic_cast<const ERegisterException*>(&error);
    return store != nullptr && store->Cause().starts_with(msg::kEmptyFileCause);
}

TQxRegister::TQxRegister() : working_(std::make_unique<TQxMapFileStream>()) {
    header_.Init();
}

TQxRegister::~TQxRegister() {
    // CloseKey runs first because Close refuses to run while a key is open. Exceptions are
    // swallowed, and the pass phrase is wiped on every path.
    try {
        CloseKey();
        if (active_) Close();
    } catch (...) {
        // A destructor cannot report; the store file keeps its old content.
    }
    WipeSecret(encryptString_);
}

void TQxRegister::SetFileName(const std::string& name) {
    if (active_) throw ERegisterException(msg::kCloseStoreFirst);
    // A blank name is ignored, and the previous file name stays.
    if (!IsBlank(name)) fileName_ = name;
}

void TQxRegister::SetEncryptString(const std::string& text) {
    // A phrase set here belongs to the caller, so askedPhrase_ is cleared; CheckPassword sets it
    // again after calling this. The header in the working copy is rewritten at once, so the next
    // save carries the new flag and digest.
    askedPhrase_ = false;
    if (active_ && text != encryptString_) changed_ = true;
    // Without this check, SetEncryptString(encryptString_) would wipe its own argument before
    // copying it.
    if (&text != &encryptString_) {
        WipeSecret(encryptString_);
        encryptString_ = text;
    }
    encryptOn_ = !IsBlank(text);
    header_.Encrypted = encryptOn_ ? 1 : 0;
    header_.PasswordDigest = encryptOn_ ? Md5DigestText(text) : std::string();
    header_.SaveToStream(*working_);
}

void TQxRegister::RequireNoKeyOpen() const {
    if (keyOpen_) throw ERegisterException(msg::kCloseKeyFirst);
}

void TQxRegister::RequireStoreOpen() const {
    if (!active_) throw ERegisterException(msg::kOpenStoreFirst);
}

void TQxRegister::RequireKeyOpen() const {
    RequireStoreOpen();
    if (!keyOpen_) throw ERegisterException(msg::kOpenKeyFirst);
}

void TQxRegister::Open() {
    RequireNoKeyOpen();
    if (active_) throw ERegisterException(msg::kCloseStoreFirst);
    notes_.clear();
    openCause_.clear();
    // The in-memory mode never touches a file; it starts a fresh tree that is not counted as
    // changed.
    if (inMemory_) {
        Clear();
        InitNew();
        active_ = true;
        changed_ = false;
        return;
    }
    int code = 0;
    try {
        // LoadFromFile reports access problems as negative codes and damaged content as
        // exceptions; both paths are handled below.
        code = LoadFromFile(fileName_, autoCreate_);
    } catch (const ERegisterException& error) {
        // Closed and ready for the next Open, whatever the file held.
        Clear();
        // The copies passed over may explain a damaged file.
        if (notes_.empty() || !error.Cause().empty()) throw;
        // Notes become the cause only when the error carries no cause of its own.
        throw ERegisterException(error.what(), JoinNotes(notes_));
    } catch (...) {
        Clear();
        throw;
    }
    if (code < 0) {
        // The cause combines openCause_, set by LoadFromFile, with any notes gathered while the
        // store file was being found.
        std::string cause = openCause_;
        if (!notes_.empty()) cause += (cause.empty() ? "" : "; ") + JoinNotes(notes_);
        throw ERegisterException(OpenFailedMessage(code), cause);
    }
    active_ = true;
    // A pass phrase set before Open that the file is not enciphered under
    // (or a blank one for an enciphered file) is a change to save.
    const bool fileEnciphered = header_.Encrypted == 1;
    // For example, a plain file opened with a phrase already set gives encryptOn_ true and
    // fileEnciphered false, so the store counts as changed and Close saves it enciphered.
    changed_ = encryptOn_ != fileEnciphered ||
               (encryptOn_ && header_.PasswordDigest != Md5DigestText(encryptString_));
}

void TQxRegister::Close() {
    RequireNoKeyOpen();
    if (!active_) return;
    // saved_ and notSavedCause_ are reset first, so they describe this close alone; Clear runs
    // only after the save.
    saved_ = false;
    notSavedCause_.clear();
    if (changed_) SaveToFile();
    active_ = false;
    changed_ = false;
    Clear();
    // A pass phrase the prompt gave was this store's alone: it goes with it.
    if (askedPhrase_) {
        WipeSecret(encryptString_);
        encryptOn_ = false;
        askedPhrase_ = false;
    }
}

// Returns 0 on success, -1 for a missing file when create is false, -2 when creating it fails and
// -3 when the file cannot be located or loaded. A damaged header, root or password throws instead.
int TQxRegister::LoadFromFile(const std::string& name, bool create) {
    TQxStorePlace place;
    uint32_t error = 0;
    if (!FindStorePlace(name, place, error, openCause_)) return -3;
    if (!place.folder.Exists(place.name)) {
        if (!create) return -1;
        Clear();
        InitNew();
        try {
            SaveToFile();
        } catch (const platform::EOSError& failure) {
            openCause_ = failure.what();
            return -2;
        } catch (const std::exception& failure) {
            openCause_ = failure.what();
            return -2;
        }
        // The file now holds what the header and pass phrase say.
        header_.Encrypted = encryptOn_ ? 1 : 0;
        header_.PasswordDigest = encryptOn_ ? Md5DigestText(encryptString_) : std::string();
        return saved_ ? 0 : -2;
    }
    Clear();
    try {
        if (!LoadImage(place)) return -3;
    } catch (const platform::EOSError& failure) {
        openCause_ = platform::ErrorText(failure.Code());
        return -3;
    } catch (const std::exception& failure) {
        openCause_ = failure.what();
        return -3;
    }
    // Parses the header from the loaded image and leaves the position at the body start.
    header_.LoadFromStream(*working_);
    if (!header_.MagicIsValid()) throw ERegisterException(msg::kHeaderDamaged);
    if (header_.Encrypted == 1) {
        // The password check and deciphering must come before ReadRecord, because the root record
        // lies inside the enciphered body.
        CheckPassword();
        DecryptBody();
    }
    ReadRecord(static_cast<uint32_t>(BodyStart()), root_);
    // Every walk starts at the root, so a root of a type the store does not
    // know cannot be passed over like other records.
    if (!platform::SameTextInsensitive(root_.Name, kRootKeyName) || root_.BlockType > btString) {
        throw ERegisterException(msg::kRootKeyDamaged);
    }
    // A short-form image is moved behind a full header only after its root has passed the checks.
    if (BodyStart() < kHeaderSize) RebaseShortHeader();
    return 0;
}

void TQxRegister::Clear() {
    // A working copy that lost its mapping is replaced, so the store object
    // stays usable for the next Open.
    if (!working_->IsUsable()) working_ = std::make_unique<TQxMapFileStream>();
    // keyCache_ is emptied together with the working copy, because its offsets point into the
    // image being discarded.
    working_->Clear();
    keyCache_.Clear();
    root_.Clear();
    scratch_.Clear();
    header_.Init();
    openKey_.Clear();
}

void TQxRegister::InitNew() {
    header_.Init();
    header_.SaveToStream(*working_);
    root_.Clear();
    root_.SetType(btKey);
    root_.SetName(kRootKeyName);
    // On an emptied working copy this places the root right after the header, at the body start.
    root_.Offset = static_cast<uint32_t>(working_->GetSize());
    root_.SaveToStream(*working_);
}

// A store read from the short 17-byte header is moved behind a full 50-byte
// header at once, with every link shifted, so that it can be saved (and
// enciphered) in the only header form the store writes.
void TQxRegister::RebaseShortHeader() {
    // The body goes through a temporary stream because source and destination overlap; an in-place
    // copy would overwrite bytes not yet moved.
    const int32_t bodySize = working_->GetSize() - kShortHeaderSize;
    {
        TQxMapFileStream body;
        working_->SetPosition(kShortHeaderSize);
        body.CopyFrom(*working_, bodySize);
        working_->SetSize(kHeaderSize + bodySize);
        working_->SetPosition(kHeaderSize);
        working_->CopyFrom(body, 0);
    }
    header_.MinorVersion = kMinorVersion;
    header_.Encrypted = 0;
    header_.PasswordDigest.clear();
    header_.SaveToStream(*working_);

    // Zero means no link and stays zero; every other offset moves by the growth of the header, so
    // a link to 17 becomes 50.
    const auto moved = [](uint32_t offset) {
        return offset == 0 ? 0 : offset + uint32_t{kHeaderSize - kShortHeaderSize};
    };
    // The walk starts at the root's new place. Pushed offsets are already shifted, so they name
    // the records' new positions, and the done set visits each record once even if links repeat.
    std::vector<uint32_t> pending{static_cast<uint32_t>(kHeaderSize)};
    std::unordered_set<uint32_t> done;
    TQxRBlockItem item;
    while (!pending.empty()) {
        const uint32_t at = pending.back();
        pending.pop_back();
        if (!done.insert(at).second) continue;
        ReadLinks(at, item);
        item.ParentOffset = moved(item.ParentOffset);
        item.NextOffset = moved(item.NextOffset);
        item.FirstChildOffset = moved(item.FirstChildOffset);
        item.LastChildOffset = moved(item.LastChildOffset);
        item.SaveLinksToStream(*working_);
        if (item.NextOffset != 0) pending.push_back(item.NextOffset);
        if (item.IsKey() && item.FirstChildOffset != 0) pending.push_back(item.FirstChildOffset);
    }
    // root_ is read again so that its Offset and links match the new layout.
    ReadRecord(static_cast<uint32_t>(kHeaderSize), root_);
}

// Walks every record that a link reaches, so that a damaged tree fails here.
void TQxRegister::CheckWholeTree() {
    ReadRecord(static_cast<uint32_t>(BodyStart()), root_);
    if (!platform::SameTextInsensitive(root_.Name, kRootKeyName) || !root_.IsKey()) {
        throw ERegisterException(msg::kRootKeyDamaged);
    }
    // A stack of key offsets drives a depth-first walk. seen rejects any record reached twice,
    // which would mean shared or cyclic links.
    std::vector<uint32_t> keys{root_.Offset};
    std::unordered_set<uint32_t> seen{root_.Offset};
    TQxRBlockItem item;
    while (!keys.empty()) {
        TQxRBlockItem key;
        ReadLinks(keys.back(), key);
        keys.pop_back();
        // Each key's child chain gets its own step budget.
        ChainWalk walk(working_->GetSize());
        for (uint32_t at = key.FirstChildOffset; at != 0; at = item.NextOffset) {
            walk.Step();
            if (!seen.insert(at).second) throw ERegisterException(msg::kRootKeyDamaged);
            ReadRecord(at, item);
            if (item.IsKey()) keys.push_back(at);
        }
    }
}

std::string TQxRegister::AskPassPhrase() {
    return prompt_ ? prompt_() : std::string();
}

void TQxRegister::CheckPassword() {
    // A phrase the caller set is checked as it is; the prompt is used only when none is set. A
    // correct prompted phrase is adopted and flagged so that Close wipes it. The local copy is
    // wiped before a wrong phrase throws.
    const bool asked = encryptString_.empty();
    std::string phrase = asked ? AskPassPhrase() : encryptString_;
    const bool right = Md5DigestText(phrase) == header_.PasswordDigest;
    if (right && asked) {
        SetEncryptString(phrase);
        askedPhrase_ = true;
    }
    WipeSecret(phrase);
    if (!right) throw ERegisterException(msg::kWrongPassword);
}

void TQxRegister::DecryptBody() {
    // The body from the full header's end is deciphered into a temporary stream and copied back
    // over the enciphered bytes. The caller's position is restored so that reading can continue at
    // the body start.
    const int32_t bodySize = working_->GetSize() - kHeaderSize;
    if (bodySize <= 0) return;
    const int32_t saved = working_->Position();
    TQxMapFileStream plain;
    working_->SetPosition(kHeaderSize);
    TQxEncryptComponent cipher;
    cipher.DecryptStream(et3Des, encryptString_, *working_, plain, bodySize);
    working_->SetPosition(kHeaderSize);
    working_->CopyFrom(plain, 0);
    working_->SetPosition(saved);
}

void TQxRegister::RequireRecordAt(uint32_t offset) const {
    // Any offset inside the header or at or past the end of the working copy is a damaged link,
    // and it is refused before anything is read there.
    if (offset < static_cast<uint32_t>(BodyStart()) ||
        offset >= static_cast<uint32_t>(working_->GetSize())) {
        throw ERegisterException(msg::kRootKeyDamaged);
    }
}

void TQxRegister::ReadRecord(uint32_t offset, TQxRBlockItem& item, TQxStream* data) {
    RequireRecordAt(offset);
    item.LoadFromStream(*working_, offset, data);
    // The type is checked after the load, so in-memory-only codes read from the file throw the
    // damaged-file message.
    RequireRecordType(item);
}

void TQxRegister::ReadLinks(uint32_t offset, TQxRBlockItem& item) {
    RequireRecordAt(offset);
    item.LoadLinksFromStream(*working_, offset);
    RequireRecordType(item);
}

void TQxRegister::WriteRecord(TQxRBlockItem& item, TQxStream* data) {
    // Every record write passes through here: the store is marked changed, and root_ and openKey_
    // are kept in step with what was written.
    changed_ = true;
    item.SaveToStream(*working_, data);
    RefreshItemsAt(item);
}

// Keeps the root item and the open-key item equal to their records.
void TQxRegister::RefreshItemsAt(const TQxRBlockItem& written) {
    // Skipped when root_ itself was written. Path is cleared because the root has no path.
    if (&written != &root_ && written.Offset == root_.Offset) {
        root_ = written;
        root_.Path.clear();
    }
    // The open key keeps its own Path, because the written copy may carry a different or empty
    // one.
    if (keyOpen_ && &written != &openKey_ && written.Offset == openKey_.Offset) {
        std::string path = openKey_.Path;
        openKey_ = written;
        openKey_.Path = std::move(path);
    }
}

std::string TQxRegister::KeyPathOf(const TQxRBlockItem& key) const {
    // The root's path is empty rather than its name, so a child of the root has the path "a", with
    // no root prefix.
    return key.Offset == root_.Offset ? std::string() : key.FullPath();
}

bool TQxRegister::OpenKey(const std::string& keyPath, bool mayCreate) {
    RequireNoKeyOpen();
    RequireStoreOpen();
    // Opening the root by name needs no lookup.
    if (platform::SameTextInsensitive(keyPath, kRootKeyName)) {
        openKey_ = root_;
        keyOpen_ = true;
        return true;
    }
    uint32_t offset = FindKeyByPath(keyPath);
    // A missing path returns false unless mayCreate is set; creation in turn returns 0 when a
    // value lies on the way.
    if (offset == 0) {
        if (!mayCreate) return false;
        offset = CreateKeyPath(keyPath);
        if (offset == 0) return false;
    }
    TQxRBlockItem key;
    ReadRecord(offset, key);
    // A record that is not a key also returns false, and no key is left open.
    if (!key.IsKey()) return false;
    BuildPath(key);
    openKey_ = std::move(key);
    keyOpen_ = true;
    return true;
}

void TQxRegister::CloseKey() {
    if (!keyOpen_) return;
    openKey_.Clear();
    keyOpen_ = false;
}

uint32_t TQxRegister::FindKeyByPath(const std::string& keyPath) {
    if (platform::SameTextInsensitive(keyPath, kRootKeyName)) return root_.Offset;
    // A cache hit skips the walk. A leading component equal to kRootKeyName is dropped, so
    // "<root>.a" and "a" find the same key.
    if (const uint32_t cached = keyCache_.Find(keyPath)) return cached;
    const std::vector<std::string> parts = SplitPath(keyPath);
    const size_t first = (!parts.empty() && parts[0] == kRootKeyName) ? 1 : 0;
    TQxRBlockItem current = root_;
    for (size_t i = first; i < parts.size(); ++i) {
        const uint32_t found = FindChild(current, parts[i]);
        if (found == 0) return 0;
        const std::string parentPath = KeyPathOf(current);
        // Only links are read on the way. Setting Path lets KeyPathOf build the right cache key at
        // the next level, and a value met on the way makes the next FindChild return 0.
        ReadLinks(found, current);
        current.Path = parentPath;
    }
    return current.Offset;
}

uint32_t TQxRegister::FindChild(const TQxRBlockItem& parent, const std::string& name) {
    if (!parent.IsKey()) return 0;
    const std::string parentPath = KeyPathOf(parent);
    ChainWalk walk(working_->GetSize());
    // scratch_ holds the record being passed, and its NextOffset drives the loop. Every key passed
    // is cached, not just the match, so later lookups of its siblings hit the cache. Names compare
    // case-insensitively.
    for (uint32_t at = parent.FirstChildOffset; at != 0; at = scratch_.NextOffset) {
        walk.Step();
        ReadLinks(at, scratch_);
        if (scratch_.IsKey()) keyCache_.Add(Join(parentPath, scratch_.Name), at);
        if (platform::SameTextInsensitive(scratch_.Name, name)) return at;
    }
    return 0;
}

uint32_t TQxRegister::CreateKeyPath(const std::string& keyPath) {
    const std::vector<std::string> parts = SplitPath(keyPath);
    // The root's own name in front names the root, as it does for lookups.
    const size_t first = (!parts.empty() && parts[0] == kRootKeyName) ? 1 : 0;
    TQxRBlockItem current = root_;
    // Existing components are reused and missing ones appended as keys, one level at a time: for
    // "a.b.c" with only a present, b is created under a and then c under b.
    for (size_t i = first; i < parts.size(); ++i) {
        uint32_t at = FindChild(current, parts[i]);
        if (at == 0) at = CreateItem(parts[i], current, btKey);
        const std::string parentPath = KeyPathOf(current);
        ReadLinks(at, current);
        current.Path = parentPath;
        // A value on the way cannot hold keys.
        if (!current.IsKey()) return 0;
    }
    return current.Offset;
}

uint32_t TQxRegister::CreateItem(const std::string& name, TQxRBlockItem& parent, uint8_t type) {
    RequireStoreOpen();
    // Values may not sit directly under the root.
    if (parent.Offset == root_.Offset && type != btKey) {
        throw ERegisterException(msg::kKeysOnlyUnderRoot);
    }
    if (!parent.IsKey()) throw ERegisterException(msg::kRootKeyDamaged);
    TQxRBlockItem item;
    item.SetType(type);
    item.SetName(name);
    if (name.empty()) throw ERegisterException(msg::kNameEmpty);
    // The offset is taken before the links are rewritten. Those writes replace existing records in
    // place, so the end of the working copy is where the new record lands.
    item.Offset = static_cast<uint32_t>(working_->GetSize());
    item.ParentOffset = parent.Offset;

    // The parent passed in is updated in place, so openKey_ stays current when it is the parent.
    // An only child sets both child links; otherwise the old last child's next link and the
    // parent's last link are rewritten.
    if (parent.FirstChildOffset == 0) {
        parent.FirstChildOffset = parent.LastChildOffset = item.Offset;
        WriteRecord(parent);
    } else {
        TQxRBlockItem last;
        ReadRecord(parent.LastChildOffset, last);
        last.NextOffset = item.Offset;
        WriteRecord(last);
        parent.LastChildOffset = item.Offset;
        WriteRecord(parent);
    }
    WriteRecord(item);
    if (type == btKey) keyCache_.Add(Join(KeyPathOf(parent), name), item.Offset);
    return item.Offset;
}

void TQxRegister::BuildPath(TQxRBlockItem& item) {
    // Ancestor names are gathered from the parent up to the root, which is excluded, and then
    // joined in reverse: a key c under b under a gets the Path "a.b".
    item.Path.clear();
    if (item.Offset == root_.Offset) return;
    ChainWalk walk(working_->GetSize());
    TQxRBlockItem ancestor;
    std::vector<std::string> names;
    for (uint32_t at = item.ParentOffset; at != 0 && at != root_.Offset;
         at = ancestor.ParentOffset) {
        walk.Step();
        ReadLinks(at, ancestor);
        names.push_back(ancestor.Name);
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it) item.Path = Join(item.Path, *it);
}

// Finds the sibling whose next link is offset. When no such sibling exists the chain is broken,
// and the damaged-file error is raised.
void TQxRegister::FindPredecessor(const TQxRBlockItem& parent, uint32_t offset,
                                  TQxRBlockItem& out) {
    ChainWalk walk(working_->GetSize());
    for (uint32_t at = parent.FirstChildOffset; at != 0; at = out.NextOffset) {
        walk.Step();
        ReadLinks(at, out);
        if (out.NextOffset == offset) {
            ReadRecord(at, out);  // whole: it is written back
            return;
        }
    }
    throw ERegisterException(msg::kRootKeyDamaged);
}

void TQxRegister::ReadValue(const std::string& name, uint8_t type, TQxValue& value) {
    // A missing value leaves the number 0; a value of another type throws instead of being
    // converted.
    value = int32_t{0};
    RequireKeyOpen();
    const uint32_t at = FindChild(openKey_, name);
    if (at == 0) return;
    TQxRBlockItem item;
    ReadRecord(at, item);
    if (item.BlockType != type) throw ERegisterException(msg::kTypeMismatch);
    value = item.Value;
}

void TQxRegister::WriteValue(const std::string& name, const TQxValue& value, uint8_t type) {
    WriteValueRecord(name, value, type, nullptr);
}

void TQxRegister::WriteValueRecord(const std::string& name, const TQxValue& value, uint8_t type,
                                   TQxStream* data) {
    RequireKeyOpen();
    // Only value types can be written; a key or a cleared item written here
    // would leave a link to nothing.
    if (!IsValueType(type)) throw ERegisterException(msg::kTypeMismatch);
    uint32_t at = FindChild(openKey_, name);
    TQxRBlockItem item;
    if (at == 0) {
        at = CreateItem(name, openKey_, type);
        ReadRecord(at, item);
    } else {
        ReadRecord(at, item);
        if (item.BlockType != type) throw ERegisterException(msg::kTypeMismatch);
        // Data that no longer fits moves to a new record at the end.
        const uint32_t needed = type == btString ? ValueAsString(value).size()
                                : type == btStream && data != nullptr
                                    ? static_cast<uint32_t>(data->GetSize())
                                    : 0;
        if ((type == btString || type == btStream) && needed > item.DataSize) {
            DeleteValue(name);
            at = CreateItem(name, openKey_, type);
            ReadRecord(at, item);
        }
    }
    item.SetValue(value);
    WriteRecord(item, data);
}

bool TQxRegister::DeleteValue(const std::string& name) {
    RequireKeyOpen();
    // Only links change: the child is cut out of the open key's chain, and its bytes stay in the
    // working copy, unreachable.
    const uint32_t at = FindChild(openKey_, name);
    if (at == 0) return false;
    TQxRBlockItem item;
    ReadLinks(at, item);
    // As first child, the key's first link moves on to the next child, or both links clear when it
    // was the only one. Otherwise the predecessor is relinked, and the key's last link moves back
    // when the removed child was the last.
    if (openKey_.FirstChildOffset == at) {
        if (openKey_.LastChildOffset == at) {
            openKey_.FirstChildOffset = openKey_.LastChildOffset = 0;
        } else {
            openKey_.FirstChildOffset = item.NextOffset;
        }
        WriteRecord(openKey_);
    } else {
        TQxRBlockItem predecessor;
        FindPredecessor(openKey_, at, predecessor);
        if (openKey_.LastChildOffset == at) {
            openKey_.LastChildOffset = predecessor.Offset;
            WriteRecord(openKey_);
            predecessor.NextOffset = 0;
        } else {
            predecessor.NextOffset = item.NextOffset;
        }
        WriteRecord(predecessor);
    }
    // Nothing below a removed key may be found through the cache.
    if (item.IsKey()) keyCache_.RemoveTree(Join(KeyPathOf(openKey_), item.Name));
    return true;
}

void TQxRegister::WalkChildren(const std::function<uint32_t(uint32_t)>& step) {
    RequireKeyOpen();
    ChainWalk walk(working_->GetSize());
    // step receives a child's offset and returns the next one. The budget stops a cyclic chain.
    for (uint32_t at = openKey_.IsKey() ? openKey_.FirstChildOffset : 0; at != 0;) {
        walk.Step();
        at = step(at);
    }
}

std::vector<TQxChildInfo> TQxRegister::ListChildren() {
    std::vector<TQxChildInfo> children;
    TQxRBlockItem child;
    WalkChildren([&](uint32_t at) {
        ReadLinks(at, child);
        children.push_back({child.Name, child.BlockType});
        return child.NextOffset;
    });
    return children;
}

void TQxRegister::ForEachChild(const TQxChildVisitor& visit, TQxStream* streamData) {
    TQxRBlockItem child;
    WalkChildren([&](uint32_t at) {
        // The data stream is emptied for each child, so after a child that is not a stream it is
        // empty instead of holding an earlier child's data.
        if (streamData != nullptr) streamData->SetSize(0);
        ReadRecord(at, child, streamData);
        visit(TQxChildInfo{child.Name, child.BlockType}, child.Value);
        return child.NextOffset;
    });
}

std::string TQxRegister::OpenKeyPath() const {
    return keyOpen_ ? KeyPathOf(openKey_) : std::string();
}

int32_t TQxRegister::ReadInteger(const std::string& name) {
    TQxValue value;
    ReadValue(name, btInteger, value);
    return ValueAsInt32(value);
}
void TQxRegister::WriteInteger(const std::string& name, int32_t value) {
    WriteValue(name, value, btInteger);
}
int64_t TQxRegister::ReadInt64(const std::string& name) {
    TQxValue value;
    ReadValue(name, btInt64, value);
    return ValueAsInt64(value);
}
void TQxRegister::WriteInt64(const std::string& name, int64_t value) {
    WriteValue(name, value, btInt64);
}
double TQxRegister::ReadFloat(const std::string& name) {
    TQxValue value;
    ReadValue(name, btFloat, value);
    return ValueAsDouble(value);
}
void TQxRegister::WriteFloat(const std::string& name, double value) {
    WriteValue(name, value, btFloat);
}
TQxCurrency TQxRegister::ReadCurrency(const std::string& name) {
    TQxValue value;
    ReadValue(name, btCurrency, value);
    return ValueAsCurrency(value);
}
void TQxRegister::WriteCurrency(const std::string& name, TQxCurrency value) {
    WriteValue(name, value, btCurrency);
}
bool TQxRegister::ReadBool(const std::string& name) {
    TQxValue value;
    ReadValue(name, btBoolean, value);
    return ValueAsBool(value);
}
void TQxRegister::WriteBool(const std::string& name, bool value) {
    WriteValue(name, value, btBoolean);
}
// Dates and times are stored as day counts in TQxDateTime; the record save keeps whole days for
// dates and the day's fraction for times.
double TQxRegister::ReadDate(const std::string& name) {
    TQxValue value;
    ReadValue(name, btDate, value);
    return ValueAsDouble(value);
}
void TQxRegister::WriteDate(const std::string& name, double days) {
    WriteValue(name, TQxDateTime{days}, btDate);
}
double TQxRegister::ReadTime(const std::string& name) {
    TQxValue value;
    ReadValue(name, btTime, value);
    return ValueAsDouble(value);
}
void TQxRegister::WriteTime(const std::string& name, double days) {
    WriteValue(name, TQxDateTime{days}, btTime);
}
double TQxRegister::ReadDateTime(const std::string& name) {
    TQxValue value;
    ReadValue(name, btDateTime, value);
    return ValueAsDouble(value);
}
void TQxRegister::WriteDateTime(const std::string& name, double days) {
    WriteValue(name, TQxDateTime{days}, btDateTime);
}
std::string TQxRegister::ReadString(const std::string& name) {
    TQxValue value;
    ReadValue(name, btString, value);
    // A missing value is the number 0, not text, so it reads as an empty string.
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return std::string();
}
void TQxRegister::WriteString(const std::string& name, const std::string& value) {
    WriteValue(name, value, btString);
}

bool TQxRegister::ReadStream(const std::string& name, TQxStream& target) {
    // The target is emptied first, so a missing value returns false with an empty target. The
    // first read checks the type without copying anything; the second copies the data into the
    // target.
    target.SetSize(0);
    RequireKeyOpen();
    const uint32_t at = FindChild(openKey_, name);
    if (at == 0) return false;
    TQxRBlockItem item;
    ReadRecord(at, item);
    if (item.BlockType != btStream) throw ERegisterException(msg::kTypeMismatch);
    ReadRecord(at, item, &target);
    return true;
}

void TQxRegister::WriteStream(const std::string& name, TQxStream& source) {
    // The value is the number 0; the bytes come from source through WriteValueRecord.
    WriteValueRecord(name, int32_t{0}, btStream, &source);
}

}  // namespace store
