/*
 * Splits the process's own command line into arguments and, the other way, joins an argument list
 * into one text for starting a process.
 */
#include "os/command_line.hpp"
#include "os/command_line_text_win32.hpp"

#include <windows.h>

#include <shellapi.h>

namespace vantil::os {

NativeArgs current_command_line() {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    NativeArgs args;
    if (!argv) return args;
    for (int i = 0; i < count; ++i) args.emplace_back(argv[i]);
    LocalFree(argv);
    return args;
}

namespace {

void append_quoted(std::wstring& out, const std::wstring& arg) {
    // An empty argument must be quoted too, or it would vanish between the spaces.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        out += arg;
        return;
    }
    out += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known: the one in `a\"b` becomes 1
        // * 2 + 1 = 3 before the quote, the one in `a\b c` stays single.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Undoubled, a trailing backslash would escape the closing quote.
    out.append(backslashes * 2, L'\\');
    out += L'"';
}

}  // namespace

std::wstring command_line_text(const NativeArgs& command_line) {
    std::wstring line;
    if (command_line.empty()) return line;
    line += L'"';
    line += command_line.front();
    line += L'"';
    for (std::size_t i = 1; i < command_line.size(); ++i) {
        line += L' ';
        append_quoted(line, command_line[i]);
    }
    return line;
}

}  // namespace vantil::os
