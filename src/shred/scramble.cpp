/*
 * Replaces a held file's content in place with AES-192 CBC ciphertext and then removes the file.
 * ScrambleHeld opens the file and writes a fresh salt and IV over its head. It then derives the
 * key from the salt, runs EncryptChunks and then EncryptGrowth on one continuing chain, and
 * flushes, closes and verifies against the ciphertext's digest. WipeNSA wraps this by clearing the
 * attributes before, then removing the name or restoring the mode after. ScrambleHeld catches any
 * exception and records it as the file's not-erased cause.
 */
#include "shred/scramble.h"

#include <algorithm>
#include <array>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/runtime.h"
#include "platform/writeback.h"
#include "shred/report.h"
#include "shred/target.h"
#include "shred/verify.h"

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
    // Runs on a thrown exception as on a normal return, so the salt, IV and key are wiped either
    // way.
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
    // A short write counts as a failure, just like a failed one.
    if (file.WriteAt(offset, data, size) != static_cast<int64_t>(size)) {
        throw platform::EOSError(file.LastError(), "cannot write the scrambled file");
    }
}

size_t ReadChunk(platform::File& file, int64_t offset, TChunkBuffer& buffer, size_t length) {
    // May return fewer bytes than asked, and 0 at the end of the file; only a negative count
    // raises.
    const int64_t n = file.ReadAt(offset, buffer.data(), length);
    if (n < 0) throw platform::EOSError(file.LastError(), "cannot read the file");
    return static_cast<size_t>(n);
}

void EncryptInPlace(platform::File& file, TCbcChain& chain, int64_t offset, TChunkBuffer& buffer,
                    size_t length, TDigestContent* written) {
    // The digest is fed the ciphertext just written, so it describes the bytes now in the file,
    // not the original content.
    chain.Encrypt(buffer.data(), length);
    WriteAllAt(file, offset, buffer.data(), length);
    if (written) written->Wrote(buffer.data(), length);
}

int32_t PercentRead(uint64_t read, int64_t size) {
    // Called only from EncryptChunks once the size has given at least one chunk or a tail, so size
    // is above zero.
    return static_cast<int32_t>(static_cast<double>(read) * 100.0 / static_cast<double>(size));
}

// Clears the attributes and unlinks the name; puts the exact mode back when
// the unlink is refused (restoreError: why that failed too, or 0).
bool RemoveResettingAttributes(platform::HeldEntry& entry, uint32_t& restoreError) {
    restoreError = 0;
    // The mode is read before the attributes are cleared, so a refused unlink gets the exact
    // earlier mode back.
    const uint32_t keptMode = entry.Status().mode;
    entry.SetAttributes(0);
    if (entry.Remove()) return true;
    entry.RestoreMode(keptMode, &restoreError);
    return false;
}

// Rounds of scrambling what a writer appends meanwhile before the file may
// be deleted; a file that keeps growing is not reported erased.
constexpr int kGrowthRounds = 3;

// Scrambles [from, to) in chunks, continuing the chain; no progress reports.
void EncryptRange(platform::File& file, TCbcChain& chain, int64_t from, int64_t to,
                  TDigestContent* written) {
    TChunkBuffer buffer;
    for (int64_t offset = from; offset < to;) {
        const size_t length = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(kScrambleChunkSize), to - offset));
        const size_t n = ReadChunk(file, offset, buffer, length);
        if (n == 0) break;
        EncryptInPlace(file, chain, offset, buffer, n, written);
        offset += static_cast<int64_t>(n);
    }
}

// After the chunk loop: scrambles whatever was appended while it ran.
bool EncryptGrowth(platform::File& file, TCbcChain& chain, int64_t size, TDigestContent* written) {
    // Checks the size up to four times and encrypts up to three appended ranges on the same chain.
    // Example: a file that grew at every check is encrypted three more times and then gives false.
    for (int round = 0; round <= kGrowthRounds; ++round) {
        const int64_t now = file.Size();
        if (now < 0) throw platform::EOSError(file.LastError(), "cannot read the file size");
        if (now <= size) return true;
        if (round == kGrowthRounds) break;
        EncryptRange(file, chain, size, now, written);
        size = now;
    }
    return false;
}

