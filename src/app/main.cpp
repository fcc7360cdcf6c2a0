// The studio's process entry. The program takes no options.

#include "app/process_entry.hpp"
#include "app/studio.hpp"

int main() {
    return vantil::app::run_process([] { vantil::app::run_studio(vantil::manifest::compiled_build_values()); });
}
