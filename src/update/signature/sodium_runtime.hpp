#pragma once
// libsodium must be initialised once before use; initialisation also picks the vectorised
// hash implementations for this processor.
namespace vantil::update {

// Thread-safe; initialises on the first call. False if the library could not initialise.
[[nodiscard]] bool sodium_ready();

}  // namespace vantil::update
