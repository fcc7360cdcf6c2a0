# The default window icon loader under Wine: its test program carries the studio's own
# resources; two resource DLLs carry icons of the old bitmap form (monochrome, and colour
# without alpha) made by make_test_icons.py.
if(NOT WIN32)
  return()
endif()
set(_icon_tests "${CMAKE_CURRENT_LIST_DIR}")
set(_icon_out "${CMAKE_CURRENT_BINARY_DIR}/test-icons")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT "${_icon_out}/mono.ico" "${_icon_out}/noalpha.ico"
  COMMAND "${Python3_EXECUTABLE}" "${_icon_tests}/make_test_icons.py" "${_icon_out}"
  DEPENDS "${_icon_tests}/make_test_icons.py"
  COMMENT "Making the icon loader's test icons"
  VERBATIM)
add_custom_target(vantil_test_icons DEPENDS "${_icon_out}/mono.ico" "${_icon_out}/noalpha.ico")
foreach(_kind mono noalpha)
  file(WRITE "${_icon_out}/${_kind}.rc.new" "32512 ICON \"${_icon_out}/${_kind}.ico\"\n")
  file(COPY_FILE "${_icon_out}/${_kind}.rc.new" "${_icon_out}/${_kind}.rc" ONLY_IF_DIFFERENT)
  set_source_files_properties("${_icon_out}/${_kind}.rc" PROPERTIES OBJECT_DEPENDS "${_icon_out}/${_kind}.ico")
  add_library(test_icon_${_kind} SHARED "${_icon_tests}/icon_dll.c" "${_icon_out}/${_kind}.rc")
  add_dependencies(test_icon_${_kind} vantil_test_icons)
endforeach()

vantil_add_resources(default_window_icon_test "${VANTIL_VERSION}")
vantil_test_program(default_window_icon_test DEPS test_icon_mono test_icon_noalpha
  DEFINITIONS
    VANTIL_TEST_ICON_RGBA="${VANTIL_ICON_DIR}/vantil-studio-32.rgba"
    VANTIL_TEST_ICON_MONO_DLL="$<TARGET_FILE:test_icon_mono>"
    VANTIL_TEST_ICON_NOALPHA_DLL="$<TARGET_FILE:test_icon_noalpha>")
