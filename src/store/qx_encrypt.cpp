/*
 * Implements the store cipher, the SHA-256 image digest, secret wiping and the MD5 hex text, plus
 * the component that sends text and streams to them. The entry forms of TQxEncryptComponent store
 * a type and key, and TransformStream then builds a fresh TQxStoreCipher for each call. It passes
 * the source through that cipher in kChunkSize pieces, so chaining runs across chunks within one
 * call but never across calls. The cipher's hidden State holds both directions and the chaining
 * value, and wipes that value on destruction.
 */
#include "store/qx_encrypt.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/crypto.h"

namespace store {

namespace {

namespace crypto = platform::crypto;

crypto::TMd5Digest Md5(const std::string& text) {
    return crypto::Md5(text.data(), text.size());
}

}  // namespace

struct TQxStoreCipher::State {
    // Three-key Triple DES, here given K1|K2|K1.
    State(const crypto::TTripleDesKey& key) : encrypt(key, true), decrypt(key, false) {}
    ~State() { crypto::SecureWipe(chain, sizeof chain); }

    void EncryptBlock(uint8_t block[kBlockSize]) { encrypt.RunBlocks(block, block, kBlockSize); }

    crypto::TTripleDes encrypt;
    crypto::TTripleDes decrypt;
    // Starts at zero; the constructor enciphers it in place, so the first CV is E(0).
    uint8_t chain[kBlockSize] = {};

