/*
 * Turns wipe and free-space reports into the fixed sentences the front ends print. Sizes are built
 * from one binary scale, and names are escaped so each stays on one report line.
 */
#include "shred/report_text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/errors.h"

namespace shred {

// Trailing slashes are dropped first, and an empty path or one made only of slashes counts as the
// root. Example: "link/./" trims to "link/.", whose last component "." is refused.
std::optional<std::string> RefusedOperand(const std::string& path) {
    const auto last = path.find_last_not_of('/');
    if (last == std::string::npos) return platform::ErrorText(platform::kErrorRootFolder);
    const std::string trimmed = path.substr(0, last + 1);
    const std::string name = trimmed.substr(trimmed.find_last_of('/') + 1);
    if (name == "." || name == "..") return platform::ErrorText(platform::kErrorDotName);
    return std::nullopt;
}

std::string DescribeNotErased(const TWipeReport& report) {
    std::string text = report.cause.empty() ? "could not be erased" : report.cause;
    // The leftover name is added only when the cause does not already mention it.
    if (!report.leftAs.empty() && text.find(report.leftAs) == std::string::npos) {
        text += " (left as " + report.leftAs + ")";
    }
    return text;
}

std::string DescribeErasedWithWarning(const std::string& warning) {
    return "erased, but " + warning;
}

std::string DescribeWarning(const std::string& warning, bool erased) {
    return erased ? DescribeErasedWithWarning(warning) : warning;
}

// Starts in KiB and divides while the value stays at 1024 or more and a further allowed unit
// remains. Example: 3 GiB with units 2 stops at 3072 MiB.
TScaledBytes ScaleBytes(uint64_t bytes, size_t units) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    units = std::clamp<size_t>(units, 1, std::size(kUnits));
    double value = static_cast<double>(bytes) / 1024.0;
    size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < units) {
        value /= 1024.0;
        ++unit;
    }
    return {value, kUnits[unit]};
}

std::string SizeText(uint64_t bytes) {
    // Below 1 KiB the count is shown exactly, in the singular only for 1.
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const TScaledBytes scaled = ScaleBytes(bytes);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", scaled.value, scaled.unit);
    return text;
}

std::string DescribeFreeSpaceWiped(const TFreeSpaceReport& report) {
    return "free space wiped on " + report.fileSystem + ": " + SizeText(report.written) +
           " written in " + std::to_string(report.files) +
           (report.files == 1 ? " file" : " files") +
           (report.journalWrittenOver ? "; its journal written over" : "");
}

std::string DescribeFreeSpaceUnreached(const TFreeSpaceReport& report) {
    // Empty when nothing was left unreached, so the caller can leave the line out.
    if (report.unreached == 0) return std::string();
    return SizeText(report.unreached) + " of free space could not be reached" +
           (report.unreachedReason.empty() ? std::string() : " (" + report.unreachedReason + ")");
}

std::string DescribeFreeSpaceNotWiped(const TFreeSpaceReport& report) {
    return "free space not wiped: " + report.cause + " (" + SizeText(report.written) +
           " had been written)";
}

std::string Printable(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Bytes from 0x80 up are kept as they are, so multibyte UTF-8 names survive. Only ASCII
        // control bytes and DEL become \xHH with lowercase digits; for example, ESC becomes \x1b.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace shred
