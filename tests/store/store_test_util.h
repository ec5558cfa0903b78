// Shared helpers of the store tests: a scratch folder per test and whole-file
// reads and writes.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace store_test {

using Bytes = std::vector<uint8_t>;

// A fresh folder removed with everything in it when the object goes.
class ScratchDir {
  public:
    ScratchDir() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("rivuva-store-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }
    size_t EntryCount() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path_),
                                                 std::filesystem::directory_iterator()));
    }

  private:
    std::filesystem::path path_;
};

inline Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The message of what action throws, or "(nothing thrown)".
inline std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

inline void PutU32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A path of 4092 bytes in dir: no other name fits beside the file, so a
// save has to write it in place.
inline std::string PathWithNoRoomBeside(const ScratchDir& dir) {
    std::filesystem::path folder = dir.Path();
    while (folder.string().size() < 4092 - 255) folder /= std::string(250, 'd');
    std::filesystem::create_directories(folder);
    return (folder / std::string(4092 - folder.string().size() - 1, 'o')).string();
}

// The 130-byte file of a store created empty with WipeOpt/WipingMethod = 2.
inline Bytes WorkedExample() {
    Bytes bytes = {'Q', 'x', 'R', 'e', 'g', 'i', 's', 't', 'e', 'r', 0, 0, 0, 0, 0, 1, 5, 0};
    bytes.resize(50, 0);
    const Bytes rest = {
        0x02, 0x07, 'R',  'o',  'o', 't',  'K', 'e', 'y',  0,    0,    0,   0,    0,   0,    0,
        0,    0x4B, 0,    0,    0,   0x4B, 0,   0,   0,    0x02, 0x07, 'W', 'i',  'p', 'e',  'O',
        'p',  't',  0x32, 0,    0,   0,    0,   0,   0,    0,    0x64, 0,   0,    0,   0x64, 0,
        0,    0,    0x03, 0x0C, 'W', 'i',  'p', 'i', 'n',  'g',  'M',  'e', 't',  'h', 'o',  'd',
        0x4B, 0,    0,    0,    0,   0,    0,   0,   0x04, 0,    0,    0,   0x02, 0,   0,    0};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

}  // namespace store_test
