#pragma once
// The tool's arguments as UTF-8 texts (bytes as given on Linux), and paths made from them.
#include <cstdio>
#include <filesystem>
#include <string>

#include "arg_parser.hpp"

namespace vantil::tool {

// The arguments after the program name. On Windows they come from the wide command line, so
// that names, paths and start arguments outside the ANSI code page arrive intact; the console
// is switched to UTF-8 output for the same reason.
Args command_arguments(int argc, char** argv);

// A path given on the command line, for opening: UTF-8 becomes UTF-16 on Windows.
std::filesystem::path argument_path(const std::string& text);
// std::fopen for such a path; errno tells why it failed.
std::FILE* open_argument_file(const std::string& text, const char* mode);

}  // namespace vantil::tool
