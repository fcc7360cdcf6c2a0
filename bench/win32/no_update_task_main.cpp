// The studio without its update task, for the start-to-window benchmark: everything else is the
// product's own start-up.

#include "app/process_entry.hpp"
#include "app/studio.hpp"

int main() {
    vantil::app::StudioProbe probe;
    probe.without_update_task = true;
    return vantil::app::run_process([&] { vantil::app::run_studio(vantil::manifest::compiled_build_values(), probe); });
}
