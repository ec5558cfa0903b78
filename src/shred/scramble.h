// The NSA method: the file's content is replaced in place by AES-192
// ciphertext under a key derived afresh for every file, then the file is
// deleted.
//
// Layout while it runs: a 24-byte header, salt (8 bytes) then IV (16 bytes),
// is written over the head of the file (a shorter file grows to 24 bytes);
// then the whole file, header included, is encrypted in 8192-byte chunks as
// one CBC chain (see cbc_chain.h), every chunk written back where it was read.
// Key: RIPEMD-160(salt, ScramblePassPhrase) followed by four zero bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "shred/cbc_chain.h"
#include "shred/cipher.h"
#include "shred/wipe_types.h"

namespace shred {

inline constexpr std::string_view ScramblePassPhrase =
    "!*&%^#dilrvrmbaaqbcfbzfbxqqfzjqb3476301690,;@$)('{}<>~EI9*=VUFLSIJ";
constexpr size_t kScrambleChunkSize = 8192;
constexpr size_t kScrambleSaltSize = 8;
constexpr int64_t kScrambleSaltOffset = 0;
constexpr int64_t kScrambleIvOffset = 8;
constexpr int64_t kScrambleHeaderSize = 24;

using TScrambleSalt = std::array<uint8_t, kScrambleSaltSize>;

class TTarget;
// The NSA branch on a file the dispatch holds already.
bool WipeNSA(TTarget& target, const TWipeProgressEvent& onProgress);

// NSA branch of the dispatch: clears the attributes, scrambles, and deletes
// the file when the scramble succeeded (the delete's outcome is not looked
// at); otherwise puts the exact mode back and leaves the file.
bool WipeFileNSA(const std::string& path, const TWipeProgressEvent& onProgress);

// True when the file is gone or there was no file of that name (a folder
// counts as none); false when the delete was refused, and the attributes
// are then as they were.
bool DeleteFileResetAttributes(const std::string& path);

// True only when the header was written and every chunk read, encrypted,
// written back and flushed to disk, without a cancel request. Salt and IV
// come from the operating system's secure random source. Reports the share
// of bytes read before every full chunk and after the tail, then 100.
// Whatever was appended while the chunks ran is scrambled too; a file that
// keeps growing gives false.
// A cancel request stops before the next full chunk and makes the result
// false. Never raises.
bool ScrambleFile(const std::string& path, const TWipeProgressEvent& onProgress);

class TDigestContent;
// The chunk loop on an open read/write file whose header is in place.
// Returns the number of bytes read. Raises platform::EOSError when a read,
// or a write of an encrypted chunk, fails or comes up short. Every chunk
// written is handed to written too, when there is one.
uint64_t EncryptChunks(platform::File& file, TCbcChain& chain, const TWipeProgressEvent& onProgress,
                       bool& cancel, TDigestContent* written = nullptr);

// The 20 digest bytes of RIPEMD-160(salt, ScramblePassPhrase), then zeros.
crypto::TAes192Key ScrambleKey(const TScrambleSalt& salt);

}  // namespace shred
