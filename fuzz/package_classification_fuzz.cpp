// Package classification and preparation, as the update task runs them on verified bytes: no
// crash; the installer found is a regular file inside a new update directory directly below
// the temporary directory; nothing is written beside the temporary directory.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.hpp"
#include "update/install/package_preparation.hpp"

using namespace vantil;
namespace fs = std::filesystem;

namespace {

std::string lower_extension(const fs::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Surroundings fresh(fuzz::scratch_root() / "case");
    // The temporary directory is read from the environment at each preparation.
    ::setenv("TMPDIR", fresh.destination.c_str(), 1);
    const auto package = fuzz::bytes_of(data, size);
    const auto form = update::classify_package(package);
    auto record = update::prepare_package(package, "Vantil Studio", "2.7.0");
    fuzz::require(form.has_value() || !record.has_value(), "an unclassified package is never prepared");
    if (!form) {
        fuzz::require(form.error().kind == update::ErrorKind::InvalidPackageFormat,
                      "a refusal is InvalidPackageFormat");
        fuzz::require(record.error() == form.error(), "preparation refuses it the same way");
    }
    if (record) {
        fuzz::require(record->directory().parent_path() == fresh.destination, "the update directory is new, in temp",
                      record->directory().native());
        fuzz::require(fuzz::is_within(record->file(), record->directory()), "the installer is inside it",
                      record->file().native());
        fuzz::require(fs::is_regular_file(record->file()), "the installer is a regular file", record->file().native());
        const bool msi = record->kind() == update::InstallerKind::Msi;
        fuzz::require(lower_extension(record->file()) == (msi ? ".msi" : ".exe"), "the kind matches the name",
                      record->file().native());
        if (*form != update::PackageForm::Zip) {
            fuzz::require(msi == (*form == update::PackageForm::InstallerDatabase), "the kind matches the form");
        }
        record->release_removal_guard();
    }
    fuzz::require(fresh.outside(fresh.destination).empty(), "nothing beside the temporary directory",
                  fresh.outside(fresh.destination));
    return 0;
}
