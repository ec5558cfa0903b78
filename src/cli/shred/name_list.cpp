#include "cli/shred/name_list.h"

#include <istream>
#include <streambuf>

namespace cli {

TNameList::TNext TNameList::Next(std::string& name) {
    name.clear();
    if (ended_) return TNext::kEnd;
    std::streambuf* buffer = in_.rdbuf();
    bool tooLong = false;
    bool terminated = false;
    using Traits = std::char_traits<char>;
    for (Traits::int_type c = buffer->sbumpc(); !Traits::eq_int_type(c, Traits::eof());
         c = buffer->sbumpc()) {
        if (c == 0) {
            terminated = true;
            break;
        }
        if (name.size() < kMaxName) {
            name += Traits::to_char_type(c);
        } else {
            tooLong = true;
        }
    }
    if (!terminated) {
        ended_ = true;
        // A read error ends the stream as early as its end would.
        if (in_.bad()) return TNext::kError;
        // The last name may go without its NUL.
        if (name.empty() && !tooLong) return TNext::kEnd;
    }
    ++number_;
    if (tooLong) {
        name.clear();
        return TNext::kTooLong;
    }
    return name.empty() ? TNext::kEmpty : TNext::kName;
}

}  // namespace cli
