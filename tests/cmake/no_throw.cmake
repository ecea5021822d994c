# No exception may leave the libraries: neither shared library may import a function that
# throws (std::__throw_*, __cxa_throw, __cxa_rethrow). One test per library runs nm on it.
# Included by tests/CMakeLists.txt it adds the tests; run with -P it is the check itself
# (-DNM=<nm> -DLIB=<library>).
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${NM} -D --undefined-only ${LIB}
    OUTPUT_VARIABLE imports ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIB}: ${errors}")
  endif()
  string(REGEX MATCHALL "[^\n]*(__throw_|__cxa_throw|__cxa_rethrow)[^\n]*" throwing "${imports}")
  if(throwing)
    string(REPLACE ";" "\n" throwing "${throwing}")
    message(FATAL_ERROR "${LIB} imports functions that throw:\n${throwing}")
  endif()
  message(STATUS "${LIB}: no function that throws is imported")
  return()
endif()

set(CLI_NM ${CMAKE_NM})  # the toolchain's own nm, also for a cross build
if(NOT CLI_NM)
  find_program(CLI_NM nm)
endif()
if(CLI_NM)
  foreach(lib IN ITEMS cli_system cli_platform)
    add_test(NAME ${lib}_imports_nothing_that_throws
      COMMAND ${CMAKE_COMMAND} -DNM=${CLI_NM} -DLIB=$<TARGET_FILE:${lib}> -P ${CMAKE_CURRENT_LIST_FILE})
  endforeach()
endif()
