# Installer launch tests (Windows): a child program that performs a real launch, since a started
# installer ends the process that started it.
if(NOT WIN32)
  return()
endif()

vantil_module(install_launch_child EXECUTABLE SOURCES "${CMAKE_CURRENT_LIST_DIR}/child/install_launch_child_win32.cpp"
  DEPS vantil::update)
target_link_options(install_launch_child PRIVATE -municode)
if(TARGET installer_launch_win32_test)
  add_dependencies(installer_launch_win32_test install_launch_child)
  target_compile_definitions(installer_launch_win32_test PRIVATE
    VANTIL_INSTALL_LAUNCH_CHILD="$<TARGET_FILE:install_launch_child>")
endif()
