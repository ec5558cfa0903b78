/*
 * Manages a read-write shared mapping over either a caller's file or an anonymous memory file, and
 * the windows mapped from it. The creators build a FileMapping in a local, size it with
 * SetCapacity and move it into out only on success. MapView maps windows from whichever descriptor
 * is active. Each MappedView unmaps itself, apart from the FileMapping, which Close truncates,
 * flushes and releases. A process-wide growth hook can veto any growth.
 */
#include "platform/mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errors.h"

namespace platform {

namespace {

seams::MappingGrowthHook& GrowthHook() {
    static seams::MappingGrowthHook hook;
    return hook;
}

}  // namespace

void seams::SetMappingGrowthHook(MappingGrowthHook hook) {
    GrowthHook() = std::move(hook);
}

MappedView::~MappedView() {
    Reset();
}

// Exchanging leaves the source empty, so its destructor unmaps nothing and the window is unmapped
// exactly once.
MappedView::MappedView(MappedView&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
    if (this != &other) {
        Reset();
        address_ = std::exchange(other.address_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void MappedView::Reset() {
    if (address_ != nullptr) ::munmap(address_, size_);
    address_ = nullptr;
    size_ = 0;
}

FileMapping::~FileMapping() {
    Release();
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : file_(std::move(other.file_)),
      memory_(std::move(other.memory_)),
      capacity_(std::exchange(other.capacity_, 0)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
    if (this != &other) {
        Release();
        file_ = std::move(other.file_);
        memory_ = std::move(other.memory_);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

// Views already handed out stay mapped: a mapping outlives its descriptor, and each view unmaps on
// its own.
void FileMapping::Release() {
    memory_.Reset();
    file_.Close();
    capacity_ = 0;
}

bool FileMapping::CreateOnFile(File file, int64_t capacity, FileMapping& out, uint32_t& error) {
    if (!file.IsOpen() || capacity <= 0) {
        error = kErrorInvalidParameter;
        return false;
    }
    // Built in a local: on failure out is left as it was, and the local's destructor closes the
    // file it took over.
    FileMapping mapping;
    mapping.file_ = std::move(file);
    if (!mapping.SetCapacity(capacity, error)) return false;
    out = std::move(mapping);
    return true;
}

bool FileMapping::CreateInMemory(int64_t capacity, FileMapping& out, uint32_t& error) {
    if (capacity <= 0) {
        error = kErrorInvalidParameter;
        return false;
    }
    FileMapping mapping;
    mapping.memory_.Reset(::memfd_create("mfs", MFD_CLOEXEC));
    if (!mapping.memory_.IsOpen()) {
        error = ErrorCodeFromErrno(errno);
        return false;
    }
    if (!mapping.SetCapacity(capacity, error)) return false;
    out = std::move(mapping);
    return true;
}

bool FileMapping::SetCapacity(int64_t capacity, uint32_t& error) {
    if (!IsValid() || capacity < 0) {
        error = kErrorInvalidParameter;
        return false;
    }
    if (capacity > capacity_ && GrowthHook()) {
        if (const uint32_t code = GrowthHook()(capacity); code != 0) {
            error = code;
            return false;
        }
    }
    if (capacity > capacity_) {
        // Take the disk space now: a page of the mapping that the disk has
        // no room for would kill the process when it is first written.
        const int code = ::posix_fallocate(Descriptor(), static_cast<off_t>(capacity_),
                                           static_cast<off_t>(capacity - capacity_));
        // posix_fallocate returns its error number instead of setting errno. E.g. growing from
        // 4096 to 12288 reserves 8192 bytes at offset 4096.
        if (code != 0) {
            error = ErrorCodeFromErrno(code);
            return false;
        }
    }
    // Runs for cuts as well; capacity_ changes only once this succeeded, so a failure keeps the
    // old capacity.
    if (::ftruncate(Descriptor(), static_cast<off_t>(capacity)) != 0) {
        error = ErrorCodeFromErrno(errno);
        return false;
    }
    capacity_ = capacity;
    return true;
}

MappedView FileMapping::MapView(int64_t offset, size_t size, uint32_t& error) const {
    // The offset must lie inside the capacity; mmap itself rejects an offset that is not a page
    // multiple.
    if (!IsValid() || size == 0 || offset < 0 || offset >= capacity_) {
        error = kErrorInvalidParameter;
        return MappedView();
    }
    // MAP_SHARED makes writes through the view reach the file or memory file that every other view
    // maps.
    void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, Descriptor(),
                           static_cast<off_t>(offset));
    if (address == MAP_FAILED) {
        error = ErrorCodeFromErrno(errno);
        return MappedView();
    }
    return MappedView(address, size);
}

bool FileMapping::Close(int64_t size, bool flush, uint32_t& error) {
    bool ok = true;
    if (!InMemory() && file_.IsOpen()) {
        // Truncate sets the file to its used size, e.g. 300 bytes of a 1 MiB capacity; the mapping
        // is released even when this fails.
        if (!file_.Truncate(size) || (flush && !file_.Flush())) {
            error = file_.LastError();
            ok = false;
        }
    }
    Release();
    return ok;
}

}  // namespace platform
