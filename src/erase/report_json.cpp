/*
 * Writes the record of an erase as JSON Lines: one object per entry, then one per run. Each line
 * is built whole as a string and then written to the stream in one step. Utf8SequenceLength is the
 * single validator that both IsValidUtf8 and JsonString step with. JsonString passes valid UTF-8
 * through and replaces each bad byte, while PathFields adds a hex copy of any path that is not
 * valid UTF-8.
 */
#include "erase/report_json.h"

#include <cstdio>
#include <ostream>

namespace erasure {
namespace {

// Length of the valid UTF-8 sequence at the start of bytes, 0 when it is
// not one (overlong forms, surrogates and values past U+10FFFF included).
size_t Utf8SequenceLength(std::string_view bytes) {
    const auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 could only lead overlong two-byte forms, so two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0, the second byte must be at least A0, which rules out overlong forms. After ED,
        // it may be at most 9F, which keeps out the surrogates U+D800..U+DFFF. For example, E2 82
        // AC gives 3, and ED A0 80 gives 0.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 excludes overlong four-byte forms, and F4 capped at 8F keeps out anything past
        // U+10FFFF. Leads F5 and up fall to the else.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the bytes is invalid.
    if (bytes.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// Two lower-case digits per byte, high nibble first: byte 0xC3 becomes "c3".
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// "path": ..., plus "path_hex" when the bytes are not valid UTF-8.
std::string PathFields(const char* name, std::string_view path) {
    std::string text = "\"" + std::string(name) + "\":" + JsonString(path);
    // Two names whose bad bytes both turn into U+FFFD still differ in their _hex fields.
    if (!IsValidUtf8(path)) text += ",\"" + std::string(name) + "_hex\":\"" + Hex(path) + "\"";
    return text;
}

std::string OptionalString(const std::string& value) {
    // An empty value is written as null, not as "".
    return value.empty() ? "null" : JsonString(value);
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t length = Utf8SequenceLength(bytes);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string JsonString(std::string_view bytes) {
    std::string text = "\"";
    text.reserve(bytes.size() + 2);
    while (!bytes.empty()) {
        const size_t length = Utf8SequenceLength(bytes);
        if (length == 0) {
            text += "\\ufffd";
            // Only one byte is skipped before trying again, so each bad byte gets its own U+FFFD
            // and a valid sequence right after it survives.
            bytes.remove_prefix(1);
            continue;
        }
        const char c = bytes[0];
        if (length > 1) {
            text.append(bytes.data(), length);
        } else if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            text += escape;
        } else {
            text += c;
        }
        bytes.remove_prefix(length);
    }
    return text + "\"";
}

std::string JsonTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // floor rounds toward the past, so times before 1970 still split into a correct day and time
    // of day. The result is in UTC, marked by Z.
    const auto milliseconds = floor<std::chrono::milliseconds>(time);
    const auto day = floor<days>(milliseconds);
    const year_month_day date(day);
    const hh_mm_ss clock(milliseconds - day);
    char text[40];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

std::string OutcomeWord(TVerdict verdict, bool dryRun) {
    // Only the two erased verdicts change wording in a dry run; every other verdict keeps its own
    // words.
    if (dryRun && (verdict == TVerdict::kErased || verdict == TVerdict::kErasedWithWarnings)) {
        return "would erase";
    }
    return VerdictText(verdict);
}

TJsonReport::TJsonReport(std::ostream& out, bool dryRun) : out_(out), dryRun_(dryRun) {}

bool TJsonReport::Good() const {
    // The stream's state: false after any write has failed.
    return static_cast<bool>(out_);
}

void TJsonReport::Entry(const TEntry& entry, const std::string* fileSystem) {
    std::string line = "{\"record\":\"entry\"," + PathFields("path", entry.path);
    line += ",\"kind\":\"" + std::string(EntryKindName(entry.kind)) + "\"";
    line += ",\"size\":" + std::to_string(entry.size);
    line += ",\"method\":" +
            (entry.method ? "\"" + std::string(MethodName(*entry.method)) + "\"" : "null");
    line += ",\"passes\":" + std::to_string(entry.passes);
    line += ",\"verified\":" + std::string(Bool(entry.verified));
    line += ",\"outcome\":" + JsonString(OutcomeWord(entry.verdict, dryRun_));
    line += ",\"reason\":" + OptionalString(entry.reason);
    line += ",\"warnings\":[";
    for (size_t i = 0; i < entry.warnings.size(); ++i) {
        if (i > 0) line += ',';
        line += JsonString(entry.warnings[i]);
    }
    line += "]";
    if (entry.leftAs.empty()) {
        line += ",\"left_as\":null";
    } else {
        line += "," + PathFields("left_as", entry.leftAs);
    }
    // "operand" is true exactly when a file-system pointer is given. An empty name behind that
    // pointer prints as null.
    line += ",\"operand\":" + std::string(Bool(fileSystem != nullptr));
    if (fileSystem) line += ",\"file_system\":" + OptionalString(*fileSystem);
    line += ",\"started\":\"" + JsonTime(entry.started) + "\"";
    line += ",\"ended\":\"" + JsonTime(entry.ended) + "\"}\n";
    out_ << line;
}

void TJsonReport::Outcome(const TOutcome& outcome) {
    bool own = false;
    for (const TEntry& entry : outcome.entries) {
        Entry(entry);
        // The row has its own entry when any kept entry carries exactly the row's path.
        own = own || entry.path == outcome.path;
    }
    // An erased row always had its own entry; one left in place (a folder
    // that stays, a row refused or not found) may not.
    if (own || (outcome.Erased() && !outcome.entries.empty())) return;
    TEntry row;
    row.path = outcome.path;
    // A row line carries no size, method or pass count. A non-folder row is written as "other".
    row.kind = outcome.folder ? TEntryKind::kFolder : TEntryKind::kOther;
    row.verdict = outcome.verdict;
    row.reason = outcome.reason;
    row.leftAs = outcome.leftAs;
    row.started = outcome.started;
    row.ended = outcome.ended;
    Entry(row);
}

void TJsonReport::Run(const TRunRecord& run) {
    std::string line = "{\"record\":\"run\",\"tool\":" + JsonString(run.tool);
    line += ",\"version\":" + JsonString(run.version);
    line += ",\"host\":" + OptionalString(run.host);
    line += ",\"user\":" + OptionalString(run.user);
    line += ",\"uid\":" + std::to_string(run.uid);
    line += ",\"method\":\"" + std::string(MethodName(run.method)) + "\"";
    line += ",\"verify\":" + std::string(Bool(run.verify));
    line += ",\"force_links\":" + std::string(Bool(run.forceLinks));
    line += ",\"dry_run\":" + std::string(Bool(run.dryRun));
    line += ",\"operands\":" + std::to_string(run.operands);
    line += ",\"file_systems\":{";
    bool first = true;
    // std::map iterates in key order, so file systems appear sorted by name.
    for (const auto& [name, count] : run.fileSystems) {
        if (!first) line += ',';
        first = false;
        line += JsonString(name) + ":" + std::to_string(count);
    }
    line += "}";
    line += ",\"files\":" + std::to_string(run.files);
    line += ",\"folders\":" + std::to_string(run.folders);
    line += ",\"bytes\":" + std::to_string(run.bytes);
    line += ",\"warnings\":" + std::to_string(run.warnings);
    line += ",\"failures\":" + std::to_string(run.failures);
    line += ",\"stopped\":" + std::string(Bool(run.stopped));
    line += ",\"exit_status\":" + std::to_string(run.exitStatus);
    line += ",\"started\":\"" + JsonTime(run.started) + "\"";
    line += ",\"ended\":\"" + JsonTime(run.ended) + "\"}\n";
    out_ << line;
}

}  // namespace erasure
