#include "update/install/zip_extractor.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "os/excerpt.hpp"
#include "os/native_text.hpp"
#include "update/install/destination_walk.hpp"
#include "update/install/install_fs.hpp"
#include "update/install/zip_archive.hpp"
#include "update/install/zip_central_directory.hpp"
#include "update/install/zip_entry_path.hpp"

namespace vantil::update {
namespace {

// Unix file types in the upper half of the external attributes.
constexpr zip_uint32_t kTypeMask = 0170000;
constexpr zip_uint32_t kTypeLink = 0120000;
constexpr zip_uint32_t kTypeDirectory = 0040000;
constexpr std::size_t kCopyBuffer = 1 << 20;
constexpr std::size_t kMaxLinkTarget = 32 * 1024;

std::unexpected<UpdateError> invalid(std::string_view reason) {
    return fail(ErrorKind::Archive, "invalid Zip archive: " + std::string(reason));
}
std::unexpected<UpdateError> unsupported(std::string_view reason) {
    return fail(ErrorKind::Archive, "unsupported Zip archive: " + std::string(reason));
}
std::unexpected<UpdateError> io_failure(std::string_view reason) {
    return fail(ErrorKind::Archive, "i/o error: " + std::string(reason));
}
std::unexpected<UpdateError> io_failure(const std::error_code& error) {
    return io_failure(fs::os_error_text(error));
}

// The text of a failed path walk of an entry's own path.
std::unexpected<UpdateError> path_walk_failure(const WalkError& error) {
    switch (error.failure) {
        case WalkFailure::NotPlainName:
            return invalid("Path escapes the destination directory - component is not a plain name");
        case WalkFailure::DotDotAtTop:
            return invalid("Path escapes the destination directory - component is '..'");
        case WalkFailure::DotDotAfterMissing:
            return invalid(
                "Path may escape the destination directory through a future symlink - '..' after a "
                "missing component");
        case WalkFailure::TooDeep:
            return invalid("Extraction followed a symlink too deep");
        case WalkFailure::InvalidComponent:
            return invalid("Path component is invalid or reserved on Windows: " + error.component);
        case WalkFailure::Folds:
            return invalid("Entry would overwrite an earlier entry that Windows takes as the same name: " +
                           error.component);
        case WalkFailure::NotDirectory:
        case WalkFailure::Io:
            break;
    }
    return io_failure(error.io);
}

// The text of a failed resolution of a link entry's target.
std::unexpected<UpdateError> link_target_failure(const WalkError& error) {
    switch (error.failure) {
        case WalkFailure::NotPlainName:
        case WalkFailure::DotDotAtTop:
        case WalkFailure::DotDotAfterMissing:
            return invalid("Symlink target escapes the destination directory");
        case WalkFailure::InvalidComponent:
        case WalkFailure::Folds:  // only new directories are checked for it
            return invalid("Invalid symlink target path");
        case WalkFailure::TooDeep:
            return invalid("Extraction followed a symlink too deep");
        case WalkFailure::NotDirectory:
        case WalkFailure::Io:
            break;
    }
    return io_failure(error.io);
}

// The archive reader's view of entry `index` must be the entry our own reading found there:
// otherwise the checks below would be made on another directory than the one extracted.
bool readings_agree(zip_t* archive, zip_uint64_t index, const CentralEntry& ours) {
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (raw == nullptr) return false;
    const std::string_view theirs = raw;
    // The reader shows a NUL byte in a name as a space.
    std::string ours_raw = ours.raw_name;
    std::replace(ours_raw.begin(), ours_raw.end(), '\0', ' ');
    // The reader may take a name from a Unicode path field instead of the stored bytes.
    if (theirs != ours_raw && theirs != decode_entry_name(ours.raw_name)) return false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, ZIP_FL_UNCHANGED, &st) != 0) return false;
    const zip_uint64_t wanted = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
    return (st.valid & wanted) == wanted && st.size == ours.uncompressed_size && st.comp_size == ours.compressed_size &&
           st.crc == ours.crc;
}

class Extraction {
  public:
    Extraction(zip_t* archive, std::vector<CentralEntry> entries, const std::filesystem::path& destination,
               const ExtractionLimits& limits)
        : archive_(archive), entries_(std::move(entries)), limits_(limits), walk_(destination), buffer_(kCopyBuffer) {}

