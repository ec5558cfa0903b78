// The only file of the program that talks to OpenSSL.
#include "platform/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>

namespace platform::crypto {
namespace {

// Deleters that let unique_ptr free each OpenSSL object, so a Require that throws partway through
// still releases everything allocated before it.
struct TMdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct TMdFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct TCipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct TCipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
using TMdContextPtr = std::unique_ptr<EVP_MD_CTX, TMdContextFree>;
using TMdPtr = std::unique_ptr<EVP_MD, TMdFree>;
using TCipherContextPtr = std::unique_ptr<EVP_CIPHER_CTX, TCipherContextFree>;
using TCipherPtr = std::unique_ptr<EVP_CIPHER, TCipherFree>;

// Turns a failed library call into ECryptoError carrying what; every wrapper below reports failure
// this way rather than by a return value.
void Require(bool ok, const char* what) {
    if (!ok) throw ECryptoError(what);
}

// Returns a context keyed for encryption with padding off. No IV is given here, so the CBC context
// gets its chaining value on each call to EncryptCbcBlocks.
TCipherContextPtr KeyedContext(const char* name, const TAes192Key& key) {
    TCipherPtr cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
    Require(cipher != nullptr, "AES-192 is not available");
    TCipherContextPtr context(EVP_CIPHER_CTX_new());
    Require(context != nullptr, "cannot allocate a cipher context");
    Require(EVP_EncryptInit_ex(context.get(), cipher.get(), nullptr, key.data(), nullptr) == 1,
            "AES-192 key setup failed");
    Require(EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1, "cannot turn padding off");
    return context;
}

// Encrypts whole blocks with the context as it is set up; no padding, so
// exactly size bytes come out.
void EncryptWholeBlocks(EVP_CIPHER_CTX* context, const uint8_t* in, uint8_t* out, int size) {
    // With padding off, the library holds back a partial block, so produced falls short and the
    // call raises.
    int produced = 0;
    Require(EVP_EncryptUpdate(context, out, &produced, in, size) == 1 && produced == size,
            "AES encryption failed");
}

}  // namespace

// Uses one digest context per call and feeds the parts in order, so {a, b} hashes the same as a
// single span holding a then b.
TRipemd160Digest Ripemd160(std::initializer_list<std::span<const uint8_t>> parts) {
    TMdPtr md(EVP_MD_fetch(nullptr, "RIPEMD160", nullptr));
    Require(md != nullptr, "RIPEMD-160 is not available");
    TMdContextPtr context(EVP_MD_CTX_new());
    Require(context != nullptr, "cannot allocate a digest context");
    Require(EVP_DigestInit_ex(context.get(), md.get(), nullptr) == 1, "RIPEMD-160 init failed");
    for (std::span<const uint8_t> part : parts) {
        Require(EVP_DigestUpdate(context.get(), part.data(), part.size()) == 1,
                "RIPEMD-160 update failed");
    }
    TRipemd160Digest digest{};
    unsigned int length = 0;
    // A final length other than 20 is treated as a failure too.
    Require(
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1 && length == digest.size(),
        "RIPEMD-160 final failed");
    return digest;
}

struct TSha256::TContext {
    TMdContextPtr context;
};

// The context is initialised here, so Update may be called at once; Final yields the digest of
// everything passed in between.
TSha256::TSha256() : context_(std::make_unique<TContext>()) {
    TMdPtr md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    Require(md != nullptr, "SHA-256 is not available");
    context_->context.reset(EVP_MD_CTX_new());
    Require(context_->context != nullptr, "cannot allocate a digest context");
    Require(EVP_DigestInit_ex(context_->context.get(), md.get(), nullptr) == 1,
            "SHA-256 init failed");
}

TSha256::~TSha256() = default;

void TSha256::Update(const uint8_t* data, size_t size) {
    Require(EVP_DigestUpdate(context_->context.get(), data, size) == 1, "SHA-256 update failed");
}

TSha256Digest TSha256::Final() {
    TSha256Digest digest{};
    unsigned int length = 0;
    Require(EVP_DigestFinal_ex(context_->context.get(), digest.data(), &length) == 1 &&
                length == digest.size(),
            "SHA-256 final failed");
    return digest;
}

TMd5Digest Md5(const void* data, size_t size) {
    TMd5Digest digest{};
    unsigned int length = 0;
    // One-shot digest with the library's built-in MD5; a length other than 16 raises.
    Require(EVP_Digest(data, size, digest.data(), &length, EVP_md5(), nullptr) == 1 &&
                length == digest.size(),
            "MD5 digest failed");
    return digest;
}

struct TTripleDes::TContext {
    TCipherContextPtr context;
};

TTripleDes::TTripleDes(const TTripleDesKey& key, bool encrypt)
    : context_(std::make_unique<TContext>()) {
    // ECB with no IV, so each 8-byte block is processed alone. The encrypt flag fixes the
    // direction for the object's whole life.
    TCipherPtr cipher(EVP_CIPHER_fetch(nullptr, "DES-EDE3-ECB", nullptr));
    context_->context.reset(EVP_CIPHER_CTX_new());
    // All four steps share one message, so any of them failing reads as Triple DES not being
    // available.
    Require(cipher && context_->context &&
                EVP_CipherInit_ex2(context_->context.get(), cipher.get(), key.data(), nullptr,
                                   encrypt ? 1 : 0, nullptr) == 1 &&
                EVP_CIPHER_CTX_set_padding(context_->context.get(), 0) == 1,
            "Triple DES is not available");
}

// EVP_CIPHER_CTX_free cleanses the key schedule.
TTripleDes::~TTripleDes() = default;

void TTripleDes::RunBlocks(const uint8_t* in, uint8_t* out, size_t size) {
    int produced = 0;
    // A size that is not a multiple of 8 leaves bytes held back inside the library, so produced
    // falls short and the call raises.
    Require(EVP_CipherUpdate(context_->context.get(), out, &produced, in, static_cast<int>(size)) ==
                    1 &&
                produced == static_cast<int>(size),
            "Triple DES block failed");
}

void SecureWipe(void* data, size_t size) {
    OPENSSL_cleanse(data, size);
}

// One context per mode: ECB for single blocks, CBC for runs of whole blocks
// (re-initialised with the caller's chaining value at every call).
struct TAes192::TContexts {
    TCipherContextPtr ecb;
    TCipherContextPtr cbc;
};

// Both modes are keyed at construction, so the encryption calls never set up the key again.
TAes192::TAes192(const TAes192Key& key)
    : contexts_(std::make_unique<TContexts>(
          TContexts{KeyedContext("AES-192-ECB", key), KeyedContext("AES-192-CBC", key)})) {}

// EVP_CIPHER_CTX_free cleanses the key schedule.
TAes192::~TAes192() = default;

void TAes192::EncryptBlock(const TAesBlock& in, TAesBlock& out) {
    EncryptWholeBlocks(contexts_->ecb.get(), in.data(), out.data(), static_cast<int>(in.size()));
}

void TAes192::EncryptCbcBlocks(uint8_t* data, size_t size, const TAesBlock& iv) {
    // Checked before the context is touched, so a bad size leaves the chaining value as it was.
    Require(size % kAesBlockSize == 0, "CBC run is not a whole number of blocks");
    EVP_CIPHER_CTX* context = contexts_->cbc.get();
    // Keeps the key schedule, replaces the chaining value.
    Require(EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, iv.data()) == 1,
            "AES-192 IV setup failed");
    // Each slice is at most 1 GiB, which keeps every int length in range. Since 2^30 is a multiple
    // of 16, each slice is made of whole blocks, and CBC chains on across slices in the same
    // context. For example, a 3 GiB run goes through as three slices.
    constexpr size_t kMaxSlice = size_t{1} << 30;  // EVP lengths are int
    while (size > 0) {
        const size_t slice = std::min(size, kMaxSlice);
        EncryptWholeBlocks(context, data, data, static_cast<int>(slice));
        data += slice;
        size -= slice;
    }
}

}  // namespace platform::crypto
