// The layer's side of the test seams: each returns 0 when no hook is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/seams.h"

namespace platform::seams {

uint32_t BeforeWrite(const std::string& path, int64_t offset, size_t count);
// Whether a write hook is set: a plain write asks where it is only for one.
bool HasWriteHook();
uint32_t BeforeFlush(const std::string& path);
void BeforeEnterDirectory(const std::string& name);
void AfterHold(const std::string& path);
int BeforeRenameStep(RenameStep step);
int AfterStatus(const std::string& name, bool handle, uint64_t& inode);
void BeforeRemoveFolder(const std::string& name);
bool FileSystemOf(uint64_t& magic, std::string& mountType);
void AfterExtentMap(const std::string& path, bool& known, std::vector<FileExtent>& extents);
void AfterReadBack(const std::string& path, int64_t offset, uint8_t* data, size_t count);
int BeforeUnnamedFile();
int BeforeCreateFile(const std::string& path);
int BeforeModeChange(const std::string& path, uint32_t mode);

}  // namespace platform::seams
