#pragma once
// A fresh scratch folder that stands in for the user's temporary directory for one test:
// TMPDIR (POSIX) or TMP and TEMP (Windows) point at it until the object goes, and the folder is
// removed then. Update directories therefore never land in the real temp dir.

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "support/scratch_dir.hpp"

namespace vantil::test {

class ScopedTempRoot {
  public:
    ScopedTempRoot();
    ~ScopedTempRoot();
    ScopedTempRoot(const ScopedTempRoot&) = delete;
    ScopedTempRoot& operator=(const ScopedTempRoot&) = delete;

    // The folder that the temporary-directory query now reports.
    [[nodiscard]] const std::filesystem::path& temp() const { return temp_; }
    // The folder holding temp() and a sentinel folder beside it.
    [[nodiscard]] const std::filesystem::path& root() const { return root_; }
    [[nodiscard]] const std::filesystem::path& sentinel() const { return sentinel_; }

    // The update directories that exist now.
    [[nodiscard]] std::set<std::filesystem::path> update_directories() const;

    // Every file and link below root() except those below `except`, with its contents
    // (link targets for links): a snapshot to compare before and after an extraction.
    [[nodiscard]] std::map<std::string, std::string> snapshot_outside(const std::filesystem::path& except) const;

  private:
    ScratchDir scratch_;  // removed last, after the environment is restored
    std::filesystem::path root_, temp_, sentinel_;
    struct Saved;
    Saved* saved_;
};

// Sets an environment variable for this process (empty value: removes it).
void set_environment(const std::string& name, const std::string& value);

}  // namespace vantil::test
