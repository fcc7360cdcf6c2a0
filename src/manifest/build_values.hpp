#pragma once
// What the maker compiles in. Each executable carries one generated definition of these values;
// the manifest code itself holds none, so test builds can bring their own.

#include <span>
#include <string_view>

namespace vantil::manifest {

struct BuildValues {
    std::string_view version;
    std::string_view hosted_origin;             // an HTTPS URL ending in "/"
    std::string_view update_pubkey;             // Base64 texts of minisign public keys, one per line
    std::span<const unsigned char> start_page;  // Brotli stream of the start page
    // Demo and test builds only: a PEM file with one more trusted CA. Empty in the product.
    std::string_view extra_trust_anchor;
};

// The values generated for this executable.
const BuildValues& compiled_build_values();

}  // namespace vantil::manifest
