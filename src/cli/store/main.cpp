// rivuva-store: read and repair a store file without the window.
//
//   rivuva-store [--password-fd N | --password TEXT] [--new-password-fd N]
//                FILE COMMAND [ARGS...]
//
// Every command goes through TQxRegister, so the tool behaves exactly as the
// program's own store does; a command that only reads never writes the
// file. The pass phrase of an enciphered store comes from descriptor N,
// from --password (which every user can see in the process list), or is
// asked for on the terminal without echo. It only opens an enciphered store
// (which is saved enciphered under it again); only passwd changes whether
// and how a store is enciphered, and create makes a new store enciphered
// under it. Every error line reads "rivuva-store: FILE: STEP: CAUSE".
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
#include "platform/errors.h"
#include "platform/runtime.h"
#include "platform/terminal.h"
#include "store/qx_encrypt.h"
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
    "usage: rivuva-store [--password-fd N | --password TEXT] [--new-password-fd N]\n"
    "                    FILE COMMAND [ARGS...]\n"
    "       rivuva-store --help | --version\n"
    "commands:\n"
    "  create                          an empty store\n"
    "  dump                            every key and value\n"
    "  get KEYPATH NAME                print one value\n"
    "  set KEYPATH NAME TYPE VALUE     write one value (types: integer, int64,\n"
    "                                  float, currency, boolean, date, time,\n"
    "                                  datetime, string)\n"
    "  delete KEYPATH NAME             remove a value or key\n"
    "  passwd [NEWTEXT]                re-encipher (empty text: store plain); without\n"
    "                                  NEWTEXT from --new-password-fd or the terminal\n"
    "options:\n"
    "  --password-fd N                 read the store's pass phrase from descriptor N\n"
    "  --password TEXT                 the store's pass phrase (others can see it)\n"
    "  --new-password-fd N             read passwd's new pass phrase from descriptor N\n"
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

// Where an error line of a store file starts: "rivuva-store: FILE: ".
struct Report {
    std::string file;
    std::string step;  // what the tool was doing, for an error thrown now

    void Error(const std::string& text) const {
        std::cerr << "rivuva-store: " << file << ": " << text << '\n';
    }
};

std::string ValuePath(const std::string& keyPath, const std::string& name) {
    return (keyPath.empty() ? std::string() : keyPath + "/") + name;
}

int RunCommand(TQxRegister& reg, const std::string& command, const std::vector<std::string>& args,
               const std::string& newPassword, Report& report) {
    if (command == "dump") {
        report.step = "cannot read";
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
        report.step = "cannot read " + ValuePath(args[0], args[1]);
        uint8_t type = 0;
        if (!reg.OpenKey(args[0], false)) {
            report.Error("no key " + args[0]);
            return kExitFailed;
        }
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
        } else {
            report.Error("no value " + ValuePath(args[0], args[1]));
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
        report.step = "cannot set " + ValuePath(args[0], args[1]);
        if (!reg.OpenKey(args[0], true)) {
            report.Error(report.step + ": not a key: " + args[0]);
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
        report.step = "cannot delete " + ValuePath(args[0], args[1]);
        if (!reg.OpenKey(args[0], false)) {
            report.Error("no key " + args[0]);
            return kExitFailed;
        }
        bool deleted = false;
        try {
            deleted = reg.DeleteValue(args[1]);
        } catch (...) {
            reg.CloseKey();
            throw;
        }
        reg.CloseKey();
        if (!deleted) report.Error("no value or key " + ValuePath(args[0], args[1]));
        return deleted ? kExitOk : kExitFailed;
    }
    if (command == "passwd") {
        report.step = "cannot change the pass phrase";
        reg.SetEncryptString(newPassword);
        return kExitOk;
    }
    return kExitOk;  // create: opening made the file
}

bool Changes(const std::string& command) {
    return command == "set" || command == "delete" || command == "passwd" || command == "create";
}

bool ArgumentCountFits(const std::string& command, size_t count) {
    if (command == "create" || command == "dump") return count == 0;
    if (command == "get" || command == "delete") return count == 2;
    if (command == "set") return count == 4;
    if (command == "passwd") return count <= 1;
    return false;
}

// The text of an error without the platform's "(code N)": the step and
// the plain cause.
std::string PlainText(const std::exception& error) {
    std::string text = error.what();
    if (dynamic_cast<const platform::EOSError*>(&error) != nullptr) {
        const auto code = text.rfind(" (code ");
        if (code != std::string::npos && text.back() == ')') text.erase(code);
    }
    if (const auto* store = dynamic_cast<const store::ERegisterException*>(&error);
        store != nullptr && !store->Cause().empty()) {
        text += ": " + store->Cause();
    }
    return text;
}

// The pass phrases the tool was given, wiped when it is done with them.
struct Secrets {
    std::string password;
    bool havePassword = false;
    std::string newPassword;
    bool haveNewPassword = false;
    ~Secrets() {
        store::WipeSecret(password);
        store::WipeSecret(newPassword);
    }
};

bool ParseDescriptor(const std::string& text, int& fd) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 9) {
        return false;
    }
    fd = std::atoi(text.c_str());
    return true;
}

