/*
 * Keeps one process-wide hook per seam as a plain std::function, installed by its Set function and
 * cleared all together by ResetAll. The layer calls each seam through a wrapper below that does
 * nothing, or returns 0 (false for FileSystemOf), while its hook is empty. A hook therefore stays
 * in force for every later call, from any caller, until it is replaced or reset. No lock guards
 * the hooks, so a hook is set and reset while no other call is running through it.
 */
#include "platform/seams.h"

#include "platform/seams_internal.h"

namespace platform::seams {

namespace {
// The hooks sit in an unnamed namespace, so only this file's Set functions and wrappers reach
// them; an empty function means the seam is off.
WriteHook g_writeHook;
FlushHook g_flushHook;
EnterHook g_enterHook;
HoldHook g_holdHook;
RenameHook g_renameHook;
StatusHook g_statusHook;
RemoveFolderHook g_removeFolderHook;
FileSystemHook g_fileSystemHook;
ExtentHook g_extentHook;
ReadBackHook g_readBackHook;
UnnamedFileHook g_unnamedFileHook;
CreateFileHook g_createFileHook;
ModeHook g_modeHook;
}  // namespace

// Passing an empty function (nullptr) turns this one seam off, as ResetAll does for all of them.
void SetWriteHook(WriteHook hook) {
    g_writeHook = std::move(hook);
}
void SetFlushHook(FlushHook hook) {
    g_flushHook = std::move(hook);
}
void SetEnterDirectoryHook(EnterHook hook) {
    g_enterHook = std::move(hook);
}

void SetAfterHoldHook(HoldHook hook) {
    g_holdHook = std::move(hook);
}
void SetRenameHook(RenameHook hook) {
    g_renameHook = std::move(hook);
}
void SetStatusHook(StatusHook hook) {
    g_statusHook = std::move(hook);
}
void SetRemoveFolderHook(RemoveFolderHook hook) {
    g_removeFolderHook = std::move(hook);
}

void SetFileSystemHook(FileSystemHook hook) {
    g_fileSystemHook = std::move(hook);
}
void SetExtentHook(ExtentHook hook) {
    g_extentHook = std::move(hook);
}
void SetReadBackHook(ReadBackHook hook) {
    g_readBackHook = std::move(hook);
}
void SetUnnamedFileHook(UnnamedFileHook hook) {
    g_unnamedFileHook = std::move(hook);
}

void SetCreateFileHook(CreateFileHook hook) {
    g_createFileHook = std::move(hook);
}
void SetModeHook(ModeHook hook) {
    g_modeHook = std::move(hook);
}

// Clears all thirteen hooks declared above; a test that adds a seam must clear it here too, or its
// hook leaks into the next test.
void ResetAll() {
    g_createFileHook = nullptr;
    g_writeHook = nullptr;
    g_flushHook = nullptr;
    g_enterHook = nullptr;
    g_holdHook = nullptr;
    g_renameHook = nullptr;
    g_statusHook = nullptr;
    g_removeFolderHook = nullptr;
    g_fileSystemHook = nullptr;
    g_extentHook = nullptr;
    g_readBackHook = nullptr;
    g_unnamedFileHook = nullptr;
    g_modeHook = nullptr;
}

// Zero lets the write go ahead; the caller gives meaning to kPretendWritten and to every other
// non-zero code.
uint32_t BeforeWrite(const std::string& path, int64_t offset, size_t count) {
    return g_writeHook ? g_writeHook(path, offset, count) : 0;
}

bool HasWriteHook() {
    return static_cast<bool>(g_writeHook);
}

uint32_t BeforeFlush(const std::string& path) {
    return g_flushHook ? g_flushHook(path) : 0;
}

void BeforeEnterDirectory(const std::string& name) {
    if (g_enterHook) g_enterHook(name);
}

}  // namespace platform::seams

namespace platform::seams {

void AfterHold(const std::string& path) {
    if (g_holdHook) g_holdHook(path);
}

int BeforeRenameStep(RenameStep step) {
    return g_renameHook ? g_renameHook(step) : 0;
}

// inode is passed on by reference, so with no hook the caller keeps the value it read from the
// kernel.
int AfterStatus(const std::string& name, bool handle, uint64_t& inode) {
    return g_statusHook ? g_statusHook(name, handle, inode) : 0;
}

void BeforeRemoveFolder(const std::string& name) {
    if (g_removeFolderHook) g_removeFolderHook(name);
}

}  // namespace platform::seams

namespace platform::seams {

// The && means that with no hook nothing is called, magic and mountType keep their values, and the
// result is false.
bool FileSystemOf(uint64_t& magic, std::string& mountType) {
    return g_fileSystemHook && g_fileSystemHook(magic, mountType);
}

// With no hook, known and extents stay as the kernel reported them.
void AfterExtentMap(const std::string& path, bool& known, std::vector<FileExtent>& extents) {
    if (g_extentHook) g_extentHook(path, known, extents);
}

// With no hook the bytes read back reach the caller unchanged.
void AfterReadBack(const std::string& path, int64_t offset, uint8_t* data, size_t count) {
    if (g_readBackHook) g_readBackHook(path, offset, data, count);
}

// 0 lets the attempt go on; any other value is used as the errno of a failed attempt.
int BeforeUnnamedFile() {
    return g_unnamedFileHook ? g_unnamedFileHook() : 0;
}

int BeforeCreateFile(const std::string& path) {
    return g_createFileHook ? g_createFileHook(path) : 0;
}

int BeforeModeChange(const std::string& path, uint32_t mode) {
    return g_modeHook ? g_modeHook(path, mode) : 0;
}

}  // namespace platform::seams
