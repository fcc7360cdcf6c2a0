// On Windows the identifier is the MachineGuid value, as the system's own reg tool prints it.
#include <gtest/gtest.h>

#include <string>

#include "os/machine_id.hpp"
#include "support/program_run.hpp"

namespace vantil::os {
namespace {

TEST(MachineIdWin32, IsTheMachineGuidValue) {
    const auto id = machine_id();
    ASSERT_TRUE(id);
    EXPECT_EQ(id->size(), 36u) << *id;  // a GUID without braces

    const auto run =
        test::run_native(L"C:\\windows\\system32\\reg.exe",
                         {L"query", L"HKLM\\SOFTWARE\\Microsoft\\Cryptography", L"/v", L"MachineGuid", L"/reg:64"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("REG_SZ    " + *id), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vantil::os
