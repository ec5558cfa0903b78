// Process-wide services: tick count, message-pump hooks, the one
// general-purpose pseudo-random generator, locale-aware text comparison,
// temporary files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Milliseconds since an arbitrary start, truncated to 32 bits (wraps).
uint32_t GetTickCount();

// Hooks the user interface installs. Without one, the calls do nothing, so
// the engine and the store never depend on a toolkit.
using PumpHook = std::function<void()>;
// Lets pending paint events run, and nothing else.
void SetPaintPumpHook(PumpHook hook);
void PumpPaintEvents();
// Lets every pending event run.
void SetMessagePumpHook(PumpHook hook);
void ProcessMessages();

// PCG32 (XSH RR) as a value: a copy draws exactly what the original would
// draw from that point on, without moving it. The process's one generator is
// of this type; RandomSnapshot hands out copies of it.
class RandomGenerator {
  public:
    // Seeding gives the same draws as RandomSeed with the same seed.
    void Seed(uint64_t seed);
    // One step: the next raw 32-bit output.
    uint32_t Next() {
        const uint64_t old = state_;
        state_ = old * kMultiplier + kIncrement;
        const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    // Uniform in 0..bound-1 (0 when bound is 0). A bound that is a power of
    // two takes exactly one step; any other bound rejects some outputs, so a
    // draw can take more than one.
    uint32_t Random(uint32_t bound) {
        if (bound == 0) return 0;
        // Rejection keeps every value in 0..bound-1 exactly equally likely.
        const uint32_t threshold = (0u - bound) % bound;
        for (;;) {
            const uint32_t draw = Next();
            if (draw >= threshold) return draw % bound;
        }
    }
    // The same position as steps calls of Next, in O(log steps) time.
    void Skip(uint64_t steps);

    friend bool operator==(const RandomGenerator&, const RandomGenerator&) = default;

  private:
    static constexpr uint64_t kMultiplier = 6364136223846793005ULL;
    static constexpr uint64_t kIncrement = 1442695040888963407ULL;
    uint64_t state_ = 0x853c49e6748fea9bULL;
};

// True when every draw with this bound takes exactly one step, so n draws
// can be skipped as n steps.
constexpr bool IsOneStepBound(uint32_t bound) {
    return bound != 0 && (bound & (bound - 1)) == 0;
}

// The general-purpose, non-cryptographic generator. It starts from the same
// fixed state at every program start; only Randomize reseeds it. Safe to
// use from several threads: each call is one whole step of the generator.
void Randomize();                 // seed from the clock
void RandomSeed(uint64_t seed);   // tests: a known state
uint32_t Random(uint32_t bound);  // uniform in 0..bound-1 (0 when bound is 0)
// A copy of the process's generator as it stands now.
RandomGenerator RandomSnapshot();
// Moves the process's generator on by steps (see RandomGenerator::Skip), so
// draws taken from a snapshot need not be drawn again.
void RandomSkip(uint64_t steps);
// Takes the next steps draws for the caller in one go: returns the generator
// as it stands and moves it past them, with no other thread's draw in
// between (a snapshot followed by a skip could lose that race).
RandomGenerator RandomTake(uint64_t steps);

// Cryptographically strong bytes from the operating system.
bool SecureRandomBytes(void* buffer, size_t count);

// Case-insensitive comparison under the user's locale (UTF-8 text). ASCII
// letters always compare without regard to case, whatever the locale.
bool SameTextInsensitive(const std::string& a, const std::string& b);
// A key for hashing text without regard to case: two texts give the same key
// exactly when SameTextInsensitive holds for them.
std::string FoldCaseKey(const std::string& text);

// $TMPDIR or /tmp, with a trailing "/".
std::string TempDirectory();
// Where a folder private to the running user can be had, best first: an
// existing folder (anchor) and the names of the folders to hold (and make)
// below it. $XDG_CACHE_HOME/rivuva, $HOME/.cache/rivuva,
// $XDG_RUNTIME_DIR/rivuva, then rivuva-<uid> in the temporary folder.
// Only absolute variables count.
struct PrivateFolderPlace {
    std::string anchor;
    std::vector<std::string> steps;
    bool mayMakeAnchor = false;  // the user's own cache folder, possibly not made yet
    std::string Path() const;    // anchor and steps joined, ending in "/"
};
std::vector<PrivateFolderPlace> PrivateFolderPlaces();
// Creates a new empty file "<dir><prefix>XXXXXX" and returns its path; empty
// on failure.
std::string CreateTempFile(const std::string& directory, const std::string& prefix,
                           uint32_t* error = nullptr);

// Folder of the running executable, with a trailing "/".
std::string ExecutableDirectory();

// The user's folder for configuration files, with a trailing "/":
// $XDG_CONFIG_HOME when it is an absolute path, else ".config" in the home
// folder ($HOME, or the password database's entry). Empty when neither is
// known. Only names the folder; nothing is created.
std::string UserConfigDirectory();

}  // namespace platform
