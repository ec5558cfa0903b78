/*
 * Provides a read/write stream over a file mapping, seen through one window of BlockSize bytes
 * that is remapped as the position moves. size_ is the logical length, and the mapping's capacity
 * is size_ rounded up to whole blocks. The default constructor works on a temporary file that is
 * deleted on destruction. When a file cannot be opened, system memory is mapped in its place, and
 * CloseAndFlush then reports failure. broken_ is set by a failed growth or by closing; after that,
 * Read returns 0 and Write throws.
 */
#include "store/qx_map_file_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/mapping.h"
#include "platform/runtime.h"
#include "store/qx_messages.h"

namespace store {

namespace {

// Whole blocks, at least one.
int64_t CapacityFor(int64_t size) {
    const int64_t block = TQxMapFileStream::BlockSize;
    // Size 0 still gets one block, and one byte past a block gets two.
    return std::max<int64_t>(1, (size + block - 1) / block) * block;
}

int64_t BlockStartOf(int64_t position) {
    return position / TQxMapFileStream::BlockSize * TQxMapFileStream::BlockSize;
}

[[noreturn]] void FailOpenFile(const std::string& name) {
    // The first %s in the message is replaced by the file name.
    const std::string_view format = msg::kOpenFileFormat;
    const size_t at = format.find("%s");
    std::string text(format.substr(0, at));
    text += name;
    text += format.substr(at + 2);
    throw std::runtime_error(text);
}

}  // namespace

TQxMapFileStream::TQxMapFileStream() : isTemporary_(true) {
    const std::string name = platform::CreateTempFile(platform::TempDirectory(), "mfs");
    // An empty name means the temporary file could not be made.
    if (name.empty()) FailOpenFile(platform::TempDirectory() + "mfs");
    try {
        OpenMapping(name, true, 0, false);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the temporary file is removed
        // here.
        platform::DeleteFile(name);
        throw;
    }
}

TQxMapFileStream::TQxMapFileStream(const std::string& fileName, bool recreate) {
    // Not temporary, so the file outlives the stream.
    OpenMapping(fileName, true, 0, recreate);
}

TQxMapFileStream::~TQxMapFileStream() {
    CloseMapping(true, false);
}

void TQxMapFileStream::OpenMapping(const std::string& name, bool mayCreate, int32_t wantedSize,
                                   bool recreate) {
    fileName_ = name;
    using platform::FileDisposition;
    const FileDisposition disposition = recreate    ? FileDisposition::kCreateAlways
                                        : mayCreate ? FileDisposition::kOpenAlways
                                                    : FileDisposition::kOpenExisting;
    uint32_t error = 0;
    platform::File file = platform::File::Open(name, platform::FileAccess::kReadWrite, disposition,
                                               platform::kFileFlagSequential, error);
    // Only a missing file with mayCreate false throws here; other open failures fall through to a
    // mapping in system memory.
    if (!file.IsOpen() && error == platform::kErrorFileNotFound && !mayCreate) FailOpenFile(name);

    const int64_t fileSize = file.IsOpen() ? file.Size() : 0;
    // The stream uses 32-bit sizes and positions.
    if (fileSize < 0 || fileSize > INT32_MAX) throw std::runtime_error(msg::kCreateMappingFailed);
    // wantedSize 0 means the file's own size.
    size_ = wantedSize != 0 ? wantedSize : static_cast<int32_t>(fileSize);

    // A file that cannot be opened is replaced by system memory, so that
    // writing a store into a file that cannot be written does nothing.
    auto mapping = std::make_unique<platform::FileMapping>();
    const bool mapped =
        file.IsOpen() ? platform::FileMapping::CreateOnFile(std::move(file), CapacityFor(size_),
                                                            *mapping, error)
                      : platform::FileMapping::CreateInMemory(CapacityFor(size_), *mapping, error);
    if (!mapped) throw std::runtime_error(msg::kCreateMappingFailed);

    auto view = std::make_unique<platform::MappedView>(mapping->MapView(0, BlockSize, error));
    if (!view->IsValid()) throw std::runtime_error(msg::kCreateViewFailed);
    // Members are replaced only once both the mapping and the view exist.
    mapping_ = std::move(mapping);
    view_ = std::move(view);
    viewOffset_ = 0;
    position_ = 0;
    broken_ = false;
}

bool TQxMapFileStream::CloseMapping(bool destroying, bool flush) {
    bool ok = true;
    if (mapping_) {
        view_.reset();
        uint32_t error = 0;
        // A temporary file about to be deleted is not cut first: giving back
        // its reserved space block by block costs more than the deletion.
        const bool discarded = destroying && isTemporary_;
        // The length passed is what the file keeps: the logical size, or the whole capacity for a
        // temporary file about to be deleted.
        ok = mapping_->Close(discarded ? mapping_->Capacity() : size_, flush, error);
        mapping_.reset();
    }
    // Deletion comes after the mapping is closed.
    if (destroying && isTemporary_ && !fileName_.empty()) platform::DeleteFile(fileName_);
    return ok;
}

bool TQxMapFileStream::CloseAndFlush() {
    const bool inMemory = InSystemMemory();
    // A broken stream is not closed again, and broken_ is set either way, so the stream is
    // unusable afterwards.
    const bool ok = mapping_ != nullptr && !broken_ && CloseMapping(false, true);
    broken_ = true;
    // A memory-backed stream reports false because nothing reached a file.
    return ok && !inMemory;
}

int64_t TQxMapFileStream::Capacity() const {
    return mapping_ ? mapping_->Capacity() : 0;
}

bool TQxMapFileStream::InSystemMemory() const {
    return mapping_ != nullptr && mapping_->InMemory();
}

bool TQxMapFileStream::MoveView(int64_t offset) {
    if (!mapping_ || !view_ || offset >= Capacity()) return false;
    // The current window is reused when it already starts at offset.
    if (offset == viewOffset_ && view_->IsValid()) return true;
    view_->Reset();
    uint32_t error = 0;
    *view_ = mapping_->MapView(offset, BlockSize, error);
    if (!view_->IsValid()) return false;
    viewOffset_ = offset;
    return true;
}

void TQxMapFileStream::TransferAt(void* buffer, int32_t count, bool toStream) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t position = position_;
    int64_t left = count;
    while (left > 0) {
        if (!MoveView(BlockStartOf(position))) throw std::runtime_error(msg::kCreateViewFailed);
        const int64_t inView = position - viewOffset_;
        // Each copy stays inside the window and is no larger than the allocation granularity, so
        // messages are processed between pieces.
        const int64_t chunk = std::min<int64_t>(
            {left, BlockSize - inView, int64_t{platform::kAllocationGranularity}});
        uint8_t* window = view_->Data() + inView;
        if (toStream) {
            std::memcpy(window, bytes, static_cast<size_t>(chunk));
        } else {
            std::memcpy(bytes, window, static_cast<size_t>(chunk));
        }
        bytes += chunk;
        position += chunk;
        left -= chunk;
        platform::ProcessMessages();
    }
}

