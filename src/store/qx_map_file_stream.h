// A seekable stream whose content lives in a file mapped through a sliding
// window of one block, so a stream of any size costs at most one block of
// address space.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "store/qx_stream.h"

namespace platform {
class File;
class FileMapping;
class MappedView;
}  // namespace platform

namespace store {

class TQxMapFileStream : public TQxStream {
  public:
    static constexpr int32_t BlockSize = 1 << 20;

    // A working copy on a new temporary file "mfs..." in the user's temporary
    // directory, deleted when the stream is destroyed.
    TQxMapFileStream();
    // A stream on the named file, created when missing; Recreate empties an
    // existing file first. A file that cannot be opened for writing is
    // replaced by system memory: the stream works, and closing it leaves the
    // file untouched.
    TQxMapFileStream(const std::string& fileName, bool recreate);
    ~TQxMapFileStream() override;
    TQxMapFileStream(const TQxMapFileStream&) = delete;
    TQxMapFileStream& operator=(const TQxMapFileStream&) = delete;

    int32_t GetSize() const override { return size_; }
    void SetSize(int32_t newSize) override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Seek(int32_t offset, int origin) override;

    // Changes the size, growing the mapping in whole blocks when the capacity
    // no longer suffices. After a failed growth the stream has no mapping:
    // reads return 0 and writes throw, rather than touching an old window.
    virtual bool Resize(int32_t newSize);
    void Clear() { SetSize(0); }
    // The content becomes a copy of the file; the position ends at the end.
    // Throws std::runtime_error with the open or mapping message on failure
    // (an empty file gives the mapping message).
    void LoadFromFile(const std::string& fileName);
    // The same from a file already open for reading. The file is read, never
    // mapped: another process cutting it meanwhile makes the load fail
    // instead of killing this one.
    void LoadFromFile(platform::File& file);

    int64_t Capacity() const;
    const std::string& FileName() const { return fileName_; }
    bool IsTemporary() const { return isTemporary_; }
    // False once the mapping is gone (a failed growth, or CloseAndFlush).
    bool IsUsable() const { return mapping_ != nullptr && !broken_; }
    // True when the stream lives in system memory instead of its file.
    bool InSystemMemory() const;
    // Cuts the backing file to the size, forces it to the disk and releases
    // the mapping; the stream is unusable afterwards. Returns false when the
    // data could not be made durable. Used before a finished image replaces
    // a store file.
    bool CloseAndFlush();

  private:
    void OpenMapping(const std::string& name, bool mayCreate, int32_t wantedSize, bool recreate);
    bool CloseMapping(bool destroying, bool flush);
    bool MoveView(int64_t offset);
    // Copies between the caller's buffer and the window(s) at Position.
    void TransferAt(void* buffer, int32_t count, bool toStream);

    std::unique_ptr<platform::FileMapping> mapping_;
    std::unique_ptr<platform::MappedView> view_;
    int32_t size_ = 0;
    int32_t position_ = 0;
    int64_t viewOffset_ = 0;
    bool isTemporary_ = false;
    bool broken_ = false;
    std::string fileName_;
};

}  // namespace store
