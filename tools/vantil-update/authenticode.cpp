/*
 * Classifies a package by its leading bytes and reports whether it is signed and by whom.
 * read_authenticode sends executables and compound files to their own extractors, and
 * from_signature turns the extracted bytes into a finding. A ZIP goes through inside_zip, which
 * unpacks a top-level installer into memory and passes it back to read_authenticode, so inner and
 * outer files are judged by the same code.
 */
#include "authenticode.hpp"

#include <zip.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "update/install/zip_archive.hpp"

namespace vantil::tool {
namespace {

using State = AuthenticodeFinding::State;

constexpr std::uint64_t kMaxInnerInstaller = std::uint64_t{2} << 30;  // installers cannot pass 2 GiB

// The error is tested first because the extractors return an empty span both for a broken file and
// for an unsigned one; only the error text tells them apart.
AuthenticodeFinding from_signature(std::span<const unsigned char> signature, const std::string& error) {
    if (!error.empty()) return {State::Unreadable, {}, error};
    if (signature.empty()) return {State::NotSigned, {}, {}};
    AuthenticodeFinding found{State::Signed, {}, {}};
    if (!pkcs7_signer_subject(signature, found.subject, found.detail)) found.state = State::Unreadable;
    return found;
}

// "setup.exe" qualifies, "bin/setup.exe" does not, and a bare ".exe" fails the length test.
bool is_installer_name(std::string_view name) {
    return name.find('/') == std::string_view::npos && name.size() > 4 &&
           (name.ends_with(".exe") || name.ends_with(".msi"));
}

// The installer at the top of a ZIP package, read as the program finds it.
AuthenticodeFinding inside_zip(std::span<const unsigned char> package) {
    update::ZipErrorOwner error;
    // The 0 tells libzip not to free the buffer, so the package bytes stay the caller's and must
    // outlive the archive.
    update::ZipSource source(zip_source_buffer_create(package.data(), package.size(), 0, &error.error));
    if (!source) return {State::Unreadable, {}, "not a readable ZIP archive"};
    update::ZipArchive archive(zip_open_from_source(source.get(), ZIP_RDONLY, &error.error));
    // libzip takes over the source only when the open succeeds. On this failure path the wrapper
    // still owns it and frees it.
    if (!archive) return {State::Unreadable, {}, "not a readable ZIP archive"};
    (void)source.release();  // the archive owns it now
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !stat.name) continue;
        if (!is_installer_name(stat.name)) continue;
        if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxInnerInstaller)
            return {State::Unreadable, {}, std::string(stat.name) + " is too large to read"};
        // Read as the data come rather than by the declared size, which costs nothing to claim.
        std::vector<unsigned char> bytes;
        update::ZipFile file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
        unsigned char chunk[64 * 1024];
        zip_int64_t got = 0;
        // The test is <= so that one more read follows once the declared size is reached. With 10
        // bytes declared and 10 read, the next read must return 0; an entry that yields more ends
        // up with a different size and is refused below.
        while (file && bytes.size() <= stat.size && (got = zip_fread(file.get(), chunk, sizeof chunk)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        if (!file || got < 0 || bytes.size() != stat.size)
            return {State::Unreadable, {}, std::string(stat.name) + " cannot be read from the archive"};
        auto found = read_authenticode(bytes);
        // An entry that is an installer by name only does not end the search; the first one with
        // any other finding does.
        if (found.state == State::NotApplicable) continue;
        found.detail = found.detail.empty() ? std::string(stat.name) : std::string(stat.name) + ": " + found.detail;
        return found;
    }
    return {State::NotApplicable, {}, "the ZIP holds no installer at its top"};
}

}  // namespace

AuthenticodeFinding read_authenticode(std::span<const unsigned char> package) {
    std::string error;
    if (package.size() >= 2 && package[0] == 'M' && package[1] == 'Z') {
        const auto signature = pe_signature(package, error);
        return from_signature(signature, error);
    }
    // Four bytes are enough to choose this branch; CompoundFile::open compares the full eight-byte
    // magic.
    if (package.size() >= 8 && package[0] == 0xD0 && package[1] == 0xCF && package[2] == 0x11 && package[3] == 0xE0) {
        // The signature span points into this buffer, so it has to live until from_signature has
        // returned.
        std::string buffer;
        const auto signature = msi_signature(package, error, buffer);
        return from_signature(signature, error);
    }
    if (package.size() >= 4 && package[0] == 'P' && package[1] == 'K') return inside_zip(package);
    return {State::NotApplicable, {}, "neither an executable nor a Windows Installer package"};
}

}  // namespace vantil::tool
