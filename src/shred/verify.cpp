/*
 * Checks pieces read back from a file against what the last pass wrote, in three forms: one
 * repeated byte, ranges filled from wrapping pattern buffers, and SHA-256 digests of the written
 * and the read-back bytes. Pieces arrive in file order, so the pattern form keeps a cursor into
 * its ranges that only moves forward. The digest form cannot locate a difference and decides only
 * in Finish, once both streams are complete.
 */
#include "shred/verify.h"

#include <algorithm>

namespace shred {

bool TFilledContent::Matches(int64_t offset, const uint8_t* data, size_t count,
                             int64_t& difference) {
    const uint8_t* end = data + count;
    // The first byte unlike the fill gives the difference: at offset 100, bytes F6 F6 00 checked
    // against F6 report 102.
    const uint8_t* other = std::find_if(data, end, [this](uint8_t byte) { return byte != byte_; });
    if (other == end) return true;
    difference = offset + (other - data);
    return false;
}

void TPatternContent::Add(int64_t from, int64_t to, const TPatternBuffer& pattern, size_t span,
                          uint32_t startOffset) {
    if (to > from) ranges_.push_back({from, to, &pattern, span, startOffset});
}

bool TPatternContent::Matches(int64_t offset, const uint8_t* data, size_t count,
                              int64_t& difference) {
    size_t done = 0;
    while (done < count) {
        const int64_t at = offset + static_cast<int64_t>(done);
        while (current_ < ranges_.size() && ranges_[current_].to <= at) ++current_;
        // A gap between ranges, or data past the last range, counts as a difference at its first
        // byte.
        if (current_ == ranges_.size() || ranges_[current_].from > at) {
            difference = at;
            return false;
        }
        // The longest run that is one piece of the pattern buffer.
        const TRange& range = ranges_[current_];
        // Position within the pattern: a range from 1000 with startOffset 5 and span 16 gives (20
        // + 5) % 16 = 9 at offset 1020.
        const size_t patternAt =
            (static_cast<uint64_t>(at - range.from) + range.startOffset) % range.span;
        // The run stops at the end of the data, the end of the range, or the point where the
        // pattern wraps; with patternAt 9 and span 16 it is at most 7 bytes.
        const size_t run = static_cast<size_t>(
            std::min<int64_t>({static_cast<int64_t>(count - done), range.to - at,
                               static_cast<int64_t>(range.span - patternAt)}));
        const uint8_t* expected = range.pattern->data() + patternAt;
        const auto [got, wanted] = std::mismatch(data + done, data + done + run, expected);
        if (got != data + done + run) {
            difference = at + (got - (data + done));
            return false;
        }
        done += run;
    }
    return true;
}

void TDigestContent::Wrote(const uint8_t* data, size_t count) {
    written_.Update(data, count);
    length_ += static_cast<int64_t>(count);
}

bool TDigestContent::Matches(int64_t, const uint8_t* data, size_t count, int64_t& difference) {
    readBack_.Update(data, count);
    // No offset can be named here; only Finish can tell whether the bytes differ.
    difference = -1;
    return true;
}

bool TDigestContent::Finish() {
    return written_.Final() == readBack_.Final();
}

}  // namespace shred
