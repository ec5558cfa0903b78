// The scramble checked against an independent computation made here with
// OpenSSL's own CBC over the whole blocks and the partial-block rule by hand.
#include "shred/scramble.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <optional>

#include "platform/seams.h"
#include "shred_test_support.h"

namespace shred::testing {
namespace {

using ScrambleTest = ShredTest;

// Encrypts with padding turned off, so the output is exactly as long as the input, and the caller
// must pass whole 16-byte blocks. An empty iv passes null, which is how the ECB call below uses
// it. The check on length confirms that the update step alone returned every byte.
std::string Aes192(const EVP_CIPHER* mode, const std::string& key, const std::string& iv,
                   const std::string& data) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    std::string out(data.size(), '\0');
    int length = 0;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    const auto* ivBytes = iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data());
    EXPECT_EQ(EVP_EncryptInit_ex(context, mode, nullptr, keyBytes, ivBytes), 1);
    EVP_CIPHER_CTX_set_padding(context, 0);
    EXPECT_EQ(EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &length,
                                reinterpret_cast<const unsigned char*>(data.data()),
                                static_cast<int>(data.size())),
              1);
    EXPECT_EQ(static_cast<size_t>(length), data.size());
    EVP_CIPHER_CTX_free(context);
    return out;
}

// What the file must hold after a scramble of plain (header included).
std::string ExpectedScramble(const std::string& plain) {
    // The first 8 bytes act as the salt and the next 16 as the IV. The key is the 20-byte
    // RIPEMD-160 of the salt followed by the pass phrase, padded with 4 zero bytes to the 24 that
    // AES-192 needs.
    const std::string salt = plain.substr(0, 8);
    const std::string iv = plain.substr(8, 16);
    const std::string input = salt + std::string(ScramblePassPhrase);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EXPECT_EQ(
        EVP_Digest(input.data(), input.size(), digest, &digestLength, EVP_ripemd160(), nullptr), 1);
    EXPECT_EQ(digestLength, 20u);
    const std::string key = std::string(reinterpret_cast<char*>(digest), 20) + std::string(4, '\0');

    // CBC covers the content rounded down to whole blocks, starting at offset 0 with the header
    // bytes included. For example, size 100 gives whole 96 and leaves a 4-byte tail.
    const size_t whole = plain.size() / 16 * 16;
    std::string out = Aes192(EVP_aes_192_cbc(), key, iv, plain.substr(0, whole));
    if (whole < plain.size()) {
        // The tail is XORed with the ECB encryption of the last ciphertext block. When no whole
        // block exists, the IV is used instead; for size 5, whole is 0 and chain is the IV.
        const std::string chain = whole == 0 ? iv : out.substr(whole - 16);
        const std::string next = Aes192(EVP_aes_192_ecb(), key, "", chain);
        for (size_t i = whole; i < plain.size(); ++i) out.push_back(plain[i] ^ next[i - whole]);
    }
    return out;
}

// The file as the chunk loop first reads it: header in place, nothing
// encrypted yet. Taken at the first write that is not part of the header.
class TPlainCapture {
  public:
    // The salt and IV writes are shorter than the header, so the first write at offset 0 of at
    // least header size is the first chunk. The file is read just before that write happens.
    // Returning 0 means no write is made to fail.
    TPlainCapture() {
        platform::seams::SetWriteHook(
            [this](const std::string& path, int64_t offset, size_t count) {
                if (!plain && offset == 0 && count >= kScrambleHeaderSize) plain = ReadFile(path);
                return 0u;
            });
    }
    // Clears the hook, which captures this, so it cannot outlive the capture.
    ~TPlainCapture() { platform::seams::ResetAll(); }
    std::optional<std::string> plain;
};

TEST_F(ScrambleTest, MatchesAnIndependentCbcComputation) {
    // The sizes cover an empty file, a file shorter than the header, exactly the header, exact
    // chunk multiples, and chunks with partial-block tails.
    for (size_t size : {0, 5, 24, 100, 8192, 8192 + 48, 2 * 8192, 2 * 8192 + 37, 3 * 8192 + 1000}) {
        SCOPED_TRACE(::testing::Message() << "size " << size);
        const fs::path file = Path("victim");
        const std::string original = SampleContent(size);
        WriteFile(file, original);
        TPlainCapture capture;
        ASSERT_TRUE(ScrambleFile(file.string(), nullptr));
        ASSERT_TRUE(capture.plain.has_value());
        const std::string& plain = *capture.plain;
        // A file shorter than the header is grown to header size before the chunks are read, so
        // size 5 yields 24 captured bytes.
        ASSERT_EQ(plain.size(), std::max<size_t>(size, kScrambleHeaderSize));
        if (size > kScrambleHeaderSize) {
            // The header overwrites only the first 24 bytes; everything after them is still the
            // original when the loop starts.
            EXPECT_EQ(plain.substr(24), original.substr(24));
        }
        EXPECT_EQ(ReadFile(file), ExpectedScramble(plain));
    }
}

