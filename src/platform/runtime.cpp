#include "platform/runtime.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/descriptor.h"
#include "platform/errors.h"

namespace platform {

namespace {

PumpHook& PaintHook() {
    static PumpHook hook;
    return hook;
}

PumpHook& MessageHook() {
    static PumpHook hook;
    return hook;
}

// Starts at the same state in every process, so the draws repeat from one
// program start to the next until Randomize runs. Several files in flight
// draw from it at once: every use holds the lock, so each draw is one whole
// step and a run on one thread draws exactly what it always drew.
struct TLockedGenerator {
    std::mutex lock;
    RandomGenerator generator;
};

TLockedGenerator& TheGenerator() {
    static TLockedGenerator locked;
    return locked;
}

uint64_t MonotonicNanoseconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

// The user's character rules, as long as they are for UTF-8 text (names are
// held as UTF-8); otherwise, as under a bare "C" locale, the rules of C.UTF-8.
locale_t UserLocale() {
    static const locale_t locale = [] {
        const auto none = static_cast<locale_t>(nullptr);
        locale_t user = ::newlocale(LC_CTYPE_MASK, "", none);
        if (user != none && std::string(::nl_langinfo_l(CODESET, user)) == "UTF-8") return user;
        if (user != none) ::freelocale(user);
        return ::newlocale(LC_CTYPE_MASK, "C.UTF-8", none);
    }();
    return locale;
}

// Decodes one UTF-8 sequence at text[i]; an invalid byte becomes a code of
// its own (0xDC00 + byte) so it only ever equals the same byte.
char32_t DecodeAt(const std::string& text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        ++i;
        return 0xDC00 + lead;
    }
    if (i + static_cast<size_t>(length) > text.size()) {
        ++i;
        return 0xDC00 + lead;
    }
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xDC00 + lead;
        }
        code = (code << 6) | (next & 0x3F);
    }
    i += static_cast<size_t>(length);
    return code;
}

char32_t FoldCase(char32_t code) {
    if (code < 0x80) return (code >= 'A' && code <= 'Z') ? code + ('a' - 'A') : code;
    const locale_t locale = UserLocale();
    if (locale == static_cast<locale_t>(nullptr)) return code;
    return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(code), locale));
}

}  // namespace

uint32_t GetTickCount() {
    return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000ULL);
}

void SetPaintPumpHook(PumpHook hook) {
    PaintHook() = std::move(hook);
}

void PumpPaintEvents() {
    if (PaintHook()) PaintHook()();
}

void SetMessagePumpHook(PumpHook hook) {
    MessageHook() = std::move(hook);
}

void ProcessMessages() {
    if (MessageHook()) MessageHook()();
}

void Randomize() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const uint64_t wallClock =
        static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
    RandomSeed(wallClock ^ MonotonicNanoseconds());
}

void RandomSeed(uint64_t seed) {
    TLockedGenerator& locked = TheGenerator();
    const std::lock_guard<std::mutex> hold(locked.lock);
    locked.generator.Seed(seed);
}

uint32_t Random(uint32_t bound) {
    TLockedGenerator& locked = TheGenerator();
    const std::lock_guard<std::mutex> hold(locked.lock);
    return locked.generator.Random(bound);
}

RandomGenerator RandomSnapshot() {
    TLockedGenerator& locked = TheGenerator();
    const std::lock_guard<std::mutex> hold(locked.lock);
    return locked.generator;
}

void RandomSkip(uint64_t steps) {
    TLockedGenerator& locked = TheGenerator();
    const std::lock_guard<std::mutex> hold(locked.lock);
    locked.generator.Skip(steps);
}

RandomGenerator RandomTake(uint64_t steps) {
    TLockedGenerator& locked = TheGenerator();
    const std::lock_guard<std::mutex> hold(locked.lock);
    const RandomGenerator start = locked.generator;
    locked.generator.Skip(steps);
    return start;
}

void RandomGenerator::Seed(uint64_t seed) {
    state_ = 0;
    Next();
    state_ += seed;
    Next();
}

