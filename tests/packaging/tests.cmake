# The import table of every shipped Windows program (each executable built below src/ or tools/,
# the studio included once it is built for Windows) may name only system DLLs: Wine provides
# DLLs that Windows lacks, so only this check sees such a dependency.
if(NOT WIN32)
  return()
endif()
find_program(VANTIL_MINGW_OBJDUMP ${VANTIL_MINGW_TRIPLE}-objdump REQUIRED)
find_program(VANTIL_PYTHON3 python3 REQUIRED)
set(_packaging "${CMAKE_CURRENT_LIST_DIR}")

function(vantil_collect_executables dir out)
  get_property(_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  set(_found)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      list(APPEND _found ${_target})
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(_subdir IN LISTS _subdirs)
    vantil_collect_executables("${_subdir}" _more)
    list(APPEND _found ${_more})
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

set(_shipped)
foreach(_dir src tools)
  vantil_collect_executables("${PROJECT_SOURCE_DIR}/${_dir}" _in_dir)
  list(APPEND _shipped ${_in_dir})
endforeach()
if(NOT "vantil-update" IN_LIST _shipped)
  message(FATAL_ERROR "the import-table check found no vantil-update among the shipped programs")
endif()
set(_files)
foreach(_target IN LISTS _shipped)
  list(APPEND _files "$<TARGET_FILE:${_target}>")
endforeach()
add_test(NAME packaging.imports.system_dlls_only
  COMMAND "${VANTIL_PYTHON3}" "${_packaging}/check-imports" "${VANTIL_MINGW_OBJDUMP}" ${_files})

# The check itself must refuse a program that needs a DLL of its own.
add_library(vantil_import_probe SHARED "${_packaging}/import_probe_dll.c")
add_executable(import_probe_user "${_packaging}/import_probe_main.c")
target_link_libraries(import_probe_user PRIVATE vantil_import_probe)
add_test(NAME packaging.imports.refuses_other_dlls
  COMMAND "${VANTIL_PYTHON3}" "${_packaging}/check-imports" "${VANTIL_MINGW_OBJDUMP}" "$<TARGET_FILE:import_probe_user>")
set_tests_properties(packaging.imports.refuses_other_dlls PROPERTIES
  PASS_REGULAR_EXPRESSION "imports libvantil_import_probe\\.dll, which is not a system DLL"
  FAIL_REGULAR_EXPRESSION "Traceback")
# And one that delay-loads it: the same program through a delay-import library of the probe.
set(_probe_delay "${CMAKE_CURRENT_BINARY_DIR}/import-probe-delay")
file(MAKE_DIRECTORY "${_probe_delay}")
file(WRITE "${_probe_delay}/probe.def" "LIBRARY libvantil_import_probe.dll\nEXPORTS\nvantil_import_probe\n")
add_custom_command(OUTPUT "${_probe_delay}/libprobe_delay.a"
  COMMAND "${VANTIL_MINGW_DLLTOOL}" --input-def "${_probe_delay}/probe.def" --dllname libvantil_import_probe.dll
    --output-delaylib "${_probe_delay}/libprobe_delay.a"
  DEPENDS "${_probe_delay}/probe.def" VERBATIM)
add_custom_target(import_probe_delay_lib DEPENDS "${_probe_delay}/libprobe_delay.a")
add_executable(import_probe_delayed_user "${_packaging}/import_probe_main.c")
add_dependencies(import_probe_delayed_user import_probe_delay_lib)
target_link_libraries(import_probe_delayed_user PRIVATE "${_probe_delay}/libprobe_delay.a")
add_test(NAME packaging.imports.refuses_other_delayed_dlls
  COMMAND "${VANTIL_PYTHON3}" "${_packaging}/check-imports" "${VANTIL_MINGW_OBJDUMP}"
    "$<TARGET_FILE:import_probe_delayed_user>")
set_tests_properties(packaging.imports.refuses_other_delayed_dlls PROPERTIES
  PASS_REGULAR_EXPRESSION "delay-imports libvantil_import_probe\\.dll, which is not a system DLL"
  FAIL_REGULAR_EXPRESSION "Traceback")
