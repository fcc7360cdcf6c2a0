# Delay-loading of the system DLLs that nothing needs before the studio's window is shown, so
# that its start maps none of them: each such DLL's import library is replaced, for the programs
# that ask, by a delay-import library of the same name (made here with the toolchain's dlltool
# from the exports the import library lists). The first call into the DLL loads it: the update
# task's HTTPS client on its own thread, COM and the shell once the window is on screen.
if(NOT WIN32)
  return()
endif()
find_program(VANTIL_MINGW_DLLTOOL ${VANTIL_MINGW_TRIPLE}-dlltool REQUIRED)
find_program(VANTIL_MINGW_NM ${VANTIL_MINGW_TRIPLE}-nm REQUIRED)

# vantil_make_delay_library(<dll> <import library> <out folder>): <out>/lib<name>.a, which
# imports the same functions from <dll> on first use.
function(vantil_make_delay_library dll import_lib out_dir)
  get_filename_component(_name "${import_lib}" NAME_WE)
  set(_def "${out_dir}/${_name}.def")
  set(_lib "${out_dir}/${_name}.a")
  if(EXISTS "${_lib}" AND "${_lib}" IS_NEWER_THAN "${import_lib}")
    return()
  endif()
  execute_process(COMMAND "${VANTIL_MINGW_NM}" -g --defined-only "${import_lib}"
    OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc ERROR_QUIET)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "cannot list the exports of ${import_lib}")
  endif()
  # Every function the import library offers: its __imp_ pointers name them.
  string(REGEX MATCHALL "__imp_[A-Za-z0-9_@?$]+" _imports "${_symbols}")
  list(REMOVE_DUPLICATES _imports)
  list(TRANSFORM _imports REPLACE "^__imp_" "")
  list(JOIN _imports "\n" _exports)
  file(WRITE "${_def}" "LIBRARY ${dll}\nEXPORTS\n${_exports}\n")
  execute_process(COMMAND "${VANTIL_MINGW_DLLTOOL}" --input-def "${_def}" --dllname "${dll}"
    --output-delaylib "${_lib}" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "dlltool could not make the delay-import library for ${dll}")
  endif()
endfunction()

set(VANTIL_DELAY_LOAD_DIR "${CMAKE_BINARY_DIR}/delay-load")
file(MAKE_DIRECTORY "${VANTIL_DELAY_LOAD_DIR}")
# The HTTPS client's own DLLs: the proxy settings, certificates, sockets, random numbers and
# the TLS provider (whose loading sets up every security package: under Wine 11 ms before main).
# Then COM and the shell, which the web view, the data folder, the system's opener and the
# command line's splitting need, all after the window is shown. The window test checks that
# none of them is loaded when the window is first shown.
set(VANTIL_DELAY_LOADED_DLLS winhttp crypt32 ws2_32 bcrypt secur32 ole32 shell32 shlwapi)
foreach(_dll IN LISTS VANTIL_DELAY_LOADED_DLLS)
  find_file(_import_lib_${_dll} "lib${_dll}.a" PATHS "/usr/${VANTIL_MINGW_TRIPLE}/lib" NO_DEFAULT_PATH REQUIRED)
  vantil_make_delay_library("${_dll}.dll" "${_import_lib_${_dll}}" "${VANTIL_DELAY_LOAD_DIR}")
endforeach()

# The helper that loads a delay-imported DLL at its first call, at the end of every link line
# (after the libraries whose calls need it); a program without delay imports takes nothing of it.
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -ldelayimp")

# vantil_delay_load(<target>): <target> links the delay-import libraries in place of those DLLs'
# import libraries: their folder is searched first for -lwinhttp and the others.
function(vantil_delay_load target)
  target_link_directories(${target} PRIVATE "${VANTIL_DELAY_LOAD_DIR}")
endfunction()
