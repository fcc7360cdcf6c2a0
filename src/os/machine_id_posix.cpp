#include <fstream>
#include <iterator>

#include "os/machine_id.hpp"

namespace vantil::os {

std::optional<std::string> machine_id() {
    std::ifstream file("/etc/machine-id", std::ios::binary);
    if (!file) return std::nullopt;
    // The file holds 32 hexadecimal digits and a line feed; a little more is read to see junk.
    std::string text(64, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return trimmed_machine_id(text);
}

}  // namespace vantil::os