bool ReadFromDescriptor(const std::string& option, const std::string& text, std::string& secret) {
    int fd = -1;
    uint32_t error = 0;
    if (!ParseDescriptor(text, fd)) {
        std::cerr << "rivuva-store: " << option << ": not a descriptor: " << text << '\n';
        return false;
    }
    if (!platform::ReadSecretFromDescriptor(fd, secret, error)) {
        std::cerr << "rivuva-store: " << option << " " << text << ": " << platform::ErrorText(error)
                  << '\n';
        return false;
    }
    return true;
}

// Reads the leading options; false (after saying why) on a usage error.
bool TakeOptions(std::vector<std::string>& words, Secrets& secrets, bool& ok) {
    ok = true;
    while (words.size() >= 2 && words[0].starts_with("--")) {
        const std::string option = words[0];
        const std::string value = words[1];
        if (option == "--password" && !secrets.havePassword) {
            secrets.password = value;
            secrets.havePassword = true;
        } else if (option == "--password-fd" && !secrets.havePassword) {
            if (!ReadFromDescriptor(option, value, secrets.password)) ok = false;
            secrets.havePassword = true;
        } else if (option == "--new-password-fd" && !secrets.haveNewPassword) {
            if (!ReadFromDescriptor(option, value, secrets.newPassword)) ok = false;
            secrets.haveNewPassword = true;
        } else {
            return false;
        }
        store::WipeSecret(words[1]);
        words.erase(words.begin(), words.begin() + 2);
    }
    return true;
}

// passwd's new pass phrase: the argument, the descriptor, or asked twice on
// the terminal.
bool NewPassPhrase(const std::vector<std::string>& args, const std::string& file,
                   Secrets& secrets) {
    if (!args.empty()) {
        secrets.newPassword = args[0];
        return true;
    }
    if (secrets.haveNewPassword) return true;
    std::string again;
    const bool read = platform::ReadSecretFromTerminal("New pass phrase for " + file + ": ",
                                                       secrets.newPassword) &&
                      platform::ReadSecretFromTerminal("Repeat the new pass phrase: ", again);
    const bool same = read && again == secrets.newPassword;
    store::WipeSecret(again);
    if (!read)
        std::cerr << "rivuva-store: " << file << ": no terminal to ask for the new pass phrase\n";
    else if (!same)
        std::cerr << "rivuva-store: " << file << ": the two pass phrases differ\n";
    return same;
}

void PrintNotes(const TQxRegister& reg, const Report& report, size_t from) {
    for (size_t i = from; i < reg.Notes().size(); ++i) report.Error(reg.Notes()[i]);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    // What the process list shows from now on no longer holds the pass
    // phrase (it did for a moment: use --password-fd).
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--password") {
            for (char* c = argv[i + 1]; *c != '\0'; ++c) *c = 'x';
        }
    }
    if (words.size() == 1 && words[0] == "--help") {
        std::cout << kUsageText;
        return kExitOk;
    }
    if (words.size() == 1 && words[0] == "--version") {
        std::cout << "rivuva-store 1.0\n";
        return kExitOk;
    }
    Secrets secrets;
    bool readable = true;
    if (!TakeOptions(words, secrets, readable)) return Usage();
    if (!readable) return kExitUsage;
    if (words.size() < 2) return Usage();
    const std::string file = words[0];
    const std::string command = words[1];
    const std::vector<std::string> args(words.begin() + 2, words.end());
    if (!ArgumentCountFits(command, args.size())) return Usage();
    Report report{file, "cannot open"};
    if (command == "create" && platform::FileExists(file)) {
        report.Error("cannot create: it exists already");
        return kExitFailed;
    }
    if (command == "passwd" && !NewPassPhrase(args, file, secrets)) return kExitFailed;
    try {
        TQxRegister reg;
        reg.SetFileName(file);
        reg.SetAutoCreate(command == "create");
        if (secrets.havePassword && command == "create") {
            reg.SetEncryptString(secrets.password);
        } else if (secrets.havePassword) {
            // Asked for only when the file is enciphered; a plain store
            // stays plain.
            reg.SetPasswordPrompt([&secrets] { return secrets.password; });
        } else {
            reg.SetPasswordPrompt([&file] {
                std::string phrase;
                platform::ReadSecretFromTerminal("Pass phrase for " + file + ": ", phrase);
                return phrase;
            });
        }
        // A failed Open names the copies it passed over in its error.
        reg.Open();
        PrintNotes(reg, report, 0);
        const size_t printed = reg.Notes().size();
        const int code = RunCommand(reg, command, args, secrets.newPassword, report);
        reg.CloseKey();
        const bool modified = reg.Modified();
        report.step = "cannot save";
        reg.Close();
        PrintNotes(reg, report, printed);
        if (code == kExitOk && Changes(command) && modified && !reg.Saved()) {
            report.Error("cannot save: " + reg.NotSavedCause());
            return kExitFailed;
        }
        return code;
    } catch (const platform::EOSError& error) {
        // Its text names the step already.
        report.Error(PlainText(error));
        return kExitFailed;
    } catch (const std::exception& error) {
        report.Error(report.step + ": " + PlainText(error));
        return kExitFailed;
    }
}
