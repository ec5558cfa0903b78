#include "shred/methods.h"

#include <array>
#include <cstddef>

#include "shred/seven_pass.h"

namespace shred {
namespace {

constexpr std::array<TOverwritePass, 3> kStandardSchedule{
    TOverwritePass::Fill(0x00),
    TOverwritePass::Fill(0xFF),
    TOverwritePass::Random(),
};

// The texts are those of the window (ui/method_texts.h lists them for the
// translators; a test holds both lists equal).
constexpr std::array<TMethod, 3> kMethods{{
    {
        .id = wmStandard,
        .flag = &TMethodFlags::rdStandard,
        .name = "standard",
        .displayText = "Standard: 3 overwrite passes (zeros, ones, random data)",
        .storedIndex = 1,
        .sentence = "Overwrites the whole file three times, with zeros, ones and random bytes, "
                    "flushing each pass to the disk, then deletes it.",
        .runner = TRunner::kOverwrite,
        .schedule = kStandardSchedule,
        .passes = static_cast<int32_t>(kStandardSchedule.size()),
    },
    {
        .id = wmMilitary,
        .flag = &TMethodFlags::rdMilitary,
        .name = "military",
        .displayText = "Military: 20 random renames, 7 overwrite passes, truncation",
        .storedIndex = 2,
        .sentence = "Renames the file twenty times to random names, overwrites it seven times "
                    "(FF, 00, FF, 00, FF, 00, F6), each pass on the disk before the next, cuts "
                    "it to zero length and deletes it.",
        .runner = TRunner::kSevenPass,
        .schedule = {},
        .passes = kSevenPasses,
    },
    {
        .id = wmNSA,
        .flag = &TMethodFlags::rdNSA,
        .name = "nsa",
        .displayText = "NSA: the content scrambled once in place with AES-192",
        .storedIndex = 3,
        .sentence = "Replaces the content in place, once, with its AES-192 encryption under a "
                    "key made from a fresh random salt, then deletes the file. One pass: the "
                    "quickest method.",
        .runner = TRunner::kScramble,
        .schedule = {},
        .passes = 1,
    },
}};

constexpr bool SameText(const char* a, const char* b) {
    return std::string_view(a) == std::string_view(b);
}

// What the front ends rely on: one row per id, flag, name and stored index;
// an overwriting method has passes and counts them; the default has a row
// and its flag is the one a fresh TMethodFlags sets.
constexpr bool TableHolds() {
    bool defaultFound = false;
    for (size_t i = 0; i < kMethods.size(); ++i) {
        const TMethod& row = kMethods[i];
        if (row.passes < 1 || row.storedIndex < 1) return false;
        if ((row.runner == TRunner::kOverwrite) !=
            (!row.schedule.empty() && row.passes == static_cast<int32_t>(row.schedule.size()))) {
            return false;
        }
        if ((TMethodFlags{}.*row.flag) != (row.id == kDefaultMethod)) return false;
        defaultFound = defaultFound || row.id == kDefaultMethod;
        for (size_t j = 0; j < i; ++j) {
            const TMethod& other = kMethods[j];
            if (other.id == row.id || other.flag == row.flag || SameText(other.name, row.name) ||
                other.storedIndex >= row.storedIndex) {
                return false;
            }
        }
    }
    return defaultFound;
}
static_assert(TableHolds(), "one row per method, in the order of the stored index");

}  // namespace

std::span<const TMethod> Methods() {
    return kMethods;
}

const TMethod& MethodOf(TWipingMethod id) {
    for (const TMethod& method : kMethods) {
        if (method.id == id) return method;
    }
    // Only a number cast to TWipingMethod that names no method gets here;
    // it means what the window falls back to.
    return MethodOf(kDefaultMethod);
}

const TMethod* MethodNamed(std::string_view name) {
    for (const TMethod& method : kMethods) {
        if (name == method.name) return &method;
    }
    return nullptr;
}

const TMethod* MethodStoredAs(int32_t storedIndex) {
    for (const TMethod& method : kMethods) {
        if (method.storedIndex == storedIndex) return &method;
    }
    return nullptr;
}

const TMethod* SelectedMethod(const TMethodFlags& flags) {
    for (const TMethod& method : kMethods) {
        if (flags.*method.flag) return &method;
    }
    return nullptr;
}

}  // namespace shred

void TMethodFlags::Select(TWipingMethod method) {
    for (const shred::TMethod& row : shred::Methods()) this->*row.flag = row.id == method;
}
