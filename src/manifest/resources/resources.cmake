# The executable's resources for Windows: version block, application manifest and icon group
# 32512, whose six PNG images are made here from the one source image.
include_guard(GLOBAL)

set(VANTIL_ICON_SOURCE "${PROJECT_SOURCE_DIR}/packaging/icons/icon.png" CACHE FILEPATH "The product icon's source image")
set(VANTIL_ICON_SIZES 16 24 32 48 64 256 CACHE INTERNAL "")
set(VANTIL_RESOURCES_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE INTERNAL "")
set(VANTIL_ICON_DIR "${CMAKE_BINARY_DIR}/icons" CACHE INTERNAL "")
set(VANTIL_ICON_FILE "${VANTIL_ICON_DIR}/vantil-studio.ico" CACHE INTERNAL "")

find_program(VANTIL_CONVERT NAMES convert REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(_images)
set(_commands)
foreach(_size IN LISTS VANTIL_ICON_SIZES)
  list(APPEND _images "${VANTIL_ICON_DIR}/vantil-studio-${_size}.png")
  list(APPEND _commands COMMAND "${VANTIL_CONVERT}" "${VANTIL_ICON_SOURCE}" -resize "${_size}x${_size}"
    -define png:color-type=6 "PNG32:${VANTIL_ICON_DIR}/vantil-studio-${_size}.png")
endforeach()
# The 32 px image's pixels as raw RGBA, for the icon loader's test.
add_custom_command(
  OUTPUT ${_images} "${VANTIL_ICON_DIR}/vantil-studio-32.rgba" "${VANTIL_ICON_FILE}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${VANTIL_ICON_DIR}"
  ${_commands}
  COMMAND "${VANTIL_CONVERT}" "${VANTIL_ICON_DIR}/vantil-studio-32.png" -depth 8 "RGBA:${VANTIL_ICON_DIR}/vantil-studio-32.rgba"
  COMMAND "${Python3_EXECUTABLE}" "${VANTIL_RESOURCES_DIR}/pack_icon.py" "${VANTIL_ICON_FILE}" ${_images}
  DEPENDS "${VANTIL_ICON_SOURCE}" "${VANTIL_RESOURCES_DIR}/pack_icon.py"
  COMMENT "Making the icon images from ${VANTIL_ICON_SOURCE}"
  VERBATIM)
add_custom_target(vantil_icons DEPENDS "${VANTIL_ICON_FILE}")

# vantil_add_resources(<target> <version text>): compiles the resource script into <target>.
function(vantil_add_resources target version)
  # The manifest refuses a version that does not split into three numbers when the program
  # starts; the resources of such a (test) build carry 0.0.0.0.
  if(version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    set(VANTIL_RC_VERSION "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
  else()
    set(VANTIL_RC_VERSION "0,0,0,0")
  endif()
  set(VANTIL_RC_VERSION_TEXT "${version}")
  set(VANTIL_APP_MANIFEST "${VANTIL_RESOURCES_DIR}/app.manifest")
  set(_rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources/studio.rc")
  configure_file("${VANTIL_RESOURCES_DIR}/studio.rc.in" "${_rc}" @ONLY)
  set_source_files_properties("${_rc}" PROPERTIES OBJECT_DEPENDS "${VANTIL_ICON_FILE};${VANTIL_APP_MANIFEST}")
  target_sources(${target} PRIVATE "${_rc}")
  add_dependencies(${target} vantil_icons)
endfunction()