    // A final partial block is XORed with the enciphered chaining value.
    void FinishPartial(uint8_t* data, size_t length) {
        // This changes chain itself, so a partial block must be the last data the instance
        // handles.
        EncryptBlock(chain);
        for (size_t i = 0; i < length; ++i) data[i] ^= chain[i];
    }
};

TQxStoreCipher::TQxStoreCipher(const std::string& keyText) {
    crypto::TMd5Digest digest = Md5(keyText);
    crypto::TTripleDesKey key;
    // The 16 digest bytes become K1|K2.
    std::copy(digest.begin(), digest.end(), key.begin());
    // The first 8 digest bytes are repeated as K3, making K3 equal to K1.
    std::copy(digest.begin(), digest.begin() + 8, key.begin() + 16);
    state_ = std::make_unique<State>(key);
    // The local key and digest are wiped once State has been built from them.
    crypto::SecureWipe(key.data(), key.size());
    crypto::SecureWipe(digest.data(), digest.size());
    state_->EncryptBlock(state_->chain);
}

TQxStoreCipher::~TQxStoreCipher() = default;

void TQxStoreCipher::Encrypt(uint8_t* data, size_t length) {
    // Length 20 gives 16 bytes of whole blocks and a 4-byte tail.
    const size_t whole = length - length % kBlockSize;
    for (size_t at = 0; at < whole; at += kBlockSize) {
        for (size_t i = 0; i < kBlockSize; ++i) data[at + i] ^= state_->chain[i];
        state_->EncryptBlock(data + at);
        // The ciphertext block becomes the next CV.
        std::copy(data + at, data + at + kBlockSize, state_->chain);
    }
    // The same XOR is used in both directions, so a tail is its own inverse.
    if (whole < length) state_->FinishPartial(data + whole, length - whole);
}

void TQxStoreCipher::Decrypt(uint8_t* data, size_t length) {
    const size_t whole = length - length % kBlockSize;
    if (whole > 0) {
        // Deciphering has no serial dependency: decipher every block at once,
        // then undo the chaining with the previous enciphered block.
        std::vector<uint8_t> enciphered(data, data + whole);
        state_->decrypt.RunBlocks(enciphered.data(), data, whole);
        // The first block is chained to the CV carried over from the previous call or from
        // construction.
        for (size_t i = 0; i < kBlockSize; ++i) data[i] ^= state_->chain[i];
        // Each byte of a later block is XORed with the byte in the same position of the previous
        // ciphertext block.
        for (size_t at = kBlockSize; at < whole; ++at) data[at] ^= enciphered[at - kBlockSize];
        // The last ciphertext block becomes the CV, so the next call continues the chain.
        std::copy(enciphered.end() - kBlockSize, enciphered.end(), state_->chain);
    }
    if (whole < length) state_->FinishPartial(data + whole, length - whole);
}

struct TQxImageDigest::State {
    crypto::TSha256 digest;
};

TQxImageDigest::TQxImageDigest() : state_(std::make_unique<State>()) {}

TQxImageDigest::~TQxImageDigest() = default;

void TQxImageDigest::Update(const void* data, size_t length) {
    state_->digest.Update(static_cast<const uint8_t*>(data), length);
}

std::string TQxImageDigest::Final() {
    // Keeps the declared size in step with the library digest.
    static_assert(kSize == crypto::kSha256Size);
    const crypto::TSha256Digest digest = state_->digest.Final();
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

void WipeSecret(std::string& secret) {
    // Also what an earlier, longer content left behind within the capacity.
    secret.resize(secret.capacity());
    // The wipe runs only when there is capacity to overwrite.
    if (!secret.empty()) crypto::SecureWipe(secret.data(), secret.size());
    secret.clear();
}

std::string Md5DigestText(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const crypto::TMd5Digest digest = Md5(text);
    std::string result;
    for (const uint8_t byte : digest) {
        // High nibble first: byte 0x3A becomes "3A".
        result += kHex[byte >> 4];
        result += kHex[byte & 0x0F];
    }
    return result;
}

std::string TQxEncryptComponent::EncryptText(const std::string& text) {
    // Only etMd5 is accepted here, and EncryptKey plays no part in the result.
    if (EncryptType != etMd5) throw std::invalid_argument("encryption type not provided");
    return Md5DigestText(text);
}

int32_t TQxEncryptComponent::EncryptStream(TQxStream& source, TQxStream& target, int32_t count) {
    return TransformStream(source, target, count, true);
}

int32_t TQxEncryptComponent::DecryptStream(TQxStream& source, TQxStream& target, int32_t count) {
    return TransformStream(source, target, count, false);
}

std::string TQxEncryptComponent::EncryptText(TQxEncryptType type, const std::string& key,
                                             const std::string& text) {
    // Type and key stay on the component, so later calls of the short forms reuse them.
    EncryptType = type;
    EncryptKey = key;
    return EncryptText(text);
}

int32_t TQxEncryptComponent::EncryptStream(TQxEncryptType type, const std::string& key,
                                           TQxStream& source, TQxStream& target, int32_t count) {
    EncryptType = type;
    EncryptKey = key;
    return EncryptStream(source, target, count);
}

int32_t TQxEncryptComponent::DecryptStream(TQxEncryptType type, const std::string& key,
                                           TQxStream& source, TQxStream& target, int32_t count) {
    EncryptType = type;
    EncryptKey = key;
    return DecryptStream(source, target, count);
}

int32_t TQxEncryptComponent::TransformStream(TQxStream& source, TQxStream& target, int32_t count,
                                             bool encrypt) {
    if (EncryptType != et3Des) throw std::invalid_argument("encryption type not provided");
    // Each call starts a new chain from E(0) under the current key.
    TQxStoreCipher cipher(EncryptKey);
    std::vector<uint8_t> chunk(kChunkSize);
    int32_t done = 0;
    while (done < count) {
        // Count 20000 is read as 8192, 8192 and 3616 bytes.
        const int32_t wanted = std::min(kChunkSize, count - done);
        const int32_t got = source.Read(chunk.data(), wanted);
        if (got <= 0) break;
        if (encrypt) {
            cipher.Encrypt(chunk.data(), static_cast<size_t>(got));
        } else {
            cipher.Decrypt(chunk.data(), static_cast<size_t>(got));
        }
        target.WriteBuffer(chunk.data(), got);
        done += got;
        // A short read is taken as the end of the source, so nothing follows a partial tail in the
        // same chain.
        if (got < wanted) break;
    }
    crypto::SecureWipe(chunk.data(), chunk.size());
    // This may be less than count when the source ran out.
    return done;
}

}  // namespace store