TEST_F(ScrambleTest, ReportsTheShareReadBeforeEachChunkAfterTheTailThen100) {
    struct Case {
        size_t size;
        std::vector<int32_t> progress;
    };
    // For 3*8192+1000 = 25576 bytes, the reports are 0 before chunk 0, 8192/25576 giving 32,
    // 16384/25576 giving 64, then 100 after the tail and 100 again at the end.
    for (const Case& c : {Case{0, {100, 100}}, Case{8192, {0, 100}}, Case{2 * 8192, {0, 50, 100}},
                          Case{3 * 8192 + 1000, {0, 32, 64, 100, 100}}}) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size);
        const fs::path file = Path("victim");
        WriteFile(file, SampleContent(c.size));
        TWipeRecorder progress;
        EXPECT_TRUE(ScrambleFile(file.string(), progress.Callback()));
        EXPECT_EQ(progress.positions, c.progress);
    }
}

TEST_F(ScrambleTest, EveryFileGetsItsOwnSaltAndIv) {
    std::vector<std::string> headers;
    for (int run = 0; run < 2; ++run) {
        const fs::path file = Path("victim");
        WriteFile(file, SampleContent(100));
        TPlainCapture capture;
        ASSERT_TRUE(ScrambleFile(file.string(), nullptr));
        headers.push_back(capture.plain->substr(0, 24));
    }
    EXPECT_NE(headers[0].substr(0, 8), headers[1].substr(0, 8));
    EXPECT_NE(headers[0].substr(8), headers[1].substr(8));
}

// A cancelled scramble is a failure: the branch must not delete a file
// whose content is still partly in the clear.
TEST_F(ScrambleTest, CancelIsAFailureAndTheBranchKeepsTheFileWithItsAttributes) {
    const size_t size = 3 * 8192 + 1000;
    const std::string original = SampleContent(size);
    struct Case {
        size_t cancelAtCall;
        std::vector<int32_t> progress;
        bool fullyScrambled;
    };
    // Cancelling at call 1 stops after the header is written. Call 4 is the 100 that follows the
    // tail, so the content is fully scrambled, yet the run is still a failure and the file is
    // kept.
    for (const Case& c : {Case{1, {0}, false}, Case{4, {0, 32, 64, 100}, true}}) {
        SCOPED_TRACE(::testing::Message() << "cancel at call " << c.cancelAtCall);
        const fs::path file = Path("victim");
        WriteFile(file, original);
        MakeReadOnly(file);
        TWipeRecorder progress;
        progress.cancelAtCall = c.cancelAtCall;
        TPlainCapture capture;
        EXPECT_FALSE(WipeFileNSA(file.string(), progress.Callback()));
        EXPECT_EQ(progress.positions, c.progress);
        ASSERT_TRUE(fs::exists(file));
        // Whether the run is cancelled or fails, the read-only attribute set before the wipe must
        // be back on the kept file.
        EXPECT_TRUE(IsReadOnly(file));
        const std::string content = ReadFile(file);
        ASSERT_EQ(content.size(), size);
        if (c.fullyScrambled) {
            ASSERT_TRUE(capture.plain.has_value());
            EXPECT_EQ(content, ExpectedScramble(*capture.plain));
        } else {
            EXPECT_NE(content.substr(0, 24), original.substr(0, 24));
            EXPECT_EQ(content.substr(24), original.substr(24));
        }
        fs::remove(file);
    }
}

