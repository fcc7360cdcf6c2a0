// ZIP extraction into a fresh directory: no crash, and nothing is created, changed or removed
// outside the directory (files beside and above it stay as they were), and no link left inside
// points out of it, whether the extraction succeeds or is refused.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "update/install/zip_extractor.hpp"

using namespace vantil;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Surroundings around(fuzz::scratch_root() / "case");
    const auto result = update::extract_zip(fuzz::bytes_of(data, size), around.destination);
    if (!result) {
        fuzz::require(result.error().kind == update::ErrorKind::Archive || result.error().kind == update::ErrorKind::Io,
                      "a refusal is Archive or Io", result.error().message);
    }
    fuzz::require(around.outside(around.destination).empty(), "nothing outside the destination",
                  around.outside(around.destination));
    const std::string leaving = fuzz::Surroundings::links_leaving(around.destination);
    fuzz::require(leaving.empty(), "no link inside points out", leaving);
    return 0;
}
