// A test build of the studio that reports when its start-up hook has run. The hook part is the
// product's own; only the report is added.

#include <cstdio>

#include "../shell/system_leak_suppressions.hpp"
#include "app/process_entry.hpp"
#include "app/studio.hpp"

int main() {
    static int calls = 0;
    vantil::app::StudioProbe probe;
    probe.after_startup_hook = [](const vantil::shell::AppHandle& app) {
        ++calls;
        std::printf("startup-hook calls=%d windows=%zu\n", calls, app.window_count());
        std::fflush(stdout);
    };
    return vantil::app::run_process([&] { vantil::app::run_studio(vantil::manifest::compiled_build_values(), probe); });
}
