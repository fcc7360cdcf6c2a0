#pragma once
// The machine's own identifier as the operating system keeps it, so that a value derived from
// it is stable across starts without any state of ours. It is only ever used on this machine.

#include <optional>
#include <string>
#include <string_view>

namespace vantil::os {

// Windows: the MachineGuid value under HKLM\SOFTWARE\Microsoft\Cryptography (the 64-bit view).
// Linux: /etc/machine-id. None when it cannot be read or holds nothing but white space.
[[nodiscard]] std::optional<std::string> machine_id();

// The platforms' shared last step: the text without surrounding white space, none when empty.
[[nodiscard]] std::optional<std::string> trimmed_machine_id(std::string_view text);

}  // namespace vantil::os