    Result<void> run() {
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        if (count < 0 || static_cast<zip_uint64_t>(count) != entries_.size()) {
            return invalid("Two readings of the central directory disagree");
        }
        std::uint64_t declared_total = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!readings_agree(archive_, i, entries_[i]))
                return invalid("Two readings of the central directory disagree");
            // Each entry yields no more than it declares, so the declared sizes bound what is written.
            const std::uint64_t declared = entries_[i].uncompressed_size;
            if (declared > limits_.max_total_bytes - declared_total) return too_large();
            declared_total += declared;
        }
        // Entries sharing bytes would let a small archive expand many times over.
        if (find_overlap(entries_)) return invalid("Entries overlap in the archive");
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (auto done = entry(i); !done) return done;
        }
        return {};
    }

  private:
    using Sink = std::function<Result<void>(std::span<const unsigned char>)>;

    std::unexpected<UpdateError> too_large() const {
        return unsupported("Archive expands to more than " + std::to_string(limits_.max_total_bytes) + " bytes");
    }

    Result<void> entry(zip_uint64_t index) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, index, 0, &st) != 0) return invalid(zip_strerror(archive_));
        const CentralEntry& stored = entries_[index];
        const bool holds_nul = stored.raw_name.find('\0') != std::string::npos;
        const std::string decoded = decode_entry_name(stored.raw_name);
        const std::string_view name = decoded;
        const auto components = entry_components(name);
        if (holds_nul || !components) {
            // Which entry, and which rule it breaks.
            const std::string fault = entry_path_fault(decoded).value_or(
                "entry `" + os::excerpt(decoded) + (holds_nul ? "` holds a NUL byte" : "` cannot be written"));
            return invalid("Invalid file path: " + fault);
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
            return unsupported("Password required to decrypt file");
        }

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive_, index, 0, &system, &attributes) != 0) {
            return invalid(zip_strerror(archive_));
        }
        const zip_uint32_t unix_type = system == ZIP_OPSYS_UNIX ? (attributes >> 16) & kTypeMask : 0;
        const bool is_link = unix_type == kTypeLink;
        const bool is_directory =
            !is_link && ((!name.empty() && (name.back() == '/' || name.back() == '\\')) || unix_type == kTypeDirectory);
        const zip_uint64_t declared = (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;

        if (is_directory) {
            auto made = walk_.resolve({}, {components->begin(), components->end()}, true);
            if (!made) return path_walk_failure(made.error());
            return {};
        }
        if (components->empty()) {
            return invalid(is_link ? "Symlink is not inside the destination directory" : "Invalid file path");
        }
        auto parent = walk_.resolve({}, {components->begin(), components->end() - 1}, true);
        if (!parent) return path_walk_failure(parent.error());
        if (is_link) return link(index, declared, *parent, components->back());
        return file(index, declared, *parent, components->back());
    }

    std::unexpected<UpdateError> folds(const std::string& name) const {
        return invalid("Entry would overwrite an earlier entry that Windows takes as the same name: " + name);
    }

    Result<void> file(zip_uint64_t index, zip_uint64_t declared, const PathComponents& parent,
                      const std::string& name) {
        const Landing landing = walk_.landing(parent, name);
        if (landing == Landing::Folds) return folds(name);
        PathComponents at = parent;
        at.push_back(name);
        const std::filesystem::path path = walk_.full_path(at);
        const bool replace = landing == Landing::Repeat;
        bool is_link = false;
        auto out = fs::open_for_extraction(path, replace, is_link);
        if (out && is_link) {
            // A link standing where the file goes is replaced, never written through.
            if (auto removed = fs::remove_link(path); !removed) return io_failure(removed.error());
            out = fs::open_for_extraction(path, replace, is_link);
            if (out && is_link) return io_failure("Extracted file cannot be written through a symbolic link");
        }
        if (!out) {
            // Only a name Windows takes as another entry's can already exist here.
            if (!replace && fs::is_already_exists(out.error())) return folds(name);
            return io_failure(out.error());
        }
        walk_.record(parent, name, MadeKind::File);
        auto copied = copy(index, declared, [&](std::span<const unsigned char> bytes) -> Result<void> {
            if (auto written = out->write_all(bytes); !written) return io_failure(written.error());
            return {};
        });
        if (!copied) return copied;
        if (auto closed = out->close(); !closed) return io_failure(closed.error());
        return {};
    }

    Result<void> link(zip_uint64_t index, zip_uint64_t declared, const PathComponents& parent,
                      const std::string& name) {
        std::string target;
        auto read = copy(index, declared, [&](std::span<const unsigned char> bytes) -> Result<void> {
            if (target.size() + bytes.size() > kMaxLinkTarget) return invalid("Invalid symlink target path");
            target.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return {};
        });
        if (!read) return read;
        if (!os::is_valid_utf8(target)) return invalid("Invalid UTF-8 as symlink target");
        if (target.empty() || target.find('\0') != std::string::npos) return invalid("Invalid symlink target path");
        if (has_root_or_prefix(target)) return invalid("Symlink target escapes the destination directory");
        const auto parts = split_components(target);
        auto resolved = walk_.resolve(parent, {parts.begin(), parts.end()}, false);
        if (!resolved) return link_target_failure(resolved.error());

        // Stored with "/" on every platform so that the system and the walk read it alike.
        std::string normalized;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) normalized += '/';
            normalized += parts[i];
        }
        const auto target_type = fs::entry_type(walk_.full_path(*resolved));
        const bool to_directory = target_type && *target_type == fs::EntryType::Directory;
        if (walk_.landing(parent, name) == Landing::Folds) return folds(name);
        PathComponents at = parent;
        at.push_back(name);
        // An existing entry at the link's place is an error: links are never re-pointed, so a
        // link checked earlier keeps meaning what it meant.
        if (auto made = fs::create_link(normalized, walk_.full_path(at), to_directory); !made) {
            return io_failure(made.error());
        }
        walk_.record(parent, name, MadeKind::Link);
        return {};
    }

    // Streams an entry's data to `sink`, checking the declared size on the way; libzip checks
    // the CRC-32 when the data end.
    Result<void> copy(zip_uint64_t index, zip_uint64_t declared, const Sink& sink) {
        ZipFile in(zip_fopen_index(archive_, index, 0));
        if (!in) {
            const int code = zip_error_code_zip(zip_get_error(archive_));
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_WRONGPASSWD) {
                return unsupported("Password required to decrypt file");
            }
            return invalid(zip_strerror(archive_));
        }
        zip_uint64_t total = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(in.get(), buffer_.data(), buffer_.size());
            if (n < 0) {
                zip_error_t* error = zip_file_get_error(in.get());
                if (zip_error_code_zip(error) == ZIP_ER_CRC) return io_failure("Invalid checksum");
                return invalid(zip_error_strerror(error));
            }
            if (n == 0) break;
            total += static_cast<zip_uint64_t>(n);
            if (total > declared) return io_failure("File is larger than its declared uncompressed size");
            written_ += static_cast<std::uint64_t>(n);
            if (written_ > limits_.max_total_bytes) return too_large();
            if (auto sent = sink({buffer_.data(), static_cast<std::size_t>(n)}); !sent) return sent;
        }
        return {};
    }

    zip_t* archive_;
    std::vector<CentralEntry> entries_;
    ExtractionLimits limits_;
    std::uint64_t written_ = 0;
    DestinationWalk walk_;
    std::vector<unsigned char> buffer_;
};

}  // namespace

Result<void> extract_zip(std::span<const unsigned char> archive, const std::filesystem::path& destination,
                         const ExtractionLimits& limits) {
    ZipErrorOwner error;
    ZipSource source(zip_source_buffer_create(archive.data(), archive.size(), 0, &error.error));
    if (!source) return invalid(zip_error_strerror(&error.error));
    // Without the reader's own consistency check: it refuses repeated names, which are allowed
    // here (a later entry replaces an earlier file), and local headers that give the size but not
    // the CRC-32 of a streamed entry, as libarchive writes them. Our reading of the directory
    // checks the headers' agreement instead, and every entry's bounds.
    ZipArchive zip(zip_open_from_source(source.get(), ZIP_RDONLY, &error.error));
    if (!zip) return invalid(zip_error_strerror(&error.error));  // the source is still ours
    (void)source.release();                                      // the archive owns it now
    auto entries = read_central_directory(archive);
    if (!entries) return invalid(entries.error());
    return Extraction(zip.get(), std::move(*entries), destination, limits).run();
}

}  // namespace vantil::update
