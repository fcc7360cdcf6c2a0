# The Windows packages of a studio executable: the NSIS installer, the Windows Installer package
# and a ZIP holding the NSIS installer. Each package gets its own copy of the executable with
# the package-kind marker set for it ("NSS" in the NSIS installer's copy, "MSI" in the MSI's), so
# one build serves both; a copy whose marker is not found exactly once fails the build.
#
# The windows preset's product targets: `package` (all three and a copy of vantil-update.exe),
# `package-nsis`, `package-msi`, `package-zip`; the files land in build/windows/packages/.
#
# With a code-signing certificate (VANTIL_SIGN_PKCS12, or VANTIL_SIGN_PKCS11_MODULE for a
# hardware token) every file that ships is Authenticode-signed with osslsigncode: each marked
# copy of the program, the NSIS uninstaller (before makensis packs it), the NSIS installer, the
# MSI and vantil-update.exe. Without one they stay unsigned, and the build says so.
find_program(VANTIL_MAKENSIS makensis)
find_program(VANTIL_WIXL wixl)
find_program(VANTIL_PYTHON3 python3 REQUIRED)
set(VANTIL_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE INTERNAL "")
set(VANTIL_WEBVIEW2_LOADER "" CACHE FILEPATH "WebView2Loader.dll (x64) to ship beside the program; empty: none")