int32_t TQxMapFileStream::Read(void* buffer, int32_t count) {
    // Invalid states return 0 rather than throwing.
    if (position_ < 0 || count < 0 || broken_ || !mapping_) return 0;
    // Reads are clipped at the logical size.
    const int64_t wanted = std::min<int64_t>(count, int64_t{size_} - position_);
    if (wanted <= 0) return 0;
    const auto n = static_cast<int32_t>(wanted);
    TransferAt(buffer, n, false);
    position_ += n;
    return n;
}

int32_t TQxMapFileStream::Write(const void* buffer, int32_t count) {
    if (position_ < 0 || count < 0) return 0;
    // Computed in 64 bits so that an end past INT32_MAX is caught rather than wrapped.
    const int64_t end = int64_t{position_} + count;
    if (end <= 0 || end > INT32_MAX) return 0;
    if (broken_ || !mapping_) throw std::runtime_error(msg::kCreateMappingFailed);
    if (end > size_) {
        SetSize(static_cast<int32_t>(end));
        // SetSize returns nothing, so broken_ is what reveals a failed growth.
        if (broken_) throw std::runtime_error(msg::kCreateMappingFailed);
    }
    TransferAt(const_cast<void*>(buffer), count, true);
    position_ = static_cast<int32_t>(end);
    return count;
}

