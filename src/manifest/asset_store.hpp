#pragma once
// The program's built-in content: paths mapped to Brotli-compressed bytes compiled into the
// executable. Lookups return the decompressed document.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantil::manifest {

class AssetStore {
  public:
    void add(std::string path, std::span<const unsigned char> compressed);

    // The stored entry for `path` as requested, then with ".html", then with "/index.html"
    // appended, and finally "index.html"; nothing when none of them is stored. Paths compare
    // without their leading and trailing slashes.
    [[nodiscard]] std::optional<std::string> find_path(std::string_view path) const;
    // The decompressed bytes of the entry that `find_path` picks; nothing when no entry
    // matches or the stored stream does not decode.
    [[nodiscard]] std::optional<std::vector<unsigned char>> get(std::string_view path) const;

    [[nodiscard]] std::span<const unsigned char> compressed(std::string_view exact_path) const;
    [[nodiscard]] std::size_t size() const { return entries_.size(); }

    // Hashes for the content-security policy; this program keeps both tables empty.
    std::vector<std::string> global_csp_hashes;
    std::map<std::string, std::vector<std::string>, std::less<>> html_csp_hashes;

  private:
    std::map<std::string, std::span<const unsigned char>, std::less<>> entries_;
};

// Decodes a complete Brotli stream; nothing when it is corrupt or truncated.
[[nodiscard]] std::optional<std::vector<unsigned char>> brotli_decode(std::span<const unsigned char> compressed);

}  // namespace vantil::manifest
