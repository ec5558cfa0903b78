/*
 * Implements the exact-read, copy and seek helpers shared by every TQxStream, and the
 * vector-backed TQxMemoryStream. ReadBuffer, WriteBuffer and CopyFrom work only through the
 * virtual Read, Write and Seek, so they serve any subclass, and SeekTarget gives subclasses one
 * rule for positions.
 */
#include "store/qx_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/mapping.h"

namespace store {

void TQxStream::ReadBuffer(void* buffer, int32_t count) {
    // A zero count is skipped without calling Read; any other shortfall throws, including the 0
    // that Read returns for a negative count.
    if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TQxStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

int32_t TQxStream::CopyFrom(TQxStream& source, int32_t count) {
    // A count of 0 means the whole source from its start: the source is rewound first, so a
    // 10-byte source copies all 10 bytes whatever its position. A negative count copies nothing
    // and is returned as it is.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    std::vector<uint8_t> buffer(platform::kAllocationGranularity);
    int32_t left = count;
    while (left > 0) {
        // Moves at most one buffer per pass through the exact forms, so a source that runs out
        // throws EReadError after part of the bytes are already written.
        const int32_t n = std::min<int32_t>(left, static_cast<int32_t>(buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

void TQxMemoryStream::SetSize(int32_t newSize) {
    if (newSize < 0) return;
    bytes_.resize(static_cast<size_t>(newSize));
    position_ = std::min(position_, newSize);
}

int32_t TQxMemoryStream::Read(void* buffer, int32_t count) {
    if (position_ < 0 || count < 0) return 0;
    // A position at or past the end gives n of zero or less, and nothing is read.
    const int32_t n = std::min(count, GetSize() - position_);
    if (n <= 0) return 0;
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int32_t TQxMemoryStream::Write(const void* buffer, int32_t count) {
    if (position_ < 0 || count < 0) return 0;
    const int64_t end = int64_t{position_} + count;
    // A write whose end would pass INT32_MAX moves nothing and returns 0, which WriteBuffer turns
    // into EWriteError.
    if (end > INT32_MAX) return 0;
    // Writing after a seek past the end grows the vector, so the gap reads back as zero bytes.
    if (end > GetSize()) bytes_.resize(static_cast<size_t>(end));
    if (count > 0) std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = static_cast<int32_t>(end);
    return count;
}

int32_t TQxStream::SeekTarget(int32_t position, int32_t size, int32_t offset, int origin) {
    int64_t target = position;
    switch (origin) {
        case soBeginning:
            target = offset;
            break;
        case soCurrent:
            target = int64_t{position} + offset;
            break;
        case soEnd:
            target = int64_t{size} + offset;
            break;
        default:
            break;
    }
    // Clamped to the 32-bit range, not to the size: with size 100, offset -5 from soEnd gives 95,
    // and offset 200 from soEnd gives 300.
    return static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
}

int32_t TQxMemoryStream::Seek(int32_t offset, int origin) {
    position_ = SeekTarget(position_, GetSize(), offset, origin);
    return position_;
}

}  // namespace store
