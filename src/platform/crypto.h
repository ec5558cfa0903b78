// The cryptographic primitives the program needs, wrapped once so that no
// library type leaks out and no other file talks to the library: the
// RIPEMD-160 digest and the AES block cipher with a 192-bit key for the
// scramble, SHA-256 to check what it wrote and to seal the settings' recovery
// copy, MD5 and Triple DES for the settings store's cipher. Failures of the
// library are raised as platform::crypto::ECryptoError.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

namespace platform::crypto {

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

constexpr size_t kSha256Size = 32;
using TSha256Digest = std::array<uint8_t, kSha256Size>;

// A SHA-256 digest of data handed over piece by piece.
class TSha256 {
  public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    void Update(const uint8_t* data, size_t size);
    // The digest of everything handed over so far; ends the digest.
    TSha256Digest Final();

  private:
    struct TContext;
    std::unique_ptr<TContext> context_;
};

constexpr size_t kMd5Size = 16;
using TMd5Digest = std::array<uint8_t, kMd5Size>;

// MD5 of size bytes.
TMd5Digest Md5(const void* data, size_t size);

constexpr size_t kTripleDesBlockSize = 8;
constexpr size_t kTripleDesKeySize = 24;
using TTripleDesKey = std::array<uint8_t, kTripleDesKeySize>;

// Triple DES (EDE, three keys K1|K2|K3) on single blocks, one direction.
class TTripleDes {
  public:
    TTripleDes(const TTripleDesKey& key, bool encrypt);
    ~TTripleDes();
    TTripleDes(const TTripleDes&) = delete;
    TTripleDes& operator=(const TTripleDes&) = delete;

    // Runs each whole block of in through the cipher into out (which may be
    // in). REQUIRES: size is a multiple of kTripleDesBlockSize.
    void RunBlocks(const uint8_t* in, uint8_t* out, size_t size);

  private:
    struct TContext;
    std::unique_ptr<TContext> context_;
};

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

}  // namespace platform::crypto
