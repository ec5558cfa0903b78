#include "shred/verify.h"

#include <algorithm>

namespace shred {

bool TFilledContent::Matches(int64_t offset, const uint8_t* data, size_t count,
                             int64_t& difference) {
    const uint8_t* end = data + count;
    const uint8_t* other = std::find_if(data, end, [this](uint8_t byte) { return byte != byte_; });
    if (other == end) return true;
    difference = offset + (other - data);
    return false;
}

void TPatternContent::Add(int64_t from, int64_t to, const TPatternBuffer& pattern,
                          uint32_t startOffset) {
    if (to > from) ranges_.push_back({from, to, &pattern, startOffset});
}

uint8_t TPatternContent::ExpectedAt(int64_t offset) {
    while (current_ < ranges_.size() && ranges_[current_].to <= offset) ++current_;
    if (current_ == ranges_.size() || ranges_[current_].from > offset) return 0;
    const TRange& range = ranges_[current_];
    const auto at = static_cast<uint64_t>(offset - range.from) + range.startOffset;
    return (*range.pattern)[at % kPatternBufferSize];
}

bool TPatternContent::Matches(int64_t offset, const uint8_t* data, size_t count,
                              int64_t& difference) {
    for (size_t i = 0; i < count; ++i) {
        const int64_t at = offset + static_cast<int64_t>(i);
        const bool inRange = at < Length();
        if (!inRange || data[i] != ExpectedAt(at)) {
            difference = at;
            return false;
        }
    }
    return true;
}

void TDigestContent::Wrote(const uint8_t* data, size_t count) {
    written_.Update(data, count);
    length_ += static_cast<int64_t>(count);
}

bool TDigestContent::Matches(int64_t, const uint8_t* data, size_t count, int64_t& difference) {
    readBack_.Update(data, count);
    difference = -1;
    return true;
}

bool TDigestContent::Finish() {
    return written_.Final() == readBack_.Final();
}

}  // namespace shred
