// rivuva-store: read and repair a store file without the window.
//
//   rivuva-store [--password TEXT] FILE COMMAND [ARGS...]
//
// Every command goes through TQxRegister, so the tool behaves exactly as the
// program's own store does (including writing the file back on close).
// --password only opens an enciphered store (which is saved enciphered under
// it again); only passwd changes whether and how a store is enciphered, and
// create makes a new store enciphered under it.
// Exit codes: 0 done, 1 the store refused, the value is missing or a change
// could not be saved, 2 usage or a value that is no value of its type.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/attributes.h"
#include "platform/runtime.h"
#include "store/qx_register.h"

namespace {

using store::TQxRegister;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Deeper and larger than any real store; a damaged file whose keys lie
// below themselves stops here.
constexpr int kMaxDumpDepth = 64;
constexpr long kMaxDumpKeys = 1000000;

struct TypeName {
    const char* name;
    uint8_t code;
};
constexpr TypeName kTypeNames[] = {
    {"integer", store::btInteger},   {"int64", store::btInt64},       {"float", store::btFloat},
    {"currency", store::btCurrency}, {"boolean", store::btBoolean},   {"date", store::btDate},
    {"time", store::btTime},         {"datetime", store::btDateTime}, {"string", store::btString},
    {"stream", store::btStream},
};

const char* NameOfType(uint8_t code) {
    for (const TypeName& type : kTypeNames) {
        if (type.code == code) return type.name;
    }
    return "unknown";
}

bool TypeOfName(const std::string& name, uint8_t& code) {
    for (const TypeName& type : kTypeNames) {
        if (name == type.name && type.code != store::btStream) {
            code = type.code;
            return true;
        }
    }
    return false;
}

constexpr const char* kUsageText =
    "usage: rivuva-store [--password TEXT] FILE COMMAND [ARGS...]\n"
    "       rivuva-store --help | --version\n"
    "commands:\n"
    "  create                          an empty store\n"
    "  dump                            every key and value\n"
    "  get KEYPATH NAME                print one value\n"
    "  set KEYPATH NAME TYPE VALUE     write one value (types: integer, int64,\n"
    "                                  float, currency, boolean, date, time,\n"
    "                                  datetime, string)\n"
    "  delete KEYPATH NAME             remove a value or key\n"
    "  passwd NEWTEXT                  re-encipher (empty text: store plain)\n"
    "options:\n"
    "  --password TEXT                 the store's pass phrase\n"
    "  --help                          show this text\n"
    "  --version                       show the version\n";

int Usage() {
    std::cerr << kUsageText;
    return kExitUsage;
}

std::string CEscaped(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string HexOf(const std::vector<uint8_t>& bytes) {
    std::string out;
    char pair[3];
    for (const uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        out += pair;
    }
    return out;
}

// The value's text: integers in decimal, booleans as true/false, strings as
// they are (quoted with C escapes when quote is set), streams in hexadecimal.
std::string ValueText(uint8_t type, const store::TQxValue& value,
                      const store::TQxMemoryStream& data, bool quote) {
    if (type == store::btStream) return HexOf(data.Bytes());
    if (type == store::btString) {
        const std::string text = store::ValueAsString(value);
        return quote ? CEscaped(text) : text;
    }
    if (type == store::btBoolean) return store::ValueAsBool(value) ? "true" : "false";
    return store::ValueAsString(value);
}

bool IsKnownValueType(uint8_t type) {
    return type >= store::btInteger && type <= store::btString;
}

std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
}

// One pass over each key's children, values read on the way, so a key's
// dump costs time in proportion to its size. Records of types the store does
// not know are passed over, as the store passes over them.
void DumpKey(TQxRegister& reg, const std::string& path, int depth, long& budget) {
    if (--budget < 0 || !reg.OpenKey(path, false)) return;
    std::vector<std::string> keys;
    try {
        store::TQxMemoryStream data;
        reg.ForEachChild(
            [&](const store::TQxChildInfo& child, const store::TQxValue& value) {
                if (child.BlockType == store::btKey) {
                    keys.push_back(child.Name);
                } else if (IsKnownValueType(child.BlockType)) {
                    std::cout << path << '/' << child.Name << " = " << NameOfType(child.BlockType)
                              << ':' << ValueText(child.BlockType, value, data, true) << '\n';
                }
            },
            &data);
    } catch (...) {
        reg.CloseKey();
        throw;
    }
    reg.CloseKey();
    if (depth >= kMaxDumpDepth) return;
    for (const std::string& key : keys) {
        const std::string childPath = Join(path, key);
        std::cout << childPath << "/\n";
        DumpKey(reg, childPath, depth + 1, budget);
    }
}

// Looks the value's type up among the open key's children.
bool FindValueType(TQxRegister& reg, const std::string& name, uint8_t& type) {
    for (const auto& child : reg.ListChildren()) {
        if (child.BlockType != store::btKey && platform::SameTextInsensitive(child.Name, name)) {
            type = child.BlockType;
            return true;
        }
    }
    return false;
}

// Why a text is no value of a type; empty when it is one.
using Refusal = std::string;

std::string Article(const std::string& word) {
    return word.find_first_of("aeiou") == 0 ? "an " : "a ";
}

Refusal NotA(const std::string& typeName, const std::string& text) {
    return "not " + Article(typeName) + typeName + " value: " + text;
}

Refusal OutOfRange(const std::string& typeName, const std::string& text) {
    return typeName + " value out of range: " + text;
}

// Decimal digits with an optional sign, nothing else (no blanks).
Refusal ParseWhole(const std::string& text, const std::string& typeName, int64_t low, int64_t high,
                   int64_t& number) {
    const size_t digits = text.find_first_not_of("+-") == 1 ? 1 : 0;
    if (text.size() <= digits ||
        text.find_first_not_of("0123456789", digits) != std::string::npos) {
        return NotA(typeName, text);
    }
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || parsed < low || parsed > high) return OutOfRange(typeName, text);
    number = parsed;
    return {};
}

