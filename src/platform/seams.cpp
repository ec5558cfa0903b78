#include "platform/seams.h"

#include "platform/seams_internal.h"

namespace platform::seams {

namespace {
WriteHook g_writeHook;
FlushHook g_flushHook;
EnterHook g_enterHook;
HoldHook g_holdHook;
RenameHook g_renameHook;
RemoveFolderHook g_removeFolderHook;
}  // namespace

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
void SetRemoveFolderHook(RemoveFolderHook hook) {
    g_removeFolderHook = std::move(hook);
}

void ResetAll() {
    g_writeHook = nullptr;
    g_flushHook = nullptr;
    g_enterHook = nullptr;
    g_holdHook = nullptr;
    g_renameHook = nullptr;
    g_removeFolderHook = nullptr;
}

uint32_t BeforeWrite(const std::string& path, int64_t offset, size_t count) {
    return g_writeHook ? g_writeHook(path, offset, count) : 0;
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

void BeforeRemoveFolder(const std::string& name) {
    if (g_removeFolderHook) g_removeFolderHook(name);
}

}  // namespace platform::seams
