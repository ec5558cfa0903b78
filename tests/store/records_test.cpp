/*
 * Tests the record layer of the store file. TQxRFileHeadItem reads a header in a 17-byte short
 * form or a 50-byte long form, and always writes the long form. TQxRBlockItem reads one record at
 * a given offset (type, name, parent and child offsets, and value) and writes it back. The
 * worked-example bytes from store_test_util are the common input. TQxMemoryStream takes the place
 * of the file, so each test sees the exact bytes a record produces.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "store/qx_format.h"
#include "store/qx_records.h"
#include "store/qx_register.h"
#include "store_test_util.h"

namespace {

using store::TQxMemoryStream;
using store::TQxRBlockItem;
using store::TQxRFileHeadItem;
using store_test::Bytes;

// Loads a header from the start of the given bytes.
TQxRFileHeadItem HeaderOf(Bytes bytes) {
    TQxMemoryStream stream(std::move(bytes));
    TQxRFileHeadItem header;
    header.LoadFromStream(stream);
    return header;
}

// Returns the worked example with its first 15 bytes, the magic, replaced.
Bytes MagicBytes(const char* magic15) {
    Bytes bytes = store_test::WorkedExample();
    std::memcpy(bytes.data(), magic15, 15);
    return bytes;
}

TEST(FileHeader, MagicIsStrippedOfBlankBytesAndCaseSensitive) {
    struct Case {
        const char magic[16];
        bool valid;
    };
    // Each case is checked as written. A leading tab and trailing zero, space and 0x01 bytes are
    // passed over. A change of case, a changed letter or an inner space makes the magic invalid.
    const Case cases[] = {
        {"QxRegister\0\0\0\0\0", true},  {"QxRegister     ", true},
        {" QxRegister\0\0\0\0", true},   {"\tQxRegister\x01\0\0\0", true},
        {"qxregister\0\0\0\0\0", false}, {"QxRegistex\0\0\0\0\0", false},
        {"Qx Register\0\0\0\0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HeaderOf(MagicBytes(c.magic)).MagicIsValid(), c.valid) << c.magic;
    }
}

TEST(FileHeader, ShortFormHasNoCipherFields) {
    Bytes bytes = store_test::WorkedExample();
    // With byte 16, the minor version, at 1, the header is read in its 17-byte short form. Byte 17
    // then belongs to the body, so there is no cipher flag and no digest.
    bytes[16] = 1;
    bytes[17] = 1;  // would mean enciphered in the long form
    TQxMemoryStream stream(bytes);
    TQxRFileHeadItem header;
    header.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), store::kShortHeaderSize);
    EXPECT_EQ(header.BodyStart(), 17);
    EXPECT_EQ(header.Encrypted, 0);
    EXPECT_TRUE(header.PasswordDigest.empty());

    // Minor version 5 selects the 50-byte form: byte 15 is the major version, byte 17 the cipher
    // flag, and bytes 18 to 49 the password digest.
    bytes[16] = 5;
    bytes[17] = 2;
    const TQxRFileHeadItem full = HeaderOf(bytes);
    EXPECT_EQ(full.BodyStart(), 50);
    EXPECT_EQ(full.Encrypted, 2);
    EXPECT_EQ(full.MajorVersion, 1);
    EXPECT_EQ(full.MinorVersion, 5);
}

TEST(FileHeader, AlwaysWritesTheFiftyByteForm) {
    TQxRFileHeadItem header;
    header.Init();
    header.MinorVersion = 1;
    header.PasswordDigest = "   ";  // blank: written as zero bytes
    TQxMemoryStream stream;
    header.SaveToStream(stream);
    ASSERT_EQ(stream.GetSize(), 50);
    // Even with minor version 1, which reads as the short form, the header is written in 50 bytes.
    // The 32 digest bytes are all zero.
    EXPECT_EQ(Bytes(stream.Bytes().begin() + 18, stream.Bytes().end()), Bytes(32, 0));
    EXPECT_EQ(std::memcmp(stream.Bytes().data(), "QxRegister\0\0\0\0\0\x01\x01", 17), 0);
}

TEST(BlockItem, ReadsTheWorkedExampleValue) {
    TQxMemoryStream stream(store_test::WorkedExample());
    TQxRBlockItem item;
    // The record at offset 100 of the worked example is the integer WipingMethod with value 2,
    // whose parent is the key at 75. Loading offset 75 gives that key, whose first and last child
    // are both the record at 100.
    item.LoadFromStream(stream, 100);
    EXPECT_EQ(item.BlockType, store::btInteger);
    EXPECT_EQ(item.Name, "WipingMethod");
    EXPECT_EQ(item.NameLength, 12);
    EXPECT_EQ(item.DataSize, 4u);
    EXPECT_EQ(item.ParentOffset, 75u);
    EXPECT_EQ(std::get<int32_t>(item.Value), 2);
    item.LoadFromStream(stream, 75);
    EXPECT_TRUE(item.IsKey());
    EXPECT_EQ(item.FirstChildOffset, 100u);
    EXPECT_EQ(item.LastChildOffset, 100u);
}

TEST(BlockItem, EveryValueTypeRoundTrips) {
    struct Case {
        uint8_t type;
        store::TQxValue in;
        store::TQxValue out;
        uint32_t dataSize;
    };
    using store::TQxDateTime;
    const Case cases[] = {
        {store::btInteger, int32_t{-7}, int32_t{-7}, 4},
        {store::btInt64, int64_t{1} << 40, int64_t{1} << 40, 8},
        {store::btFloat, 2.5, 2.5, 8},
        {store::btCurrency, store::TQxCurrency{123456}, store::TQxCurrency{123456}, 8},
        // Whole numbers become ten-thousandths, saturating where they do not fit.
        {store::btCurrency, int32_t{-3}, store::TQxCurrency{-30000}, 8},
        {store::btCurrency, INT64_MAX, store::TQxCurrency{INT64_MAX}, 8},
        {store::btCurrency, INT64_MIN, store::TQxCurrency{INT64_MIN}, 8},
        {store::btBoolean, true, true, 1},
        {store::btDate, TQxDateTime{45000.75}, TQxDateTime{45000.0}, 8},
        {store::btDate, TQxDateTime{-1.5}, TQxDateTime{-2.0}, 8},
        {store::btTime, TQxDateTime{45000.75}, TQxDateTime{0.75}, 8},
        {store::btTime, TQxDateTime{-1.25}, TQxDateTime{0.75}, 8},
        {store::btDateTime, TQxDateTime{45000.75}, TQxDateTime{45000.75}, 8},
        {store::btString, std::string("text"), std::string("text"), 4},
        {store::btString, std::string(), std::string(), 0},
    };
    for (const Case& c : cases) {
        TQxMemoryStream stream;
        stream.SetSize(50);
        TQxRBlockItem item;
        item.SetType(c.type);
        item.SetName("V");
        item.SetValue(c.in);
        item.Offset = 50;
        item.SaveToStream(stream);
        // Each record takes 15 bytes plus its data, with the one-byte name "V". An integer saved
        // at offset 50 therefore ends the stream at 50+15+4 = 69.
        EXPECT_EQ(stream.GetSize(), static_cast<int32_t>(50 + 2 + 1 + 12 + c.dataSize));
        TQxRBlockItem back;
        back.LoadFromStream(stream, 50);
        EXPECT_EQ(back.BlockType, c.type);
        EXPECT_EQ(back.DataSize, c.dataSize);
        // Date keeps the floor of the value and Time keeps what lies above that floor. So -1.25 is
        // saved as time 0.75, because its floor is -2.0.
        EXPECT_EQ(back.Value, c.out) << int{c.type};
    }
}

TEST(BlockItem, NamesAreChecked) {
    TQxRBlockItem item;
    // A name with '=' or '.' is refused with the same message every time. 255 bytes is the longest
    // accepted name.
    for (const char* bad : {"a=b", "a.b", "=", "."}) {
        try {
            item.SetName(bad);
            ADD_FAILURE() << bad;
        } catch (const store::ERegisterException& e) {
            EXPECT_STREQ(e.what(), "名称不能包含 '=','.' !");
        }
    }
    EXPECT_THROW(item.SetName(std::string(256, 'n')), store::ERegisterException);
    item.SetName(std::string(255, 'n'));
    EXPECT_EQ(item.NameLength, 255);

    TQxRBlockItem unnamed;
    unnamed.SetType(store::btInteger);
    TQxMemoryStream stream;
    try {
        unnamed.SaveToStream(stream);
        ADD_FAILURE();
    } catch (const store::ERegisterException& e) {
        EXPECT_STREQ(e.what(), "名称不能为空!");
    }
    // An unnamed record is refused before any byte reaches the stream.
    EXPECT_EQ(stream.GetSize(), 0);
}

TEST(BlockItem, StreamDataMovesThroughTheCallersStream) {
    TQxMemoryStream file;
    file.SetSize(50);
    TQxMemoryStream data(Bytes{1, 2, 3, 4, 5});
    TQxRBlockItem item;
    item.SetType(store::btStream);
    item.SetName("S");
    item.Offset = 50;
    // For btStream, the data is read from the stream the caller passes and goes into a caller's
    // stream on load. DataSize records its 5 bytes.
    item.SaveToStream(file, &data);
    EXPECT_EQ(item.DataSize, 5u);
    TQxMemoryStream back;
    TQxRBlockItem read;
    read.LoadFromStream(file, 50, &back);
    EXPECT_EQ(back.Bytes(), data.Bytes());
}

}  // namespace
