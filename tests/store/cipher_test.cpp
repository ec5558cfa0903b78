// The store cipher against an independent computation with OpenSSL's own
// two-key Triple DES in CBC mode.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "store/qx_encrypt.h"
#include "store/qx_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Md5Of(const std::string& text) {
    Bytes digest(16);
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_md5(), nullptr);
    return digest;
}

// Encrypts in one shot with the OpenSSL cipher named here. Padding is switched off, so the input
// must be a whole number of 8-byte blocks. The output buffer gets one block of slack beyond the
// input, and it is then cut to the bytes actually written.
Bytes RunCipher(const char* name, const Bytes& key, const Bytes& iv, const Bytes& in) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    EXPECT_NE(cipher, nullptr) << name;
    Bytes out(in.size() + 8);
    int n = 0;
    int tail = 0;
    EVP_EncryptInit_ex2(context, cipher, key.data(), iv.empty() ? nullptr : iv.data(), nullptr);
    // Without this, an 8-byte input would gain a full padding block in EVP_EncryptFinal_ex, and
    // the result would be longer than the store's output.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_EncryptFinal_ex(context, out.data() + n, &tail);
    out.resize(static_cast<size_t>(n + tail));
    EVP_CIPHER_free(cipher);
    EVP_CIPHER_CTX_free(context);
    return out;
}

// Two-key Triple DES (16-byte key, K3 = K1) over whole blocks in CBC with
// IV = E(0), then the partial-block rule by hand.
Bytes Reference(const std::string& pass, const Bytes& plain) {
    // The 16-byte MD5 digest of the pass phrase is the whole two-key Triple DES key, so no salt
    // enters and equal phrases give equal keys.
    const Bytes key = Md5Of(pass);
    const Bytes zero(8, 0);
    // Encrypting one zero block in ECB mode gives E(0), the chain start for CBC.
    const Bytes iv = RunCipher("DES-EDE-ECB", key, {}, zero);
    // Rounds down to whole blocks: 25 gives 24, 7 gives 0, 0 gives 0.
    const size_t whole = plain.size() / 8 * 8;
    Bytes out = RunCipher("DES-EDE-CBC", key, iv, Bytes(plain.begin(), plain.begin() + whole));
    // The partial tail chains from the last ciphertext block. With no whole block (lengths 7 and
    // 0) it chains from the IV.
    const Bytes lastChain = whole == 0 ? iv : Bytes(out.end() - 8, out.end());
    // The tail's keystream is E(lastChain). For 25 bytes, plain[24] is XORed with pad[0], so the
    // output is exactly as long as the input and carries no padding.
    const Bytes pad = RunCipher("DES-EDE-ECB", key, {}, lastChain);
    for (size_t i = whole; i < plain.size(); ++i) out.push_back(plain[i] ^ pad[i - whole]);
    return out;
}

Bytes Sample(size_t length) {
    Bytes bytes(length);
    // A fixed pattern modulo 256: byte 0 is 11 and byte 7 is (7*37+11) % 256 = 14, so every run
    // compares the same data.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}

Bytes ThroughStreams(const std::string& pass, const Bytes& in, bool encrypt) {
    store::TQxMemoryStream source(in);
    store::TQxMemoryStream target;
    store::TQxEncryptComponent component;
    // The count passed is the whole input, and the component must report moving exactly that many
    // bytes.
    const int32_t moved = encrypt ? component.EncryptStream(store::et3Des, pass, source, target,
                                                            static_cast<int32_t>(in.size()))
                                  : component.DecryptStream(store::et3Des, pass, source, target,
                                                            static_cast<int32_t>(in.size()));
    EXPECT_EQ(moved, static_cast<int32_t>(in.size()));
    return target.Bytes();
}

TEST(StoreCipher, MatchesIndependentComputation) {
    // 25 bytes: three chained blocks and one partial byte; 7 bytes: the
    // partial-block rule alone; 20000 bytes: several 8,192-byte chunks.
    for (const size_t length : {size_t{25}, size_t{7}, size_t{8}, size_t{20000}, size_t{0}}) {
        // Lengths 8 and 0 add an exact single block and the empty input to the cases named above.
        const Bytes plain = Sample(length);
        const Bytes expected = Reference("pass phrase", plain);
        const Bytes enciphered = ThroughStreams("pass phrase", plain, true);
        EXPECT_EQ(enciphered, expected) << length;
        // Deciphering the cipher text must give back the plain bytes, so both directions are
        // checked against one another.
        EXPECT_EQ(ThroughStreams("pass phrase", enciphered, false), plain) << length;
    }
}

TEST(StoreCipher, KeyIsThePassPhraseExactly) {
    const Bytes plain = Sample(25);
    // With no random IV or salt, one pass phrase always enciphers the same plain text identically,
    // and a trailing space is a different key.
    EXPECT_EQ(ThroughStreams("abc", plain, true), ThroughStreams("abc", plain, true));
    EXPECT_NE(ThroughStreams("abc", plain, true), ThroughStreams("abc ", plain, true));
    EXPECT_NE(store::Md5DigestText("abc"), store::Md5DigestText("abc "));
}

TEST(StoreCipher, DigestTextIsUppercaseHexOfMd5) {
    EXPECT_EQ(store::Md5DigestText(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(store::Md5DigestText("abc"), "900150983CD24FB0D6963F7D28E17F72");
    store::TQxEncryptComponent component;
    // With an empty key argument, the etMd5 text entry point yields the same uppercase digest as
    // Md5DigestText of the text.
    EXPECT_EQ(component.EncryptText(store::etMd5, "", "abc"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(StoreCipher, UnprovidedTypesAreRefused) {
    store::TQxEncryptComponent component;
    // Both the text and the stream entry points throw invalid_argument for these types, the stream
    // one even when asked for zero bytes.
    EXPECT_THROW(component.EncryptText(store::etSha1, "", "abc"), std::invalid_argument);
    store::TQxMemoryStream a;
    store::TQxMemoryStream b;
    EXPECT_THROW(component.EncryptStream(store::etRijndael, "k", a, b, 0), std::invalid_argument);
}

}  // namespace