int32_t TQxMapFileStream::Seek(int32_t offset, int origin) {
    position_ = SeekTarget(position_, size_, offset, origin);
    // A failure to move the window is ignored here; TransferAt maps it again and throws if that
    // fails.
    if (position_ >= 0) MoveView(BlockStartOf(position_));
    return position_;
}

void TQxMapFileStream::SetSize(int32_t newSize) {
    const int32_t remembered = position_;
    if (!Resize(newSize)) return;
    // After shrinking, the position is clamped to the new size.
    position_ = newSize < remembered ? newSize : remembered;
    if (position_ >= 0) MoveView(BlockStartOf(position_));
}

bool TQxMapFileStream::Resize(int32_t newSize) {
    if (newSize < 0 || broken_ || !mapping_) return false;
    const int64_t capacity = CapacityFor(newSize);
    // Within the present capacity only size_ changes; capacity never shrinks here.
    if (capacity <= Capacity()) {
        size_ = newSize;
        return true;
    }
    // Growing: bytes beyond the old size read as zeros in the new blocks,
    // as they would in a freshly made mapping.
    view_->Reset();
    uint32_t error = 0;
    // Cutting to size_ first and then growing is what makes the bytes past the old size read as
    // zeros.
    const bool grown =
        mapping_->SetCapacity(size_, error) && mapping_->SetCapacity(capacity, error);
    // The window is mapped again at the same offset.
    if (grown) *view_ = mapping_->MapView(viewOffset_, BlockSize, error);
    if (!grown || !view_->IsValid()) {
        broken_ = true;
        return false;
    }
    size_ = newSize;
    return true;
}

void TQxMapFileStream::LoadFromFile(const std::string& fileName) {
    uint32_t error = 0;
    platform::File file = platform::File::Open(fileName, platform::FileAccess::kRead,
                                               platform::FileDisposition::kOpenExisting,
                                               platform::kFileFlagSequential, error);
    if (!file.IsOpen()) FailOpenFile(fileName);
    LoadFromFile(file);
}

void TQxMapFileStream::LoadFromFile(platform::File& file) {
    const int64_t fileSize = file.Size();
    // Empty files and files over 2^31 - 1 bytes are refused.
    if (fileSize <= 0 || fileSize > INT32_MAX) throw std::runtime_error(msg::kCreateMappingFailed);
    const auto size = static_cast<int32_t>(fileSize);
    // SetSize(0) first, so the following growth zeroes every byte past 0 before the file is copied
    // in.
    SetSize(0);
    SetSize(size);
    // A failed growth leaves size_ unchanged, which shows up here.
    if (size_ != size) throw std::runtime_error(msg::kCreateMappingFailed);
    // Straight into the window, in chunks that let the user interface run.
    const int64_t chunk = platform::kAllocationGranularity;
    for (int64_t offset = 0; offset < size; offset += chunk) {
        if (!MoveView(BlockStartOf(offset))) throw std::runtime_error(msg::kCreateViewFailed);
        const auto part = static_cast<size_t>(std::min<int64_t>(chunk, size - offset));
        uint8_t* window = view_->Data() + (offset - viewOffset_);
        // A short read from the file is treated as failure.
        if (file.ReadAt(offset, window, part) != static_cast<int64_t>(part)) {
            throw std::runtime_error(msg::kCreateViewFailed);
        }
        platform::ProcessMessages();
    }
    // The position is left at the end, so a following Write appends.
    Seek(0, soEnd);
}

}  // namespace store
