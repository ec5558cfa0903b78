/*
 * Serves a pattern buffer of generator draws lazily. Draw records where the buffer's first draw
 * sits and returns an empty owned buffer. Fill and ForPass compute only the bytes not yet listed
 * in filled_, and Compute rebuilds any byte from start_, so the bytes come out the same in
 * whatever order ranges are asked for. A pattern built on a borrowed, filled buffer lists every
 * byte as filled from the start.
 */
#include "shred/random_pattern.h"

#include <algorithm>

namespace shred {

static_assert(platform::IsOneStepBound(kRandomDrawBound),
              "a skipped draw must be exactly one generator step");

TRandomPattern TRandomPattern::Draw() {
    return TRandomPattern(platform::RandomTake(kPatternBufferSize));
}

TRandomPattern::TRandomPattern(const platform::RandomGenerator& start)
    : start_(start), own_(std::make_unique_for_overwrite<TPatternBuffer>()), bytes_(own_.get()) {}

TRandomPattern::TRandomPattern(const TPatternBuffer& filled)
    : bytes_(&filled), filled_{{0, kPatternBufferSize}} {}

// Walks the sorted ranges and computes only the gaps between them. Example: with [100, 200)
// filled, Fill(50, 300) computes [50, 100) and [200, 300), then records [50, 300).
void TRandomPattern::Fill(size_t begin, size_t end) {
    end = std::min(end, kPatternBufferSize);
    if (begin >= end) return;
    size_t at = begin;
    for (const TRange& range : filled_) {
        if (range.end <= at) continue;
        if (range.begin >= end) break;
        if (range.begin > at) Compute(at, range.begin);
        at = std::max(at, range.end);
        if (at >= end) break;
    }
    if (at < end) Compute(at, end);
    Remember(begin, end);
}

const TPatternBuffer& TRandomPattern::ForPass(uint32_t startOffset, int64_t size) {
    if (size <= 0) return *bytes_;
    const auto first =
        static_cast<size_t>(std::min<int64_t>(size, kPatternBufferSize - startOffset));
    Fill(startOffset, startOffset + first);
    const int64_t rest = size - static_cast<int64_t>(first);
    if (rest > 0) Fill(0, static_cast<size_t>(std::min<int64_t>(rest, kPatternBufferSize)));
    return *bytes_;
}

// Starts from a copy of start_ and skips begin draws, so byte i is always draw i.
void TRandomPattern::Compute(size_t begin, size_t end) {
    platform::RandomGenerator generator = start_;
    generator.Skip(begin);
    for (size_t i = begin; i < end; ++i) {
        (*own_)[i] = static_cast<uint8_t>(generator.Random(kRandomDrawBound));
    }
}

void TRandomPattern::Remember(size_t begin, size_t end) {
    filled_.push_back({begin, end});
    std::sort(filled_.begin(), filled_.end(),
              [](const TRange& a, const TRange& b) { return a.begin < b.begin; });
    size_t last = 0;
    for (size_t i = 1; i < filled_.size(); ++i) {
        if (filled_[i].begin <= filled_[last].end) {
            filled_[last].end = std::max(filled_[last].end, filled_[i].end);
        } else {
            filled_[++last] = filled_[i];
        }
    }
    filled_.resize(last + 1);
}

}  // namespace shred
