# Studio test builds: the same sources with other compiled-in values, run as children under a
# private Xvfb by studio_test. The feed build trusts the test PKI's CA and minisign key.
if(WIN32)
  return()
endif()

set(_app_tests "${CMAKE_CURRENT_LIST_DIR}")
# The feed test build's origin has a fixed port; tests that use it take a lock on it.
vantil_fixed_test_port(_port "")
set(_feed_origin "https://127.0.0.1:${_port}/")

vantil_add_studio(studio_probe ORIGIN "https://127.0.0.1:1/" MAIN "${_app_tests}/probe_main.cpp")
vantil_add_studio(studio_insecure_settings ORIGIN "https://127.0.0.1:1/" MAIN "${_app_tests}/insecure_settings_main.cpp")
# A version that does not split into three numbers: CMake does not check it, the manifest does.
vantil_add_studio(studio_bad_version ORIGIN "https://127.0.0.1:1/" VERSION "2.6")
# A host with a space passes the CMake pattern but not the URL parser.
vantil_add_studio(studio_bad_origin ORIGIN "https://studio vantil.dev/")
vantil_add_studio(studio_feed ORIGIN "${_feed_origin}" PUBKEY "${VANTIL_TEST_PUBKEY}"
  TRUST_ANCHOR "${VANTIL_TEST_PKI}/ca.pem")

vantil_module(close_window EXECUTABLE SOURCES "${_app_tests}/close_window.cpp" DEPS X11)

vantil_test_program(studio_test PKI
  DEPS close_window studio_probe studio_insecure_settings studio_bad_version studio_bad_origin studio_feed
  DEFINITIONS
    VANTIL_TEST_FEED_SERVER="${PROJECT_SOURCE_DIR}/tests/support/feed_server.py"
    VANTIL_TEST_FEED_PORT=${_port}
    VANTIL_TEST_CLOSE_WINDOW="$<TARGET_FILE:close_window>"
    VANTIL_TEST_STUDIO_PROBE="$<TARGET_FILE:studio_probe>"
    VANTIL_TEST_STUDIO_INSECURE="$<TARGET_FILE:studio_insecure_settings>"
    VANTIL_TEST_STUDIO_BAD_VERSION="$<TARGET_FILE:studio_bad_version>"
    VANTIL_TEST_STUDIO_BAD_ORIGIN="$<TARGET_FILE:studio_bad_origin>"
    VANTIL_TEST_STUDIO_FEED="$<TARGET_FILE:studio_feed>")
