#pragma once
// A fresh, empty folder below the build folder for one test's files, removed with the object.
// Below the build folder rather than the temporary directory: tests point that elsewhere to see
// what the code under test writes there.

#include <filesystem>
#include <string>

namespace vantil::test {

class ScratchDir {
  public:
    // `tag` and the running test's name make the folder easy to recognise.
    explicit ScratchDir(const std::string& tag);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace vantil::test