// n steps of state -> state * m + c compose into one affine map
// state -> state * M + C. Squaring the one-step map (m, c) gives the map of
// 2, 4, 8, ... steps; the maps of the set bits of n are folded into (M, C).
void RandomGenerator::Skip(uint64_t steps) {
    uint64_t totalMultiplier = 1;
    uint64_t totalIncrement = 0;
    uint64_t multiplier = kMultiplier;
    uint64_t increment = kIncrement;
    for (; steps != 0; steps >>= 1u) {
        if ((steps & 1u) != 0) {
            totalMultiplier *= multiplier;
            totalIncrement = totalIncrement * multiplier + increment;
        }
        increment = (multiplier + 1) * increment;
        multiplier *= multiplier;
    }
    state_ = state_ * totalMultiplier + totalIncrement;
}

bool SecureRandomBytes(void* buffer, size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::getrandom(out + done, count - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SameTextInsensitive(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (FoldCase(DecodeAt(a, i)) != FoldCase(DecodeAt(b, j))) return false;
    }
    return i == a.size() && j == b.size();
}

std::string FoldCaseKey(const std::string& text) {
    std::string key;
    key.reserve(text.size() * 4);
    for (size_t i = 0; i < text.size();) {
        const char32_t code = FoldCase(DecodeAt(text, i));
        key.append(reinterpret_cast<const char*>(&code), sizeof code);
    }
    return key;
}

std::string TempDirectory() {
    const char* env = ::getenv("TMPDIR");
    std::string directory = (env != nullptr && env[0] != '\0') ? env : "/tmp";
    if (directory.back() != '/') directory += '/';
    return directory;
}

std::string PrivateFolderPlace::Path() const {
    std::string path = anchor;
    for (const std::string& step : steps) {
        if (path.back() != '/') path += '/';
        path += step;
    }
    return path.back() == '/' ? path : path + "/";
}

std::vector<PrivateFolderPlace> PrivateFolderPlaces() {
    std::vector<PrivateFolderPlace> places;
    const auto absolute = [](const char* name) -> std::string {
        const char* value = ::getenv(name);
        return value != nullptr && value[0] == '/' ? value : "";
    };
    if (const std::string cache = absolute("XDG_CACHE_HOME"); !cache.empty()) {
        places.push_back({cache, {"rivuva"}, true});
    }
    if (const std::string home = absolute("HOME"); !home.empty()) {
        places.push_back({home, {".cache", "rivuva"}});
    }
    if (const std::string runtime = absolute("XDG_RUNTIME_DIR"); !runtime.empty()) {
        places.push_back({runtime, {"rivuva"}});
    }
    places.push_back({TempDirectory(), {"rivuva-" + std::to_string(::geteuid())}});
    return places;
}

std::string CreateTempFile(const std::string& directory, const std::string& prefix,
                           uint32_t* error) {
    std::string pattern = directory;
    if (!pattern.empty() && pattern.back() != '/') pattern += '/';
    pattern += prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const Descriptor created(::mkostemp(name.data(), O_CLOEXEC));
    if (!created.IsOpen()) {
        if (error) *error = ErrorCodeFromErrno(errno);
        return std::string();
    }
    return std::string(name.data());
}

std::string ExecutableDirectory() {
    std::vector<char> buffer(PATH_MAX);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return "./";
    std::string path(buffer.data(), static_cast<size_t>(n));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

namespace {

std::string WithSlash(std::string folder) {
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string HomeDirectory() {
    const char* env = ::getenv("HOME");
    if (env != nullptr && env[0] == '/') return env;
    // A service or a cron job may run without HOME.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return std::string();
}

}  // namespace

std::string UserConfigDirectory() {
    // A relative XDG_CONFIG_HOME would depend on the current folder, which
    // the folder walk changes; such a value is ignored.
    const char* env = ::getenv("XDG_CONFIG_HOME");
    if (env != nullptr && env[0] == '/') return WithSlash(env);
    const std::string home = HomeDirectory();
    return home.empty() ? std::string() : WithSlash(home) + ".config/";
}

}  // namespace platform
