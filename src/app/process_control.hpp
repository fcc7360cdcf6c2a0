#pragma once
// The "process" component: ending and restarting the application.

#include "shell/component.hpp"

namespace vantil::app {

class ProcessControl final : public shell::Component {
  public:
    std::expected<void, std::string> initialise(const shell::AppHandle&, const nlohmann::json*) override { return {}; }
    [[nodiscard]] std::vector<std::string> commands() const override;
    // "process.exit" {"code": integer} and "process.restart".
    shell::CommandResult invoke(const shell::AppHandle& app, std::string_view command,
                                const nlohmann::json& args) override;
};

}  // namespace vantil::app
