#pragma once
// Removal of the update directories that earlier updates of this application left in the
// user's temporary directory: the installer runs from its directory, so the update itself can
// never remove it. Run at a later start, in the background; silent.
//
// A directory is removed only when all of these hold: its name is NAME-VERSION-updater-XXXXXX
// with this application's NAME, a version and six letters or digits; it is a real directory
// (not a link, junction or other reparse point) owned by the user; it was last changed at least
// `minimum_age` ago (a running installer, or an update of another copy starting now, is
// younger); and nothing holds a file in it open (Windows) or works in it (Linux). Nothing below
// it is followed through a link: links are removed themselves.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace vantil::update {

inline constexpr std::chrono::minutes kLeftoverMinimumAge{10};

// Whether `name` has the form of this application's update directories.
[[nodiscard]] bool is_update_directory_name(std::string_view name, std::string_view app_name);

// Removes such directories directly inside `parent`; returns how many went. Every failure keeps
// that directory (or what remains of it) and goes on with the next.
int remove_leftover_update_directories_in(const std::filesystem::path& parent, std::string_view app_name,
                                          std::chrono::seconds minimum_age = kLeftoverMinimumAge);

// The same in the user's temporary directory, where update directories are made.
int remove_leftover_update_directories(std::string_view app_name,
                                       std::chrono::seconds minimum_age = kLeftoverMinimumAge);

}  // namespace vantil::update
