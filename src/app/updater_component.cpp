#include "app/updater_component.hpp"

#include "manifest/command_names.hpp"
#include "update/update_settings_reader.hpp"

namespace vantil::app {

std::expected<void, std::string> UpdaterComponent::initialise(const shell::AppHandle&, const nlohmann::json* section) {
    if (!section) return std::unexpected(std::string("the settings section is missing"));
    auto read = update::read_update_settings(*section);
    if (!read) return std::unexpected(read.error().text());
    settings_ = std::move(*read);
    return {};
}

std::vector<std::string> UpdaterComponent::commands() const {
    // Registered so the permission set can name them; nothing grants them to web content, and
    // the update task calls the update code directly.
    return {manifest::commands::kUpdater.begin(), manifest::commands::kUpdater.end()};
}

}  // namespace vantil::app
