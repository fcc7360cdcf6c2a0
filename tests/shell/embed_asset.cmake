# cmake -DIN=file.br -DOUT=file.cpp -DNAME=function -P embed_asset.cmake
file(READ "${IN}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
file(WRITE "${OUT}" "#include <span>\nnamespace {\nconstexpr unsigned char data[] = {${_bytes}};\n}\nstd::span<const unsigned char> ${NAME}() { return data; }\n")
