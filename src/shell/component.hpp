#pragma once
// A component registered with the application under a name. Its object is the component's
// shared state: every handle to the application reaches the same instance.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantil::manifest {
struct AppManifest;
}

namespace vantil::shell {

class AppHandle;

using CommandResult = std::expected<nlohmann::json, std::string>;

class Component {
  public:
    virtual ~Component() = default;

    // Runs once while the application is set up, before any window exists. `settings` is the
    // manifest's section for this component, or null. An error ends the start-up.
    virtual std::expected<void, std::string> initialise(const AppHandle& app, const nlohmann::json* settings) = 0;

    // The native commands this component offers (full names); the permission set decides
    // who may call them.
    [[nodiscard]] virtual std::vector<std::string> commands() const { return {}; }
    virtual CommandResult invoke(const AppHandle& app, std::string_view command, const nlohmann::json& args);
};

}  // namespace vantil::shell
