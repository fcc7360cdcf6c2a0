#pragma once
// Small models of the programs that read the installer command lines, written from their
// documented and observed behaviour (the NSIS 3.08 stub and Wine's CommandLineToArgvW were run
// against them), so that tests and fuzz targets can check a command line without Windows:
// - the NSIS installer's start-up scan, and what our script (packaging/windows/*.nsi) then
//   hands to the program it starts again;
// - msiexec's reading of a property on its command line (a doubled quote is one quote);
// - CommandLineToArgvW's splitting of the arguments after the program name.
// Header only, on any character type, so that the same model runs on both targets.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantil::test_models {

template <class Char>
using Text = std::basic_string<Char>;

template <class Char>
Text<Char> widen(std::string_view ascii) {
    return Text<Char>(ascii.begin(), ascii.end());
}

// CommandLineToArgvW on the text after the program name: spaces and tabs outside quotes end an
// argument; 2n backslashes and a quote are n backslashes and a quote that opens or closes; 2n+1
// backslashes and a quote are n backslashes and a literal quote; other backslashes are literal.
// Inside quotes a run of quotes counts three at a time as one literal quote (the rule of the
// Windows versions since 2008, which Wine follows).
template <class Char>
std::vector<Text<Char>> argv_after_program(const Text<Char>& line) {
    std::vector<Text<Char>> args;
    Text<Char> current;
    bool in_argument = false;
    int quotes = 0;  // 0 outside quotes; counts the quotes of a run as the rule above does
    std::size_t backslashes = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        const Char c = line[i];
        if ((c == Char(' ') || c == Char('\t')) && quotes == 0) {
            if (in_argument) args.push_back(current);
            current.clear();
            in_argument = false;
            backslashes = 0;
            ++i;
            continue;
        }
        in_argument = true;
        if (c == Char('\\')) {
            current += c;
            ++backslashes;
            ++i;
            continue;
        }
        if (c != Char('"')) {
            current += c;
            backslashes = 0;
            ++i;
            continue;
        }
        current.resize(current.size() - backslashes / 2);
        if (backslashes % 2 == 1) {
            current.back() = Char('"');
        } else {
            ++quotes;
        }
        backslashes = 0;
        ++i;
        for (; i < line.size() && line[i] == Char('"'); ++i) {
            if (++quotes == 3) {
                current += Char('"');
                quotes = 0;
            }
        }
        if (quotes == 2) quotes = 0;
    }
    if (in_argument) args.push_back(current);
    return args;
}

// msiexec's command line as words: spaces outside quotes separate; a quote opens or closes,
// and a doubled quote inside quotes is one literal quote. nullopt when a quote is left open.
template <class Char>
std::optional<std::vector<Text<Char>>> msiexec_words(const Text<Char>& line) {
    std::vector<Text<Char>> words;
    Text<Char> word;
    bool quoted = false, started = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const Char c = line[i];
        if (quoted) {
            if (c != Char('"')) {
                word += c;
            } else if (i + 1 < line.size() && line[i + 1] == Char('"')) {
                word += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == Char(' ')) {
            if (started) words.push_back(word);
            word.clear();
            started = false;
        } else if (c == Char('"')) {
            quoted = started = true;
        } else {
            word += c;
            started = true;
        }
    }
    if (quoted) return std::nullopt;
    if (started) words.push_back(word);
    return words;
}

// The value of property NAME on msiexec's command line, when exactly one word sets it.
template <class Char>
std::optional<Text<Char>> msiexec_property(const Text<Char>& line, std::string_view name) {
    const auto words = msiexec_words(line);
    if (!words) return std::nullopt;
    const Text<Char> prefix = widen<Char>(name) + Char('=');
    std::optional<Text<Char>> value;
    for (const auto& word : *words) {
        if (word.compare(0, prefix.size(), prefix) != 0) continue;
        if (value) return std::nullopt;
        value = word.substr(prefix.size());
    }
    return value;
}

// What the NSIS stub's start-up scan did with the parameters (the text after the program token).
template <class Char>
struct NsisScan {
    bool silent = false;                    // "/S"
    bool no_crc = false;                    // "/NCRC"
    std::optional<Text<Char>> install_dir;  // " /D=" and the rest of the line
    std::vector<std::size_t> switch_at;     // the "/" of every switch it acted on
    Text<Char> parameters;                  // $CMDLINE's parameters afterwards (cut before " /D=")
};

