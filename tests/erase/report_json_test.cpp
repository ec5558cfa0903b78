/*
 * Tests the JSON report layer. JsonString turns a name's raw bytes into a JSON string literal, and
 * IsValidUtf8 says whether those bytes were valid UTF-8. JsonTime formats a time point.
 * TJsonReport writes one line per entry, and a line for the row itself when no entry stands for
 * it; the test splits the output back into lines to check each record. Constructed with true, it
 * words outcomes as a dry run.
 */
#include "erase/report_json.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace erasure {
namespace {

// Names are bytes: what is valid UTF-8 is kept, control characters are
// escaped so a line stays a line, anything else becomes U+FFFD (the exact
// bytes then go into path_hex).
TEST(ReportJsonTest, JsonStringKeepsUtf8AndEscapesTheRest) {
    // Each case pairs the input bytes with the exact literal JsonString must give and with whether
    // IsValidUtf8 accepts them.
    struct TCase {
        const char* name;
        std::string bytes;
        std::string json;
        bool valid;
    };
    // Invalid input gets one U+FFFD per byte, not per broken sequence: the two-byte overlong form
    // gives two, the three-byte surrogate three, the four-byte value past the range four.
    const std::vector<TCase> cases = {
        {"plain", "/tmp/a b", "\"/tmp/a b\"", true},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", true},
        {"newline and escape", "a\nb\x1b", "\"a\\u000ab\\u001b\"", true},
        {"delete", "a\x7f", "\"a\\u007f\"", true},
        {"two-byte", "caf\xc3\xa9", "\"caf\xc3\xa9\"", true},
        {"four-byte", "\xf0\x9f\x94\x92", "\"\xf0\x9f\x94\x92\"", true},
        {"Latin-1 byte", "caf\xe9", "\"caf\\ufffd\"", false},
        {"overlong slash", "\xc0\xaf", "\"\\ufffd\\ufffd\"", false},
        {"surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\"", false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\"", false},
        {"cut short", "a\xe2\x82", "\"a\\ufffd\\ufffd\"", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonString(c.bytes), c.json);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    }
}

TEST(ReportJsonTest, TimesAreUtcWithMilliseconds) {
    using namespace std::chrono;
    // The milliseconds are zero-padded to three digits, so 42 must come out as .042.
    const system_clock::time_point time =
        sys_days{year{2026} / 12 / 13} + hours{5} + minutes{7} + seconds{9} + milliseconds{42};
    EXPECT_EQ(JsonTime(time), "2026-12-13T05:07:09.042Z");
}

// getline drops each newline, so a report ending in one yields no empty last line and the count
// equals the number of records.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The window's Save Report writes rows: each entry, plus the row's own line
// when the row is not erased and no entry was its own.
TEST(ReportJsonTest, ARowGetsItsOwnLineOnlyWhenNoEntryWasIt) {
    TEntry file;
    file.path = "/d/file";
    TEntry inside;
    inside.path = "/d/folder/x";
    inside.verdict = TVerdict::kNotErased;
    inside.reason = "not a regular file";

    TOutcome erasedFile;
    erasedFile.path = "/d/file";
    erasedFile.verdict = TVerdict::kErased;
    erasedFile.entries = {file};
    TOutcome notFound;
    notFound.path = "/d/gone";
    notFound.verdict = TVerdict::kNotFound;
    notFound.reason = "no such file";
    TOutcome folderLeft;
    folderLeft.path = "/d/folder";
    folderLeft.folder = true;
    folderLeft.verdict = TVerdict::kNotErased;
    folderLeft.reason = "1 entry in it could not be erased; the folder is left in place";
    folderLeft.entries = {inside};

    // Three rows give four lines. The erased file shows only through its entry. The not-found row
    // has no entry, so it gets its own line. The folder left in place gets its entry's line first,
    // then its own.
    std::ostringstream out;
    TJsonReport report(out, false);
    report.Outcome(erasedFile);
    report.Outcome(notFound);
    report.Outcome(folderLeft);
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 4u) << out.str();
    EXPECT_NE(lines[0].find("\"path\":\"/d/file\",\"kind\":\"file\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"path\":\"/d/gone\",\"kind\":\"other\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"outcome\":\"not found\",\"reason\":\"no such file\""),
              std::string::npos);
    EXPECT_NE(lines[2].find("\"path\":\"/d/folder/x\""), std::string::npos);
    EXPECT_NE(lines[3].find("\"path\":\"/d/folder\",\"kind\":\"folder\""), std::string::npos);
    EXPECT_NE(lines[3].find("\"outcome\":\"not erased\""), std::string::npos);
    EXPECT_TRUE(report.Good());
}

TEST(ReportJsonTest, ADryRunSaysWouldErase) {
    TEntry entry;
    entry.path = "/d/a\xff";
    entry.leftAs = "/d/\x01";
    std::ostringstream out;
    // A temporary report is enough: the checks below read the whole entry line, trailing newline
    // included.
    TJsonReport(out, true).Entry(entry);
    // The byte that is not UTF-8 becomes U+FFFD in the path, while path_hex keeps the exact bytes;
    // the control byte in left_as is escaped instead.
    EXPECT_NE(out.str().find("\"path\":\"/d/a\\ufffd\",\"path_hex\":\"2f642f61ff\""),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("\"outcome\":\"would erase\",\"reason\":null"), std::string::npos);
    EXPECT_NE(out.str().find("\"left_as\":\"/d/\\u0001\""), std::string::npos);
    EXPECT_EQ(out.str().back(), '\n');
}

}  // namespace
}  // namespace erasure
