// rivuva-store: read and repair a store file without the window.
//
//   rivuva-store [--password TEXT] FILE COMMAND [ARGS...]
//
// Every command goes through TQxRegister, so the tool behaves exactly as the
// program's own store does (including writing the file back on close).
// Exit codes: 0 done, 1 the store refused or the value is missing, 2 usage.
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
// they are (quoted with C escapes when quote is set).
std::string ValueText(TQxRegister& reg, const std::string& name, uint8_t type, bool quote) {
    if (type == store::btStream) {
        store::TQxMemoryStream data;
        reg.ReadStream(name, data);
        return HexOf(data.Bytes());
    }
    store::TQxValue value;
    reg.ReadValue(name, type, value);
    if (type == store::btString) {
        const std::string text = store::ValueAsString(value);
        return quote ? CEscaped(text) : text;
    }
    if (type == store::btBoolean) return store::ValueAsBool(value) ? "true" : "false";
    return store::ValueAsString(value);
}

std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
}

void DumpKey(TQxRegister& reg, const std::string& path, int depth, long& budget) {
    if (--budget < 0 || !reg.OpenKey(path, false)) return;
    std::vector<store::TQxChildInfo> children;
    try {
        children = reg.ListChildren();
        for (const auto& child : children) {
            if (child.BlockType == store::btKey) continue;
            std::cout << path << '/' << child.Name << " = " << NameOfType(child.BlockType) << ':'
                      << ValueText(reg, child.Name, child.BlockType, true) << '\n';
        }
    } catch (...) {
        reg.CloseKey();
        throw;
    }
    reg.CloseKey();
    if (depth >= kMaxDumpDepth) return;
    for (const auto& child : children) {
        if (child.BlockType != store::btKey) continue;
        const std::string childPath = Join(path, child.Name);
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

bool ParseNumber(const std::string& text, double& number) {
    char* end = nullptr;
    number = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0';
}

bool ParseInteger(const std::string& text, long long& number) {
    char* end = nullptr;
    number = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end != nullptr && *end == '\0';
}

// Parses the text for a type; false when it is no value of that type.
bool ParseValue(uint8_t type, const std::string& text, store::TQxValue& value) {
    long long whole = 0;
    double number = 0;
    switch (type) {
        case store::btInteger:
            if (!ParseInteger(text, whole) || whole < INT32_MIN || whole > INT32_MAX) return false;
            value = static_cast<int32_t>(whole);
            return true;
        case store::btInt64:
            if (!ParseInteger(text, whole)) return false;
            value = static_cast<int64_t>(whole);
            return true;
        case store::btBoolean:
            if (text != "true" && text != "false") return false;
            value = text == "true";
            return true;
        case store::btString:
            value = text;
            return true;
        case store::btCurrency:
            if (!ParseNumber(text, number)) return false;
            value = store::ValueAsCurrency(number);
            return true;
        default:
            if (!ParseNumber(text, number)) return false;
            value = store::TQxDateTime{number};
            if (type == store::btFloat) value = number;
            return true;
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
        const bool found = FindValueType(reg, args[1], type);
        if (found) std::cout << ValueText(reg, args[1], type, false) << '\n';
        reg.CloseKey();
        return found ? kExitOk : kExitFailed;
    }
    if (command == "set") {
        uint8_t type = 0;
        store::TQxValue value;
        if (!TypeOfName(args[2], type) || !ParseValue(type, args[3], value)) {
            std::cerr << "rivuva-store: not a " << args[2] << " value: " << args[3] << '\n';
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
        if (havePassword) reg.SetEncryptString(password);
        reg.Open();
        const int code = RunCommand(reg, command, args);
        reg.CloseKey();
        reg.Close();
        return code;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return kExitFailed;
    }
}
