// The check that the last pass reached the disk: the file is read back
// around the page cache and compared with what that pass wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shred/cipher.h"
#include "shred/three_pass.h"

namespace shred {

// What the last pass left in the file, to compare a read-back with.
class TWrittenContent {
  public:
    virtual ~TWrittenContent() = default;
    // The bytes the last pass covered, from offset 0.
    virtual int64_t Length() const = 0;
    // Compares the next piece read back (pieces come in file order); false
    // at a difference, with its offset in difference when it is known (-1
    // otherwise).
    virtual bool Matches(int64_t offset, const uint8_t* data, size_t count,
                         int64_t& difference) = 0;
    // After the last piece: false when the whole differs.
    virtual bool Finish() { return true; }
};

// Every byte the same (Military's last pass, 0xF6).
class TFilledContent : public TWrittenContent {
  public:
    TFilledContent(uint8_t byte, int64_t length) : byte_(byte), length_(length) {}
    int64_t Length() const override { return length_; }
    bool Matches(int64_t offset, const uint8_t* data, size_t count, int64_t& difference) override;

  private:
    uint8_t byte_;
    int64_t length_;
};

// Ranges of the file, each written from a pattern buffer starting at an
// offset into it and wrapping round at span (the overwriting passes).
class TPatternContent : public TWrittenContent {
  public:
    // REQUIRES: pattern outlives this, with every byte the range reads
    // filled; startOffset < span <= kPatternBufferSize; ranges are added in
    // file order.
    void Add(int64_t from, int64_t to, const TPatternBuffer& pattern, size_t span,
             uint32_t startOffset);
    int64_t Length() const override { return ranges_.empty() ? 0 : ranges_.back().to; }
    bool Matches(int64_t offset, const uint8_t* data, size_t count, int64_t& difference) override;

  private:
    struct TRange {
        int64_t from;
        int64_t to;
        const TPatternBuffer* pattern;
        size_t span;
        uint32_t startOffset;
    };
    std::vector<TRange> ranges_;
    size_t current_ = 0;
};

// Data that cannot be made again (the NSA ciphertext): the chunks are
// digested as they are written, in file order, and the read-back is
// digested the same way.
class TDigestContent : public TWrittenContent {
  public:
    void Wrote(const uint8_t* data, size_t count);
    int64_t Length() const override { return length_; }
    bool Matches(int64_t offset, const uint8_t* data, size_t count, int64_t& difference) override;
    bool Finish() override;

  private:
    crypto::TSha256 written_;
    crypto::TSha256 readBack_;
    int64_t length_ = 0;
};

}  // namespace shred
