# cmake -DVALUES=values.cmake -DPAGE=index.html.br -DOUT=file.cpp -P embed_build_values.cmake
include("${VALUES}")
file(READ "${PAGE}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
file(WRITE "${OUT}.tmp" "// Generated at build time; do not edit.
#include \"manifest/build_values.hpp\"

namespace vantil::manifest {
namespace {
constexpr unsigned char start_page_br[] = {${_bytes}};
constexpr BuildValues values{
    R\"vantil(${VERSION})vantil\",
    R\"vantil(${ORIGIN})vantil\",
    R\"vantil(${PUBKEY})vantil\",
    start_page_br,
    R\"vantil(${TRUST_ANCHOR})vantil\",
};
}  // namespace
const BuildValues& compiled_build_values() { return values; }
}  // namespace vantil::manifest
")
file(RENAME "${OUT}.tmp" "${OUT}")
