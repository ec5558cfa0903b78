// An open regular file, reached without following a symbolic link.
//
// Anything that is not a regular file (directory, device, FIFO, socket, link)
// is refused before it is opened for I/O: an existing file is held and
// checked first (entry.h) and then reopened through that handle, so a
// device or FIFO is never opened, not even for a moment, and a name swapped
// meanwhile cannot redirect the open. A write open of a file whose read-only
// attribute is set fails with kErrorAccessDenied even for root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/descriptor.h"

namespace platform {

enum class FileAccess { kRead, kWrite, kReadWrite };

enum class FileDisposition {
    kOpenExisting,  // fail with kErrorFileNotFound when missing
    kOpenAlways,    // open, or create when missing
    kCreateAlways,  // create, or cut an existing file to zero length
};

enum FileFlags : unsigned {
    kFileFlagNone = 0,
    kFileFlagWriteThrough = 1u << 0,  // every write reaches the disk before it returns
    kFileFlagSequential = 1u << 1,    // access hint only
    kFileFlagUncached = 1u << 2,      // reads and writes bypass the page cache (O_DIRECT)
};

class File {
  public:
    File() = default;
    ~File();
    File(File&& other) noexcept = default;
    File& operator=(File&& other) noexcept = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Returns a closed File on failure and stores the code in error.
    static File Open(const std::string& path, FileAccess access, FileDisposition disposition,
                     unsigned flags, uint32_t& error);

    bool IsOpen() const { return handle_.IsOpen(); }
    const std::string& Path() const { return path_; }

    // 64-bit size of the open file, -1 on failure.
    int64_t Size() const;
    // Whether the open file still has a name (its link count is not zero);
    // false on failure too.
    bool HasName() const;
    // Absolute seek; false on failure.
    bool Seek(int64_t offset);
    int64_t Position() const;

    // Reads up to count bytes at the current position; -1 on failure.
    int64_t Read(void* buffer, size_t count);
    // Writes count bytes at the current position, retrying short writes;
    // returns the bytes written (less than count, or -1, on failure).
    int64_t Write(const void* buffer, size_t count);
    // Positional forms; the current position is not moved.
    int64_t ReadAt(int64_t offset, void* buffer, size_t count);
    int64_t WriteAt(int64_t offset, const void* buffer, size_t count);

    // Cuts or extends the file at the current position.
    bool SetEnd();
    bool Truncate(int64_t size);
    // Forces written data to the disk.
    bool Flush();
    // Closes the file; false when the close reported an error.
    bool Close();

    // Last error code of a failed call on this file.
    uint32_t LastError() const { return lastError_; }

    // For the memory-mapping code of this layer only.
    int Descriptor() const { return handle_.Get(); }
    // Takes ownership of an open descriptor; for this layer only.
    static File FromDescriptor(::platform::Descriptor fd, const std::string& path);

  private:
    int64_t FailWith(uint32_t code);

    ::platform::Descriptor handle_;
    std::string path_;
    uint32_t lastError_ = 0;
};

}  // namespace platform
