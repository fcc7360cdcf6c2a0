# The Windows shell against the fake WebView2 runtime: the fake is our own DLL, put where an
# installed runtime's client DLL sits inside its version folder, which the test registers in
# the prefix's registry. The test opens windows, so it runs on a private X server
# (tests/support/wine-gui-run), one at a time with the other window tests.
if(NOT WIN32)
  return()
endif()
set(_shell_win_tests "${CMAKE_CURRENT_LIST_DIR}")
set(VANTIL_FAKE_RUNTIME_FOLDER "${CMAKE_BINARY_DIR}/tests/fake-webview2/Application/120.0.2210.91")

add_library(fake_webview2_runtime SHARED "${_shell_win_tests}/fake_runtime/fake_runtime.cpp")
set_target_properties(fake_webview2_runtime PROPERTIES
  PREFIX "" OUTPUT_NAME EmbeddedBrowserWebView
  RUNTIME_OUTPUT_DIRECTORY "${VANTIL_FAKE_RUNTIME_FOLDER}/EBWebView/x64")
target_include_directories(fake_webview2_runtime PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}")
target_compile_options(fake_webview2_runtime PRIVATE ${VANTIL_WARNINGS})
target_link_libraries(fake_webview2_runtime PRIVATE ole32 user32)

vantil_build_values(webview_host_values ORIGIN "https://127.0.0.1:1/")
vantil_module(webview_host_guitest EXECUTABLE SOURCES "${_shell_win_tests}/webview_host_guitest.cpp"
  "${webview_host_values_SOURCE}" DEPS ${VANTIL_TEST_LIBS})
target_include_directories(webview_host_guitest PRIVATE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(webview_host_guitest PRIVATE
  VANTIL_TEST_FAKE_RUNTIME_FOLDER="${VANTIL_FAKE_RUNTIME_FOLDER}"
  VANTIL_TEST_FAKE_RUNTIME_DLL="$<TARGET_FILE:fake_webview2_runtime>")
add_dependencies(webview_host_guitest fake_webview2_runtime)
add_test(NAME shell.win32.webview_host COMMAND "${PROJECT_SOURCE_DIR}/tests/support/wine-gui-run"
  "${CMAKE_BINARY_DIR}/wineprefix-gui" "$<TARGET_FILE:webview_host_guitest>")
set_tests_properties(shell.win32.webview_host PROPERTIES RESOURCE_LOCK vantil_wine_gui TIMEOUT 600)

# The loader-DLL path: the same fake named WebView2Loader.dll beside a copy of the test program,
# which runs only the loader's test there (no runtime is registered for it).
set(_loader_dir "${CMAKE_BINARY_DIR}/tests/loader-path")
add_library(fake_webview2_loader SHARED "${_shell_win_tests}/fake_runtime/fake_runtime.cpp")
set_target_properties(fake_webview2_loader PROPERTIES
  PREFIX "" OUTPUT_NAME WebView2Loader RUNTIME_OUTPUT_DIRECTORY "${_loader_dir}")
target_include_directories(fake_webview2_loader PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}")
target_compile_options(fake_webview2_loader PRIVATE ${VANTIL_WARNINGS})
target_link_libraries(fake_webview2_loader PRIVATE ole32 user32)
add_custom_command(TARGET webview_host_guitest POST_BUILD
  COMMAND "${CMAKE_COMMAND}" -E copy_if_different "$<TARGET_FILE:webview_host_guitest>" "${_loader_dir}/"
  VERBATIM)
add_dependencies(webview_host_guitest fake_webview2_loader)
add_test(NAME shell.win32.webview_loader_path COMMAND "${PROJECT_SOURCE_DIR}/tests/support/wine-gui-run"
  "${CMAKE_BINARY_DIR}/wineprefix-gui" "${_loader_dir}/webview_host_guitest.exe" "--gtest_filter=WebViewLoaderPath.*")
set_tests_properties(shell.win32.webview_loader_path PROPERTIES RESOURCE_LOCK vantil_wine_gui TIMEOUT 600)
