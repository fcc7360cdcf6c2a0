# Network tests: programs named *_nettest.cpp (in tests/net and tests/update) talk to the
# loopback servers of tests/support/feed_server.py, which one fixture starts and stops around
# them. The generic *_test.cpp glob does not see these files.
find_program(VANTIL_PYTHON3 python3 REQUIRED)
set(_feed_server "${PROJECT_SOURCE_DIR}/tests/support/feed_server.py")

add_test(NAME net.feed_server.start COMMAND "${VANTIL_PYTHON3}" "${_feed_server}" start "${VANTIL_FIXTURE_DIR}")
set_tests_properties(net.feed_server.start PROPERTIES
  FIXTURES_SETUP vantil_feed_server FIXTURES_REQUIRED vantil_fixtures TIMEOUT 60)
add_test(NAME net.feed_server.stop COMMAND "${VANTIL_PYTHON3}" "${_feed_server}" stop "${VANTIL_FIXTURE_DIR}")
set_tests_properties(net.feed_server.stop PROPERTIES FIXTURES_CLEANUP vantil_feed_server TIMEOUT 60)

file(GLOB _net_tests CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/tests/net/*_nettest.cpp"
  "${PROJECT_SOURCE_DIR}/tests/update/*_nettest.cpp")
# The server's setup itself requires the generated fixtures, so both come along.
foreach(_test IN LISTS _net_tests)
  vantil_add_test_program("${_test}" vantil_feed_server)
endforeach()
