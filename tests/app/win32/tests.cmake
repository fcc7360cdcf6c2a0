# The Windows studio under Wine: the studio test builds driven by a test program that needs a
# display, so it runs on a private X server in a prefix of its own (tests/support/wine-gui-run).
if(NOT WIN32)
  return()
endif()
set(_win_app_tests "${CMAKE_CURRENT_LIST_DIR}")
set(VANTIL_GUI_PREFIX "${CMAKE_BINARY_DIR}/wineprefix-gui")
set(VANTIL_WINE_GUI_RUN "${PROJECT_SOURCE_DIR}/tests/support/wine-gui-run")

# The studio test builds are declared in tests/app/tests.cmake.
vantil_module(studio_window_guitest EXECUTABLE SOURCES "${_win_app_tests}/studio_window_guitest.cpp"
  DEPS ${VANTIL_TEST_LIBS})
target_compile_definitions(studio_window_guitest PRIVATE ${VANTIL_STUDIO_TEST_DEFINITIONS})
add_dependencies(studio_window_guitest ${VANTIL_STUDIO_TEST_BUILDS})
add_test(NAME studio.win32.window COMMAND "${VANTIL_WINE_GUI_RUN}" "${VANTIL_GUI_PREFIX}"
  "$<TARGET_FILE:studio_window_guitest>")
set_tests_properties(studio.win32.window PROPERTIES RESOURCE_LOCK vantil_wine_gui TIMEOUT 600)
# The clamp to the work area, on a screen smaller than the window at 144 DPI.
add_test(NAME studio.win32.window_clamped COMMAND "${VANTIL_WINE_GUI_RUN}" "${VANTIL_GUI_PREFIX}"
  "$<TARGET_FILE:studio_window_guitest>" "--gtest_filter=StudioWindowClampWin32.*")
set_tests_properties(studio.win32.window_clamped PROPERTIES RESOURCE_LOCK vantil_wine_gui TIMEOUT 600
  ENVIRONMENT "VANTIL_WINE_SCREEN=1280x1024")

# The start-to-window benchmark's programs (bench/window-wine.sh): a minimal Win32 window of
# our own, the studio with and without its update task, and the timer that starts them.
set(_bench_win "${PROJECT_SOURCE_DIR}/bench/win32")
# Both minimal windows are linked as the studio is.
vantil_module(bench_minimal_window EXECUTABLE SOURCES "${_bench_win}/minimal_window.cpp")
target_link_options(bench_minimal_window PRIVATE -mwindows)
vantil_page_aligned_sections(bench_minimal_window)
vantil_module(bench_minimal_window_imports EXECUTABLE SOURCES "${_bench_win}/minimal_window_imports.cpp"
  "${_bench_win}/minimal_window.cpp" DEPS ole32 shell32 shlwapi crypt32 winhttp ws2_32 bcrypt secur32 advapi32)
target_compile_definitions(bench_minimal_window_imports PRIVATE VANTIL_MINIMAL_WINDOW_LIBRARY)
target_link_options(bench_minimal_window_imports PRIVATE -mwindows)
vantil_page_aligned_sections(bench_minimal_window_imports)
# The studio's own import table: the DLLs it delay-loads are delay-loaded here too.
vantil_delay_load(bench_minimal_window_imports)
vantil_module(bench_window_timer EXECUTABLE SOURCES "${_bench_win}/window_timer.cpp")
target_link_options(bench_window_timer PRIVATE -municode)
vantil_add_studio(bench_studio ORIGIN "https://127.0.0.1:1/")
vantil_add_studio(bench_studio_no_task ORIGIN "https://127.0.0.1:1/" MAIN "${_bench_win}/no_update_task_main.cpp")
