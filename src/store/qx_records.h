// In-memory forms of the store file's header and records; they read and
// write themselves at their place in a stream (layout in qx_format.h).
#pragma once

#include <cstdint>
#include <string>

#include "store/qx_stream.h"
#include "store/qx_value.h"

namespace store {

class TQxRFileHeadItem {
  public:
    std::string Magic;  // up to 15 bytes as read, zero bytes included
    uint8_t MinorVersion = 0;
    uint8_t MajorVersion = 0;
    uint8_t Encrypted = 0;
    std::string PasswordDigest;

    // The header of a new store: "QxRegister", 1.5, plain.
    void Init();
    // Reads from offset 0; leaves the stream just after the header (17 or 50),
    // where the root record starts.
    void LoadFromStream(TQxStream& stream);
    // Writes the 50-byte form at offset 0, whatever MinorVersion holds.
    void SaveToStream(TQxStream& stream) const;

    // Magic with leading and trailing bytes <= 0x20 stripped equals
    // "QxRegister" exactly.
    bool MagicIsValid() const;
    // Offset of the root record for this header's form.
    int32_t BodyStart() const;
};

class TQxRBlockItem {
  public:
    uint32_t NextOffset = 0;
    uint32_t FirstChildOffset = 0;
    uint32_t ParentOffset = 0;
    uint32_t LastChildOffset = 0;
    std::string Name;
    uint8_t BlockType = btNone;
    TQxValue Value;
    uint32_t Offset = 0;
    uint8_t NameLength = 0;
    uint32_t DataSize = 0;
    std::string Path;  // dotted ancestor names below the root; memory only

    void Clear();
    // Stores the code and the default DataSize of its type.
    void SetType(uint8_t code);
    // Throws ERegisterException for a name with "=" or ".", or longer than
    // 255 bytes; nothing is stored then.
    void SetName(const std::string& name);
    // Stores the value; a string also sets DataSize to its length.
    void SetValue(const TQxValue& value);

    // Reads the record at atOffset. Stream data is copied into dataStream
    // when one is given and skipped otherwise. A name length of 0 or a data
    // size that runs past the stream's end throws ERegisterException with the
    // damaged-file message; a record cut short throws EReadError.
    void LoadFromStream(TQxStream& stream, uint32_t atOffset, TQxStream* dataStream = nullptr);
    // Reads the record at atOffset without its data: type, name, links and
    // (for values) DataSize; Value stays the number 0. Passing a record on a
    // walk along links so costs the same whatever data it claims.
    void LoadLinksFromStream(TQxStream& stream, uint32_t atOffset);
    // Writes the record at Offset; btNone and btDeleted write nothing.
    // Throws ERegisterException for an empty name.
    void SaveToStream(TQxStream& stream, TQxStream* dataStream = nullptr);
    // Rewrites only the links of the record at Offset (its parent and next
    // offsets, and a key's child offsets); its name and data stay as they are.
    void SaveLinksToStream(TQxStream& stream) const;

    bool IsKey() const { return BlockType == btKey; }
    // Path and name joined with "."; just the name when Path is empty.
    std::string FullPath() const;
};

}  // namespace store
