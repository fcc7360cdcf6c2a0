# The shell's window tests run in-process against a private Xvfb (tests/shell/test_display.hpp).
if(WIN32)
  return()
endif()

set(_shell_tests "${CMAKE_CURRENT_LIST_DIR}")
set(_out "${CMAKE_CURRENT_BINARY_DIR}/shell")
file(MAKE_DIRECTORY "${_out}")

# The product's start page for the test origin, and one more page that does not forward.
vantil_build_values(shell_test_values ORIGIN "https://studio.vantil-cloud.dev/")
add_custom_command(
  OUTPUT "${_out}/bridge_page.cpp"
  COMMAND "${VANTIL_BROTLI}" -q 11 -f -o "${_out}/bridge_page.html.br" "${_shell_tests}/bridge_page.html"
  COMMAND "${CMAKE_COMMAND}" -DIN=${_out}/bridge_page.html.br -DOUT=${_out}/bridge_page.cpp -DNAME=bridge_page_br
          -P "${_shell_tests}/embed_asset.cmake"
  DEPENDS "${_shell_tests}/bridge_page.html" "${_shell_tests}/embed_asset.cmake")

file(GLOB _gtk_tests CONFIGURE_DEPENDS "${_shell_tests}/gtk/*_test.cpp")
foreach(_source IN LISTS _gtk_tests)
  get_filename_component(_test "${_source}" NAME_WE)
  vantil_test_program(${_test} PKI SOURCES "${shell_test_values_SOURCE}"
    DEFINITIONS VANTIL_TEST_FEED_SERVER="${PROJECT_SOURCE_DIR}/tests/support/feed_server.py")
endforeach()
vantil_test_program(gtk_shell_test SOURCES "${_out}/bridge_page.cpp")
