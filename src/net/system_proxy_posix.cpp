#include "net/system_proxy.hpp"

namespace vantil::net {

// The environment's proxy variables are the settings here, and libcurl reads them itself.
std::optional<SystemProxySettings> read_system_proxy_settings() {
    return std::nullopt;
}

AutoProxy auto_proxy_for(const SystemProxySettings&, const std::string&) {
    return {};
}

}  // namespace vantil::net
