# Installer preparation and launch tests: a helper that points the temporary directory at a
# folder of the test's own, and (Windows) a child program that performs a real launch, since a
# started installer ends the process that started it.
set(_install_dir "${CMAKE_CURRENT_LIST_DIR}")
file(GLOB _install_support CONFIGURE_DEPENDS "${_install_dir}/support/*.cpp")
list(FILTER _install_support EXCLUDE REGEX "_${VANTIL_OTHER_PLATFORM_SUFFIX}\\.cpp$")
add_library(vantil_install_test_support STATIC ${_install_support})
target_include_directories(vantil_install_test_support PUBLIC "${_install_dir}/support")
target_link_libraries(vantil_install_test_support PUBLIC vantil_test_support GTest::gtest)
target_compile_options(vantil_install_test_support PRIVATE ${VANTIL_WARNINGS})

file(GLOB _install_tests CONFIGURE_DEPENDS "${_install_dir}/*_test.cpp")
foreach(_test IN LISTS _install_tests)
  get_filename_component(_name "${_test}" NAME_WE)
  if(TARGET ${_name})
    target_link_libraries(${_name} PRIVATE vantil_install_test_support)
  endif()
endforeach()

if(WIN32)
  add_executable(install_launch_child "${_install_dir}/child/install_launch_child_win32.cpp")
  target_link_libraries(install_launch_child PRIVATE vantil::update)
  target_compile_options(install_launch_child PRIVATE ${VANTIL_WARNINGS})
  target_link_options(install_launch_child PRIVATE -municode)
  if(TARGET installer_launch_win32_test)
    add_dependencies(installer_launch_win32_test install_launch_child)
    target_compile_definitions(installer_launch_win32_test PRIVATE
      VANTIL_INSTALL_LAUNCH_CHILD="$<TARGET_FILE:install_launch_child>")
  endif()
endif()
if(TARGET prepare_tool_posix_test)
  add_dependencies(prepare_tool_posix_test vantil-update)
endif()
