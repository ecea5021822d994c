# Install check and public-header checks.
#
# Included by tests/CMakeLists.txt, this file registers the tests; run with `cmake -P` it is
# the install check itself: install the build into a scratch prefix, check that the
# installed libraries export only the public headers' names, then build and run a small
# C11 program against it twice, once through pkg-config and once through
# find_package(cli_system CONFIG). The program prints the library's run-time version, which
# must be the installed headers' version. In a cross build the programs run through the
# emulator.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(_cli_install_work ${CMAKE_CURRENT_BINARY_DIR}/install_check)
  add_test(NAME install_check
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${PROJECT_BINARY_DIR}
      -DWORK_DIR=${_cli_install_work}
      -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
      -DPROGRAM=${CMAKE_CURRENT_SOURCE_DIR}/install_check.c
      -DC_COMPILER=${CMAKE_C_COMPILER}
      -DSANITIZE=${CLI_SANITIZE}
      "-DEMULATOR=${CLI_TEST_EMULATOR_LIST}"
      -DPYTHON=${Python3_EXECUTABLE}
      -DNM=${CMAKE_NM}
      -DREADELF=${CMAKE_READELF}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      "-DTOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
      "-DLINK_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
      -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(install_check PROPERTIES TIMEOUT 300)

  # The umbrella header compiles on its own as C11 and as C++17, warnings as errors.
  add_test(NAME header_c11_check
    COMMAND ${CMAKE_C_COMPILER} -std=c11 -Wall -Wextra -Werror -fsyntax-only
      -I${PROJECT_SOURCE_DIR}/include -I${CLI_GENERATED_INCLUDE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/header_check.c)
  add_test(NAME header_cxx17_check
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -x c++ -Wall -Wextra -Werror -fsyntax-only
      -I${PROJECT_SOURCE_DIR}/include -I${CLI_GENERATED_INCLUDE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/header_check.c)
  return()
endif()

# ---- script mode ------------------------------------------------------------------------

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(STEP_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

function(expect_ok what output)
  if(NOT output MATCHES "install check: ok")
    message(FATAL_ERROR "${what}: unexpected output:\n${output}")
  endif()
  if(NOT output MATCHES "library version ([0-9]+\\.[0-9]+\\.[0-9]+), headers ([0-9.]+) "
     OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
    message(FATAL_ERROR "${what}: run-time version differs from the headers' version:\n${output}")
  endif()
  message(STATUS "${what}: ${output}")
endfunction()

foreach(var BUILD_DIR WORK_DIR LIBDIR PROGRAM C_COMPILER PYTHON NM READELF SOURCE_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "install check: ${var} not given")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Libraries built with the sanitizers need their runtime in the programs that load them.
set(san_flags "")
if(SANITIZE)
  set(san_flags -fsanitize=address,undefined)
endif()
set(run_env ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/${LIBDIR}" ${EMULATOR})

run_step("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f include/cli_system.h ${LIBDIR}/libcli_system.so ${LIBDIR}/libcli_platform.so
          ${LIBDIR}/pkgconfig/cli_system.pc ${LIBDIR}/cmake/cli_system/cli_systemConfig.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "install check: ${f} not installed under ${prefix}")
  endif()
endforeach()

# 0. The installed libraries export the public headers' names and nothing else.
run_step("exported names of the installed libraries" ${PYTHON} ${SOURCE_DIR}/scripts/check_exports.py
  --cc ${C_COMPILER} -I ${prefix}/include
  --map system=${SOURCE_DIR}/src/cli_system.map --map platform=${SOURCE_DIR}/platform/cli_platform.map
  --lib system=${prefix}/${LIBDIR}/libcli_system.so --lib platform=${prefix}/${LIBDIR}/libcli_platform.so
  --nm ${NM} --readelf ${READELF})
message(STATUS "${STEP_OUTPUT}")

# 1. pkg-config
find_program(PKG_CONFIG NAMES pkg-config pkgconf)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "install check: pkg-config not found (install the pkg-config package)")
endif()
run_step("pkg-config" ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig"
  ${PKG_CONFIG} --cflags --libs cli_system)
string(STRIP "${STEP_OUTPUT}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
if(NOT pc_flags MATCHES "-lcli_system" OR NOT pc_flags MATCHES "-lcli_platform")
  message(FATAL_ERROR "install check: pkg-config gave '${pc_flags}'")
endif()
# The build's own linker flags come along: a cross build's name where the target's
# libraries that the installed ones need (libcrypto) are found at link time.
separate_arguments(link_flags UNIX_COMMAND "${LINK_FLAGS}")
run_step("C11 build with pkg-config flags"
  ${C_COMPILER} -std=c11 -Wall -Wextra -Werror ${san_flags} ${PROGRAM} -o ${WORK_DIR}/pc_check ${pc_flags} ${link_flags})
run_step("program built with pkg-config" ${run_env} ${WORK_DIR}/pc_check)
expect_ok("program built with pkg-config" "${STEP_OUTPUT}")

# 2. find_package(cli_system CONFIG)
set(consumer ${WORK_DIR}/consumer)
file(MAKE_DIRECTORY ${consumer})
file(WRITE ${consumer}/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.20)
project(cli_system_consumer LANGUAGES C)
find_package(cli_system CONFIG REQUIRED)
add_executable(consumer ${PROGRAM})
set_target_properties(consumer PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON)
target_compile_options(consumer PRIVATE -Wall -Wextra -Werror)
target_link_libraries(consumer PRIVATE cli_system::cli_system)
]=])
string(REPLACE ";" " " san_string "${san_flags}")
run_step("consumer configure" ${CMAKE_COMMAND} -S ${consumer} -B ${consumer}/build
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER} -DPROGRAM=${PROGRAM}
  "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}"
  "-DCMAKE_C_FLAGS=${san_string}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS} ${san_string}")
run_step("consumer build" ${CMAKE_COMMAND} --build ${consumer}/build)
run_step("program built with find_package" ${run_env} ${consumer}/build/consumer)
expect_ok("program built with find_package" "${STEP_OUTPUT}")
message(STATUS "install check passed")
