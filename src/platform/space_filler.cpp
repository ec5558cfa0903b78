/*
 * Fills a file system's free space with files it makes itself and removes them afterwards. Open
 * holds the target folder through an O_PATH handle plus an ordinary read-only handle for syncfs,
 * then removes a hidden fill folder left by an earlier run. NewFile prefers unnamed O_TMPFILE
 * files and falls back to numbered files in a private hidden folder made on first need;
 * NewSmallFile keeps one such numbered file at a time. Release, also run by the destructor, closes
 * every file, then empties and removes the hidden folder. Space, Journal, CommitSmallChange and
 * Sync report figures or push data to disk.
 */
#include "platform/space_filler.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/fail.h"
#include "platform/folder.h"
#include "platform/seams_internal.h"

namespace platform {

namespace {

// Removes every entry of the folder held by fd but "." and ".."; a folder
// inside is not ours and makes it fail.
bool EmptyFolder(int fd, uint32_t& error) {
    // The names come from NamesIn; one that is already gone (ENOENT) counts as removed.
    std::vector<std::string> names;
    if (!NamesIn(fd, names, &error)) return false;
    bool ok = true;
    for (const std::string& name : names) {
        // Flag 0 makes unlinkat refuse a folder, so a folder inside fails the call; the loop still
        // removes the rest, and error keeps the last failure.
        if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) ok = FailErrno(&error);
    }
    return ok;
}

// Opens the hidden folder without following a link; not open, with errno
// ENOENT when there is none, EEXIST when the name is taken by anything but
// a folder of this user's own.
Descriptor OpenOwnHiddenFolder(int folderFd) {
    // O_NOFOLLOW with O_DIRECTORY makes a link at the name fail with ELOOP and a non-folder fail
    // with ENOTDIR; both become EEXIST, meaning the name is taken.
    Descriptor fd(
        ::openat(folderFd, kFillFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen()) {
        if (errno == ELOOP || errno == ENOTDIR) errno = EEXIST;
        return fd;
    }
    struct stat st {};
    // A folder owned by another user is refused too, so the filler never empties a folder it did
    // not make.
    if (::fstat(fd.Get(), &st) != 0 || st.st_uid != ::geteuid()) {
        fd.Reset();
        errno = EEXIST;
    }
    return fd;
}

}  // namespace

// Disk full, quota exceeded (EDQUOT) and the file-size limit (EFBIG, an error once SIGXFSZ is
// ignored) all count as no more room.
bool IsOutOfSpace(uint32_t code) {
    return code == kErrorDiskFull || code == ErrorCodeFromErrno(EDQUOT) ||
           code == ErrorCodeFromErrno(EFBIG);
}

// The process's own descriptor limit (EMFILE) or the system-wide one (ENFILE).
bool IsOutOfHandles(uint32_t code) {
    return code == ErrorCodeFromErrno(EMFILE) || code == ErrorCodeFromErrno(ENFILE);
}

SpaceFiller::~SpaceFiller() {
    Release();
}

bool SpaceFiller::Open(const std::string& folder, uint32_t& error) {
    error = kErrorSuccess;
    // A second Open on the same filler is refused and keeps the folder already held.
    if (folder_.IsOpen()) return Fail(&error, kErrorInvalidParameter);
    folder_.Reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder_.IsOpen()) return FailErrno(&error);
    // Opened through the O_PATH handle as an ordinary read-only folder; this is the handle Sync
    // passes to syncfs.
    sync_.Reset(::openat(folder_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!sync_.IsOpen()) return FailErrno(&error);
    return RemoveLeftover(error);
}

bool SpaceFiller::RemoveLeftover(uint32_t& error) {
    Descriptor fd = OpenOwnHiddenFolder(folder_.Get());
    // No hidden folder is the usual case and succeeds; EEXIST (a name held by something else)
    // makes Open fail.
    if (!fd.IsOpen()) return errno == ENOENT ? true : FailErrno(&error);
    const bool emptied = EmptyFolder(fd.Get(), error);
    fd.Reset();
    if (!emptied) return false;
    // The folder is removed only once it is empty; ENOENT means it is already gone.
    if (::unlinkat(folder_.Get(), kFillFolderName, AT_REMOVEDIR) != 0 && errno != ENOENT) {
        return FailErrno(&error);
    }
    return true;
}

FileSystemInfo SpaceFiller::FileSystem() const {
    return DescribeFileSystem(folder_.Get());
}

bool SpaceFiller::Space(SpaceFigures& figures, uint32_t* error) const {
    struct statvfs info {};
    if (::fstatvfs(folder_.Get(), &info) != 0) return FailErrno(error);
    // The counts are in units of f_frsize, or f_bsize when that is 0. For example, f_frsize 4096
    // and f_bavail 1000 give available = 4096000 bytes.
    const uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    figures.blockSize = info.f_bsize;
    figures.size = static_cast<uint64_t>(info.f_blocks) * unit;
    figures.free = static_cast<uint64_t>(info.f_bfree) * unit;
    figures.available = static_cast<uint64_t>(info.f_bavail) * unit;
    return true;
}

bool SpaceFiller::MakeHiddenFolder(uint32_t& error) {
    // Made once per filler; later calls reuse hidden_ until Release.
    if (hidden_.IsOpen()) return true;
    // Mode 0700 keeps the folder to this user; mkdirat fails with EEXIST when the name exists.
    if (::mkdirat(folder_.Get(), kFillFolderName, 0700) != 0) return FailErrno(&error);
    // Reopened by name with the link and owner checks, so a swap right after mkdirat is refused.
    hidden_ = OpenOwnHiddenFolder(folder_.Get());
    return hidden_.IsOpen() || FailErrno(&error);
}

File* SpaceFiller::NewFile(uint32_t& error) {
    error = kErrorSuccess;
    // unnamed_ of 0 means unnamed files were given up on, 1 means one has already been made, and
    // any other value means none has been tried yet.
    if (unnamed_ != 0) {
        // A seam error stands in for a failed openat, and openat is then not called.
        int err = seams::BeforeUnnamedFile();
        Descriptor fd(err != 0 ? -1
                               : ::openat(folder_.Get(), ".",
                                          O_TMPFILE | O_WRONLY | O_EXCL | O_CLOEXEC, 0600));
        if (fd.IsOpen()) {
            unnamed_ = 1;
            files_.push_back(File::FromDescriptor(std::move(fd), std::string()));
            return &files_.back();
        }
        if (err == 0) err = errno;
        // Only the first attempt tells whether the file system has them.
        const bool lacking = err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
        // For example, a first attempt that fails with EOPNOTSUPP sets unnamed_ to 0, and this and
        // every later file are numbered files. After one success, the same error fails the call.
        if (unnamed_ == 1 || !lacking) {
            FailErrno(&error, err);
            return nullptr;
        }
        unnamed_ = 0;
    }
    Descriptor fd = NewHiddenFile(error);
    if (!fd.IsOpen()) return nullptr;
    files_.push_back(File::FromDescriptor(std::move(fd), std::string()));
    return &files_.back();
}

// Each call replaces the previous small file, so a pointer returned earlier now refers to the new
// one.
File* SpaceFiller::NewSmallFile(uint32_t& error) {
    error = kErrorSuccess;
    // Closed first: its descriptor is the one the next file takes.
    small_.Close();
    Descriptor fd = NewHiddenFile(error);
    if (!fd.IsOpen()) return nullptr;
    small_ = File::FromDescriptor(std::move(fd), std::string());
    return &small_;
}

Descriptor SpaceFiller::NewHiddenFile(uint32_t& error) {
    if (!MakeHiddenFolder(error)) return Descriptor();
    char name[32];
    // made_ is incremented first, so the first file is fill-00000001; larger counts only widen the
    // number, and 32 bytes hold "fill-" plus 20 digits.
    std::snprintf(name, sizeof name, "fill-%08llu", static_cast<unsigned long long>(++made_));
    Descriptor fd(
        ::openat(hidden_.Get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.IsOpen()) FailErrno(&error);
    return fd;
}

// Reads jbd2 journal figures for the block device that holds the folder; false when any step
// fails.
bool SpaceFiller::Journal(JournalFigures& figures) const {
    struct stat st {};
    if (::fstat(folder_.Get(), &st) != 0) return false;
    // The block device's kernel name ("sda1", "loop0"), then its journal's
    // entry "NAME-INODE" (8 for a journal inside the file system).
    char link[64];
    // The sysfs entry for the device numbers is a link whose last path part is the kernel name.
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(st.st_dev), minor(st.st_dev));
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    const char* slash = std::strrchr(target, '/');
    // For device "sda1" this gives "sda1-"; the first /proc/fs/jbd2 entry with that prefix is
    // used.
    const std::string prefix = std::string(slash ? slash + 1 : target) + "-";
    DIR* journals = ::opendir("/proc/fs/jbd2");
    if (!journals) return false;
    std::string info;
    while (const struct dirent* entry = ::readdir(journals)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
            info = std::string("/proc/fs/jbd2/") + entry->d_name + "/info";
            break;
        }
    }
    ::closedir(journals);
    if (info.empty()) return false;
    std::FILE* file = std::fopen(info.c_str(), "re");
    if (!file) return false;
    char line[256];
    bool head = false;
    figures = JournalFigures{};
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long transactions = 0, requested = 0, most = 0, logged = 0;
        // The summary line sets head; the logged-blocks line is optional.
        if (std::sscanf(line, "%llu transactions (%llu requested), each up to %llu blocks",
                        &transactions, &requested, &most) == 3) {
            figures.transactions = transactions;
            figures.maxTransactionBlocks = most;
            head = true;
        } else if (std::sscanf(line, " %llu logged blocks per transaction", &logged) == 1) {
            figures.loggedPerTransaction = logged;
        }
    }
    std::fclose(file);
    struct statvfs fs {};
    // blockSize stays at its default when fstatvfs fails.
    if (::fstatvfs(folder_.Get(), &fs) == 0) figures.blockSize = fs.f_bsize;
    // True only when the summary line was parsed and gave a non-zero per-transaction block limit.
    return head && figures.maxTransactionBlocks > 0;
}

