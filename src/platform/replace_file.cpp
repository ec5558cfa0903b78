/*
 * Works on the entries of one directory through a descriptor held open for it, so later steps
 * resolve names against that handle and never against the path again. Hold and HoldChild open a
 * directory and record its fstat facts; Open, Create and CreateUnique produce Files. Names proves
 * that a name still refers to a held file by device and inode, and RenameOver, RenameAside and
 * Remove run that check right before acting. Free helpers read facts, set owner and mode through a
 * descriptor, and split or create directory paths.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/errors.h"
#include "platform/folder.h"
#include "platform/open_flags.h"
#include "platform/runtime.h"
#include "platform/seams_internal.h"

namespace platform {

namespace {

FileFacts FactsOfStat(const struct stat& st) {
    FileFacts facts;
    facts.device = st.st_dev;
    facts.inode = st.st_ino;
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
    facts.mode = st.st_mode;
    facts.links = st.st_nlink;
    facts.size = static_cast<int64_t>(st.st_size);
    return facts;
}

bool SameFile(const struct stat& st, const FileFacts& facts) {
    return st.st_dev == facts.device && st.st_ino == facts.inode;
}

// The /proc entry of a descriptor reopens the very file it holds without looking the name up
// again; 64 bytes fit any int.
std::string ProcPath(int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return path;
}

// A name within one folder: no "/", not "." or "..".
bool IsPlainName(const std::string& name) {
    // E.g. "a/b", "." and "" are refused, so no step can leave the held directory by a name.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool Fail(uint32_t code, uint32_t& error) {
    error = code;
    return false;
}

}  // namespace

bool FactsOf(const File& file, FileFacts& facts) {
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Descriptor(), &st) != 0) return false;
    facts = FactsOfStat(st);
    return true;
}

uint32_t EffectiveUser() {
    return ::geteuid();
}

bool SetOwnerAndMode(const File& file, uint32_t owner, uint32_t group, uint32_t mode,
                     uint32_t& error) {
    if (!file.IsOpen()) return Fail(kErrorInvalidHandle, error);
    // EPERM, a process that may not give the file away, keeps the current owner and goes on to the
    // mode.
    if (::fchown(file.Descriptor(), owner, group) != 0 && errno != EPERM) {
        return Fail(ErrorCodeFromErrno(errno), error);
    }
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(file.Descriptor(), mode & 07777) != 0)
        return Fail(ErrorCodeFromErrno(errno), error);
    return true;
}

// umask can only be read by setting it, so it is set to 0 and put back at once; umask 022 gives
// 0644.
uint32_t DefaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

FileFolder FileFolder::Hold(const std::string& path, uint32_t& error) {
    FileFolder folder;
    const std::string named = path.empty() ? "." : path;
    folder.self_.Reset(::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.self_.IsOpen()) {
        error = errno == ENOTDIR ? kErrorPathNotFound : ErrorCodeFromErrno(errno);
        if (errno == ENOENT) error = kErrorPathNotFound;
        return folder;
    }
    struct stat st {};
    if (::fstat(folder.self_.Get(), &st) != 0) {
        error = ErrorCodeFromErrno(errno);
        return FileFolder();
    }
    folder.facts_ = FactsOfStat(st);
    // Path always ends in "/", so names append directly: "/tmp" becomes "/tmp/", while "/tmp/"
    // stays as it is.
    folder.path_ = named.back() == '/' ? named : named + "/";
    return folder;
}

FileFolder FileFolder::HoldChild(const std::string& name, uint32_t& error) const {
    FileFolder folder;
    if (!IsPlainName(name)) {
        error = kErrorInvalidParameter;
        return folder;
    }
    // O_NOFOLLOW makes a link named name fail with ELOOP, reported as kErrorCantResolve, rather
    // than being followed.
    folder.self_.Reset(
        ::openat(self_.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.self_.IsOpen()) {
        error = errno == ELOOP     ? kErrorCantResolve
                : errno == ENOTDIR ? kErrorPathNotFound
                                   : ErrorCodeFromErrno(errno);
        return folder;
    }
    struct stat st {};
    if (::fstat(folder.self_.Get(), &st) != 0) {
        error = ErrorCodeFromErrno(errno);
        return FileFolder();
    }
    folder.facts_ = FactsOfStat(st);
    folder.path_ = path_ + name + "/";
    return folder;
}

bool FileFolder::IsTrusted() const {
    // Root counts as an owner too; the check uses the facts as read when held or last refreshed.
    const bool owner = facts_.owner == EffectiveUser() || facts_.owner == 0;
    return IsHeld() && owner && (facts_.mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool FileFolder::IsPrivate() const {
    return IsHeld() && facts_.owner == EffectiveUser() && (facts_.mode & 077) == 0;
}

bool FileFolder::MakePrivate(uint32_t& error) {
    if (!IsHeld()) return Fail(kErrorInvalidHandle, error);
    if (facts_.owner != EffectiveUser()) return Fail(kErrorAccessDenied, error);
    if ((facts_.mode & 077) == 0) return true;
    // Keeps the owner's bits and clears the rest, e.g. 0755 becomes 0700; the mask also drops the
    // type bits.
    if (::fchmod(self_.Get(), facts_.mode & 0700) != 0)
        return Fail(ErrorCodeFromErrno(errno), error);
    struct stat st {};
    // The facts are read again, so IsPrivate judges what the system now reports and not what was
    // asked for.
    if (::fstat(self_.Get(), &st) != 0) return Fail(ErrorCodeFromErrno(errno), error);
    facts_ = FactsOfStat(st);
    return IsPrivate() || Fail(kErrorAccessDenied, error);
}

bool FileFolder::Exists(const std::string& name) const {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link count as there even when its target is missing.
    return IsHeld() && IsPlainName(name) &&
           ::fstatat(self_.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FileFolder::ReadLink(const std::string& name, std::string& target) const {
    if (!IsHeld() || !IsPlainName(name)) return false;
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlinkat(self_.Get(), name.c_str(), buffer.data(), buffer.size());
    // A result filling the whole buffer may be cut, so it is refused; readlinkat adds no
    // terminator, hence the explicit length.
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return false;
    target.assign(buffer.data(), static_cast<size_t>(n));
    return true;
}

File FileFolder::Open(const std::string& name, FileAccess access, uint32_t& error) const {
    error = kErrorSuccess;
    if (!IsHeld() || !IsPlainName(name)) {
        error = kErrorPathNotFound;
        return File();
    }
    // Held without being opened, so a FIFO or a device runs no open code.
    const Descriptor entry(::openat(self_.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.IsOpen()) {
        error = ErrorCodeFromErrno(errno);
        return File();
    }
    struct stat st {};
    if (::fstat(entry.Get(), &st) != 0) {
        error = ErrorCodeFromErrno(errno);
        return File();
    }
    // O_PATH with O_NOFOLLOW holds a link itself, so a link shows up here as S_ISLNK and is
    // refused.
    if (S_ISLNK(st.st_mode)) {
        error = kErrorCantResolve;
        return File();
    }
    if (S_ISDIR(st.st_mode)) {
        error = kErrorAccessDenied;
        return File();
    }
    if (!S_ISREG(st.st_mode)) {
        error = kErrorNotRegularFile;
        return File();
    }
    // The read-only attribute refuses writes for every user, root included.
    if (access != FileAccess::kRead && (st.st_mode & S_IWUSR) == 0) {
        error = kErrorAccessDenied;
        return File();
    }
    // Reopening through /proc opens the inode held above with the wanted access, not whatever the
    // name points to now.
    Descriptor fd(
        ::open(ProcPath(entry.Get()).c_str(), O_CLOEXEC | O_NOCTTY | AccessOpenFlags(access, 0)));
    if (!fd.IsOpen()) {
        // The name was already held, so ENOENT at this step is reported apart, as
        // kErrorCannotReopen.
        error = errno == ENOENT ? kErrorCannotReopen : ErrorCodeFromErrno(errno);
        return File();
    }
    const int io = fd.Get();
    File file = File::FromDescriptor(std::move(fd), path_ + name);
    struct stat opened {};
    // Device and inode of the opened file must match those of the entry checked above; otherwise
    // kErrorEntryReplaced.
    if (::fstat(io, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        error = kErrorEntryReplaced;
        return File();
    }
    return file;
}

File FileFolder::Create(const std::string& name, uint32_t& error) const {
    error = kErrorSuccess;
    if (!IsHeld() || !IsPlainName(name)) {
        error = kErrorPathNotFound;
        return File();
    }
    if (const int refused = seams::BeforeCreateFile(path_ + name); refused != 0) {
        error = ErrorCodeFromErrno(refused);
        return File();
    }
    // O_EXCL with O_NOFOLLOW fails on any existing entry, a dangling link included, so the file is
    // always new.
    Descriptor fd(::openat(self_.Get(), name.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (!fd.IsOpen()) {
        error = ErrorCodeFromErrno(errno);
        return File();
    }
    return File::FromDescriptor(std::move(fd), path_ + name);
}

File FileFolder::CreateUnique(const std::string& prefix, std::string& name, uint32_t& error) const {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int kAttempts = 100;
    // Up to 100 names are tried; after that, error stays at the last kErrorFileExists.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        unsigned char random[6];
        if (!SecureRandomBytes(random, sizeof random)) {
            error = kErrorNotEnoughMemory;
            return File();
        }
        std::string candidate = prefix;
        // Each byte picks one of the 62 letters and digits by remainder, e.g. byte 200 gives index
        // 200 % 62 = 14, the letter 'o'.
        for (const unsigned char byte : random) candidate += kLetters[byte % (sizeof kLetters - 1)];
        File file = Create(candidate, error);
        if (file.IsOpen()) {
            name = candidate;
            return file;
        }
        if (error != kErrorFileExists) return File();
    }
    return File();
}

bool FileFolder::MakeFolder(const std::string& name, uint32_t& error) const {
    if (!IsHeld() || !IsPlainName(name)) return Fail(kErrorPathNotFound, error);
    if (::mkdirat(self_.Get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        return Fail(ErrorCodeFromErrno(errno), error);
    }
    return true;
}

bool FileFolder::Names(const File& file, const std::string& name) const {
    FileFacts facts;
    struct stat st {};
    // The name is looked up without following a link, so a link to the held file does not count as
    // naming it.
    return IsHeld() && IsPlainName(name) && FactsOf(file, facts) &&
           ::fstatat(self_.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(st, facts);
}

bool FileFolder::RenameOver(const File& file, const std::string& from, const std::string& to,
                            uint32_t& error) const {
    if (!IsPlainName(to)) return Fail(kErrorPathNotFound, error);
    // The check comes right before the rename, so a name swapped since the file was opened is not
    // moved.
    if (!Names(file, from)) return Fail(kErrorEntryReplaced, error);
    if (::renameat(self_.Get(), from.c_str(), self_.Get(), to.c_str()) != 0) {
        return Fail(ErrorCodeFromErrno(errno), error);
    }
    Sync();
    return true;
}

bool FileFolder::RenameAside(const File& file, const std::string& from, const std::string& to,
                             uint32_t& error) const {
    if (!IsPlainName(to)) return Fail(kErrorPathNotFound, error);
    if (!Names(file, from)) return Fail(kErrorEntryReplaced, error);
    // RENAME_NOREPLACE makes an existing to fail with EEXIST instead of being replaced.
    if (::renameat2(self_.Get(), from.c_str(), self_.Get(), to.c_str(), RENAME_NOREPLACE) != 0) {
        // Only EINVAL and ENOSYS, the flag being unsupported, lead to the fallback; linkat also
        // refuses an existing to.
        if (errno != EINVAL && errno != ENOSYS) return Fail(ErrorCodeFromErrno(errno), error);
        // A file system without the no-replace rename: link, then unlink.
        if (::linkat(self_.Get(), from.c_str(), self_.Get(), to.c_str(), 0) != 0) {
            return Fail(ErrorCodeFromErrno(errno), error);
        }
        ::unlinkat(self_.Get(), from.c_str(), 0);
    }
    Sync();
    return true;
}

bool FileFolder::Remove(const File& file, const std::string& name) const {
    return Names(file, name) && ::unlinkat(self_.Get(), name.c_str(), 0) == 0;
}

std::vector<std::string> FileFolder::List() const {
    std::vector<std::string> names;
    if (IsHeld()) NamesIn(self_.Get(), names);
    return names;
}

void FileFolder::Sync() const {
    if (IsHeld()) ::fsync(self_.Get());
}

std::string DirectoryOf(const std::string& path) {
    // E.g. "a/b/c" gives "a/b/", "/c" gives "/", and "c" gives "./".
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

bool MakeFolders(const std::string& path, uint32_t& error) {
    if (path.empty()) return Fail(kErrorPathNotFound, error);
    std::string step;
    size_t at = 0;
    // Each pass makes one more prefix that ends before a slash, then the whole path: "a/b" makes
    // "a", then "a/b".
    while (at != std::string::npos) {
        const size_t next = path.find('/', at + 1);
        step = path.substr(0, next);
        at = next;
        if (step.empty() || step == "/") continue;
        // EEXIST is accepted at each step, even for a non-folder; the final stat decides.
        if (::mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) {
            return Fail(ErrorCodeFromErrno(errno), error);
        }
    }
    struct stat st {};
    // stat follows links, so a link to a folder passes as a folder.
    if (::stat(path.c_str(), &st) != 0) return Fail(ErrorCodeFromErrno(errno), error);
    return S_ISDIR(st.st_mode) || Fail(kErrorPathNotFound, error);
}

}  // namespace platform
