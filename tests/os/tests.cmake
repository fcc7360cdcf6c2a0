# tests/CMakeLists.txt picks up tests.cmake files one folder deep; the installer tests keep
# theirs next to them, two folders deep, and are brought in from here.
include("${CMAKE_CURRENT_LIST_DIR}/../update/install/tests.cmake")
