# Authenticode signing by the packaging step: the stand-in program's packages and the maker's
# tool signed with a throwaway code-signing certificate, checked by signing-test with
# osslsigncode (every file, the uninstaller the installer writes under Wine, a file changed
# after signing) and minisign (signed after Authenticode).
if(NOT WIN32)
  return()
endif()
set(_here "${CMAKE_CURRENT_LIST_DIR}")
set(_pki "${CMAKE_BINARY_DIR}/tests/signing-pki")
if(NOT EXISTS "${_pki}/codesign.p12")
  execute_process(COMMAND "${PROJECT_SOURCE_DIR}/tests/support/make-throwaway-pki" "${_pki}" RESULT_VARIABLE _pki_rc)
  if(NOT _pki_rc EQUAL 0)
    message(FATAL_ERROR "could not make the signing tests' code-signing certificate (openssl)")
  endif()
endif()
vantil_authenticode_config(_signing FILE "${CMAKE_BINARY_DIR}/tests/signing/authenticode.json"
  PKCS12 "${_pki}/codesign.p12" PASSWORD_FILE "${_pki}/codesign.pass")
set(_packages "${CMAKE_BINARY_DIR}/tests/signed-packages")
vantil_add_windows_packages(signed_standin_packages EXE packaged_standin_270 VERSION 2.7.0 DIR "${_packages}"
  SIGNING "${_signing}" TOOL vantil-update)
add_custom_target(signed_standin_packages_all ALL DEPENDS signed_standin_packages)

find_program(VANTIL_PYTHON3 python3 REQUIRED)
add_test(NAME packaging.authenticode
  COMMAND "${VANTIL_PYTHON3}" "${_here}/signing-test" "${_packages}" "${_pki}" "${CMAKE_BINARY_DIR}/tests/signing-test")
set_tests_properties(packaging.authenticode PROPERTIES TIMEOUT 300)
