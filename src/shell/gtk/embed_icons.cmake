# cmake -DOUT=file.cpp -DICONS="a.png;b.png" -P embed_icons.cmake
set(_arrays "")
set(_list "")
set(_i 0)
foreach(_icon IN LISTS ICONS)
  file(READ "${_icon}" _hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(APPEND _arrays "constexpr unsigned char icon_${_i}[] = {${_bytes}};\n")
  string(APPEND _list "icon_${_i}, ")
  math(EXPR _i "${_i} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated at build time; do not edit.
#include \"shell/gtk/icon_images.hpp\"

namespace vantil::shell::gtk {
namespace {
${_arrays}}  // namespace
std::vector<std::span<const unsigned char>> window_icon_images() { return {${_list}}; }
}  // namespace vantil::shell::gtk
")
file(RENAME "${OUT}.tmp" "${OUT}")
