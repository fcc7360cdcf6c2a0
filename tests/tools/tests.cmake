# These tests run the built maker's tool (the package-kind test a patched copy of it).
foreach(_test verify_command_test check_command_nettest prepare_tool_test prepare_tool_launch_win32_test
    package_kind_test keygen_sign_posix_test release_command_test lint_command_nettest prepare_names_test
    tool_inputs_posix_test tool_inputs_win32_test key_options_test)
  if(TARGET ${_test})
    add_dependencies(${_test} vantil-update)
  endif()
endforeach()
