# Generation of the per-executable build values; included by every folder that makes a studio
# executable (the app folder is read before this one).
include_guard(GLOBAL)

# The product's update-signing public key: Base64 of its two-line public-key text (114 bytes, so
# 152 characters without padding). The comment line is ours and never examined.
set(VANTIL_PRODUCT_UPDATE_PUBKEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IEUwNzFEMTBCNzM4QkM2QjUKUldTMXhvdHpDOUZ4NE14SDNFcGk5SkIwQUR5bGdqSGhYai9qNVpZdDRrdEViWXBWV3NKbGZKOVkK"
  CACHE INTERNAL "")

find_program(VANTIL_BROTLI brotli)
set(VANTIL_MANIFEST_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE INTERNAL "")

# vantil_build_values(<name> [ORIGIN o] [PUBKEY k] [VERSION v] [TRUST_ANCHOR pem])
# PUBKEY may hold several public keys, one per line (a key rotation trusts the old and the new).
# Generates <name>.cpp in the current binary folder defining compiled_build_values(); the
# variable <name>_SOURCE names it. Unset values take the build's cache settings.
function(vantil_build_values name)
  cmake_parse_arguments(ARG "" "ORIGIN;PUBKEY;VERSION;TRUST_ANCHOR" "" ${ARGN})
  if(NOT DEFINED ARG_ORIGIN)
    set(ARG_ORIGIN "${VANTIL_HOSTED_ORIGIN}")
  endif()
  if(NOT DEFINED ARG_VERSION)
    set(ARG_VERSION "${VANTIL_VERSION}")
  endif()
  if(NOT DEFINED ARG_PUBKEY)
    set(ARG_PUBKEY "${VANTIL_UPDATE_PUBKEY}")
  endif()
  if(ARG_PUBKEY STREQUAL "")
    set(ARG_PUBKEY "${VANTIL_PRODUCT_UPDATE_PUBKEY}")
  endif()
  # One key per line; the update settings refuse more than four, and the program would not start.
  string(REGEX MATCHALL "[^\n]+" _keys "${ARG_PUBKEY}")
  list(LENGTH _keys _key_count)
  if(_key_count GREATER 4)
    message(FATAL_ERROR "the update public key of ${name} holds ${_key_count} keys; at most 4 may be trusted at once")
  endif()
  if(NOT DEFINED ARG_TRUST_ANCHOR)
    set(ARG_TRUST_ANCHOR "")
  endif()
  if(NOT VANTIL_BROTLI)
    message(FATAL_ERROR "the brotli command is needed to compress the start page")
  endif()

  set(_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  file(MAKE_DIRECTORY "${_dir}")
  # Written at configure time: the origin is a configure-time value.
  string(CONCAT _html "<!doctype html><meta http-equiv=\"refresh\" content=\"0;url=" "${ARG_ORIGIN}" "\">\r\n")
  file(WRITE "${_dir}/index.html.new" "${_html}")
  file(COPY_FILE "${_dir}/index.html.new" "${_dir}/index.html" ONLY_IF_DIFFERENT)
  file(WRITE "${_dir}/values.cmake.new"
    "set(ORIGIN [==[${ARG_ORIGIN}]==])\nset(PUBKEY [==[${ARG_PUBKEY}]==])\nset(VERSION [==[${ARG_VERSION}]==])\nset(TRUST_ANCHOR [==[${ARG_TRUST_ANCHOR}]==])\n")
  file(COPY_FILE "${_dir}/values.cmake.new" "${_dir}/values.cmake" ONLY_IF_DIFFERENT)
  add_custom_command(
    OUTPUT "${_dir}/index.html.br"
    COMMAND "${VANTIL_BROTLI}" -q 11 -f -o "${_dir}/index.html.br" "${_dir}/index.html"
    DEPENDS "${_dir}/index.html"
    COMMENT "Compressing the start page for ${name}")
  add_custom_command(
    OUTPUT "${_dir}/${name}.cpp"
    COMMAND "${CMAKE_COMMAND}" -DVALUES=${_dir}/values.cmake -DPAGE=${_dir}/index.html.br
            -DOUT=${_dir}/${name}.cpp -P "${VANTIL_MANIFEST_DIR}/embed_build_values.cmake"
    DEPENDS "${_dir}/index.html.br" "${_dir}/values.cmake" "${VANTIL_MANIFEST_DIR}/embed_build_values.cmake"
    COMMENT "Embedding the build values for ${name}")
  set(${name}_SOURCE "${_dir}/${name}.cpp" PARENT_SCOPE)
endfunction()
