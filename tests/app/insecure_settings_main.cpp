// A test build of the studio whose update section names an endpoint without https, which the
// update component must reject at start-up.

#include "../shell/system_leak_suppressions.hpp"
#include "app/process_entry.hpp"
#include "app/studio.hpp"

int main() {
    vantil::app::StudioProbe probe;
    probe.adjust_manifest = [](vantil::manifest::AppManifest& manifest) {
        manifest.component_settings["updater"]["endpoints"] = {"http://127.0.0.1:1/downloads/latest.json"};
    };
    return vantil::app::run_process([&] { vantil::app::run_studio(vantil::manifest::compiled_build_values(), probe); });
}
