// The abstract byte stream the store's record classes read and write, and a
// plain in-memory stream for callers that pass stream values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace store {

// Failure of an exact read or write: fewer bytes moved than asked.
class EStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
class EReadError : public EStreamError {
  public:
    EReadError() : EStreamError("Stream read error") {}
};
class EWriteError : public EStreamError {
  public:
    EWriteError() : EStreamError("Stream write error") {}
};

enum TQxSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// Sizes and positions are signed 32-bit: streams of 2 GiB or more are not
// supported.
class TQxStream {
  public:
    virtual ~TQxStream() = default;

    virtual int32_t GetSize() const = 0;
    virtual void SetSize(int32_t newSize) = 0;
    // Move up to count bytes; return how many moved (0 for a negative
    // position or count).
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int32_t Seek(int32_t offset, int origin) = 0;

    int32_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int32_t position) { Seek(position, soBeginning); }

    // Exact forms: throw EReadError / EWriteError when fewer bytes move.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);

    // Copies count bytes from source's position (0 = all of source, from its
    // start) to this stream's position; returns the count copied.
    virtual int32_t CopyFrom(TQxStream& source, int32_t count);

  protected:
    // Where a seek by offset from origin leads from position in a stream of
    // size bytes, kept within the 32-bit range (not within the size); any
    // other origin stays at position.
    static int32_t SeekTarget(int32_t position, int32_t size, int32_t offset, int origin);
};

// A growable stream held in memory.
class TQxMemoryStream : public TQxStream {
  public:
    TQxMemoryStream() = default;
    explicit TQxMemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    int32_t GetSize() const override { return static_cast<int32_t>(bytes_.size()); }
    void SetSize(int32_t newSize) override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Seek(int32_t offset, int origin) override;

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
    int32_t position_ = 0;
};

}  // namespace store
