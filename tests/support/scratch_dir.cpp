/*
 * Builds a folder name from the tag, the running test, a random number and a counter, then creates
 * that folder empty.
 */
#include "support/scratch_dir.hpp"

#include <atomic>
#include <random>

#include <gtest/gtest.h>

#include "support/test_paths.hpp"

namespace vantil::test {

ScratchDir::ScratchDir(const std::string& tag) {
    static std::atomic<unsigned> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = tag;
    // Outside a running test there is no test info, and the tag stands alone.
    if (info) name += std::string("-") + info->test_suite_name() + "." + info->name();
    // Parameterised tests have slashes in their names: "A/B.C/0" becomes "A_B.C_0", one folder
    // instead of nested ones.
    for (auto& c : name) {
        if (c == '/' || c == '\\') c = '_';
    }
    // Test programs run side by side: a random part keeps their folders apart.
    std::random_device random;
    name += "-" + std::to_string(random() % 1000000) + "-" + std::to_string(++counter);
    path_ = build("scratch/" + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // Errors are dropped, as a destructor must not throw.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace vantil::test
