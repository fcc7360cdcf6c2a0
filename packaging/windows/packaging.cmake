# The Windows packages of a studio executable: the NSIS installer, the Windows Installer package
# and a ZIP holding the NSIS installer. Each package gets its own copy of the executable with
# the package-kind marker set for it ("NSS" in the NSIS installer's copy, "MSI" in the MSI's), so
# one build serves both; a copy whose marker is not found exactly once fails the build.
#
# The windows preset's product targets: `package` (all three), `package-nsis`, `package-msi`,
# `package-zip`; the files land in build/windows/packages/.
find_program(VANTIL_MAKENSIS makensis)
find_program(VANTIL_WIXL wixl)
find_program(VANTIL_PYTHON3 python3 REQUIRED)
set(VANTIL_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE INTERNAL "")
set(VANTIL_WEBVIEW2_LOADER "" CACHE FILEPATH "WebView2Loader.dll (x64) to ship beside the program; empty: none")

# vantil_add_windows_packages(<name> EXE <target> VERSION <version> DIR <folder>
#                             [WEBVIEW2_LOADER <dll>])
# Files: <folder>/vantil-studio-<version>-setup.exe, <folder>/vantil-studio-<version>.msi and
# <folder>/vantil-studio-<version>-setup.zip. Targets: <name>, <name>-nsis, <name>-msi, <name>-zip.
# WEBVIEW2_LOADER defaults to VANTIL_WEBVIEW2_LOADER.
function(vantil_add_windows_packages name)
  cmake_parse_arguments(ARG "" "EXE;VERSION;DIR;WEBVIEW2_LOADER" "" ${ARGN})
  if(NOT ARG_WEBVIEW2_LOADER)
    set(ARG_WEBVIEW2_LOADER "${VANTIL_WEBVIEW2_LOADER}")
  endif()
  foreach(_required EXE VERSION DIR)
    if(NOT ARG_${_required})
      message(FATAL_ERROR "vantil_add_windows_packages(${name}): ${_required} is required")
    endif()
  endforeach()
  if(NOT VANTIL_MAKENSIS OR NOT VANTIL_WIXL)
    message(FATAL_ERROR "packaging needs makensis and wixl (scripts/setup installs them)")
  endif()
  # Installers carry numeric versions only: 2.7.0-rc.1+5 is 2.7.0 to them (and 2.7.0.0 to NSIS).
  if(NOT ARG_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "vantil_add_windows_packages(${name}): \"${ARG_VERSION}\" is not a version")
  endif()
  set(_numeric "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
  set(_dir "${ARG_DIR}")
  set(_base "vantil-studio-${ARG_VERSION}")
  set(_mark "${VANTIL_PACKAGING_DIR}/mark-package-kind")
  set(_icon "${PROJECT_SOURCE_DIR}/packaging/icons/icon.ico")
  set(_exe "$<TARGET_FILE:${ARG_EXE}>")

  # NSIS installer.
  set(_nsis_exe "${_dir}/nsis/vantil-studio.exe")
  set(_setup "${_dir}/${_base}-setup.exe")
  set(_nsis_defs -DOUTFILE=${_setup} -DEXE_SOURCE=${_nsis_exe} -DVERSION=${ARG_VERSION}
    -DVERSION_QUAD=${_numeric}.0 -DICON=${_icon})
  set(_loader_dep)
  if(ARG_WEBVIEW2_LOADER)
    list(APPEND _nsis_defs -DWEBVIEW2_LOADER=${ARG_WEBVIEW2_LOADER})
    set(_loader_dep "${ARG_WEBVIEW2_LOADER}")
  endif()
  add_custom_command(OUTPUT "${_nsis_exe}"
    COMMAND "${VANTIL_PYTHON3}" "${_mark}" "${_exe}" "${_nsis_exe}" NSS
    DEPENDS ${ARG_EXE} "${_mark}"
    COMMENT "Marking the NSIS copy of ${ARG_EXE}"
    VERBATIM)
  add_custom_command(OUTPUT "${_setup}"
    COMMAND "${VANTIL_MAKENSIS}" -V2 -WX ${_nsis_defs} "${VANTIL_PACKAGING_DIR}/vantil-studio.nsi"
    DEPENDS "${_nsis_exe}" "${VANTIL_PACKAGING_DIR}/vantil-studio.nsi" "${_icon}" ${_loader_dep}
    COMMENT "Building the NSIS installer ${_base}-setup.exe"
    VERBATIM)

  # Windows Installer package. wixl wants source paths relative to the folder it runs in.
  set(_msi_dir "${_dir}/msi")
  set(_msi "${_dir}/${_base}.msi")
  set(_wixl_defs -D Version=${_numeric} -D ExeSource=vantil-studio.exe -D Icon=icon.ico)
  set(_wixl_sources "${VANTIL_PACKAGING_DIR}/vantil-studio.wxs")
  set(_msi_inputs)
  if(ARG_WEBVIEW2_LOADER)
    list(APPEND _wixl_defs -D WebView2Loader=WebView2Loader.dll)
    list(APPEND _wixl_sources "${VANTIL_PACKAGING_DIR}/webview2-loader.wxs")
    list(APPEND _msi_inputs COMMAND "${CMAKE_COMMAND}" -E copy "${ARG_WEBVIEW2_LOADER}" "${_msi_dir}/WebView2Loader.dll")
  else()
    list(APPEND _wixl_sources "${VANTIL_PACKAGING_DIR}/no-webview2-loader.wxs")
  endif()
  add_custom_command(OUTPUT "${_msi}"
    COMMAND "${VANTIL_PYTHON3}" "${_mark}" "${_exe}" "${_msi_dir}/vantil-studio.exe" MSI
    COMMAND "${CMAKE_COMMAND}" -E copy "${_icon}" "${_msi_dir}/icon.ico"
    ${_msi_inputs}
    COMMAND "${VANTIL_WIXL}" -a x64 ${_wixl_defs} -o "${_msi}" ${_wixl_sources}
    WORKING_DIRECTORY "${_msi_dir}"
    DEPENDS ${ARG_EXE} "${_mark}" ${_wixl_sources} "${_icon}" ${_loader_dep}
    COMMENT "Building the Windows Installer package ${_base}.msi"
    VERBATIM)
  # The working directory must exist before the command runs.
  file(MAKE_DIRECTORY "${_msi_dir}")

  # ZIP holding the NSIS installer.
  set(_zip "${_dir}/${_base}-setup.zip")
  add_custom_command(OUTPUT "${_zip}"
    COMMAND "${VANTIL_PYTHON3}" "${VANTIL_PACKAGING_DIR}/zip-installer" "${_zip}" "${_setup}"
    DEPENDS "${_setup}" "${VANTIL_PACKAGING_DIR}/zip-installer"
    COMMENT "Building ${_base}-setup.zip"
    VERBATIM)

  add_custom_target(${name}-nsis DEPENDS "${_setup}")
  add_custom_target(${name}-msi DEPENDS "${_msi}")
  add_custom_target(${name}-zip DEPENDS "${_zip}")
  add_custom_target(${name} DEPENDS "${_setup}" "${_msi}" "${_zip}")
endfunction()

if(TARGET vantil-studio)
  vantil_add_windows_packages(package EXE vantil-studio VERSION "${VANTIL_VERSION}" DIR "${CMAKE_BINARY_DIR}/packages")
endif()
