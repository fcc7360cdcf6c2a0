#pragma once
// The update component: takes in and checks the manifest's "updater" section when the shell
// initialises it, and keeps the accepted settings for the update task.

#include <optional>

#include "shell/component.hpp"
#include "update/update_settings.hpp"

namespace vantil::app {

class UpdaterComponent final : public shell::Component {
  public:
    explicit UpdaterComponent(update::UpdaterOptions options = {}) : options_(std::move(options)) {}

    std::expected<void, std::string> initialise(const shell::AppHandle& app, const nlohmann::json* settings) override;
    [[nodiscard]] std::vector<std::string> commands() const override;

    // Present once initialise succeeded; read-only afterwards, so any thread may read it.
    [[nodiscard]] const std::optional<update::UpdateSettings>& settings() const { return settings_; }
    [[nodiscard]] const update::UpdaterOptions& options() const { return options_; }

  private:
    update::UpdaterOptions options_;
    std::optional<update::UpdateSettings> settings_;
};

}  // namespace vantil::app
