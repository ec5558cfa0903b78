// The random buffer of the Standard method, computed only where a pass reads
// it. A small file reads a few KiB of the 64 KiB buffer, and drawing the rest
// byte by byte cost more than writing the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime.h"
#include "shred/three_pass.h"

namespace shred {

// Every byte of a random buffer is the low 8 bits of one draw below this
// bound; being a power of two, each draw is exactly one generator step.
constexpr uint32_t kRandomDrawBound = 1024;

// The bytes are exactly those FillRandomBuffer would have drawn at the moment
// Draw was called, and Draw leaves the process's generator where
// FillRandomBuffer would have left it, so every later draw is unchanged.
class TRandomPattern {
  public:
    // Remembers the generator's position and moves it past the buffer's
    // 65,536 draws at once; no byte is computed yet.
    static TRandomPattern Draw();
    // A buffer whose every byte is already there. REQUIRES: filled outlives
    // the pattern.
    explicit TRandomPattern(const TPatternBuffer& filled);

    // Computes the bytes of [begin, min(end, kPatternBufferSize)) not yet
    // computed; bytes already there cost nothing.
    void Fill(size_t begin, size_t end);
    // Fills what a pass over size bytes reads: from startOffset to the end of
    // the buffer (or size bytes), then whole buffers from 0. Returns the
    // buffer, valid over those bytes. REQUIRES: startOffset < kPatternBufferSize.
    const TPatternBuffer& ForPass(uint32_t startOffset, int64_t size);
    // The buffer; only the filled bytes are meaningful.
    const TPatternBuffer& Bytes() const { return *bytes_; }

  private:
    struct TRange {
        size_t begin;
        size_t end;
    };
    explicit TRandomPattern(const platform::RandomGenerator& start);
    void Compute(size_t begin, size_t end);
    void Remember(size_t begin, size_t end);

    platform::RandomGenerator start_;  // the position of the buffer's first draw
    std::unique_ptr<TPatternBuffer> own_;
    const TPatternBuffer* bytes_ = nullptr;
    std::vector<TRange> filled_;  // sorted, disjoint, never touching
};

}  // namespace shred
