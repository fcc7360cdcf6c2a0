// On Linux the identifier is the text of /etc/machine-id.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "os/machine_id.hpp"

namespace vantil::os {
namespace {

TEST(MachineIdPosix, IsTheTextOfEtcMachineId) {
    std::ifstream file("/etc/machine-id");
    if (!file) GTEST_SKIP() << "no /etc/machine-id on this machine";
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(machine_id(), trimmed_machine_id(text.str()));
}

}  // namespace
}  // namespace vantil::os
