# Third-party libraries: Debian's -dev packages on Linux, the static MinGW builds of
# scripts/build-windows-deps for Windows. Every dependency ends up as one vantil::dep_* target.
find_package(Threads REQUIRED)

if(WIN32)
  set(_deps "${VANTIL_WINDOWS_DEPS}")
  if(NOT EXISTS "${_deps}/include/nlohmann/json.hpp")
    message(FATAL_ERROR "Windows dependencies missing in ${_deps}: run scripts/setup")
  endif()
  # CMake's Windows platform file sets the library suffixes to ".dll.a;.a;.lib" after the
  # toolchain file has run, so the toolchain's static-only setting is lost by now: set it again
  # here, and pin zlib, whose import library would otherwise make every program need zlib1.dll.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  set(ZLIB_USE_STATIC_LIBS ON)
  foreach(_var ZLIB_LIBRARY ZLIB_LIBRARY_RELEASE ZLIB_LIBRARY_DEBUG)
    if(${_var} MATCHES "\\.dll\\.a$")
      unset(${_var} CACHE)
    endif()
  endforeach()
  find_package(CURL CONFIG REQUIRED)
  find_package(ZLIB REQUIRED)
  if(ZLIB_LIBRARIES MATCHES "\\.dll\\.a")
    message(FATAL_ERROR "zlib resolved to an import library (${ZLIB_LIBRARIES}); the Windows build links it statically")
  endif()
  find_package(libzip CONFIG REQUIRED)
  find_package(GTest CONFIG REQUIRED)

  add_library(vantil_dep_curl INTERFACE)
  target_link_libraries(vantil_dep_curl INTERFACE CURL::libcurl ws2_32 crypt32 bcrypt advapi32 secur32)

  find_library(VANTIL_SODIUM_LIB NAMES libsodium.a REQUIRED)
  add_library(vantil_dep_sodium INTERFACE)
  target_include_directories(vantil_dep_sodium SYSTEM INTERFACE "${_deps}/include")
  target_compile_definitions(vantil_dep_sodium INTERFACE SODIUM_STATIC)
  target_link_libraries(vantil_dep_sodium INTERFACE "${VANTIL_SODIUM_LIB}" advapi32)

  find_library(VANTIL_BROTLIDEC_LIB NAMES libbrotlidec-static.a REQUIRED)
  find_library(VANTIL_BROTLICOMMON_LIB NAMES libbrotlicommon-static.a REQUIRED)
  add_library(vantil_dep_brotli INTERFACE)
  target_include_directories(vantil_dep_brotli SYSTEM INTERFACE "${_deps}/include")
  target_link_libraries(vantil_dep_brotli INTERFACE "${VANTIL_BROTLIDEC_LIB}" "${VANTIL_BROTLICOMMON_LIB}")

  add_library(vantil_dep_zip INTERFACE)
  target_link_libraries(vantil_dep_zip INTERFACE libzip::zip ZLIB::ZLIB bcrypt)

  add_library(vantil_dep_json INTERFACE)
  target_include_directories(vantil_dep_json SYSTEM INTERFACE "${_deps}/include")

  # Fully static: the program and its tests import only system DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
else()
  find_package(PkgConfig REQUIRED)
  find_package(CURL REQUIRED)
  # libcurl's TLS library, which the client asks directly what a refused handshake showed.
  find_package(OpenSSL REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(GTest REQUIRED)
  # Debian's libzip CMake package names tools from another package; pkg-config is complete.
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)

  add_library(vantil_dep_curl INTERFACE)
  target_link_libraries(vantil_dep_curl INTERFACE CURL::libcurl OpenSSL::SSL)
  add_library(vantil_dep_sodium INTERFACE)
  target_link_libraries(vantil_dep_sodium INTERFACE PkgConfig::SODIUM)
  add_library(vantil_dep_brotli INTERFACE)
  target_link_libraries(vantil_dep_brotli INTERFACE PkgConfig::BROTLIDEC)
  add_library(vantil_dep_zip INTERFACE)
  target_link_libraries(vantil_dep_zip INTERFACE PkgConfig::LIBZIP)
  add_library(vantil_dep_json INTERFACE)
  target_link_libraries(vantil_dep_json INTERFACE nlohmann_json::nlohmann_json)

  pkg_check_modules(GTK3 IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(WEBKIT IMPORTED_TARGET webkit2gtk-4.1)
endif()

foreach(_dep curl sodium brotli zip json)
  add_library(vantil::dep_${_dep} ALIAS vantil_dep_${_dep})
endforeach()
