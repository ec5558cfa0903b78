// The two cryptographic primitives the scramble needs, wrapped once so that
// no library type leaks into the engine: the RIPEMD-160 digest and the AES
// block cipher with a 192-bit key. Failures of the library are raised as
// shred::crypto::ECryptoError.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

namespace shred::crypto {

constexpr size_t kRipemd160Size = 20;
constexpr size_t kAesBlockSize = 16;
constexpr size_t kAes192KeySize = 24;

using TRipemd160Digest = std::array<uint8_t, kRipemd160Size>;
using TAesBlock = std::array<uint8_t, kAesBlockSize>;
using TAes192Key = std::array<uint8_t, kAes192KeySize>;

class ECryptoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// RIPEMD-160 over the concatenation of the parts, in order.
TRipemd160Digest Ripemd160(std::initializer_list<std::span<const uint8_t>> parts);

// Overwrites memory that held a secret in a way the compiler cannot drop.
void SecureWipe(void* data, size_t size);

// AES with one 192-bit key, encryption only. The key schedule is wiped when
// the object is destroyed.
class TAes192 {
  public:
    explicit TAes192(const TAes192Key& key);
    ~TAes192();
    TAes192(const TAes192&) = delete;
    TAes192& operator=(const TAes192&) = delete;

    // out = AES(in) for one block; in and out may be the same block.
    void EncryptBlock(const TAesBlock& in, TAesBlock& out);

    // Plain CBC over whole blocks, in place, starting from iv. REQUIRES:
    // size is a multiple of kAesBlockSize. The chaining value is not kept
    // here: the caller carries it (the last ciphertext block) to the next call.
    void EncryptCbcBlocks(uint8_t* data, size_t size, const TAesBlock& iv);

  private:
    struct TContexts;
    std::unique_ptr<TContexts> contexts_;
};

}  // namespace shred::crypto
