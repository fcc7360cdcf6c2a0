// The machine identifier as this machine (or this Wine prefix) keeps it.
#include "os/machine_id.hpp"

#include <gtest/gtest.h>

namespace vantil::os {
namespace {

TEST(MachineId, ThisMachineHasOneAndItIsStable) {
    const auto id = machine_id();
    ASSERT_TRUE(id);  // /etc/machine-id here; MachineGuid in every Windows and Wine prefix
    EXPECT_FALSE(id->empty());
    EXPECT_EQ(id->find_first_of(" \t\r\n"), std::string::npos);
    EXPECT_EQ(machine_id(), id);
}

TEST(MachineId, TrimmedText) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"3d1219c7c4c5404aaa1f6d2a48adfda4\n", "3d1219c7c4c5404aaa1f6d2a48adfda4"},
        {"  6F8C2A52-0D7B-4E5A-9C1E-3B2D4F6A8E10\r\n", "6F8C2A52-0D7B-4E5A-9C1E-3B2D4F6A8E10"},
        {"", std::nullopt},
        {" \n\t\r\n", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(trimmed_machine_id(text), expected) << text;
}

}  // namespace
}  // namespace vantil::os
