/*
 * Serializes the store's header and tree records to and from a TQxStream in little-endian byte
 * order, one field at a time through small read and write helpers. The header is always written in
 * its long form at offset 0, while reading also accepts the short form when the minor version
 * predates the cipher fields. A record starts with its type byte, a name-length byte and the name,
 * then its parent and next offsets; a key adds first- and last-child offsets, and a value adds a
 * 32-bit data size followed by the data. Links can be read or rewritten alone, so tree walks and
 * relinking need not touch value data.
 */
#include "store/qx_records.h"

#include <cmath>
#include <cstring>

#include "store/qx_format.h"
#include "store/qx_messages.h"
#include "store/qx_register.h"

namespace store {

namespace {

// Every control byte and the space count as blank; bytes at or above 0x80 are kept, so multibyte
// UTF-8 text is never trimmed.
bool IsBlankByte(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Trims blank bytes from both ends only; an all-blank input gives an empty string.
std::string StripBlankBytes(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlankByte(text[begin])) ++begin;
    while (end > begin && IsBlankByte(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

uint8_t ReadByte(TQxStream& stream) {
    uint8_t byte = 0;
    stream.ReadBuffer(&byte, 1);
    return byte;
}

// Assembles the bytes least significant first, so the file layout does not depend on the host's
// byte order: bytes 01 02 00 00 give 0x0201, that is 513.
uint32_t ReadU32(TQxStream& stream) {
    uint8_t bytes[4];
    stream.ReadBuffer(bytes, 4);
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// The low word comes first in the stream, so the two reads must stay in this order.
uint64_t ReadU64(TQxStream& stream) {
    const uint64_t low = ReadU32(stream);
    return low | uint64_t{ReadU32(stream)} << 32;
}

// The raw bits are moved with memcpy rather than through a cast pointer, which keeps the
// conversion well defined.
double ReadDouble(TQxStream& stream) {
    const uint64_t bits = ReadU64(stream);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The length comes from the file, so callers holding an unchecked size test it with
// RequireDataInStream before calling this.
std::string ReadText(TQxStream& stream, uint32_t length) {
    std::string text(length, '\0');
    stream.ReadBuffer(text.data(), static_cast<int32_t>(length));
    return text;
}

void WriteByte(TQxStream& stream, uint8_t byte) {
    stream.WriteBuffer(&byte, 1);
}

// Mirror of ReadU32: least significant byte first.
void WriteU32(TQxStream& stream, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    stream.WriteBuffer(bytes, 4);
}

void WriteU64(TQxStream& stream, uint64_t value) {
    WriteU32(stream, static_cast<uint32_t>(value));
    WriteU32(stream, static_cast<uint32_t>(value >> 32));
}

void WriteDouble(TQxStream& stream, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteU64(stream, bits);
}

// A data size that runs past the end of the stream marks a damaged file; it
// is refused before anything is allocated for it.
void RequireDataInStream(TQxStream& stream, uint32_t dataSize) {
    // 64-bit arithmetic keeps a claimed size near 4 GiB from wrapping. For example, with size 100
    // and position 90 the remainder is 10, so a claimed size of 11 throws.
    const int64_t left = int64_t{stream.GetSize()} - stream.Position();
    if (int64_t{dataSize} > left) throw ERegisterException(msg::kRootKeyDamaged);
}

}  // namespace

void TQxRFileHeadItem::Init() {
    Magic = kMagicText;
    MajorVersion = kMajorVersion;
    MinorVersion = kMinorVersion;
    Encrypted = 0;
    PasswordDigest.clear();
}

// The cipher fields are reset first, so a short-form header (minor version below
// kMinorWithCipherFields) reads as plain with an empty digest.
void TQxRFileHeadItem::LoadFromStream(TQxStream& stream) {
    stream.SetPosition(0);
    Magic = ReadText(stream, kMagicSize);
    MajorVersion = ReadByte(stream);
    MinorVersion = ReadByte(stream);
    Encrypted = 0;
    PasswordDigest.clear();
    if (MinorVersion >= kMinorWithCipherFields) {
        Encrypted = ReadByte(stream);
        PasswordDigest = ReadText(stream, kDigestSize);
    }
}

// Fields go to fixed slots of a zero-filled buffer: the magic from byte 0 (cut to kMagicSize), the
// versions at 15 and 16, the cipher flag at 17 and the digest from 18. Anything shorter than its
// slot stays zero-padded.
void TQxRFileHeadItem::SaveToStream(TQxStream& stream) const {
    uint8_t bytes[kHeaderSize] = {};
    std::memcpy(bytes, Magic.data(), std::min<size_t>(Magic.size(), kMagicSize));
    bytes[15] = MajorVersion;
    bytes[16] = MinorVersion;
    bytes[17] = Encrypted;
    // An all-blank digest is left as zeros rather than copied.
    if (!StripBlankBytes(PasswordDigest).empty()) {
        std::memcpy(bytes + 18, PasswordDigest.data(),
                    std::min<size_t>(PasswordDigest.size(), kDigestSize));
    }
    stream.SetPosition(0);
    stream.WriteBuffer(bytes, kHeaderSize);
}

bool TQxRFileHeadItem::MagicIsValid() const {
    return StripBlankBytes(Magic) == kMagicText;
}

// Uses the same minor-version test as LoadFromStream, so the body start always matches the header
// form that was read.
int32_t TQxRFileHeadItem::BodyStart() const {
    return MinorVersion >= kMinorWithCipherFields ? kHeaderSize : kShortHeaderSize;
}

void TQxRBlockItem::Clear() {
    NextOffset = FirstChildOffset = ParentOffset = LastChildOffset = 0;
    Name.clear();
    NameLength = 0;
    BlockType = btNone;
    // Value returns to the number 0, the same default that ReadValue hands out for a missing
    // value.
    Value = int32_t{0};
    Offset = 0;
    DataSize = 0;
    Path.clear();
}

// Codes not listed (keys, streams, unknown codes) keep whatever DataSize held. A string starts at
// 0 until SetValue supplies its length.
void TQxRBlockItem::SetType(uint8_t code) {
    BlockType = code;
    switch (code) {
        case btInteger:
            DataSize = 4;
            break;
        case btInt64:
        case btFloat:
        case btCurrency:
        case btDate:
        case btTime:
        case btDateTime:
            DataSize = 8;
            break;
        case btBoolean:
            DataSize = 1;
            break;
        case btString:
            DataSize = 0;
            break;
        default:
            break;
    }
}

void TQxRBlockItem::SetName(const std::string& name) {
    // Both checks run before any assignment, so a rejected name leaves the item unchanged. The
    // length must fit the one-byte length field.
    if (name.find_first_of("=.") != std::string::npos) throw ERegisterException(msg::kNameInvalid);
    if (name.size() > kMaxNameLength) throw ERegisterException(msg::kNameTooLong);
    Name = name;
    NameLength = static_cast<uint8_t>(name.size());
}

void TQxRBlockItem::SetValue(const TQxValue& value) {
    Value = value;
    if (BlockType == btString) DataSize = static_cast<uint32_t>(ValueAsString(value).size());
}

void TQxRBlockItem::LoadLinksFromStream(TQxStream& stream, uint32_t atOffset) {
    // Clear comes first so that fields this record form lacks (child offsets for values, DataSize
    // for keys) read as 0.
    Clear();
    Offset = atOffset;
    // An offset above INT32_MAX cannot be reached in the 32-bit stream and counts as a read error.
    if (atOffset > static_cast<uint32_t>(INT32_MAX)) throw EReadError();
    stream.SetPosition(static_cast<int32_t>(atOffset));
    BlockType = ReadByte(stream);
    NameLength = ReadByte(stream);
    // SaveToStream refuses empty names, so a zero length can only come from a damaged file.
    if (NameLength == 0) throw ERegisterException(msg::kRootKeyDamaged);
    Name = ReadText(stream, NameLength);
    ParentOffset = ReadU32(stream);
    NextOffset = ReadU32(stream);
    if (BlockType == btKey) {
        FirstChildOffset = ReadU32(stream);
        LastChildOffset = ReadU32(stream);
    } else {
        DataSize = ReadU32(stream);
    }
}

void TQxRBlockItem::LoadFromStream(TQxStream& stream, uint32_t atOffset, TQxStream* dataStream) {
    // The stream is left just after the links and data size, where value data starts, so each case
    // below reads straight on.
    LoadLinksFromStream(stream, atOffset);
    switch (BlockType) {
        case btInteger:
            Value = static_cast<int32_t>(ReadU32(stream));
            break;
        case btInt64:
            Value = static_cast<int64_t>(ReadU64(stream));
            break;
        case btFloat:
            Value = ReadDouble(stream);
            break;
        case btCurrency:
            Value = TQxCurrency{static_cast<int64_t>(ReadU64(stream))};
            break;
        case btDate:
        case btTime:
        case btDateTime:
            Value = TQxDateTime{ReadDouble(stream)};
            break;
        case btBoolean:
            Value = ReadByte(stream) != 0;
            break;
        case btString:
            // The size is checked before the string is allocated, so a damaged size cannot request
            // an enormous buffer.
            RequireDataInStream(stream, DataSize);
            Value = ReadText(stream, DataSize);
            break;
        case btStream:
            if (dataStream != nullptr) {
                RequireDataInStream(stream, DataSize);
                // The target is sized to exactly DataSize before the copy, so no bytes from an
                // earlier load remain. Its position is reset to 0 afterwards for the caller.
                dataStream->SetSize(static_cast<int32_t>(DataSize));
                dataStream->SetPosition(0);
                if (DataSize > 0) dataStream->CopyFrom(stream, static_cast<int32_t>(DataSize));
                dataStream->SetPosition(0);
            }
            break;
        default:
            break;
    }
}

// Offset must already be set by the caller; the whole record is rewritten from the type byte on.
void TQxRBlockItem::SaveToStream(TQxStream& stream, TQxStream* dataStream) {
    if (Name.empty()) throw ERegisterException(msg::kNameEmpty);
    if (BlockType == btNone || BlockType == btDeleted) return;
    if (Offset > static_cast<uint32_t>(INT32_MAX)) throw EWriteError();
    stream.SetPosition(static_cast<int32_t>(Offset));
    WriteByte(stream, BlockType);
    WriteByte(stream, static_cast<uint8_t>(Name.size()));
    stream.WriteBuffer(Name.data(), static_cast<int32_t>(Name.size()));
    WriteU32(stream, ParentOffset);
    WriteU32(stream, NextOffset);
    if (BlockType == btKey) {
        WriteU32(stream, FirstChildOffset);
        WriteU32(stream, LastChildOffset);
        return;
    }
    // For strings and streams DataSize is recomputed from the actual content, so the length field
    // always matches the bytes that follow.
    std::string text;
    if (BlockType == btString) {
        text = ValueAsString(Value);
        DataSize = static_cast<uint32_t>(text.size());
    }
    if (BlockType == btStream && dataStream != nullptr) {
        DataSize = static_cast<uint32_t>(dataStream->GetSize());
    }
    WriteU32(stream, DataSize);
    switch (BlockType) {
        case btInteger:
            WriteU32(stream, static_cast<uint32_t>(ValueAsInt32(Value)));
            break;
        case btInt64:
            WriteU64(stream, static_cast<uint64_t>(ValueAsInt64(Value)));
            break;
        case btFloat:
        case btDateTime:
            WriteDouble(stream, ValueAsDouble(Value));
            break;
        case btCurrency:
            WriteU64(stream, static_cast<uint64_t>(ValueAsCurrency(Value).tenThousandths));
            break;
        case btBoolean:
            WriteByte(stream, ValueAsBool(Value) ? 1 : 0);
            break;
        // A date keeps only whole days: 45000.75 is written as 45000.0.
        case btDate:
            WriteDouble(stream, std::floor(ValueAsDouble(Value)));
            break;
        // A time keeps only the fraction of a day: 45000.75 is written as 0.75, and floor turns
        // -1.25 into 0.75 as well.
        case btTime: {
            const double days = ValueAsDouble(Value);
            WriteDouble(stream, days - std::floor(days));
            break;
        }
        case btString:
            stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
            break;
        case btStream:
            if (dataStream != nullptr) {
                const int32_t start = stream.Position();
                stream.CopyFrom(*dataStream, 0);
                // The position is set to start plus DataSize, so the stream ends just past the
                // data whatever the copy left behind.
                stream.SetPosition(start + static_cast<int32_t>(DataSize));
            }
            break;
        default:
            break;
    }
}

void TQxRBlockItem::SaveLinksToStream(TQxStream& stream) const {
    // The links follow the type byte, the length byte and the name. For example, a record at 50
    // with a 4-byte name has its parent offset at 50 + kRecordPrefixSize + 4.
    const int64_t links = int64_t{Offset} + kRecordPrefixSize + NameLength;
    if (links > INT32_MAX) throw EWriteError();
    stream.SetPosition(static_cast<int32_t>(links));
    WriteU32(stream, ParentOffset);
    WriteU32(stream, NextOffset);
    if (BlockType == btKey) {
        WriteU32(stream, FirstChildOffset);
        WriteU32(stream, LastChildOffset);
    }
}

std::string TQxRBlockItem::FullPath() const {
    return Path.empty() ? Name : Path + "." + Name;
}

}  // namespace store
