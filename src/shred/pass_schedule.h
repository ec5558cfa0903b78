// A pass schedule: what each pass of the overwriting engine writes over the
// whole file, in order. A method that overwrites in place is its schedule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace shred {

// The longest byte sequence one pass repeats over a file.
constexpr size_t kMaxPatternLength = 8;

struct TOverwritePass {
    enum class TKind : uint8_t {
        kPattern,  // bytes[0, length) repeated from end to end (a fill is one byte)
        kRandom,   // the file's random buffer, from the pass's own start offset
    };
    TKind kind = TKind::kRandom;
    std::array<uint8_t, kMaxPatternLength> bytes{};
    uint8_t length = 0;

    static constexpr TOverwritePass Fill(uint8_t byte) { return Pattern({byte}); }
    template <size_t N>
    static constexpr TOverwritePass Pattern(const uint8_t (&sequence)[N]) {
        static_assert(N >= 1 && N <= kMaxPatternLength, "a pattern has 1 to 8 bytes");
        TOverwritePass pass;
        pass.kind = TKind::kPattern;
        for (size_t i = 0; i < N; ++i) pass.bytes[i] = sequence[i];
        pass.length = static_cast<uint8_t>(N);
        return pass;
    }
    static constexpr TOverwritePass Random() { return TOverwritePass{}; }

    constexpr bool operator==(const TOverwritePass&) const = default;
};

// Any number of passes; every random pass of one file reads the same random
// buffer, each from another start offset.
using TPassSchedule = std::span<const TOverwritePass>;

}  // namespace shred
