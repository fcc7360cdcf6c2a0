#pragma once
// The user's answers to the web view's permission prompts, per origin and kind, kept in one
// JSON file of the per-user data folder so that each question is asked once.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantil::shell {

enum class PermissionKind { Notifications, Camera, Microphone, Location };

[[nodiscard]] std::string_view permission_kind_name(PermissionKind kind);

// A few hundred answers take a few kilobytes; a file past this size is no file of ours and is
// not read (parsing tens of megabytes cost a second of start-up and half a gigabyte).
inline constexpr std::size_t kMaxPermissionFileBytes = 256 * 1024;

class PermissionStore {
  public:
    PermissionStore() = default;  // remembers nothing on disk
    // Reads the file when it exists; a damaged file, or one larger than
    // kMaxPermissionFileBytes, counts as no answers at all.
    explicit PermissionStore(std::filesystem::path file);

    // The remembered answer: true granted, false denied; nothing when never asked.
    [[nodiscard]] std::optional<bool> answer(std::string_view origin, PermissionKind kind) const;
    // Remembers the answer and writes the file at once (through a temporary file, so a crash
    // never leaves half of it). False when writing failed; the answer holds for this run anyway.
    bool remember(std::string_view origin, PermissionKind kind, bool granted);

    // Every origin with a remembered answer for `kind`, split by the answer.
    [[nodiscard]] std::pair<std::vector<std::string>, std::vector<std::string>> origins(PermissionKind kind) const;

  private:
    std::filesystem::path file_;
    std::map<std::string, std::map<std::string, bool>, std::less<>> answers_;
};

}  // namespace vantil::shell