// A finite number in the C form (digits, point, exponent); no blanks.
Refusal ParseReal(const std::string& text, const std::string& typeName, double& number) {
    char* end = nullptr;
    errno = 0;
    number = std::strtod(text.c_str(), &end);
    const bool whole = !text.empty() && end == text.c_str() + text.size();
    if (!whole || text.find_first_not_of("+-0123456789.eE") != std::string::npos) {
        return NotA(typeName, text);
    }
    if (!std::isfinite(number) || (errno == ERANGE && std::fabs(number) > 1.0)) {
        return OutOfRange(typeName, text);
    }
    return {};
}

// Exactly, in ten-thousandths: a double would turn 1234567890123.4567 into
// .4568. More than four decimals are refused unless the rest are zeros.
Refusal ParseCurrency(const std::string& text, store::TQxCurrency& amount) {
    const std::string typeName = "currency";
    const size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (whole == "+" || whole == "-" || whole.empty()) {
        if (fraction.empty()) return NotA(typeName, text);
        whole += "0";
    }
    if (fraction.find_first_not_of("0123456789") != std::string::npos) return NotA(typeName, text);
    while (fraction.size() > 4 && fraction.back() == '0') fraction.pop_back();
    if (fraction.size() > 4) return typeName + " value has more than four decimals: " + text;
    fraction.resize(4, '0');
    int64_t units = 0;
    if (const Refusal refusal = ParseWhole(whole, typeName, INT64_MIN, INT64_MAX, units);
        !refusal.empty()) {
        return refusal;
    }
    const int64_t part = std::strtoll(fraction.c_str(), nullptr, 10);
    int64_t scaled = 0;
    const bool overflow =
        __builtin_mul_overflow(units, int64_t{10000}, &scaled) ||
        (whole[0] == '-' ? __builtin_sub_overflow(scaled, part, &amount.tenThousandths)
                         : __builtin_add_overflow(scaled, part, &amount.tenThousandths));
    return overflow ? OutOfRange(typeName, text) : Refusal();
}

// Parses the text for a type.
Refusal ParseValue(uint8_t type, const std::string& typeName, const std::string& text,
                   store::TQxValue& value) {
    int64_t whole = 0;
    double number = 0;
    Refusal refusal;
    switch (type) {
        case store::btInteger:
            refusal = ParseWhole(text, typeName, INT32_MIN, INT32_MAX, whole);
            value = static_cast<int32_t>(whole);
            return refusal;
        case store::btInt64:
            refusal = ParseWhole(text, typeName, INT64_MIN, INT64_MAX, whole);
            value = whole;
            return refusal;
        case store::btBoolean:
            if (text != "true" && text != "false") return NotA(typeName, text);
            value = text == "true";
            return {};
        case store::btString:
            value = text;
            return {};
        case store::btCurrency: {
            store::TQxCurrency amount;
            refusal = ParseCurrency(text, amount);
            value = amount;
            return refusal;
        }
        default:
            refusal = ParseReal(text, typeName, number);
            value = store::TQxDateTime{number};
            if (type == store::btFloat) value = number;
            return refusal;
    }
}