bool SpaceFiller::CommitSmallChange(uint32_t* error) {
    uint32_t code = 0;
    if (!MakeHiddenFolder(code)) return Fail(error, code);
    // Cut and written again: its inode, the block bitmap and the group's
    // descriptor change, and the flush commits them.
    const Descriptor fd(::openat(hidden_.Get(), "journal",
                                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.IsOpen()) return FailErrno(error);
    // The file is cut to zero and 40 zero bytes are written each time, then fsync forces the
    // change to disk.
    static constexpr char kBytes[40] = {};
    const bool ok =
        ::write(fd.Get(), kBytes, sizeof kBytes) == static_cast<ssize_t>(sizeof kBytes) &&
        ::fsync(fd.Get()) == 0;
    return ok || FailErrno(error, errno);
}

bool SpaceFiller::Sync(uint32_t* error) const {
    // Sync before a successful Open fails with an invalid handle.
    if (!sync_.IsOpen()) return Fail(error, kErrorInvalidHandle);
    return ::syncfs(sync_.Get()) == 0 || FailErrno(error);
}

bool SpaceFiller::Release(uint32_t* error) {
    // Every file is closed first: unnamed files are freed as they close, and numbered ones are
    // unlinked by EmptyFolder below.
    small_.Close();
    files_.clear();
    // Without a hidden folder nothing named was made, so nothing is left to remove.
    if (!hidden_.IsOpen()) return true;
    uint32_t code = 0;
    bool ok = EmptyFolder(hidden_.Get(), code);
    hidden_.Reset();
    // The hidden folder is removed only when emptying it succeeded.
    if (ok && ::unlinkat(folder_.Get(), kFillFolderName, AT_REMOVEDIR) != 0) ok = FailErrno(&code);
    return ok || Fail(error, code);
}

void RaiseOpenFileLimit() {
    struct rlimit limit {};
    // Raises the soft limit to the hard limit; it does nothing when getrlimit fails or the two
    // already match, and a failing setrlimit is ignored.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// True when CAP_SYS_RESOURCE (bit 24) is in the effective set. For example, CapEff
// 0000003fffffffff has bit 24 set. Root without that bit gives false; euid 0 decides only when the
// status file cannot be read or has no CapEff line.
bool IsPrivileged() {
    // CapEff in /proc/self/status: the effective capabilities, in hex.
    constexpr unsigned kCapSysResource = 24;
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status) return ::geteuid() == 0;
    char line[256];
    bool privileged = ::geteuid() == 0;
    while (std::fgets(line, sizeof line, status)) {
        unsigned long long effective = 0;
        if (std::sscanf(line, "CapEff: %llx", &effective) == 1) {
            privileged = ((effective >> kCapSysResource) & 1) != 0;
            break;
        }
    }
    std::fclose(status);
    return privileged;
}

}  // namespace platform