TEST_F(ScrambleTest, FailedWriteOrFlushIsAFailureAndTheFileStays) {
    const size_t size = 3 * 8192 + 1000;
    const std::string original = SampleContent(size);
    struct Case {
        const char* name;
        size_t failWriteAt;  // 1 salt, 2 IV, 3 chunk 0, 4 chunk 1, ...
        size_t failFlushAt;
        size_t clearFrom;  // the original content is untouched from here on
    };
    // Writes happen in the order salt, IV, then chunks 0, 1 and 2, then the tail, so write 6 is
    // the tail. clearFrom marks where unchanged content begins: 0 when the salt fails, 8 when the
    // IV fails, 8192 after chunk 0, and the whole size when only the flush fails.
    for (const Case& c : {Case{"salt", 1, 0, 0}, Case{"iv", 2, 0, 8}, Case{"chunk 1", 4, 0, 8192},
                          Case{"tail", 6, 0, 3 * 8192}, Case{"flush", 0, 1, size}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = Path("victim");
        WriteFile(file, original);
        MakeReadOnly(file);
        {
            TIoRecorder io;
            io.failWriteAt = c.failWriteAt;
            io.failFlushAt = c.failFlushAt;
            EXPECT_FALSE(WipeFileNSA(file.string(), nullptr));
        }
        ASSERT_TRUE(fs::exists(file));
        EXPECT_TRUE(IsReadOnly(file));
        const std::string content = ReadFile(file);
        ASSERT_EQ(content.size(), size);
        EXPECT_EQ(content.substr(c.clearFrom), original.substr(c.clearFrom));
        if (c.clearFrom > 0) {
            // Everything before clearFrom must have changed, which proves the steps before the
            // failure really wrote.
            EXPECT_NE(content.substr(0, c.clearFrom), original.substr(0, c.clearFrom));
        }
        fs::remove(file);
    }
}

// A missing name and a folder both fail, and neither adds nor removes an entry; the folder stays
// the only one.
TEST_F(ScrambleTest, NothingToOpenIsAFailureAndChangesNothing) {
    fs::create_directory(Path("folder"));
    EXPECT_FALSE(ScrambleFile(Path("missing").string(), nullptr));
    EXPECT_FALSE(ScrambleFile(Path("folder").string(), nullptr));
    EXPECT_EQ(ListFolder(dir_), std::vector<std::string>{"folder"});
}

// All three return true: the read-only file is removed, the missing name has nothing to remove,
// and the folder is left in place.
TEST_F(ScrambleTest, DeleteFileResetAttributesRemovesReadOnlyFilesAndIgnoresFolders) {
    WriteFile(Path("locked"), "x");
    MakeReadOnly(Path("locked"));
    fs::create_directory(Path("folder"));
    EXPECT_TRUE(DeleteFileResetAttributes(Path("locked").string()));
    EXPECT_TRUE(DeleteFileResetAttributes(Path("missing").string()));
    EXPECT_TRUE(DeleteFileResetAttributes(Path("folder").string()));
    EXPECT_EQ(ListFolder(dir_), std::vector<std::string>{"folder"});
}

TEST(ScrambleKeyTest, IsTheRipemd160OfSaltAndPassPhraseFollowedByZeros) {
    const std::string abc = "abc";
    // Feeding "abc" as two spans checks that the digest joins its pieces into one message.
    const crypto::TRipemd160Digest digest =
        crypto::Ripemd160({std::span(reinterpret_cast<const uint8_t*>(abc.data()), 1),
                           std::span(reinterpret_cast<const uint8_t*>(abc.data()) + 1, 2)});
    const crypto::TRipemd160Digest expected{0x8e, 0xb2, 0x08, 0xf7, 0xe0, 0x5d, 0x98,
                                            0x7a, 0x9b, 0x04, 0x4a, 0x8e, 0x98, 0xc6,
                                            0xb0, 0x87, 0xf1, 0x5a, 0x0b, 0xfc};
    EXPECT_EQ(digest, expected);

    const TScrambleSalt salt{1, 2, 3, 4, 5, 6, 7, 8};
    const crypto::TAes192Key key = ScrambleKey(salt);
    const crypto::TRipemd160Digest keyDigest =
        crypto::Ripemd160({std::span<const uint8_t>(salt),
                           std::span(reinterpret_cast<const uint8_t*>(ScramblePassPhrase.data()),
                                     ScramblePassPhrase.size())});
    // The key's first 20 bytes must equal the digest of the salt followed by the pass phrase, and
    // the last four must be zero.
    EXPECT_TRUE(std::equal(keyDigest.begin(), keyDigest.end(), key.begin()));
    EXPECT_EQ(key[20] | key[21] | key[22] | key[23], 0);
    // Pins the pass phrase length, since a different length would change every key.
    EXPECT_EQ(ScramblePassPhrase.size(), 66u);
}

}  // namespace
}  // namespace shred::testing
