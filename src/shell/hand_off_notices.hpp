#pragma once
// What the window's bar says when an address the link rule hands to the system does not go
// there: the same words on every backend.

#include <string>
#include <string_view>

namespace vantil::shell {

// The page asked for a hand-off without the user's click.
[[nodiscard]] std::string unclicked_hand_off_notice(std::string_view url);
// A frame asked for one; frames never hand anything over.
[[nodiscard]] std::string frame_hand_off_notice(std::string_view url);
// No program of the system took the address.
[[nodiscard]] std::string no_program_notice(std::string_view url);

}  // namespace vantil::shell
