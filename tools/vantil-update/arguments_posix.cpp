#include "arguments.hpp"

namespace vantil::tool {

// Linux hands over bytes; they are passed on as they are, even when they are not UTF-8.
Args command_arguments(int argc, char** argv) {
    return argc > 1 ? Args(argv + 1, argv + argc) : Args{};
}

std::filesystem::path argument_path(const std::string& text) {
    return std::filesystem::path(text);
}

std::FILE* open_argument_file(const std::string& text, const char* mode) {
    return std::fopen(text.c_str(), mode);
}

}  // namespace vantil::tool
