// Entry names as relative paths: no crash, and an accepted name never escapes: no component
// is empty, "." or "..", holds a separator, a NUL or a drive colon, or is a name Windows cannot
// hold; the components read back as themselves. A refused name always has a stated fault, and
// an accepted one none.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "update/install/zip_entry_path.hpp"

using namespace vantil;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name = fuzz::text_of(data, size);
    (void)update::has_root_or_prefix(name);
    const auto components = update::entry_components(name);
    fuzz::require(update::entry_path_fault(name).has_value() == !components.has_value(),
                  "a name is refused exactly when a fault is stated", name);
    if (!components) return 0;
    std::string joined;
    for (const auto& c : *components) {
        fuzz::require(!c.empty() && c != "." && c != "..", "no empty, \".\" or \"..\" component", name);
        fuzz::require(c.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos,
                      "no separator, colon or NUL inside a component", name);
        fuzz::require(update::is_valid_windows_name(c), "every component is a valid Windows name", c);
        joined += (joined.empty() ? "" : "/") + c;
    }
    if (joined.empty()) return 0;
    fuzz::require(!update::has_root_or_prefix(joined), "the joined path has no root", joined);
    const auto again = update::entry_components(joined);
    fuzz::require(again && *again == *components, "the components read back as themselves", joined);
    return 0;
}