// The scramble of a held file: true only when every byte was scrambled and
// flushed without a cancel request. Never raises.
bool ScrambleHeld(TTarget& target, const TWipeProgressEvent& onProgress) {
    bool cancel = false;
    platform::File file;
    TDigestContent written;
    try {
        uint32_t error = 0;
        file = target.Entry().OpenForIo(platform::FileAccess::kReadWrite, platform::kFileFlagNone,
                                        error);
        if (!file.IsOpen()) {
            target.NotErased("cannot open the file", error);
            return false;
        }
        target.MapBeforeOverwrite(file);
        TScrambleSecrets secrets;
        DrawSecureBytes(secrets.salt.data(), secrets.salt.size());
        // The salt lands at offset 0 and the IV at offset 8 before any chunk is read, so the chunk
        // loop encrypts this header along with the content.
        WriteAllAt(file, kScrambleSaltOffset, secrets.salt.data(), secrets.salt.size());
        secrets.key = ScrambleKey(secrets.salt);
        DrawSecureBytes(secrets.iv.data(), secrets.iv.size());
        WriteAllAt(file, kScrambleIvOffset, secrets.iv.data(), secrets.iv.size());
        bool grewTooMuch = false;
        {
            crypto::TAes192 cipher(secrets.key);
            TCbcChain chain(cipher, secrets.iv);
            // The size is taken after the header was written, so a file shorter than the header
            // already counts its grown length.
            const int64_t size = file.Size();
            EncryptChunks(file, chain, onProgress, cancel, &written);
            grewTooMuch = !cancel && !EncryptGrowth(file, chain, size, &written);
        }
        // Deleting the file before the ciphertext reached the disk would
        // leave the original content in the freed blocks.
        if (!file.Flush()) {
            target.NotErased("cannot write the scrambled file", file.LastError());
            return false;
        }
        // The place of the overwrite is checked only for a complete scramble; a cancelled or still
        // growing file is reported below anyway.
        if (!cancel && !grewTooMuch) target.CheckOverwritePlace(file);
        if (!file.Close()) {
            target.NotErased("cannot write the scrambled file", file.LastError());
            return false;
        }
        // Cancel and growth are reported only after the flush and close, so what was scrambled
        // reaches the disk either way.
        if (cancel) {
            target.NotErased("cancelled; the file is left partly scrambled");
            return false;
        }
        if (grewTooMuch) {
            target.NotErased("the file kept growing while it was scrambled; not erased");
            return false;
        }
        if (!target.VerifyWritten(written)) return false;
        Report(onProgress, 100, cancel);
        return true;
    } catch (const std::exception& error) {
        target.NotErased(error.what());
        return false;
    } catch (...) {
        target.NotErased("cannot scramble the file: unexpected error");
        return false;
    }
}

}  // namespace

bool WipeNSA(TTarget& target, const TWipeProgressEvent& onProgress) {
    platform::HeldEntry& entry = target.Entry();
    // The mode is kept before the attributes are cleared, so a failed scramble can put it back.
    const uint32_t keptMode = entry.Status().mode;
    entry.SetAttributes(0);
    const bool ok = ScrambleHeld(target, onProgress);
    if (ok) {
        uint32_t restoreError = 0;
        if (RemoveResettingAttributes(entry, restoreError)) {
            target.Erased();
        } else {
            target.NotErased("scrambled, but the name could not be removed");
            if (restoreError != 0) target.ModeNotRestored(restoreError);
        }
    } else {
        // After a failed scramble the file stays under its name with its mode restored;
        // ScrambleHeld has already recorded why.
        target.RestoreMode(keptMode);
    }
    return ok;
}

bool WipeFileNSA(const std::string& path, const TWipeProgressEvent& onProgress) {
    TTarget target(TWipeOptions{}, nullptr);
    if (target.Hold(path) != platform::kErrorSuccess) return false;
    return WipeNSA(target, onProgress);
}

bool DeleteFileResetAttributes(const std::string& path) {
    uint32_t error = 0;
    platform::HeldEntry entry = platform::HeldEntry::Hold(path, error);
    // No file of that name (a folder counts as none): nothing to delete.
    if (!entry.IsHeld() || entry.Kind() == platform::EntryKind::kDirectory) return true;
    uint32_t restoreError = 0;
    return RemoveResettingAttributes(entry, restoreError);
}

bool ScrambleFile(const std::string& path, const TWipeProgressEvent& onProgress) {
    TTarget target(TWipeOptions{}, nullptr);
    if (target.Hold(path) != platform::kErrorSuccess) return false;
    return ScrambleHeld(target, onProgress);
}

uint64_t EncryptChunks(platform::File& file, TCbcChain& chain, const TWipeProgressEvent& onProgress,
                       bool& cancel, TDigestContent* written) {
    const int64_t size = file.Size();
    if (size < 0) throw platform::EOSError(file.LastError(), "cannot read the file size");
    const int64_t chunkSize = static_cast<int64_t>(kScrambleChunkSize);
    // Example: 20,000 bytes give two full chunks and a 3,616-byte tail.
    const int64_t count = size / chunkSize;
    const size_t tail = static_cast<size_t>(size % chunkSize);
    TChunkBuffer buffer;
    uint64_t read = 0;
    for (int64_t k = 0; k < count; ++k) {
        Report(onProgress, PercentRead(read, size), cancel);
        // A cancel stops before the next full chunk is read and returns the bytes read so far.
        if (cancel) return read;
        const int64_t offset = k * chunkSize;
        const size_t n = ReadChunk(file, offset, buffer, kScrambleChunkSize);
        read += n;
        EncryptInPlace(file, chain, offset, buffer, n, written);
        const int64_t end = offset + chunkSize;
        // Every 128 chunks, at each MiB boundary, the MiB just written is handed to write-back; a
        // remainder that does not reach a boundary waits for the final flush.
        if (end % kWriteBackRun == 0) {
            platform::StartWriteBack(file, end - kWriteBackRun, kWriteBackRun);
        }
    }
    if (tail == 0 || cancel) return read;
    // The tail follows the last full chunk, at the offset counted in whole chunks.
    const int64_t offset = count * chunkSize;
    const size_t n = ReadChunk(file, offset, buffer, tail);
    read += n;
    // The tail is scrambled whatever this call answers.
    Report(onProgress, PercentRead(read, size), cancel);
    EncryptInPlace(file, chain, offset, buffer, n, written);
    return read;
}

// The 20 digest bytes fill the front of a zero-initialized 24-byte key, leaving the last four
// bytes zero, and the digest is wiped once it has been copied.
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
