# Installer launch tests (Windows): a child program that performs a real launch, since a started
# installer ends the process that started it.
if(NOT WIN32)
  return()
endif()

vantil_module(install_launch_child EXECUTABLE SOURCES "${CMAKE_CURRENT_LIST_DIR}/child/install_launch_child_win32.cpp"
  DEPS vantil::update)
target_link_options(install_launch_child PRIVATE -municode)
vantil_test_program(installer_launch_win32_test DEPS install_launch_child
  DEFINITIONS VANTIL_INSTALL_LAUNCH_CHILD="$<TARGET_FILE:install_launch_child>")

# The failed-write case again, in a process that may write only 16 KiB per file.
add_test(NAME PreparePackageWindows.FailedWriteRemovesTheFileAndTheDirectory.file_size_limit
  COMMAND "${CMAKE_CURRENT_LIST_DIR}/run-with-file-size-limit" 16 "${CMAKE_BINARY_DIR}/wineprefix"
          "$<TARGET_FILE:package_preparation_win32_test>" "--gtest_filter=PreparePackageWindows.*")
set_tests_properties(PreparePackageWindows.FailedWriteRemovesTheFileAndTheDirectory.file_size_limit PROPERTIES
  FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|\\[  FAILED  \\]" TIMEOUT 120)

# A program that runs from a leftover update folder, as an installer still does.
vantil_module(leftover_sleeper EXECUTABLE SOURCES "${CMAKE_CURRENT_LIST_DIR}/child/leftover_sleeper_win32.cpp")
vantil_test_program(leftover_cleanup_win32_test DEPS leftover_sleeper
  DEFINITIONS VANTIL_LEFTOVER_SLEEPER="$<TARGET_FILE:leftover_sleeper>")
