# The whole update cycle under Wine: studio builds 2.6.0, 2.7.0 and 2.8.0 for a loopback origin
# (a throwaway CA and minisign keys compiled in), packaged by the product's packaging step; the
# driver installs 2.6.0, serves a feed made with vantil-update sign and release, starts 2.6.0
# and watches it update itself to 2.7.0 through each form, or refuse a bad offer, or rotate its
# signing key: 2.6.0 trusts key A, 2.7.0 (signed with A) and 2.8.0 (signed with B) trust A and B.
# The packages are Authenticode-signed with a throwaway certificate before they are signed with
# minisign, as a release makes them.
if(NOT WIN32 OR NOT COMMAND vantil_add_studio)
  return()
endif()
set(_here "${CMAKE_CURRENT_LIST_DIR}")
# The rotation's second key.
file(READ "${VANTIL_TEST_PKI}/minisign-b.pub.b64" _cycle_key_b)
string(STRIP "${_cycle_key_b}" _cycle_key_b)
set(_cycle_pubkey_260 "${VANTIL_TEST_PUBKEY}")
set(_cycle_pubkey_270 "${VANTIL_TEST_PUBKEY}\n${_cycle_key_b}")
set(_cycle_pubkey_280 "${VANTIL_TEST_PUBKEY}\n${_cycle_key_b}")
vantil_authenticode_config(_cycle_signing FILE "${CMAKE_BINARY_DIR}/tests/cycle-signing.json"
  PKCS12 "${VANTIL_TEST_PKI}/codesign.p12" PASSWORD_FILE "${VANTIL_TEST_PKI}/codesign.pass")

# A fixed port per build folder (it is compiled into the origin); the cycle's tests take turns.
vantil_fixed_test_port(_cycle_port "/update-cycle")
# A host name: Schannel matches only DNS names against a given CA.
set(_cycle_origin "https://localhost:${_cycle_port}/")

set(_cycle_packages)
foreach(_version 2.6.0 2.7.0 2.8.0)
  string(REPLACE "." "" _tag "${_version}")
  vantil_add_studio(studio_cycle_${_tag} ORIGIN "${_cycle_origin}" PUBKEY "${_cycle_pubkey_${_tag}}" VERSION "${_version}"
    TRUST_ANCHOR "${VANTIL_TEST_PKI}/ca.pem")
  vantil_add_windows_packages(cycle_packages_${_tag} EXE studio_cycle_${_tag} VERSION ${_version}
    DIR "${CMAKE_BINARY_DIR}/tests/cycle-packages/${_version}" SIGNING "${_cycle_signing}")
  list(APPEND _cycle_packages cycle_packages_${_tag})
endforeach()
add_custom_target(cycle_packages ALL DEPENDS ${_cycle_packages})

# No WebView2 runs under Wine: the shell tests' fake runtime (tests/shell/win32) stands in, so
# that the window comes up as it would on Windows.
set(_fake_runtime "$<TARGET_FILE:fake_webview2_runtime>")
add_dependencies(cycle_packages fake_webview2_runtime)

find_program(VANTIL_PYTHON3 python3 REQUIRED)
foreach(_case nsis msi zip refusals rotation)
  add_test(NAME update_cycle.${_case}
    COMMAND "${VANTIL_PYTHON3}" "${_here}/update-cycle" ${_case}
      --packages "${CMAKE_BINARY_DIR}/tests/cycle-packages"
      --tool "$<TARGET_FILE:vantil-update>"
      --pki "${VANTIL_TEST_PKI}"
      --port ${_cycle_port}
      --fake-runtime "${_fake_runtime}"
      --server "${PROJECT_SOURCE_DIR}/tests/support/feed_server.py"
      --work "${CMAKE_BINARY_DIR}/tests/update-cycle/${_case}")
  set_tests_properties(update_cycle.${_case} PROPERTIES RESOURCE_LOCK vantil_update_cycle TIMEOUT 400)
endforeach()
