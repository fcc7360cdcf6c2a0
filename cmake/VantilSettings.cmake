# What the maker compiles in. The program takes no options; demo and test builds set their own values.
set(VANTIL_VERSION "2.6.0" CACHE STRING "Version of the program")
set(VANTIL_HOSTED_ORIGIN "https://studio.vantil-cloud.dev/" CACHE STRING "Hosted application origin: an HTTPS URL ending in /")
set(VANTIL_UPDATE_PUBKEY "" CACHE STRING "Base64 texts of the minisign public keys that sign updates, one per line, at most 4 (empty: the product key)")
set(VANTIL_PACKAGE_KIND "NSS" CACHE STRING "Three-letter package-kind code written into the package-kind marker")
set(VANTIL_EXTRA_TRUST_ANCHOR "" CACHE FILEPATH "Demo and test builds only: a PEM file with one more trusted CA")

if(NOT VANTIL_HOSTED_ORIGIN MATCHES "^https://[^/?#]+/$")
  message(FATAL_ERROR "VANTIL_HOSTED_ORIGIN must be an HTTPS origin ending in \"/\", got \"${VANTIL_HOSTED_ORIGIN}\"")
endif()

if(WIN32)
  set(VANTIL_PLATFORM_SUFFIX win32)
  set(VANTIL_OTHER_PLATFORM_SUFFIX posix)
else()
  set(VANTIL_PLATFORM_SUFFIX posix)
  set(VANTIL_OTHER_PLATFORM_SUFFIX win32)
endif()

set(VANTIL_WARNINGS -Wall -Wextra)
# GCC 12 reports false -Wrestrict overlaps inside std::string concatenation (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VANTIL_WARNINGS -Wno-restrict)
endif()
if(VANTIL_WERROR)
  list(APPEND VANTIL_WARNINGS -Werror)
endif()
