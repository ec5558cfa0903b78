// Paths read from a stream, each ended by a NUL byte (what find writes with
// -print0): one at a time, so memory stays the same however long the list.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace cli {

class TNameList {
  public:
    // A name longer than this is skipped as an error of its own entry.
    static constexpr size_t kMaxName = 1 << 20;

    enum class TNext {
        kName,     // name holds the next path
        kEmpty,    // an empty entry (two NULs in a row)
        kTooLong,  // an entry longer than kMaxName, skipped
        kEnd,      // the list is over
        kError,    // the stream could not be read
    };

    explicit TNameList(std::istream& in) : in_(in) {}
    TNext Next(std::string& name);
    // The number of the entry Next last answered, from 1.
    uint64_t Number() const { return number_; }

  private:
    std::istream& in_;
    uint64_t number_ = 0;
    bool ended_ = false;
};

}  // namespace cli
