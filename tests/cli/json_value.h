// A small strict JSON reader for checking the lines of a report: objects,
// arrays, strings (with every escape), numbers, true, false, null. Throws
// std::runtime_error on anything else, trailing text included.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testjson {

// A tagged value: only the members that match `type` mean anything, and the rest keep their
// defaults. An object keeps its members twice. `fields` is for lookup by name and sorts them.
// `order` keeps the written order and is filled in the same step, so both always hold the same
// names.
struct TValue {
    enum class TType { kNull, kBool, kNumber, kString, kArray, kObject } type = TType::kNull;
    bool boolean = false;
    double number = 0;
    // Set only from how the number was spelled, not from its value: "12" sets it, but "12.0" and
    // "1e2" clear it even though both read as whole doubles.
    bool integer = false;  // written without a fraction or exponent
    std::string text;      // UTF-8
    std::vector<TValue> items;
    std::map<std::string, TValue> fields;
    // Schema checks walk this list to catch names they do not expect. Duplicates are rejected
    // while reading, so each name appears here once.
    std::vector<std::string> order;  // field names as written

    bool Has(const std::string& name) const { return fields.count(name) != 0; }
    // Throws instead of inserting, so a missing field becomes a runtime_error rather than a silent
    // null. Call Has first for fields that may be absent.
    const TValue& operator[](const std::string& name) const {
        const auto found = fields.find(name);
        if (found == fields.end()) throw std::runtime_error("no field " + name);
        return found->second;
    }
};

// A recursive-descent reader with a single cursor, `at_`, that every helper moves forward. It
// keeps a reference to the text, not a copy, so the string must outlive the reader.
class TReader {
  public:
    explicit TReader(const std::string& text) : text_(text) {}

    // After the one value, only whitespace may remain, so "{} x" or two values on one line fail
    // here.
    TValue ReadDocument() {
        TValue value = Read();
        Space();
        if (at_ != text_.size()) Fail("text after the value");
        return value;
    }

  private:
    // The message carries the byte offset where reading stopped, e.g. "expected : at 7".
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(what + " at " + std::to_string(at_));
    }
    void Space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    // Skips blanks before looking, so callers never deal with whitespace between tokens. At the
    // end of the text it fails rather than returning a sentinel character.
    char Peek() {
        Space();
        if (at_ == text_.size()) Fail("unexpected end");
        return text_[at_];
    }
    void Expect(char c) {
        if (Peek() != c) Fail(std::string("expected ") + c);
        ++at_;
    }
    // Matches the literal at the cursor without skipping whitespace and moves the cursor only on a
    // full match, so a failed try leaves the position unchanged for the next alternative.
    bool Word(const char* word) {
        const std::string w(word);
        if (text_.compare(at_, w.size(), w) != 0) return false;
        at_ += w.size();
        return true;
    }

    // Dispatches on the first non-blank character. Objects and arrays call Read again for each
    // member. Anything not recognised falls through to ReadNumber.
    TValue Read() {
        TValue value;
        const char c = Peek();
        if (c == '{') {
            value.type = TValue::TType::kObject;
            ++at_;
            // The empty object is handled before the loop, so the loop can always demand a field
            // name. "{,}" and a trailing comma such as {"a":1,} both fail with "expected a field
            // name".
            if (Peek() == '}') {
                ++at_;
                return value;
            }
            for (;;) {
                if (Peek() != '"') Fail("expected a field name");
                const std::string name = ReadString();
                // Rejecting a repeated name keeps `fields` and `order` in step and makes each
                // lookup unambiguous.
                if (value.fields.count(name)) Fail("field " + name + " twice");
                Expect(':');
                value.fields[name] = Read();
                value.order.push_back(name);
                if (Peek() == ',') {
                    ++at_;
                    continue;
                }
                Expect('}');
                return value;
            }
        }
        if (c == '[') {
            value.type = TValue::TType::kArray;
            ++at_;
            // A trailing comma in an array, "[1,]", sends the ']' to Read, which falls through to
            // ReadNumber and fails with "not a value".
            if (Peek() == ']') {
                ++at_;
                return value;
            }
            for (;;) {
                value.items.push_back(Read());
                if (Peek() == ',') {
                    ++at_;
                    continue;
                }
                Expect(']');
                return value;
            }
        }
        if (c == '"') {
            value.type = TValue::TType::kString;
            value.text = ReadString();
            return value;
        }
        // Either Word call has already moved the cursor past its word, so the next line tells the
        // two apart by their last two characters: "true" ends in "ue" and "false" ends in "se".
        if (Word("true") || Word("false")) {
            value.type = TValue::TType::kBool;
            value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
            return value;
        }
        // A default TValue already has type kNull, so nothing needs setting.
        if (Word("null")) return value;
        return ReadNumber();
    }

    // Scans the number's grammar first (optional minus, digits, optional fraction, optional
    // exponent) and converts exactly that span. For "-12.5e+3", `integer` ends false and `number`
    // is -12500.
    TValue ReadNumber() {
        const size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        // Consumes a run of digits and reports whether there was at least one, so "-", "1." and
        // "1e" each fail.
        const auto digits = [this] {
            const size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ > from;
        };
        if (!digits()) Fail("not a value");
        TValue value;
        value.type = TValue::TType::kNumber;
        value.integer = true;
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            value.integer = false;
            if (!digits()) Fail("bad fraction");
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            value.integer = false;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (!digits()) Fail("bad exponent");
        }
        value.number = std::stod(text_.substr(start, at_ - start));
        return value;
    }

    // Encodes one code point as 1 to 4 bytes, chosen by range. For U+00E9 (below 0x800) this gives
    // 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
    static void AppendUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Needs four characters left, reads them as base-16 and always moves past all four.
    uint32_t ReadHex4() {
        if (at_ + 4 > text_.size()) Fail("short \\u escape");
        const uint32_t code = static_cast<uint32_t>(std::stoul(text_.substr(at_, 4), nullptr, 16));
        at_ += 4;
        return code;
    }

    // Expect skips blanks before the opening quote. After that, every byte counts. Bytes of 0x80
    // and above are copied unchanged, so names that are not UTF-8 come through byte for byte.
    std::string ReadString() {
        Expect('"');
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) Fail("unended string");
            const unsigned char c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return out;
            // JSON requires control characters to be escaped, so a raw newline or tab inside a
            // string fails here.
            if (c < 0x20) Fail("raw control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size()) Fail("unended escape");
            const char e = text_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t code = ReadHex4();
                    if (code >= 0xD800 && code < 0xDC00) {
                        if (!Word("\\u")) Fail("lone surrogate");
                        const uint32_t low = ReadHex4();
                        if (low < 0xDC00 || low >= 0xE000) Fail("bad surrogate pair");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code < 0xE000) {
                        Fail("lone surrogate");
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    Fail("bad escape");
            }
        }
    }

    const std::string& text_;
    size_t at_ = 0;
};

// The temporary reader lives until the end of the full expression, so its reference to `text`
// stays valid while ReadDocument runs.
inline TValue Parse(const std::string& text) {
    return TReader(text).ReadDocument();
}

}  // namespace testjson
