#include "shred/scramble.h"

#include <algorithm>
#include <array>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/runtime.h"
#include "platform/writeback.h"
#include "shred/report.h"

namespace shred {
namespace {

using TChunkBuffer = std::array<uint8_t, kScrambleChunkSize>;

// Encrypted chunks are handed to the disk in runs of this many bytes while
// the loop goes on, so the final flush has little left to wait for.
constexpr int64_t kWriteBackRun = int64_t{1} << 20;

// The per-file secrets, wiped on every way out.
struct TScrambleSecrets {
    TScrambleSalt salt{};
    crypto::TAesBlock iv{};
    crypto::TAes192Key key{};
    ~TScrambleSecrets() {
        crypto::SecureWipe(salt.data(), salt.size());
        crypto::SecureWipe(iv.data(), iv.size());
        crypto::SecureWipe(key.data(), key.size());
    }
};

void DrawSecureBytes(uint8_t* data, size_t size) {
    if (!platform::SecureRandomBytes(data, size)) {
        throw platform::EOSError(platform::kErrorReadFault, "no secure random bytes");
    }
}

void WriteAllAt(platform::File& file, int64_t offset, const uint8_t* data, size_t size) {
    if (file.WriteAt(offset, data, size) != static_cast<int64_t>(size)) {
        throw platform::EOSError(file.LastError(), "cannot write the scrambled file");
    }
}

size_t ReadChunk(platform::File& file, int64_t offset, TChunkBuffer& buffer, size_t length) {
    const int64_t n = file.ReadAt(offset, buffer.data(), length);
    if (n < 0) throw platform::EOSError(file.LastError(), "cannot read the file");
    return static_cast<size_t>(n);
}

void EncryptInPlace(platform::File& file, TCbcChain& chain, int64_t offset, TChunkBuffer& buffer,
                    size_t length) {
    chain.Encrypt(buffer.data(), length);
    WriteAllAt(file, offset, buffer.data(), length);
}

int32_t PercentRead(uint64_t read, int64_t size) {
    return static_cast<int32_t>(static_cast<double>(read) * 100.0 / static_cast<double>(size));
}

}  // namespace

bool WipeFileNSA(const std::string& path, const TWipeProgressEvent& onProgress) {
    const uint32_t kept = platform::GetFileAttributes(path);
    platform::SetFileAttributes(path, 0);
    const bool ok = ScrambleFile(path, onProgress);
    if (ok) {
        DeleteFileResetAttributes(path);
    } else if (kept != platform::kInvalidAttributes) {
        platform::SetFileAttributes(path, kept);
    }
    return ok;
}

bool DeleteFileResetAttributes(const std::string& path) {
    if (!platform::FileExists(path)) return true;
    const uint32_t kept = platform::GetFileAttributes(path);
    platform::SetFileAttributes(path, 0);
    if (platform::DeleteFile(path)) return true;
    if (kept != platform::kInvalidAttributes) platform::SetFileAttributes(path, kept);
    return false;
}

bool ScrambleFile(const std::string& path, const TWipeProgressEvent& onProgress) {
    bool cancel = false;
    try {
        uint32_t error = 0;
        platform::File file = platform::File::Open(path, platform::FileAccess::kReadWrite,
                                                   platform::FileDisposition::kOpenExisting,
                                                   platform::kFileFlagNone, error);
        if (!file.IsOpen()) return false;
        TScrambleSecrets secrets;
        DrawSecureBytes(secrets.salt.data(), secrets.salt.size());
        WriteAllAt(file, kScrambleSaltOffset, secrets.salt.data(), secrets.salt.size());
        secrets.key = ScrambleKey(secrets.salt);
        DrawSecureBytes(secrets.iv.data(), secrets.iv.size());
        WriteAllAt(file, kScrambleIvOffset, secrets.iv.data(), secrets.iv.size());
        {
            crypto::TAes192 cipher(secrets.key);
            TCbcChain chain(cipher, secrets.iv);
            EncryptChunks(file, chain, onProgress, cancel);
        }
        // Deleting the file before the ciphertext reached the disk would
        // leave the original content in the freed blocks.
        if (!file.Flush() || !file.Close()) return false;
        if (cancel) return false;
        Report(onProgress, 100, cancel);
        return true;
    } catch (...) {
        return false;
    }
}

uint64_t EncryptChunks(platform::File& file, TCbcChain& chain, const TWipeProgressEvent& onProgress,
                       bool& cancel) {
    const int64_t size = file.Size();
    if (size < 0) throw platform::EOSError(file.LastError(), "cannot read the file size");
    const int64_t chunkSize = static_cast<int64_t>(kScrambleChunkSize);
    const int64_t count = size / chunkSize;
    const size_t tail = static_cast<size_t>(size % chunkSize);
    TChunkBuffer buffer;
    uint64_t read = 0;
    for (int64_t k = 0; k < count; ++k) {
        Report(onProgress, PercentRead(read, size), cancel);
        if (cancel) return read;
        const int64_t offset = k * chunkSize;
        const size_t n = ReadChunk(file, offset, buffer, kScrambleChunkSize);
        read += n;
        EncryptInPlace(file, chain, offset, buffer, n);
        const int64_t end = offset + chunkSize;
        if (end % kWriteBackRun == 0) {
            platform::StartWriteBack(file, end - kWriteBackRun, kWriteBackRun);
        }
    }
    if (tail == 0 || cancel) return read;
    const int64_t offset = count * chunkSize;
    const size_t n = ReadChunk(file, offset, buffer, tail);
    read += n;
    // The tail is scrambled whatever this call answers.
    Report(onProgress, PercentRead(read, size), cancel);
    EncryptInPlace(file, chain, offset, buffer, n);
    return read;
}

crypto::TAes192Key ScrambleKey(const TScrambleSalt& salt) {
    crypto::TRipemd160Digest digest = crypto::Ripemd160(
        {std::span<const uint8_t>(salt),
         std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ScramblePassPhrase.data()),
                                  ScramblePassPhrase.size())});
    crypto::TAes192Key key{};
    std::copy(digest.begin(), digest.end(), key.begin());
    crypto::SecureWipe(digest.data(), digest.size());
    return key;
}

}  // namespace shred
