#pragma once
// Shared by the fuzz targets: property checks that end the run the way a crash does, so that
// libFuzzer keeps the input, and a scratch folder of this process for the targets that write.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantil::fuzz {

// A broken property is a finding: say which, then abort so the input is saved as a crash.
inline void require(bool holds, const char* property, std::string_view detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const unsigned char> bytes_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const unsigned char*>(data), size};
}

// A folder of this process below the build's fuzz work folder, emptied at first use. Forked
// workers (-fork=N) each get their own.
inline const std::filesystem::path& scratch_root() {
    static const std::filesystem::path root = [] {
        auto dir = std::filesystem::path(VANTIL_FUZZ_WORK_DIR) / std::to_string(::getpid());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir;
    }();
    return root;
}

// True when `path` is `base` or lies below it, judged on the normal forms.
inline bool is_within(const std::filesystem::path& path, const std::filesystem::path& base) {
    const auto p = path.lexically_normal(), b = base.lexically_normal();
    auto pi = p.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++pi) {
        if (bi->empty()) continue;  // a trailing separator
        if (pi == p.end() || *pi != *bi) return false;
    }
    return true;
}

}  // namespace vantil::fuzz

namespace vantil::fuzz {

// Removes a folder an input filled, whatever modes the archive gave its entries.
inline void clear_folder(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(dir, ec))) return;
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
    require(!fs::exists(fs::symlink_status(dir, ec)), "the scratch folder can be emptied", dir.native());
}

// Files laid out around a destination before each input, to show whatever lands beside it.
struct Surroundings {
    std::filesystem::path top, destination;

    explicit Surroundings(const std::filesystem::path& case_dir) : top(case_dir), destination(case_dir / "a/b/dest") {
        clear_folder(top);
        std::filesystem::create_directories(destination);
        std::filesystem::create_directories(top / "a/keep");
        for (const char* file : {"top.txt", "a/keep/x.txt", "a/b/sentinel.txt"}) write(top / file, file);
    }

    // Everything below `top` that is neither one of the surroundings, unchanged, nor below
    // `inside`: each such path is something written outside.
    [[nodiscard]] std::string outside(const std::filesystem::path& inside) const {
        namespace fs = std::filesystem;
        std::string found;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const fs::path& p = it->path();
            if (is_within(p, inside)) {
                it.disable_recursion_pending();
                continue;
            }
            const auto rel = p.lexically_relative(top).generic_string();
            const bool known_dir = rel == "a" || rel == "a/b" || rel == "a/keep" || rel == "a/b/dest";
            const bool known_file = rel == "top.txt" || rel == "a/keep/x.txt" || rel == "a/b/sentinel.txt";
            if (known_dir && it->is_directory(ec) && !it->is_symlink(ec)) continue;
            if (known_file && !it->is_symlink(ec) && read(p) == rel) continue;
            found += rel + "\n";
        }
        for (const char* file : {"top.txt", "a/keep/x.txt", "a/b/sentinel.txt"}) {
            if (!fs::is_regular_file(fs::symlink_status(top / file, ec)) || read(top / file) != file)
                found += std::string(file) + " (changed or gone)\n";
        }
        return found;
    }

    // Each link below `dir` whose chain of targets reaches a place outside `dir`.
    [[nodiscard]] static std::string links_leaving(const std::filesystem::path& dir) {
        namespace fs = std::filesystem;
        std::string found;
        std::error_code ec;
        const fs::path base = fs::weakly_canonical(dir, ec);
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_symlink(ec)) continue;
            if (const auto outside = first_hop_outside(it->path(), base))
                found += it->path().native() + " -> " + outside->native() + "\n";
        }
        return found;
    }

  private:
    // Follows the links one hop at a time rather than resolving them whole: the system refuses to
    // resolve a loop, and a loop that stays inside leaves nothing. The first hop outside, if any.
    static std::optional<std::filesystem::path> first_hop_outside(std::filesystem::path link,
                                                                  const std::filesystem::path& base) {
        namespace fs = std::filesystem;
        constexpr int kHopLimit = 64;  // past this the chain is a loop, every hop of it inside
        for (int hop = 0; hop < kHopLimit; ++hop) {
            std::error_code ec;
            const fs::path target = fs::read_symlink(link, ec);
            if (ec) return link;
            const fs::path next = (target.is_absolute() ? target : link.parent_path() / target).lexically_normal();
            // The folders on the way may be links themselves: resolve them, keep the last name.
            // A loop among them leads nowhere: nothing can be reached or written through it.
            const fs::path parent = fs::weakly_canonical(next.parent_path(), ec);
            if (ec == std::errc::too_many_symbolic_link_levels) return std::nullopt;
            if (ec) return next;
            link = parent / next.filename();
            if (!is_within(link, base)) return link;
            if (!fs::is_symlink(fs::symlink_status(link, ec))) return std::nullopt;
        }
        return std::nullopt;
    }

    static void write(const std::filesystem::path& p, const std::string& text) {
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (f == nullptr) return;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    static std::string read(const std::filesystem::path& p) {
        std::string out;
        std::FILE* f = std::fopen(p.c_str(), "rb");
        if (f == nullptr) return out;
        char buffer[256];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
        return out;
    }
};

}  // namespace vantil::fuzz
