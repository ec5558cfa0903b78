// Writes rivuva-shred's bash completion from its template, with the
// methods' command-line names in place of @METHODS@, so that the completion
// offers exactly the methods the program accepts.
// Usage: rivuva_completion_gen TEMPLATE OUTPUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "shred/methods.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: rivuva_completion_gen TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "rivuva_completion_gen: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::string names;
    for (const shred::TMethod& method : shred::Methods()) {
        names += (names.empty() ? "" : " ") + std::string(method.name);
    }
    std::string completion = text.str();
    const std::string mark = "@METHODS@";
    const size_t at = completion.find(mark);
    if (at == std::string::npos) {
        std::cerr << "rivuva_completion_gen: no " << mark << " in " << argv[1] << '\n';
        return 1;
    }
    completion.replace(at, mark.size(), names);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << completion;
    out.close();
    if (!out) {
        std::cerr << "rivuva_completion_gen: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
