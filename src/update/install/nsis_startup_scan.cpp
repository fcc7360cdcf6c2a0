/*
 * Walks the parameters token by token and records the switches it meets with the index of their
 * slash. Stepping past the quote or space that ended a token starts the next one, until no such
 * end is found or an install folder is met.
 */
#include "update/install/nsis_startup_scan.hpp"

namespace vantil::update {
namespace {

using Char = os::NativeString::value_type;
using View = std::basic_string_view<Char>;

// A quote is no end here: the token "/S" in quotes is not reported, while "/S x" in quotes is.
bool ends_argument(View line, std::size_t at) {
    return at >= line.size() || line[at] == Char(' ');
}

bool has_at(View line, std::size_t at, std::string_view ascii) {
    if (at + ascii.size() > line.size()) return false;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (line[at + i] != Char(ascii[i])) return false;
    }
    return true;
}

}  // namespace

std::vector<NsisSwitchSeen> nsis_startup_switches(View line) {
    std::vector<NsisSwitchSeen> seen;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == Char(' ')) ++at;
        Char ends_token = Char(' ');
        if (at < line.size() && line[at] == Char('"')) {
            ++at;
            ends_token = Char('"');
        }
        if (at < line.size() && line[at] == Char('/')) {
            const std::size_t name = at + 1;
            if (has_at(line, name, "S") && ends_argument(line, name + 1)) seen.push_back({NsisSwitch::Silent, at});
            if (has_at(line, name, "NCRC") && ends_argument(line, name + 4)) seen.push_back({NsisSwitch::NoCrc, at});
            // The space before counts: the program token ends with one, so the start does too.
            const bool after_space = at == 0 || line[at - 1] == Char(' ');
            if (after_space && has_at(line, name, "D=")) {
                seen.push_back({NsisSwitch::InstallDir, at});
                break;
            }
        }
        // After a closing quote the next token may follow without a space, so in "a"/S the switch
        // is still found, but "a"/D=x fails the space test above.
        const std::size_t end = line.find(ends_token, at);
        if (end == View::npos) break;
        at = end + 1;
    }
    return seen;
}

}  // namespace vantil::update
