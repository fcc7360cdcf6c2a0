/*
 * Recognises this application's update directories by name alone, and points the removal at the
 * user's temporary directory; when that cannot be found, nothing is removed and the count is 0.
 */
#include "update/install/leftover_cleanup.hpp"

#include "os/temp_dir.hpp"
#include "update/semantic_version.hpp"

namespace vantil::update {

bool is_update_directory_name(std::string_view name, std::string_view app_name) {
    constexpr std::string_view kMiddle = "-updater-";
    constexpr std::size_t kSuffix = 6;
    if (app_name.empty() || !name.starts_with(app_name) ||
        name.size() <= app_name.size() + 1 + kMiddle.size() + kSuffix)
        return false;
    // With the app name "App", "App-1.2.0-updater-aB3xY9" is cut from both ends until "1.2.0" is
    // left for the version parser. The length test above leaves at least one character there, so
    // no cut runs past the end.
    name.remove_prefix(app_name.size());
    if (name.front() != '-') return false;
    name.remove_prefix(1);
    const std::string_view suffix = name.substr(name.size() - kSuffix);
    for (const char c : suffix) {
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    name.remove_suffix(kSuffix);
    if (!name.ends_with(kMiddle)) return false;
    name.remove_suffix(kMiddle.size());
    return !name.empty() && SemanticVersion::parse(name).has_value();
}

int remove_leftover_update_directories(std::string_view app_name, std::chrono::seconds minimum_age) {
    const auto temp = os::user_temp_dir();
    if (!temp) return 0;
    return remove_leftover_update_directories_in(*temp, app_name, minimum_age);
}

}  // namespace vantil::update
