/*
 * Converts a stored value of any kind into the one kind a caller asks for, and back into text. An
 * alternative that already is the asked kind is returned as it stands. Any other alternative goes
 * through NumberOf, which folds it to a double, and integer results are then saturated by
 * ClampToInt. Text is parsed with strtod, strtol or strtoll, so text that is no number gives 0.
 */
#include "store/qx_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace store {

namespace {

// Folds any alternative to a double (text parsed in the C locale).
double NumberOf(const TQxValue& value) {
    // if constexpr picks one branch per alternative at compile time; the last branch covers
    // int32_t, int64_t, double and bool, where bool gives 1.0 or 0.0.
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                // With no end pointer, trailing text is ignored: "12abc" gives 12, and "abc" gives
                // 0.
                return std::strtod(v.c_str(), nullptr);
            } else if constexpr (std::is_same_v<T, TQxCurrency>) {
                // 12345 ten-thousandths gives 1.2345.
                return static_cast<double>(v.tenThousandths) / 10000.0;
            } else if constexpr (std::is_same_v<T, TQxDateTime>) {
                return v.days;
            } else {
                return static_cast<double>(v);
            }
        },
        value);
}

template <typename Int>
Int ClampToInt(double number) {
    // A NaN cast to an integer is undefined behaviour, so it maps to 0.
    if (std::isnan(number)) return 0;
    // The limits are compared as doubles; INT64_MAX rounds up to 2^63 as a double, so the >= test
    // below also catches values the cast could not hold.
    if (number <= static_cast<double>(std::numeric_limits<Int>::min())) {
        return std::numeric_limits<Int>::min();
    }
    if (number >= static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::numeric_limits<Int>::max();
    }
    // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<Int>(number);
}

}  // namespace

int32_t ValueAsInt32(const TQxValue& value) {
    if (const auto* v = std::get_if<int32_t>(&value)) return *v;
    // Keeps the low 32 bits rather than clamping: 4294967297 gives 1.
    if (const auto* v = std::get_if<int64_t>(&value)) return static_cast<int32_t>(*v);
    if (const auto* v = std::get_if<bool>(&value)) return *v ? 1 : 0;
    if (const auto* v = std::get_if<std::string>(&value)) {
        // Base 10 stops at the first non-digit: "3.7" gives 3, "0x10" gives 0.
        return static_cast<int32_t>(std::strtol(v->c_str(), nullptr, 10));
    }
    // double, currency and date-time arrive here; currency 25000 becomes 2.5 and then 2.
    return ClampToInt<int32_t>(NumberOf(value));
}

int64_t ValueAsInt64(const TQxValue& value) {
    if (const auto* v = std::get_if<int64_t>(&value)) return *v;
    if (const auto* v = std::get_if<int32_t>(&value)) return *v;
    if (const auto* v = std::get_if<bool>(&value)) return *v ? 1 : 0;
    if (const auto* v = std::get_if<std::string>(&value)) {
        // strtoll gives LLONG_MAX or LLONG_MIN for text out of range.
        return std::strtoll(v->c_str(), nullptr, 10);
    }
    return ClampToInt<int64_t>(NumberOf(value));
}

double ValueAsDouble(const TQxValue& value) {
    return NumberOf(value);
}

TQxCurrency ValueAsCurrency(const TQxValue& value) {
    if (const auto* v = std::get_if<TQxCurrency>(&value)) return *v;
    // INT32_MIN times 10000 is about 2.1e13, well within int64_t, so no check is needed.
    if (const auto* v = std::get_if<int32_t>(&value)) return {int64_t{*v} * 10000};
    if (const auto* v = std::get_if<int64_t>(&value)) {
        int64_t tenThousandths = 0;
        // On overflow the result saturates to the int64_t limit of the value's sign.
        if (__builtin_mul_overflow(*v, int64_t{10000}, &tenThousandths)) {
            return {*v < 0 ? std::numeric_limits<int64_t>::min()
                           : std::numeric_limits<int64_t>::max()};
        }
        return {tenThousandths};
    }
    // double, bool, date-time and text are scaled and rounded to nearest, halves away from zero:
    // 1.23456 gives 12346 ten-thousandths.
    return {ClampToInt<int64_t>(std::round(NumberOf(value) * 10000.0))};
}

bool ValueAsBool(const TQxValue& value) {
    if (const auto* v = std::get_if<bool>(&value)) return *v;
    if (const auto* v = std::get_if<std::string>(&value)) {
        // "yes" gives false, "2" gives true, and "false" parses to 0 and gives false.
        return *v == "true" || *v == "True" || *v == "TRUE" || NumberOf(value) != 0.0;
    }
    // NaN compares unequal to 0, so it reads as true.
    return NumberOf(value) != 0.0;
}

std::string ValueAsString(const TQxValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // 64 characters hold any %.17g double and any currency text.
            char text[64];
            if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, TQxCurrency>) {
                // -12345 gives whole -1 and part 2345, so "-1.2345"; for -5 whole is 0 and carries
                // no sign, so negative adds it: "-0.0005".
                const int64_t whole = v.tenThousandths / 10000;
                const int64_t part = std::llabs(v.tenThousandths % 10000);
                const bool negative = v.tenThousandths < 0 && whole == 0;
                std::snprintf(text, sizeof text, "%s%lld.%04lld", negative ? "-" : "",
                              static_cast<long long>(whole), static_cast<long long>(part));
                return text;
            } else if constexpr (std::is_same_v<T, TQxDateTime>) {
                // 17 significant digits are enough to read the same double back.
                std::snprintf(text, sizeof text, "%.17g", v.days);
                return text;
            } else {
                std::snprintf(text, sizeof text, "%.17g", v);
                return text;
            }
        },
        value);
}

bool IsValueType(uint8_t type) {
    // Depends on the codes from btInteger to btString being contiguous (3 to 12), which leaves out
    // btNone, btDeleted and btKey.
    return type >= btInteger && type <= btString;
}

}  // namespace store
