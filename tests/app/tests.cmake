# Studio test builds: the same sources with other compiled-in values, declared once for both
# platforms and driven as children by studio_test (Linux, under a private Xvfb) or by
# win32/studio_window_guitest (under Wine). vantil_studio_test_build(<key> ...) makes
# studio_<key> with vantil_add_studio's options, and adds it to VANTIL_STUDIO_TEST_BUILDS and its
# path as VANTIL_TEST_STUDIO_<KEY> to VANTIL_STUDIO_TEST_DEFINITIONS, which the driver takes.
set(_app_tests "${CMAKE_CURRENT_LIST_DIR}")
set(VANTIL_STUDIO_TEST_BUILDS)
set(VANTIL_STUDIO_TEST_DEFINITIONS)
function(vantil_studio_test_build key)
  vantil_add_studio(studio_${key} ${ARGN})
  string(TOUPPER "${key}" _key)
  set(VANTIL_STUDIO_TEST_BUILDS ${VANTIL_STUDIO_TEST_BUILDS} studio_${key} PARENT_SCOPE)
  set(VANTIL_STUDIO_TEST_DEFINITIONS ${VANTIL_STUDIO_TEST_DEFINITIONS}
    VANTIL_TEST_STUDIO_${_key}="$<TARGET_FILE:studio_${key}>" PARENT_SCOPE)
endfunction()

# Nothing listens on this origin.
set(_nowhere "https://127.0.0.1:1/")
# Builds that must fail before the loop: a version that does not split into three numbers
# (CMake does not check it, the manifest does), a host with a space (it passes the CMake pattern
# but not the URL parser), and settings the updater refuses.
vantil_studio_test_build(bad_version ORIGIN "${_nowhere}" VERSION "2.6")
vantil_studio_test_build(bad_origin ORIGIN "https://studio vantil.dev/")
vantil_studio_test_build(insecure ORIGIN "${_nowhere}" MAIN "${_app_tests}/insecure_settings_main.cpp")

if(WIN32)
  vantil_studio_test_build(probe ORIGIN "${_nowhere}" MAIN "${_app_tests}/win32/window_probe_main.cpp")
  # The probe reports which of the delay-loaded DLLs were loaded when the window was shown.
  list(TRANSFORM VANTIL_DELAY_LOADED_DLLS REPLACE "(.+)" "L\"\\1.dll\"" OUTPUT_VARIABLE _dlls)
  list(JOIN _dlls "," _dlls)
  target_compile_definitions(studio_probe PRIVATE "VANTIL_DELAY_LOADED_DLLS=${_dlls}")
  vantil_studio_test_build(restart ORIGIN "${_nowhere}" MAIN "${_app_tests}/win32/restart_probe_main.cpp")
  return()
endif()

vantil_studio_test_build(probe ORIGIN "${_nowhere}" MAIN "${_app_tests}/probe_main.cpp")
# The feed test build's origin has a fixed port; tests that use it take a lock on it. It trusts
# the test PKI's CA and minisign key.
vantil_fixed_test_port(_port "")
vantil_studio_test_build(feed ORIGIN "https://127.0.0.1:${_port}/" PUBKEY "${VANTIL_TEST_PUBKEY}"
  TRUST_ANCHOR "${VANTIL_TEST_PKI}/ca.pem")

vantil_module(close_window EXECUTABLE SOURCES "${_app_tests}/close_window.cpp" DEPS X11)

vantil_test_program(studio_test PKI
  DEPS close_window ${VANTIL_STUDIO_TEST_BUILDS}
  DEFINITIONS
    VANTIL_TEST_FEED_SERVER="${PROJECT_SOURCE_DIR}/tests/support/feed_server.py"
    VANTIL_TEST_FEED_PORT=${_port}
    VANTIL_TEST_CLOSE_WINDOW="$<TARGET_FILE:close_window>"
    ${VANTIL_STUDIO_TEST_DEFINITIONS})
