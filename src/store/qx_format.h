// Byte layout of the store file. All integers are little-endian; offsets are
// 32-bit byte positions from the start of the file, 0 meaning "none".
//
// Header: Magic (15) | MajorVersion (1) | MinorVersion (1)
//         | Encrypted (1) | PasswordDigest (32)        -- last two when Minor >= 2
// Record: BlockType (1) | NameLength (1) | Name (NameLength)
//         | ParentOffset (4) | NextOffset (4)
//         | FirstChildOffset (4) | LastChildOffset (4)  -- keys
//         | DataSize (4) | Data (DataSize)             -- values
#pragma once

#include <cstdint>

namespace store {

constexpr char kMagicText[] = "QxRegister";
constexpr int kMagicSize = 15;
constexpr uint8_t kMajorVersion = 1;
constexpr uint8_t kMinorVersion = 5;
// Minor versions below this have the short header without the cipher fields.
constexpr uint8_t kMinorWithCipherFields = 2;
constexpr int kShortHeaderSize = 17;
constexpr int kHeaderSize = 50;
constexpr int kDigestSize = 32;

constexpr int kMaxNameLength = 255;
constexpr int kRecordPrefixSize = 2;  // type and name length
constexpr int kKeyLinksSize = 16;     // parent, next, first child, last child
constexpr int kValueLinksSize = 12;   // parent, next, data size
// The smallest record the file can hold: a value with a one-byte name.
constexpr int kMinRecordSize = kRecordPrefixSize + 1 + kValueLinksSize;

constexpr char kRootKeyName[] = "RootKey";

}  // namespace store
