# The version scripts name exactly the functions and variables of the public headers, and the
# built shared libraries export exactly those, all in the one version node: no C++ symbol,
# no test hook, no std:: symbol. The headers are read as the target's C compiler sees them.
add_test(NAME exported_names_check
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check_exports.py
    --cc ${CMAKE_C_COMPILER} -I ${PROJECT_SOURCE_DIR}/include -I ${CLI_GENERATED_INCLUDE_DIR}
    --map system=${PROJECT_SOURCE_DIR}/src/cli_system.map
    --map platform=${PROJECT_SOURCE_DIR}/platform/cli_platform.map
    --lib system=$<TARGET_FILE:cli_system> --lib platform=$<TARGET_FILE:cli_platform>
    --nm ${CMAKE_NM} --readelf ${CMAKE_READELF})
# The header reader of that check, on each form of declaration the headers use.
add_test(NAME exported_names_reader_check COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check_exports_test.py)
