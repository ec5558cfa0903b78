#include "store/qx_encrypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace store {

namespace {

constexpr size_t kDigestLength = 16;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

void Md5(const std::string& text, unsigned char digest[kDigestLength]) {
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1 ||
        length != kDigestLength) {
        throw std::runtime_error("MD5 digest failed");
    }
}

// One-block ECB context of three-key Triple DES, here given K1|K2|K1.
CipherContext MakeBlockContext(const unsigned char key[24], bool encrypt) {
    CipherContext context(EVP_CIPHER_CTX_new());
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "DES-EDE3-ECB", nullptr);
    const bool ok =
        context && cipher &&
        EVP_CipherInit_ex2(context.get(), cipher, key, nullptr, encrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1;
    EVP_CIPHER_free(cipher);
    if (!ok) throw std::runtime_error("Triple DES is not available");
    return context;
}

void RunBlocks(EVP_CIPHER_CTX* context, const uint8_t* in, uint8_t* out, size_t length) {
    int produced = 0;
    if (EVP_CipherUpdate(context, out, &produced, in, static_cast<int>(length)) != 1 ||
        produced != static_cast<int>(length)) {
        throw std::runtime_error("Triple DES block failed");
    }
}

}  // namespace

struct TQxStoreCipher::State {
    CipherContext encrypt;
    CipherContext decrypt;
    uint8_t chain[kBlockSize] = {};

    ~State() { OPENSSL_cleanse(chain, sizeof chain); }

    void EncryptBlock(uint8_t block[kBlockSize]) {
        RunBlocks(encrypt.get(), block, block, kBlockSize);
    }

    // A final partial block is XORed with the enciphered chaining value.
    void FinishPartial(uint8_t* data, size_t length) {
        EncryptBlock(chain);
        for (size_t i = 0; i < length; ++i) data[i] ^= chain[i];
    }
};

TQxStoreCipher::TQxStoreCipher(const std::string& keyText) : state_(std::make_unique<State>()) {
    unsigned char digest[kDigestLength];
    Md5(keyText, digest);
    unsigned char key[24];
    std::copy(digest, digest + 16, key);
    std::copy(digest, digest + 8, key + 16);
    state_->encrypt = MakeBlockContext(key, true);
    state_->decrypt = MakeBlockContext(key, false);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(digest, sizeof digest);
    state_->EncryptBlock(state_->chain);
}

TQxStoreCipher::~TQxStoreCipher() = default;

void TQxStoreCipher::Encrypt(uint8_t* data, size_t length) {
    const size_t whole = length - length % kBlockSize;
    for (size_t at = 0; at < whole; at += kBlockSize) {
        for (size_t i = 0; i < kBlockSize; ++i) data[at + i] ^= state_->chain[i];
        state_->EncryptBlock(data + at);
        std::copy(data + at, data + at + kBlockSize, state_->chain);
    }
    if (whole < length) state_->FinishPartial(data + whole, length - whole);
}

void TQxStoreCipher::Decrypt(uint8_t* data, size_t length) {
    const size_t whole = length - length % kBlockSize;
    if (whole > 0) {
        // Deciphering has no serial dependency: decipher every block at once,
        // then undo the chaining with the previous enciphered block.
        std::vector<uint8_t> enciphered(data, data + whole);
        RunBlocks(state_->decrypt.get(), enciphered.data(), data, whole);
        for (size_t i = 0; i < kBlockSize; ++i) data[i] ^= state_->chain[i];
        for (size_t at = kBlockSize; at < whole; ++at) data[at] ^= enciphered[at - kBlockSize];
        std::copy(enciphered.end() - kBlockSize, enciphered.end(), state_->chain);
    }
    if (whole < length) state_->FinishPartial(data + whole, length - whole);
}

struct TQxImageDigest::State {
    EVP_MD_CTX* context = nullptr;
};

TQxImageDigest::TQxImageDigest() : state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
    if (state_->context == nullptr ||
        EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(state_->context);
        throw std::runtime_error("SHA-256 digest is not available");
    }
}

TQxImageDigest::~TQxImageDigest() {
    EVP_MD_CTX_free(state_->context);
}

void TQxImageDigest::Update(const void* data, size_t length) {
    if (EVP_DigestUpdate(state_->context, data, length) != 1) {
        throw std::runtime_error("SHA-256 digest failed");
    }
}

std::string TQxImageDigest::Final() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->context, digest, &length) != 1 || length != kSize) {
        throw std::runtime_error("SHA-256 digest failed");
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

void WipeSecret(std::string& secret) {
    // Also what an earlier, longer content left behind within the capacity.
    secret.resize(secret.capacity());
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

std::string Md5DigestText(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    unsigned char digest[kDigestLength];
    Md5(text, digest);
    std::string result;
    for (unsigned char byte : digest) {
        result += kHex[byte >> 4];
        result += kHex[byte & 0x0F];
    }
    return result;
}

std::string TQxEncryptComponent::EncryptText(const std::string& text) {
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
    TQxStoreCipher cipher(EncryptKey);
    std::vector<uint8_t> chunk(kChunkSize);
    int32_t done = 0;
    while (done < count) {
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
        if (got < wanted) break;
    }
    OPENSSL_cleanse(chunk.data(), chunk.size());
    return done;
}

}  // namespace store