// The stub keeps at most 1023 units of the whole line, the program token included (a quoted
// path and a space); it then walks tokens: spaces skipped, a token opening with a quote runs to
// the next quote (no escapes), any other to the next space; a token whose first character
// (after that quote) is "/" may be a switch.
template <class Char>
NsisScan<Char> nsis_scan(Text<Char> parameters, std::size_t program_token_size) {
    constexpr std::size_t kLine = 1023;
    parameters.resize(program_token_size >= kLine ? 0 : std::min(parameters.size(), kLine - program_token_size));
    NsisScan<Char> scan;
    auto is = [&](std::size_t at, std::string_view word) {
        return parameters.compare(at, word.size(), widen<Char>(word)) == 0;
    };
    auto ends = [&](std::size_t at) { return at >= parameters.size() || parameters[at] == Char(' '); };
    enum { Between, Plain, Quoted } state = Between;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const Char c = parameters[i];
        if (state == Plain) {
            if (c == Char(' ')) state = Between;
            continue;
        }
        if (state == Quoted) {
            if (c == Char('"')) state = Between;  // the next character starts a token at once
            continue;
        }
        if (c == Char(' ')) continue;
        std::size_t first = i;
        if (c == Char('"')) {
            state = Quoted;
            first = i + 1;
        } else {
            state = Plain;
        }
        if (first >= parameters.size() || parameters[first] != Char('/')) continue;
        if (is(first + 1, "S") && ends(first + 2)) {
            scan.silent = true;
            scan.switch_at.push_back(first);
        }
        if (is(first + 1, "NCRC") && ends(first + 5)) {
            scan.no_crc = true;
            scan.switch_at.push_back(first);
        }
        // Only with the space itself before the slash (the program token ends with one).
        if ((first == 0 || parameters[first - 1] == Char(' ')) && is(first + 1, "D=")) {
            scan.install_dir = parameters.substr(first + 3);
            scan.switch_at.push_back(first);
            parameters.resize(first == 0 ? 0 : first - 1);
            break;
        }
    }
    scan.parameters = parameters;
    return scan;
}

// What our installer script hands the program it starts again: the text after the first token
// "/ARGS" of the parameters (a space or the ends around it), without the one space after it.
template <class Char>
std::optional<Text<Char>> script_relaunch_text(const Text<Char>& parameters) {
    const Text<Char> marker = widen<Char>("/ARGS");
    for (std::size_t at = parameters.find(marker); at != Text<Char>::npos; at = parameters.find(marker, at + 1)) {
        const std::size_t after = at + marker.size();
        if ((at == 0 || parameters[at - 1] == Char(' ')) &&
            (after == parameters.size() || parameters[after] == Char(' '))) {
            return after >= parameters.size() ? Text<Char>() : parameters.substr(after + 1);
        }
    }
    return std::nullopt;
}

// An NSIS installer's line read end to end: whether the stub acted on no switch after the
// " /ARGS" of `parameters` (those before it are the updater's own), and the arguments the
// program started again by our script receives.
template <class Char>
struct NsisReadBack {
    bool stub_took_nothing = false;
    std::vector<Text<Char>> args;
};

template <class Char>
NsisReadBack<Char> nsis_read_back(const Text<Char>& parameters, std::size_t program_token_size) {
    const auto scan = nsis_scan<Char>(parameters, program_token_size);
    const auto relaunch_at = parameters.find(widen<Char>(" /ARGS"));
    NsisReadBack<Char> out;
    out.stub_took_nothing = true;
    for (const auto at : scan.switch_at) {
        if (relaunch_at != Text<Char>::npos && at > relaunch_at) out.stub_took_nothing = false;
    }
    if (const auto text = script_relaunch_text<Char>(scan.parameters)) out.args = argv_after_program(*text);
    return out;
}

// The arguments the program started by the MSI receives (LAUNCHAPPARGS as its command line);
// nullopt when msiexec would not read exactly one such property.
template <class Char>
std::optional<std::vector<Text<Char>>> msi_read_back(const Text<Char>& parameters) {
    const auto value = msiexec_property<Char>(parameters, "LAUNCHAPPARGS");
    if (!value) return std::nullopt;
    return argv_after_program(*value);
}

}  // namespace vantil::test_models