set(VANTIL_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the code-signing certificate and its key; empty: no signing")
set(VANTIL_SIGN_PKCS11_MODULE "" CACHE FILEPATH "PKCS#11 module of the token holding the code-signing key; empty: no token")
set(VANTIL_SIGN_PKCS11_ENGINE "" CACHE FILEPATH "OpenSSL PKCS#11 engine for the token; empty: osslsigncode's default")
set(VANTIL_SIGN_CERTS "" CACHE FILEPATH "the token's code-signing certificate and its chain (PEM)")
set(VANTIL_SIGN_KEY "" CACHE STRING "PKCS#11 URI of the token's code-signing key")
set(VANTIL_SIGN_PASSWORD_FILE "" CACHE FILEPATH "file holding the PKCS#12 password or the token's PIN (one line)")
set(VANTIL_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server; empty: no time stamp")

function(_vantil_json_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# vantil_authenticode_config(<out-var> FILE <json> [PKCS12 <p12> | PKCS11_MODULE <lib> CERTS <pem>
#                            KEY <uri> [PKCS11_ENGINE <engine>]] [PASSWORD_FILE <file>]
#                            [TIMESTAMP_URL <url>])
# Writes the signing configuration that packaging/windows/authenticode-sign reads and sets
# <out-var> to its path; with neither PKCS12 nor PKCS11_MODULE it writes nothing and sets "".
# Only file names go into it: the password stays in its file.
function(vantil_authenticode_config out)
  cmake_parse_arguments(ARG "" "FILE;PKCS12;PKCS11_MODULE;PKCS11_ENGINE;CERTS;KEY;PASSWORD_FILE;TIMESTAMP_URL" "" ${ARGN})
  set(${out} "" PARENT_SCOPE)
  if(NOT ARG_PKCS12 AND NOT ARG_PKCS11_MODULE)
    return()
  endif()
  if(ARG_PKCS12 AND ARG_PKCS11_MODULE)
    message(FATAL_ERROR "code signing: give a PKCS#12 file or a PKCS#11 module, not both")
  endif()
  if(ARG_PKCS11_MODULE AND (NOT ARG_CERTS OR NOT ARG_KEY))
    message(FATAL_ERROR "code signing with a PKCS#11 module needs the certificate file (VANTIL_SIGN_CERTS) and the key's URI (VANTIL_SIGN_KEY)")
  endif()
  # A PIN in the URI would stand on osslsigncode's command line for every user to read.
  if(ARG_KEY MATCHES "pin-value")
    message(FATAL_ERROR "code signing: put the token's PIN in VANTIL_SIGN_PASSWORD_FILE, not in the key's URI")
  endif()
  foreach(_file PKCS12 PKCS11_MODULE CERTS PASSWORD_FILE)
    if(ARG_${_file} AND NOT EXISTS "${ARG_${_file}}")
      message(FATAL_ERROR "code signing: ${_file} \"${ARG_${_file}}\" does not exist")
    endif()
  endforeach()
  find_program(VANTIL_OSSLSIGNCODE osslsigncode)
  if(NOT VANTIL_OSSLSIGNCODE)
    message(FATAL_ERROR "code signing needs osslsigncode (scripts/setup installs it)")
  endif()
  set(_fields)
  foreach(_pair "osslsigncode;VANTIL_OSSLSIGNCODE" "pkcs12;ARG_PKCS12" "pkcs11_module;ARG_PKCS11_MODULE"
                "pkcs11_engine;ARG_PKCS11_ENGINE" "certs;ARG_CERTS" "key;ARG_KEY"
                "password_file;ARG_PASSWORD_FILE" "timestamp_url;ARG_TIMESTAMP_URL")
    list(GET _pair 0 _name)
    list(GET _pair 1 _var)
    if(${_var})
      _vantil_json_string(_value "${${_var}}")
      list(APPEND _fields "\"${_name}\": ${_value}")
    endif()
  endforeach()
  list(APPEND _fields "\"description\": \"Vantil Studio\"")
  list(JOIN _fields ",\n " _body)
  file(CONFIGURE OUTPUT "${ARG_FILE}" CONTENT "{${_body}}\n" @ONLY)
  set(${out} "${ARG_FILE}" PARENT_SCOPE)
endfunction()

# vantil_authenticode_commands(<out-var> CONFIG <json> IN <file> OUT <file>): the custom-command
# arguments that sign IN into OUT with CONFIG, or copy it when CONFIG is empty.
function(vantil_authenticode_commands out)
  cmake_parse_arguments(ARG "" "CONFIG;IN;OUT" "" ${ARGN})
  if(ARG_CONFIG)
    set(${out} COMMAND "${VANTIL_PYTHON3}" "${VANTIL_PACKAGING_DIR}/authenticode-sign" --config "${ARG_CONFIG}"
      --in "${ARG_IN}" --out "${ARG_OUT}" PARENT_SCOPE)
  else()
    set(${out} COMMAND "${CMAKE_COMMAND}" -E copy "${ARG_IN}" "${ARG_OUT}" PARENT_SCOPE)
  endif()
endfunction()

vantil_authenticode_config(VANTIL_AUTHENTICODE_CONFIG FILE "${CMAKE_BINARY_DIR}/packaging/authenticode.json"
  PKCS12 "${VANTIL_SIGN_PKCS12}" PKCS11_MODULE "${VANTIL_SIGN_PKCS11_MODULE}" PKCS11_ENGINE "${VANTIL_SIGN_PKCS11_ENGINE}"
  CERTS "${VANTIL_SIGN_CERTS}" KEY "${VANTIL_SIGN_KEY}" PASSWORD_FILE "${VANTIL_SIGN_PASSWORD_FILE}"
  TIMESTAMP_URL "${VANTIL_SIGN_TIMESTAMP_URL}")
set(VANTIL_UNSIGNED_NOTE "The Windows packages are not Authenticode-signed: no code-signing certificate given (set VANTIL_SIGN_PKCS12 or VANTIL_SIGN_PKCS11_MODULE, see docs/releasing.md)")
if(VANTIL_AUTHENTICODE_CONFIG)
  message(STATUS "Windows packages: Authenticode-signed with ${VANTIL_SIGN_PKCS12}${VANTIL_SIGN_PKCS11_MODULE}")
else()
  message(STATUS "${VANTIL_UNSIGNED_NOTE}")
endif()

# vantil_add_windows_packages(<name> EXE <target> VERSION <version> DIR <folder>
#                             [WEBVIEW2_LOADER <dll>] [SIGNING <json>] [TOOL <target>] [SAY_UNSIGNED])
# Files: <folder>/vantil-studio-<version>-setup.exe, <folder>/vantil-studio-<version>.msi and
# <folder>/vantil-studio-<version>-setup.zip; with TOOL also <folder>/<TOOL's file name>.
# Targets: <name>, <name>-nsis, <name>-msi, <name>-zip. WEBVIEW2_LOADER defaults to
# VANTIL_WEBVIEW2_LOADER. SIGNING names a configuration of vantil_authenticode_config; without
# it nothing is signed, and with SAY_UNSIGNED each target says so. Signed files are made from
# unsigned ones in <folder>/unsigned/, so that a failed signature never leaves an unsigned file
# where the signed one belongs.
function(vantil_add_windows_packages name)
  cmake_parse_arguments(ARG "SAY_UNSIGNED" "EXE;VERSION;DIR;WEBVIEW2_LOADER;SIGNING;TOOL" "" ${ARGN})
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
  set(_sign_dep)
  set(_unsigned "${_dir}")
  if(ARG_SIGNING)
    set(_sign_dep "${ARG_SIGNING}" "${VANTIL_PACKAGING_DIR}/authenticode-sign")
    set(_unsigned "${_dir}/unsigned")
    file(MAKE_DIRECTORY "${_unsigned}/nsis")
  endif()

  # NSIS installer.
  set(_nsis_exe "${_dir}/nsis/vantil-studio.exe")
  set(_setup "${_dir}/${_base}-setup.exe")
  set(_nsis_defs -DOUTFILE=${_unsigned}/${_base}-setup.exe -DEXE_SOURCE=${_nsis_exe} -DVERSION=${ARG_VERSION}
    -DVERSION_QUAD=${_numeric}.0 -DICON=${_icon})
  if(ARG_SIGNING)
    # makensis signs the uninstaller through this before packing it.
    list(APPEND _nsis_defs -DSIGN_PYTHON=${VANTIL_PYTHON3} -DSIGN_SCRIPT=${VANTIL_PACKAGING_DIR}/authenticode-sign
      -DSIGN_CONFIG=${ARG_SIGNING})
  endif()
  set(_loader_dep)
  if(ARG_WEBVIEW2_LOADER)
    list(APPEND _nsis_defs -DWEBVIEW2_LOADER=${ARG_WEBVIEW2_LOADER})
    set(_loader_dep "${ARG_WEBVIEW2_LOADER}")
  endif()
  set(_sign_nsis_exe)
  set(_sign_setup)
  if(ARG_SIGNING)
    vantil_authenticode_commands(_sign_nsis_exe CONFIG "${ARG_SIGNING}" IN "${_unsigned}/nsis/vantil-studio.exe" OUT "${_nsis_exe}")
    vantil_authenticode_commands(_sign_setup CONFIG "${ARG_SIGNING}" IN "${_unsigned}/${_base}-setup.exe" OUT "${_setup}")
  endif()
  add_custom_command(OUTPUT "${_nsis_exe}"
    COMMAND "${VANTIL_PYTHON3}" "${_mark}" "${_exe}" "${_unsigned}/nsis/vantil-studio.exe" NSS
    ${_sign_nsis_exe}
    DEPENDS ${ARG_EXE} "${_mark}" ${_sign_dep}
    COMMENT "Marking the NSIS copy of ${ARG_EXE}"
    VERBATIM)
  add_custom_command(OUTPUT "${_setup}"
    COMMAND "${VANTIL_MAKENSIS}" -V2 -WX ${_nsis_defs} "${VANTIL_PACKAGING_DIR}/vantil-studio.nsi"
    ${_sign_setup}
    DEPENDS "${_nsis_exe}" "${VANTIL_PACKAGING_DIR}/vantil-studio.nsi" "${_icon}" ${_loader_dep} ${_sign_dep}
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
  set(_msi_mark "${_msi_dir}/vantil-studio.exe")
  set(_msi_out "${_msi}")
  set(_sign_msi)
  if(ARG_SIGNING)
    set(_msi_mark "${_unsigned}/msi-vantil-studio.exe")
    set(_msi_out "${_unsigned}/${_base}.msi")
    vantil_authenticode_commands(_sign_msi_exe CONFIG "${ARG_SIGNING}" IN "${_msi_mark}" OUT "${_msi_dir}/vantil-studio.exe")
    vantil_authenticode_commands(_sign_msi CONFIG "${ARG_SIGNING}" IN "${_msi_out}" OUT "${_msi}")
    list(PREPEND _msi_inputs ${_sign_msi_exe})
  endif()
  add_custom_command(OUTPUT "${_msi}"
    COMMAND "${VANTIL_PYTHON3}" "${_mark}" "${_exe}" "${_msi_mark}" MSI
    COMMAND "${CMAKE_COMMAND}" -E copy "${_icon}" "${_msi_dir}/icon.ico"
    ${_msi_inputs}
    COMMAND "${VANTIL_WIXL}" -a x64 ${_wixl_defs} -o "${_msi_out}" ${_wixl_sources}
    ${_sign_msi}
    WORKING_DIRECTORY "${_msi_dir}"
    DEPENDS ${ARG_EXE} "${_mark}" ${_wixl_sources} "${_icon}" ${_loader_dep} ${_sign_dep}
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

  # The maker's tool, signed like the rest when the others are.
  set(_tool_out)
  if(ARG_TOOL)
    set(_tool_out "${_dir}/${ARG_TOOL}${CMAKE_EXECUTABLE_SUFFIX}")
    vantil_authenticode_commands(_sign_tool CONFIG "${ARG_SIGNING}" IN "$<TARGET_FILE:${ARG_TOOL}>" OUT "${_tool_out}")
    add_custom_command(OUTPUT "${_tool_out}"
      ${_sign_tool}
      DEPENDS ${ARG_TOOL} ${_sign_dep}
      COMMENT "Copying ${ARG_TOOL} into the packages"
      VERBATIM)
  endif()

  set(_note)
  if(NOT ARG_SIGNING AND ARG_SAY_UNSIGNED)
    set(_note COMMAND "${CMAKE_COMMAND}" -E echo "${VANTIL_UNSIGNED_NOTE}")
  endif()
  add_custom_target(${name}-nsis ${_note} DEPENDS "${_setup}" VERBATIM)
  add_custom_target(${name}-msi ${_note} DEPENDS "${_msi}" VERBATIM)
  add_custom_target(${name}-zip ${_note} DEPENDS "${_zip}" VERBATIM)
  add_custom_target(${name} ${_note} DEPENDS "${_setup}" "${_msi}" "${_zip}" ${_tool_out} VERBATIM)
endfunction()

if(TARGET vantil-studio)
  vantil_add_windows_packages(package EXE vantil-studio VERSION "${VANTIL_VERSION}" DIR "${CMAKE_BINARY_DIR}/packages"
    SIGNING "${VANTIL_AUTHENTICODE_CONFIG}" TOOL vantil-update SAY_UNSIGNED)
endif()
