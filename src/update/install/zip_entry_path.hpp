#pragma once
// The path rules for archive entry names. The archive is meant for Windows, so the Windows file
// name rules apply on every platform.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantil::update {

// A relative path inside the destination as plain components, never "." or "..".
using PathComponents = std::vector<std::string>;

// A component Windows can hold: under 256 UTF-16 units, none of " < > : / \ | ? * or control
// characters, no trailing dot or space, and not a reserved device name (CON, AUX, COM1, LPT¹,
// "con .txt", ...).
[[nodiscard]] bool is_valid_windows_name(std::string_view component);

// Why Windows cannot hold this component, e.g. "ends with a dot, which Windows strips"; none
// when it can.
[[nodiscard]] std::optional<std::string> windows_name_fault(std::string_view component);

// Splits at "/" and "\" without interpreting anything.
[[nodiscard]] std::vector<std::string_view> split_components(std::string_view path);

// True when the text starts with a drive ("C:"), a share ("\\server\share"), a device
// ("\\.\", "\\?\") or a separator: the forms a link target may not take.
[[nodiscard]] bool has_root_or_prefix(std::string_view path);

// An entry name (UTF-8) as a relative path: drive, share and leading separators dropped,
// "." dropped, ".." pops. nullopt: NUL in the name, ".." above the top, or an invalid component.
[[nodiscard]] std::optional<PathComponents> entry_components(std::string_view name);

// Why entry_components refuses this name, naming the entry, the component and the rule, e.g.
// "entry `a/setup.exe.`: `setup.exe.` ends with a dot, which Windows strips"; none when it
// takes the name.
[[nodiscard]] std::optional<std::string> entry_path_fault(std::string_view name);

}  // namespace vantil::update
