# The resources of the shipped studio, read back from the built executable by our own PE reader.
if(NOT WIN32 OR NOT TARGET vantil-studio)
  return()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME manifest.resources.studio_exe
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/check_resources.py" "$<TARGET_FILE:vantil-studio>"
          "${VANTIL_VERSION}")
