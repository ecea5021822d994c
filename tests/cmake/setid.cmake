# The program that the set-id tests copy into a directory of their own, make set-user-id and
# run as an unprivileged user (tests/setid/standing_probe.cpp).
add_executable(cli_standing_probe ${CMAKE_CURRENT_SOURCE_DIR}/setid/standing_probe.cpp)
target_link_libraries(cli_standing_probe PRIVATE cli_system cli_platform)
if(TARGET session_setid_test)
  add_dependencies(session_setid_test cli_standing_probe)
  target_compile_definitions(session_setid_test PRIVATE CLI_STANDING_PROBE="$<TARGET_FILE:cli_standing_probe>")
endif()
