#pragma once
// Names for downloaded files: never one that is taken, never one outside the folder.

#include <functional>
#include <string>
#include <string_view>

namespace vantil::shell {

// The file name a page suggested, made safe as one component of a path: no folder parts, no
// control characters or bytes that are no UTF-8, no leading dots, no name of a Windows device
// ("CON", "nul.txt": "_" goes before it); "download" when nothing usable is left.
[[nodiscard]] std::string safe_download_name(std::string_view suggested);

// `name` itself when `taken` says it is free, else the first free "stem (N).ext" for N = 1, 2, …
// A name's extension is what follows its last dot; ".tar.gz" and friends keep both parts.
// Empty when no name up to N = 9999 is free.
[[nodiscard]] std::string free_download_name(std::string_view name, const std::function<bool(std::string_view)>& taken);

}  // namespace vantil::shell
