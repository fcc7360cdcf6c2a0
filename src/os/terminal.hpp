#pragma once
// Whether a standard stream of this process is an interactive terminal (a console on Windows):
// the maker's tool shows progress and asks for passwords only there.

namespace vantil::os {

enum class StandardStream { Input, Output, Error };

[[nodiscard]] bool is_terminal(StandardStream stream);

}  // namespace vantil::os
