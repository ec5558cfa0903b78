// Record type codes of the store file and the tagged value a value record
// carries in memory.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace store {

// Record type codes as stored in the first byte of every record.
enum TQxRBlockType : uint8_t {
    btNone = 0,       // cleared item in memory; never written
    btDeleted = 1,    // item being removed, in memory only; never written
    btKey = 2,        // key: child links instead of data
    btInteger = 3,    // signed 32-bit
    btInt64 = 4,      // signed 64-bit
    btFloat = 5,      // IEEE double
    btCurrency = 6,   // signed 64-bit count of ten-thousandths
    btBoolean = 7,    // one byte, non-zero reads as true
    btDate = 8,       // double day number, integral part only
    btTime = 9,       // double fraction of a day
    btDateTime = 10,  // double day number with fraction
    btStream = 11,    // raw bytes
    btString = 12,    // text bytes, no prefix, no terminator
};

// Fixed-point amount: a count of ten-thousandths.
struct TQxCurrency {
    int64_t tenThousandths = 0;
    bool operator==(const TQxCurrency&) const = default;
};

// Day number counted from 30 December 1899; the fraction is the time of day.
struct TQxDateTime {
    double days = 0.0;
    bool operator==(const TQxDateTime&) const = default;
};

// The value of a value record. A default value is the number 0 (int32_t).
using TQxValue =
    std::variant<int32_t, int64_t, double, TQxCurrency, bool, TQxDateTime, std::string>;

// Conversions between the alternatives, used where a caller asks for one kind
// and the value holds another (for example the number 0 of an absent value).
// Text converts to and from numbers in the C locale; text that is no number
// converts to 0.
int32_t ValueAsInt32(const TQxValue& value);
int64_t ValueAsInt64(const TQxValue& value);
double ValueAsDouble(const TQxValue& value);
TQxCurrency ValueAsCurrency(const TQxValue& value);
bool ValueAsBool(const TQxValue& value);
std::string ValueAsString(const TQxValue& value);

// True for the codes of value records that carry data of a fixed kind.
bool IsValueType(uint8_t type);

}  // namespace store
