// The encryption component as far as the store uses it: the MD5 digest text
// of a pass phrase and the store cipher over streams.
//
// Store cipher, keyed by text K: key = MD5(K); block function = two-key
// Triple DES EDE (K1 = key[0..7], K2 = key[8..15], K3 = K1); initial chaining
// value CV = E(0); full blocks in CBC (Y = E(X ^ CV), CV = Y); a final partial
// block of r bytes is XORed with the first r bytes of E(CV). The output has
// exactly the length of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "store/qx_stream.h"

namespace store {

enum TQxEncryptType : uint8_t {
    etBlowFish,
    etCast128,
    etCast256,
    etDes,
    et3Des,
    etGost,
    etIce,
    etIce2,
    etThinIce,
    etIdea,
    etMars,
    etMisty1,
    etRc2,
    etRc4,
    etRc5,
    etRc6,
    etRijndael,
    etTwofish,
    etHaval,
    etMd4,
    etMd5,
    etRmd160,
    etSha1,
};

// The store cipher with its chaining state; one instance per stream
// operation. Feed whole blocks until the last call, which may end in a
// partial block.
class TQxStoreCipher {
  public:
    static constexpr size_t kBlockSize = 8;

    explicit TQxStoreCipher(const std::string& keyText);
    ~TQxStoreCipher();
    TQxStoreCipher(const TQxStoreCipher&) = delete;
    TQxStoreCipher& operator=(const TQxStoreCipher&) = delete;

    void Encrypt(uint8_t* data, size_t length);
    void Decrypt(uint8_t* data, size_t length);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Uppercase hexadecimal MD5 of the text's bytes: 32 characters.
std::string Md5DigestText(const std::string& text);

// SHA-256 over bytes given in pieces: the digest a recovery copy carries of
// the image it holds.
class TQxImageDigest {
  public:
    static constexpr size_t kSize = 32;
    TQxImageDigest();
    ~TQxImageDigest();
    TQxImageDigest(const TQxImageDigest&) = delete;
    TQxImageDigest& operator=(const TQxImageDigest&) = delete;

    void Update(const void* data, size_t length);
    // The digest of everything given; the object is spent afterwards.
    std::string Final();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Overwrites a secret in memory (in a way no optimiser drops), then empties
// the string.
void WipeSecret(std::string& secret);

// Only et3Des (streams) and etMd5 (text) are provided; other types throw
// std::invalid_argument.
class TQxEncryptComponent {
  public:
    static constexpr int32_t kChunkSize = 8192;

    TQxEncryptType EncryptType = et3Des;
    std::string EncryptKey;
    std::function<void(TQxEncryptComponent& sender, int progress)> OnEncryptFileProgress;
    std::function<void(TQxEncryptComponent& sender, int progress)> OnDecryptFileProgress;

    std::string EncryptText(const std::string& text);
    // Move count bytes from source's position to target's position through
    // the cipher; return how many the source delivered.
    int32_t EncryptStream(TQxStream& source, TQxStream& target, int32_t count);
    int32_t DecryptStream(TQxStream& source, TQxStream& target, int32_t count);

    // Entry forms that set the type and key first.
    std::string EncryptText(TQxEncryptType type, const std::string& key, const std::string& text);
    int32_t EncryptStream(TQxEncryptType type, const std::string& key, TQxStream& source,
                          TQxStream& target, int32_t count);
    int32_t DecryptStream(TQxEncryptType type, const std::string& key, TQxStream& source,
                          TQxStream& target, int32_t count);

  private:
    int32_t TransformStream(TQxStream& source, TQxStream& target, int32_t count, bool encrypt);
};

}  // namespace store
