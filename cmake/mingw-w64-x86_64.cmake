# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VANTIL_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VANTIL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTIL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTIL_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VANTIL_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VANTIL_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

get_filename_component(_vantil_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(VANTIL_WINDOWS_DEPS "${_vantil_root}/.cache/windows-deps/prefix" CACHE PATH "Static MinGW dependencies")

set(CMAKE_FIND_ROOT_PATH /usr/${VANTIL_MINGW_TRIPLE} ${VANTIL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: an import library must never be picked.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
