# Writes cli_system/version.h (from version.h.in) under CLI_VERSION_INCLUDE_DIR.
# Included by the project, it takes the project's version; run as a script
#   cmake -DCLI_VERSION_INCLUDE_DIR=DIR -P cmake/version_header.cmake
# (as the fuzz build does) it reads the version from the project line of CMakeLists.txt.
if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt _cli_project REGEX "^project\\(cli_system VERSION ")
  if(NOT _cli_project MATCHES "VERSION ([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "version_header: no version on the project line of CMakeLists.txt")
  endif()
  set(PROJECT_VERSION_MAJOR ${CMAKE_MATCH_1})
  set(PROJECT_VERSION_MINOR ${CMAKE_MATCH_2})
  set(PROJECT_VERSION_PATCH ${CMAKE_MATCH_3})
endif()
if(NOT CLI_VERSION_INCLUDE_DIR)
  message(FATAL_ERROR "version_header: CLI_VERSION_INCLUDE_DIR not given")
endif()
if(PROJECT_VERSION_MINOR GREATER 255 OR PROJECT_VERSION_PATCH GREATER 255)
  message(FATAL_ERROR "version_header: minor and patch versions must stay below 256")
endif()
set(CLI_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(CLI_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(CLI_VERSION_PATCH ${PROJECT_VERSION_PATCH})
math(EXPR CLI_VERSION_NUMBER "(${CLI_VERSION_MAJOR} << 16) | (${CLI_VERSION_MINOR} << 8) | ${CLI_VERSION_PATCH}"
  OUTPUT_FORMAT HEXADECIMAL)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CLI_VERSION_INCLUDE_DIR}/cli_system/version.h @ONLY)
