// Every front end lists the same methods, in the same order, as the method
// table: rivuva-shred's usage, help and accepted --method names, its bash
// completion, and the manual pages. (The window's method box: the window's
// tests.)
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/shred/options.h"
#include "shred/methods.h"

namespace cli {
namespace {

std::vector<std::string> TableNames() {
    std::vector<std::string> names;
    for (const shred::TMethod& method : shred::Methods()) names.emplace_back(method.name);
    return names;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Words separated by any white space, as one line with single blanks.
std::string Words(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    std::string words;
    while (in >> word) words += (words.empty() ? "" : " ") + word;
    return words;
}

std::vector<std::string> LinesOf(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The tags of the .TP entries under the manual page's ".SS Methods", in
// order (".B standard" gives "standard").
std::vector<std::string> ManualMethods(const std::string& page) {
    const std::vector<std::string> lines = LinesOf(page);
    std::vector<std::string> tags;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(".S", 0) == 0) inside = lines[i] == ".SS Methods";
        if (inside && lines[i] == ".TP" && i + 1 < lines.size() &&
            lines[i + 1].rfind(".B ", 0) == 0) {
            tags.push_back(lines[i + 1].substr(3));
        }
    }
    return tags;
}

// What the completion offers for a command line whose last word is being
// completed.
std::vector<std::string> Completed(const std::vector<std::string>& words) {
    std::string array;
    for (const std::string& word : words) array += " '" + word + "'";
    const std::string command =
        "bash --norc --noprofile -c 'source \"$0\" || exit 1; "
        "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
        "_rivuva_shred; printf \"%s\\n\" \"${COMPREPLY[@]}\"' " +
        std::string(RIVUVA_SHRED_COMPLETION) + array;
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::vector<std::string> offered;
    if (pipe == nullptr) return offered;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string word(line);
        if (!word.empty() && word.back() == '\n') word.pop_back();
        if (!word.empty()) offered.push_back(word);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return offered;
}

TEST(EveryFrontEndListsTheSameMethods, RivuvaShredsUsageHelpAndMethodNames) {
    std::ostringstream help;
    PrintHelp(help);
    const std::string text = help.str();
    std::string joined;
    for (const std::string& name : TableNames()) joined += (joined.empty() ? "" : "|") + name;
    EXPECT_EQ(text.rfind("usage: rivuva-shred [-m|--method " + joined + "]", 0), 0u);

    // Under "-m, --method", one entry per method in the table's order: its
    // name, then its sentence; the default is named.
    const size_t option = text.find("  -m, --method METHOD ");
    ASSERT_NE(option, std::string::npos);
    const std::string defaultName = shred::MethodOf(shred::kDefaultMethod).name;
    EXPECT_NE(text.find("(default: " + defaultName + ")", option), std::string::npos);
    size_t at = option;
    for (const shred::TMethod& method : shred::Methods()) {
        SCOPED_TRACE(method.name);
        at = text.find(std::string("\n    ") + method.name + " ", at);
        ASSERT_NE(at, std::string::npos);
        // The entry goes on over the lines that leave the option column blank.
        size_t next = text.find('\n', at + 1);
        while (next != std::string::npos && text.compare(next + 1, 25, std::string(25, ' ')) == 0) {
            next = text.find('\n', next + 1);
        }
        const std::string entry = text.substr(at, next - at);
        EXPECT_NE(Words(entry).find(Words(method.sentence)), std::string::npos) << entry;
    }

    // Every way of naming a method on the command line, and nothing else.
    for (const shred::TMethod& method : shred::Methods()) {
        const std::string name = method.name;
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"--method", name, "x"},
                                                   {"--method=" + name, "x"},
                                                   {"-m", name, "x"},
                                                   {"-m" + name, "x"}}) {
            SCOPED_TRACE(::testing::PrintToString(args));
            TOptions options;
            options.method = method.id == wmNSA ? wmStandard : wmNSA;
            EXPECT_EQ(ParseArguments(args, options), std::nullopt);
            EXPECT_EQ(options.method, method.id);
        }
    }
    TOptions options;
    EXPECT_EQ(options.method, shred::kDefaultMethod);
    std::string listed;
    for (size_t i = 0; i < TableNames().size(); ++i) {
        listed += (i == 0 ? "" : i + 1 == TableNames().size() ? " or " : ", ") + TableNames()[i];
    }
    for (const char* unknown : {"Standard", "zeros", ""}) {
        const auto problem = ParseArguments({"--method=" + std::string(unknown), "x"}, options);
        ASSERT_TRUE(problem.has_value()) << unknown;
        if (*unknown != '\0') {
            EXPECT_NE(problem->find("(" + listed + ")"), std::string::npos) << *problem;
        }
    }
}

TEST(EveryFrontEndListsTheSameMethods, RivuvaShredsCompletion) {
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"rivuva-shred", "--method", ""},
                                               {"rivuva-shred", "-m", ""},
                                               {"rivuva-shred", "-v", "-m", ""}}) {
        SCOPED_TRACE(::testing::PrintToString(words));
        EXPECT_EQ(Completed(words), TableNames());
    }
    std::vector<std::string> withPrefix;
    for (const std::string& name : TableNames()) withPrefix.push_back("--method=" + name);
    EXPECT_EQ(Completed({"rivuva-shred", "--method="}), withPrefix);
}

TEST(EveryFrontEndListsTheSameMethods, TheManualPages) {
    EXPECT_EQ(ManualMethods(RIVUVA_SHRED_MANUAL), TableNames());
    // The window's page names them as prose does ("Standard", "NSA").
    std::vector<std::string> window;
    for (const std::string& tag : ManualMethods(RIVUVA_WINDOW_MANUAL)) window.push_back(Lower(tag));
    EXPECT_EQ(window, TableNames());

    // rivuva-shred's --method entry names each in bold, the default marked.
    const std::vector<std::string> lines = LinesOf(RIVUVA_SHRED_MANUAL);
    std::vector<std::string> bold;
    std::string defaultName;
    const std::regex boldWord(R"(^\.BR? ([a-z]+)( .*)?$)");
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(".BI \\-m ", 0) == 0) {
            inside = true;
            continue;
        }
        if (inside && (lines[i] == ".TP" || lines[i].find("\\-\\-method=") != std::string::npos)) {
            break;
        }
        std::smatch match;
        if (inside && std::regex_match(lines[i], match, boldWord)) {
            bold.push_back(match[1]);
            if (i + 1 < lines.size() && lines[i + 1].find("(the default)") == 0) {
                defaultName = match[1];
            }
        }
    }
    EXPECT_EQ(bold, TableNames());
    EXPECT_EQ(defaultName, shred::MethodOf(shred::kDefaultMethod).name);
}

}  // namespace
}  // namespace cli