int RunCommand(TQxRegister& reg, const std::string& command, const std::vector<std::string>& args) {
    if (command == "dump") {
        std::vector<store::TQxChildInfo> top;
        reg.OpenKey("", false);
        top = reg.ListChildren();
        reg.CloseKey();
        long budget = kMaxDumpKeys;
        for (const auto& child : top) {
            std::cout << child.Name << "/\n";
            DumpKey(reg, child.Name, 1, budget);
        }
        return kExitOk;
    }
    if (command == "get") {
        uint8_t type = 0;
        if (!reg.OpenKey(args[0], false)) return kExitFailed;
        bool found = FindValueType(reg, args[1], type) && IsKnownValueType(type);
        if (found) {
            store::TQxValue value;
            store::TQxMemoryStream data;
            if (type == store::btStream) {
                reg.ReadStream(args[1], data);
            } else {
                reg.ReadValue(args[1], type, value);
            }
            std::cout << ValueText(type, value, data, false) << '\n';
        }
        reg.CloseKey();
        return found ? kExitOk : kExitFailed;
    }
    if (command == "set") {
        uint8_t type = 0;
        store::TQxValue value;
        if (!TypeOfName(args[2], type)) {
            std::cerr << "rivuva-store: unknown type: " << args[2] << '\n';
            return kExitUsage;
        }
        if (const Refusal refusal = ParseValue(type, args[2], args[3], value); !refusal.empty()) {
            std::cerr << "rivuva-store: " << refusal << '\n';
            return kExitUsage;
        }
        if (!reg.OpenKey(args[0], true)) {
            std::cerr << "rivuva-store: not a key: " << args[0] << '\n';
            return kExitFailed;
        }
        try {
            reg.WriteValue(args[1], value, type);
        } catch (...) {
            reg.CloseKey();
            throw;
        }
        reg.CloseKey();
        return kExitOk;
    }
    if (command == "delete") {
        if (!reg.OpenKey(args[0], false)) return kExitFailed;
        bool deleted = false;
        try {
            deleted = reg.DeleteValue(args[1]);
        } catch (...) {
            reg.CloseKey();
            throw;
        }
        reg.CloseKey();
        return deleted ? kExitOk : kExitFailed;
    }
    if (command == "passwd") {
        reg.SetEncryptString(args[0]);
        return kExitOk;
    }
    return kExitOk;  // create: opening made the file
}

bool Changes(const std::string& command) {
    return command == "set" || command == "delete" || command == "passwd" || command == "create";
}

size_t ArgumentCount(const std::string& command) {
    if (command == "create" || command == "dump") return 0;
    if (command == "get" || command == "delete") return 2;
    if (command == "set") return 4;
    if (command == "passwd") return 1;
    return static_cast<size_t>(-1);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() == 1 && words[0] == "--help") {
        std::cout << kUsageText;
        return kExitOk;
    }
    if (words.size() == 1 && words[0] == "--version") {
        std::cout << "rivuva-store 1.0\n";
        return kExitOk;
    }
    std::string password;
    bool havePassword = false;
    if (words.size() >= 2 && words[0] == "--password") {
        password = words[1];
        havePassword = true;
        words.erase(words.begin(), words.begin() + 2);
    }
    if (words.size() < 2) return Usage();
    const std::string file = words[0];
    const std::string command = words[1];
    const std::vector<std::string> args(words.begin() + 2, words.end());
    if (ArgumentCount(command) != args.size()) return Usage();
    if (command == "create" && platform::FileExists(file)) {
        std::cerr << "rivuva-store: " << file << " already exists\n";
        return kExitFailed;
    }
    try {
        TQxRegister reg;
        reg.SetFileName(file);
        reg.SetAutoCreate(command == "create");
        if (havePassword && command == "create") {
            reg.SetEncryptString(password);
        } else if (havePassword) {
            // Asked for only when the file is enciphered; a plain store
            // stays plain.
            reg.SetPasswordPrompt([password] { return password; });
        }
        reg.Open();
        const int code = RunCommand(reg, command, args);
        reg.CloseKey();
        reg.Close();
        if (code == kExitOk && Changes(command) && !reg.Saved()) {
            std::cerr << "rivuva-store: " << file << ": could not be saved\n";
            return kExitFailed;
        }
        return code;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return kExitFailed;
    }
}
