# The product installers (NSIS, MSI, ZIP) built by the packaging step around a stand-in program,
# installed, updated and removed under Wine in a fresh prefix by installer-test.
if(NOT WIN32)
  return()
endif()
set(_here "${CMAKE_CURRENT_LIST_DIR}")
foreach(_version 2.6.0 2.7.0)
  string(REPLACE "." "" _tag "${_version}")
  vantil_module(packaged_standin_${_tag} EXECUTABLE SOURCES "${_here}/packaged_standin_win32.cpp"
    DEPS vantil::update vantil::os)
  target_compile_definitions(packaged_standin_${_tag} PRIVATE VANTIL_STANDIN_VERSION="${_version}")
  target_link_options(packaged_standin_${_tag} PRIVATE -municode -mwindows)
  vantil_add_windows_packages(standin_packages_${_tag} EXE packaged_standin_${_tag} VERSION ${_version}
    DIR "${CMAKE_BINARY_DIR}/tests/standin-packages/${_version}")
endforeach()
# 2.7.0 once more with a WebView2Loader.dll to ship beside the program (any bytes will do: the
# installers only copy it).
set(_loader "${CMAKE_BINARY_DIR}/tests/standin-loader/WebView2Loader.dll")
file(CONFIGURE OUTPUT "${_loader}" CONTENT "MZ stand-in for WebView2Loader.dll\n")
vantil_add_windows_packages(standin_packages_270_loader EXE packaged_standin_270 VERSION 2.7.0
  DIR "${CMAKE_BINARY_DIR}/tests/standin-packages/2.7.0-loader" WEBVIEW2_LOADER "${_loader}")
add_custom_target(standin_packages ALL DEPENDS standin_packages_260 standin_packages_270 standin_packages_270_loader)

# Starts a command line exactly as written, as an older updater's shell call did.
add_executable(raw_command_line "${_here}/raw_command_line_win32.c")
target_link_options(raw_command_line PRIVATE -municode)

find_program(VANTIL_PYTHON3 python3 REQUIRED)
add_test(NAME packaging.installers
  COMMAND "${VANTIL_PYTHON3}" "${_here}/installer-test" "${CMAKE_BINARY_DIR}/tests/standin-packages"
    "${CMAKE_BINARY_DIR}/tests/installer-test" "$<TARGET_FILE:vantil-update>" "$<TARGET_FILE:raw_command_line>")
set_tests_properties(packaging.installers PROPERTIES TIMEOUT 400)
add_test(NAME packaging.marker_and_zip
  COMMAND "${VANTIL_PYTHON3}" "${_here}/marker-test" "${VANTIL_PACKAGING_DIR}/mark-package-kind"
    "${CMAKE_BINARY_DIR}/tests/standin-packages")
