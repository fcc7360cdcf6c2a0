/*
 * Builds the notice sentences for addresses that were not opened, each with the address in
 * typographic quotes, as a string of its own that does not depend on the caller's view staying
 * alive.
 */
#include "shell/hand_off_notices.hpp"

namespace vantil::shell {

namespace {

std::string quoted(std::string_view url) {
    return "\u201c" + std::string(url) + "\u201d";
}

}  // namespace

std::string unclicked_hand_off_notice(std::string_view url) {
    return "The page tried to open " + quoted(url) + " without a click; it was not opened.";
}

std::string frame_hand_off_notice(std::string_view url) {
    return "A frame of another site tried to open " + quoted(url) + "; it was not opened.";
}

std::string no_program_notice(std::string_view url) {
    return "No program on this computer opens " + quoted(url) + ".";
}

}  // namespace vantil::shell
