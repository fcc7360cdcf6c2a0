/*
 * Turns package bytes into an installer on disk and hands back a record of it. The leading bytes
 * are classified before anything is created, so an unknown format leaves no trace. An executable
 * or installer database is then written out whole, while a ZIP is extracted and searched for its
 * installer. Two owners handle removal: a local one deletes the whole directory unless preparation
 * succeeds, and the guard inside the record deletes a written installer later unless it is
 * released.
 */
#include "update/install/package_preparation.hpp"

#include <array>
#include <string>

#include "os/native_text.hpp"
#include "update/install/install_fs.hpp"
#include "update/install/installer_search.hpp"
#include "update/install/io_message.hpp"
#include "update/install/update_directory.hpp"
#include "update/install/zip_extractor.hpp"

namespace vantil::update {
namespace {

constexpr std::string_view kInvalidFormat = "invalid updater binary format";

// Removes the update directory of a failed preparation, so that repeated failures leave no
// folders behind; nothing in it was ever started.
class DirectoryCleanup {
  public:
    explicit DirectoryCleanup(std::filesystem::path directory) : directory_(std::move(directory)) {}
    ~DirectoryCleanup() {
        if (!kept_) (void)fs::remove_tree(directory_);
    }
    DirectoryCleanup(const DirectoryCleanup&) = delete;
    DirectoryCleanup& operator=(const DirectoryCleanup&) = delete;
    void keep() { kept_ = true; }

  private:
    std::filesystem::path directory_;
    bool kept_ = false;
};
constexpr std::array<unsigned char, 8> kCompoundFile = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Joined with += because the path operator / would put a separator between the opening quote and
// the path.
std::filesystem::path quoted(const std::filesystem::path& path) {
    return std::filesystem::path(os::utf8_to_native("\"")) += path.native() + os::utf8_to_native("\"");
}

// Writes the whole package as a new installer file; a partly written file is removed again.
Result<InstallerRecord> write_installer(std::span<const unsigned char> package, const std::filesystem::path& directory,
                                        std::string_view app_name, std::string_view version, InstallerKind kind) {
    const std::string name = std::string(app_name) + "-" + std::string(version) + "-installer" +
                             (kind == InstallerKind::Msi ? ".msi" : ".exe");
    const std::filesystem::path file_path = directory / os::utf8_to_native(name);
    auto file = fs::create_new_file(file_path);
    if (!file) return std::unexpected(io_error(file.error(), file_path));
    // Closing counts as part of writing: an error reported only then takes the same way out as a
    // failed write.
    auto written = file->write_all(package);
    if (written) written = file->close();
    if (!written) {
        file = fs::File();  // close before deleting
        (void)fs::remove_file(file_path);
        return std::unexpected(io_error(written.error(), file_path));
    }
    // The guard is armed only once the file is complete, which is why the failure branch above has
    // to delete the file itself.
    return InstallerRecord(kind, directory, file_path, RemovalGuard(file_path));
}

}  // namespace

// The file guarded so far is deleted before the other's is taken over; without the self test,
// assigning a guard to itself would delete the file it protects.
RemovalGuard& RemovalGuard::operator=(RemovalGuard&& other) noexcept {
    if (this != &other) {
        if (file_) (void)fs::remove_file(*file_);
        // Emptying `other` matters: a moved-from optional still counts as holding a value, so its
        // destructor would try to remove a file too.
        file_ = std::exchange(other.file_, std::nullopt);
    }
    return *this;
}

RemovalGuard::~RemovalGuard() {
    if (file_) (void)fs::remove_file(*file_);
}

// Members are initialised in the order they are declared, so file_ must stay declared before
// path_, which reads the member because the parameter `file` has been moved from by then.
InstallerRecord::InstallerRecord(InstallerKind kind, std::filesystem::path directory, std::filesystem::path file,
                                 RemovalGuard guard)
    : kind_(kind),
      directory_(std::move(directory)),
      file_(std::move(file)),
      path_(kind == InstallerKind::Msi ? quoted(file_) : file_),
      guard_(std::move(guard)) {}

Result<PackageForm> classify_package(std::span<const unsigned char> b) {
    const std::size_t n = b.size();
    // Length is tested before any byte is read, so short or empty input reaches the failure at the
    // end: 50 4B alone is refused, while 4D 5A alone is enough for an executable.
    if (n >= 4 && b[0] == 0x50) {
        if (b[1] == 0x4B) {
            const bool local = b[2] == 0x03 && b[3] == 0x04;
            const bool empty = b[2] == 0x05 && b[3] == 0x06;
            const bool spanned = b[2] == 0x07 && b[3] == 0x08;
            // Here a local header follows a four-byte marker, 50 4B 30 30 and then 50 4B 03 04,
            // hence the need for eight bytes.
            const bool spanned_marker =
                n >= 8 && b[2] == 0x30 && b[3] == 0x30 && b[4] == 0x50 && b[5] == 0x4B && b[6] == 0x03 && b[7] == 0x04;
            if (local || empty || spanned || spanned_marker) return PackageForm::Zip;
        }
        return fail(ErrorKind::InvalidPackageFormat, std::string(kInvalidFormat));
    }
    if (n >= 2 && b[0] == 0x4D) {
        if (b[1] == 0x5A) return PackageForm::Executable;
        return fail(ErrorKind::InvalidPackageFormat, std::string(kInvalidFormat));
    }
    if (n >= 8 && std::equal(kCompoundFile.begin(), kCompoundFile.end(), b.begin())) {
        return PackageForm::InstallerDatabase;
    }
    return fail(ErrorKind::InvalidPackageFormat, std::string(kInvalidFormat));
}

Result<InstallerRecord> prepare_package(std::span<const unsigned char> package, std::string_view app_name,
                                        std::string_view version) {
    const auto form = classify_package(package);
    if (!form) return std::unexpected(form.error());
    auto directory = create_update_directory(app_name, version);
    if (!directory) return std::unexpected(directory.error());
    // From here on, leaving the function by an error or an exception removes the directory, until
    // keep() is called.
    DirectoryCleanup cleanup(*directory);
    auto record = [&]() -> Result<InstallerRecord> {
        switch (*form) {
            case PackageForm::Executable:
                return write_installer(package, *directory, app_name, version, InstallerKind::Nsis);
            case PackageForm::InstallerDatabase:
                return write_installer(package, *directory, app_name, version, InstallerKind::Msi);
            case PackageForm::Zip:
                break;
        }
        if (auto extracted = extract_zip(package, *directory); !extracted) return std::unexpected(extracted.error());
        auto found = find_installer(*directory);
        if (!found) return std::unexpected(found.error());
        // An extracted installer gets an unarmed guard, so dropping the record leaves it on disk,
        // unlike one written directly.
        return InstallerRecord(found->kind, *directory, found->path, RemovalGuard());
    }();
    if (record) cleanup.keep();
    return record;
}

}  // namespace vantil::update
