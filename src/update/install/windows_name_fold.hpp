#pragma once
// How Windows tells names apart: without regard to letter case (by its own simple upper-case
// mapping of UTF-16 code units), with trailing dots and spaces dropped, and answering to short
// 8.3 aliases of long names. Extraction compares names this way on every platform, so that an
// archive whose entries Windows would fold into one file gets the same verdict everywhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantil::update {

// The key under which Windows finds a name (UTF-8 in): equal keys are one file on Windows.
[[nodiscard]] std::u16string windows_fold(std::string_view name);

// The keys a long name's generated short alias could match: its first six and first two
// 8.3 characters, each with its 8.3 extension. Empty when the name is a valid 8.3 name itself
// and so has no other alias.
struct ShortAliasKeys {
    std::u16string six;
    std::u16string two;
};
[[nodiscard]] ShortAliasKeys short_alias_keys(std::string_view long_name);

// For a name shaped like a generated alias ("SETUPI~1.EXE", or the hashed "SE1A2B~5.EXE"), the
// keys it would match among long names' ShortAliasKeys (`two` only for the hashed shape); both
// empty for other names.
struct AliasShape {
    std::u16string six;
    std::u16string two;
};
[[nodiscard]] AliasShape alias_shape(std::string_view name);

namespace detail {
struct UpcaseRun {
    std::uint16_t first;
    std::uint16_t count;
    std::int32_t delta;
    std::uint16_t stride;
};
extern const UpcaseRun kUpcaseRuns[];
extern const std::size_t kUpcaseRunCount;
}  // namespace detail

}  // namespace vantil::update
