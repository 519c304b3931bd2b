# The install check: `cmake --install` lays out one plug-in folder (the
# library and its res/ folder, the same files the build puts in its plugin
# folder) and nothing else, and the runner lists the same registrations from
# the installed library as from the built one.
#
#   cmake -DBUILD_DIR=... -DPLUGIN_DIR=... -DMVHOST=... -DINSTALL_DIR=... -P installcheck.cmake
foreach(var BUILD_DIR PLUGIN_DIR MVHOST INSTALL_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "installcheck: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${INSTALL_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${INSTALL_DIR}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "installcheck: the install failed (${code}):\n${out}${err}")
endif()

# The installed files are exactly the build's plug-in folder.
file(GLOB_RECURSE installed RELATIVE "${INSTALL_DIR}" "${INSTALL_DIR}/*")
file(GLOB_RECURSE built RELATIVE "${PLUGIN_DIR}" "${PLUGIN_DIR}/*")
list(SORT installed)
list(SORT built)
if(NOT installed STREQUAL built)
  message(FATAL_ERROR "installcheck: the installed files differ from the plug-in folder\n"
                      "installed: ${installed}\nbuilt: ${built}")
endif()
list(LENGTH installed count)
message(STATUS "installcheck: ${count} files installed")

# The runner lists the same registrations from both libraries.
function(list_tools module result)
  execute_process(COMMAND "${MVHOST}" tools --module "${module}" RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "installcheck: mvhost tools --module ${module} failed (${code}):\n${out}${err}")
  endif()
  # The first line names the module's path; the rest must agree.
  string(REGEX REPLACE "^module [^\n]*\n" "" out "${out}")
  set(${result} "${out}" PARENT_SCOPE)
endfunction()
list_tools("${INSTALL_DIR}/morvane.so" from_install)
list_tools("${PLUGIN_DIR}/morvane.so" from_build)
if(NOT from_install MATCHES "start 1, resources 1, plug-ins 1")
  message(FATAL_ERROR "installcheck: the installed module did not start:\n${from_install}")
endif()
if(NOT from_install MATCHES "\n22 registrations, ")
  message(FATAL_ERROR "installcheck: the installed module does not make 22 registrations:\n${from_install}")
endif()
if(NOT from_install STREQUAL from_build)
  message(FATAL_ERROR "installcheck: the installed module lists other registrations than the built one\n"
                      "installed:\n${from_install}\nbuilt:\n${from_build}")
endif()
file(REMOVE_RECURSE "${INSTALL_DIR}")
