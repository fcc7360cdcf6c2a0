# The loopback servers of feed_server.py, which the *_nettest.cpp programs talk to: one fixture
# starts them before those programs and stops them after.
find_program(VANTIL_PYTHON3 python3 REQUIRED)
set(_feed_server "${CMAKE_CURRENT_LIST_DIR}/feed_server.py")

add_test(NAME net.feed_server.start COMMAND "${VANTIL_PYTHON3}" "${_feed_server}" start "${VANTIL_FIXTURE_DIR}")
set_tests_properties(net.feed_server.start PROPERTIES
  FIXTURES_SETUP vantil_feed_server FIXTURES_REQUIRED vantil_fixtures TIMEOUT 60)
add_test(NAME net.feed_server.stop COMMAND "${VANTIL_PYTHON3}" "${_feed_server}" stop "${VANTIL_FIXTURE_DIR}")
set_tests_properties(net.feed_server.stop PROPERTIES FIXTURES_CLEANUP vantil_feed_server TIMEOUT 60)
