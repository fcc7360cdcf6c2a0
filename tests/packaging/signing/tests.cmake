# Authenticode signing by the packaging step: the stand-in program's packages and the maker's
# tool signed with a throwaway code-signing certificate, checked by signing-test with
# osslsigncode (every file, the uninstaller the installer writes under Wine, a file changed
# after signing) and minisign (signed after Authenticode); and the signing step with the same
# key on a software token (SoftHSM's PKCS#11 module), as a hardware token is used.
if(NOT WIN32)
  return()
endif()
set(_here "${CMAKE_CURRENT_LIST_DIR}")
vantil_authenticode_config(_signing FILE "${CMAKE_BINARY_DIR}/tests/signing/authenticode.json"
  PKCS12 "${VANTIL_TEST_PKI}/codesign.p12" PASSWORD_FILE "${VANTIL_TEST_PKI}/codesign.pass")
set(_packages "${CMAKE_BINARY_DIR}/tests/signed-packages")
vantil_add_windows_packages(signed_standin_packages EXE packaged_standin_270 VERSION 2.7.0 DIR "${_packages}"
  SIGNING "${_signing}" TOOL vantil-update)
add_custom_target(signed_standin_packages_all ALL DEPENDS signed_standin_packages)

# The token's PIN file must exist now; the test makes the token with that PIN.
find_file(VANTIL_SOFTHSM_MODULE libsofthsm2.so PATHS /usr/lib/softhsm /usr/lib/x86_64-linux-gnu/softhsm
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
set(_token_config "")
if(VANTIL_SOFTHSM_MODULE)
  file(CONFIGURE OUTPUT "${VANTIL_TEST_PKI}/token.pin" CONTENT "4321\n")
  vantil_authenticode_config(_token_config FILE "${CMAKE_BINARY_DIR}/tests/signing/token.json"
    PKCS11_MODULE "${VANTIL_SOFTHSM_MODULE}" CERTS "${VANTIL_TEST_PKI}/codesign.pem"
    KEY "pkcs11:token=vantil-test;object=codesign;type=private" PASSWORD_FILE "${VANTIL_TEST_PKI}/token.pin")
endif()

find_program(VANTIL_PYTHON3 python3 REQUIRED)
add_test(NAME packaging.authenticode
  COMMAND "${VANTIL_PYTHON3}" "${_here}/signing-test" "${_packages}" "${VANTIL_TEST_PKI}" "${CMAKE_BINARY_DIR}/tests/signing-test"
    "${VANTIL_PACKAGING_DIR}/authenticode-sign" "${_token_config}")
set_tests_properties(packaging.authenticode PROPERTIES TIMEOUT 300)
