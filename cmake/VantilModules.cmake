# vantil_module(<name> [EXECUTABLE] [DIRS dir...] [SOURCES file...] [EXCLUDE regex...]
#               [INCLUDES dir...] [DEPS target...])
#
# The one way a part of the tree becomes a target: a static library vantil::<name> (an
# interface library when no source applies to this platform), or with EXECUTABLE a program.
# Sources are found by name in DIRS (relative to the calling folder), so adding a file needs no
# CMake edit: *_win32.cpp and win32/ build only for Windows, *_posix.cpp and gtk/ only for
# Linux. EXCLUDE drops found files whose path in the tree matches; SOURCES adds files the
# globs cannot see (generated ones) as they are. Libraries export INCLUDES (default: src/).
function(vantil_module name)
  cmake_parse_arguments(ARG "EXECUTABLE" "" "DIRS;SOURCES;EXCLUDE;INCLUDES;DEPS" ${ARGN})
  if(WIN32)
    set(_other_folder gtk)
  else()
    set(_other_folder win32)
  endif()
  set(_sources)
  foreach(_dir IN LISTS ARG_DIRS)
    get_filename_component(_dir "${_dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(GLOB _found CONFIGURE_DEPENDS "${_dir}/*.cpp")
    list(APPEND _sources ${_found})
  endforeach()
  set(_kept)
  foreach(_source IN LISTS _sources)
    # Judged by the path inside the tree, so that the checkout's own location cannot match.
    file(RELATIVE_PATH _rel "${PROJECT_SOURCE_DIR}" "${_source}")
    if(_rel MATCHES "_${VANTIL_OTHER_PLATFORM_SUFFIX}\\.cpp$" OR _rel MATCHES "(^|/)${_other_folder}/")
      continue()
    endif()
    set(_drop FALSE)
    foreach(_pattern IN LISTS ARG_EXCLUDE)
      if(_rel MATCHES "${_pattern}")
        set(_drop TRUE)
      endif()
    endforeach()
    if(NOT _drop)
      list(APPEND _kept "${_source}")
    endif()
  endforeach()
  list(APPEND _kept ${ARG_SOURCES})
  if(NOT ARG_INCLUDES)
    set(ARG_INCLUDES "${PROJECT_SOURCE_DIR}/src")
  endif()

  if(ARG_EXECUTABLE)
    add_executable(${name} ${_kept})
    target_compile_options(${name} PRIVATE ${VANTIL_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    return()
  endif()
  if(_kept)
    add_library(${name} STATIC ${_kept})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
    target_compile_options(${name} PRIVATE ${VANTIL_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_INCLUDES})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  add_library(vantil::${name} ALIAS ${name})
endfunction()

# A loopback port fixed for this build folder and `salt`, for test builds that compile it into
# their origin, so that build folders tested side by side do not meet; tests that use it take
# turns. Below 32768, where the system's ephemeral ports begin: an outgoing connection of a test
# running beside it could hold a port above.
function(vantil_fixed_test_port out salt)
  string(MD5 _hash "${CMAKE_BINARY_DIR}${salt}")
  string(SUBSTRING "${_hash}" 0 4 _hash)
  math(EXPR _port "20000 + 0x${_hash} % 12000" OUTPUT_FORMAT DECIMAL)
  set(${out} ${_port} PARENT_SCOPE)
endfunction()
