// Memory mapping of files: a read-write mapping of a file with a capacity,
// the same over system memory when the file cannot be used, a read-only
// mapping of a whole file, and windows (views) into any of them.
//
// Views are mapped at offsets that are multiples of the page size (callers
// use whole blocks); at most the views a caller holds are in its address
// space, whatever the capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/descriptor.h"
#include "platform/file.h"

namespace platform {

// Chunk size of large copies, so long copies can let the user interface run.
constexpr uint32_t kAllocationGranularity = 65536;

// A window of a mapping; unmapped on destruction.
class MappedView {
  public:
    MappedView() = default;
    ~MappedView();
    MappedView(MappedView&& other) noexcept;
    MappedView& operator=(MappedView&& other) noexcept;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    bool IsValid() const { return address_ != nullptr; }
    uint8_t* Data() const { return static_cast<uint8_t*>(address_); }
    size_t Size() const { return size_; }
    void Reset();

  private:
    friend class FileMapping;
    MappedView(void* address, size_t size) : address_(address), size_(size) {}

    void* address_ = nullptr;
    size_t size_ = 0;
};

class FileMapping {
  public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Takes over a file opened for reading and writing and extends it to
    // capacity bytes. The mapping keeps the file open until it is closed.
    static bool CreateOnFile(File file, int64_t capacity, FileMapping& out, uint32_t& error);
    // Shared memory of capacity bytes, in no file.
    static bool CreateInMemory(int64_t capacity, FileMapping& out, uint32_t& error);

    bool IsValid() const { return Descriptor() >= 0; }
    bool InMemory() const { return memory_.IsOpen(); }
    int64_t Capacity() const { return capacity_; }

    // Extends (or cuts) the capacity; views made before stay valid only for
    // the part that still exists. Growing takes the disk space for the new
    // part at once, so a full disk fails here and never in a view.
    bool SetCapacity(int64_t capacity, uint32_t& error);
    // A window of size bytes at offset (a multiple of the page size).
    MappedView MapView(int64_t offset, size_t size, uint32_t& error) const;
    // Cuts a file to size, forces it to the disk when flush is set, and
    // releases the mapping. Memory is simply released.
    bool Close(int64_t size, bool flush, uint32_t& error);

  private:
    int Descriptor() const { return memory_.IsOpen() ? memory_.Get() : file_.Descriptor(); }
    void Release();

    File file_;
    ::platform::Descriptor memory_;  // the memory file, when not over a file
    int64_t capacity_ = 0;
};

namespace seams {
// Test seam: called before a mapping's capacity grows; a non-zero code makes
// the growth fail with it. Production code never installs one.
using MappingGrowthHook = std::function<uint32_t(int64_t capacity)>;
void SetMappingGrowthHook(MappingGrowthHook hook);
}  // namespace seams

}  // namespace platform
