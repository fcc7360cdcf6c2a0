#pragma once
// Turns verified package bytes into an installer on disk: an executable (taken as an NSIS
// installer), a Windows Installer database, or a ZIP holding one of them, placed in a fresh
// update directory under the user's temporary directory.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "update/update_error.hpp"

namespace vantil::update {

enum class InstallerKind { Nsis, Msi };

// Deletes an installer file this program wrote unless the launch released it. Move-only.
class RemovalGuard {
  public:
    RemovalGuard() = default;
    explicit RemovalGuard(std::filesystem::path file) : file_(std::move(file)) {}
    RemovalGuard(RemovalGuard&& other) noexcept : file_(std::exchange(other.file_, std::nullopt)) {}
    RemovalGuard& operator=(RemovalGuard&& other) noexcept;
    RemovalGuard(const RemovalGuard&) = delete;
    RemovalGuard& operator=(const RemovalGuard&) = delete;
    ~RemovalGuard();

    [[nodiscard]] bool armed() const { return file_.has_value(); }
    // Keeps the file: the installer was started and owns it now.
    void release() { file_.reset(); }

  private:
    std::optional<std::filesystem::path> file_;
};

class InstallerRecord {
  public:
    InstallerRecord(InstallerKind kind, std::filesystem::path directory, std::filesystem::path file,
                    RemovalGuard guard);

    [[nodiscard]] InstallerKind kind() const { return kind_; }
    // The installer's absolute path; for a Windows Installer package wrapped in double quotes,
    // as msiexec is handed it.
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // The installer's absolute path without quotes.
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    [[nodiscard]] const std::filesystem::path& directory() const { return directory_; }
    [[nodiscard]] bool has_removal_guard() const { return guard_.armed(); }
    void release_removal_guard() { guard_.release(); }

  private:
    InstallerKind kind_;
    std::filesystem::path directory_;
    std::filesystem::path file_;
    std::filesystem::path path_;
    RemovalGuard guard_;
};

enum class PackageForm { Zip, Executable, InstallerDatabase };

// Looks only at the leading bytes, in a fixed order; anything else is InvalidPackageFormat.
Result<PackageForm> classify_package(std::span<const unsigned char> package);

// Classifies, creates the update directory and writes or extracts the installer into it. A
// failure after the directory was made removes it again with all it holds.
Result<InstallerRecord> prepare_package(std::span<const unsigned char> package, std::string_view app_name,
                                        std::string_view version);

}  // namespace vantil::update
