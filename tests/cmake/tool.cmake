# Tests of the cli-policy tool: its parts linked into the tool_*_test programs, and
# end-to-end runs of the tool on the examples.
set(CLI_TOOL_TESTS tool_config_parser_test tool_store_test tool_command_model_test tool_explain_test tool_cli_test)
foreach(test IN LISTS CLI_TOOL_TESTS)
  if(NOT TARGET ${test})
    continue()
  endif()
  if(TARGET cli_policy_core)
    target_link_libraries(${test} PRIVATE cli_policy_core)
  else()
    # Tools not built: compile the tool's parts into the test itself.
    file(GLOB CLI_TOOL_SOURCES ${PROJECT_SOURCE_DIR}/tools/*.cpp)
    list(FILTER CLI_TOOL_SOURCES EXCLUDE REGEX "/main\\.cpp$")
    target_sources(${test} PRIVATE ${CLI_TOOL_SOURCES})
    target_include_directories(${test} PRIVATE ${PROJECT_SOURCE_DIR}/tools)
  endif()
endforeach()

if(TARGET tool_cli_test AND TARGET cli-policy)
  add_dependencies(tool_cli_test cli-policy)
  target_compile_definitions(tool_cli_test PRIVATE
    CLI_POLICY_BIN="$<TARGET_FILE:cli-policy>"
    CLI_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples"
    CLI_TOOL_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tool_data")
endif()

# The example site's policy test passes in full, and a policy file with a deliberately wrong
# expectation fails with a mismatch line and a non-zero exit.
if(TARGET cli-policy)
  set(run_expect ${CMAKE_CURRENT_SOURCE_DIR}/tool_data/run_expect.cmake)
  add_test(NAME tool_example_site_policy
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:cli-policy> "-DEMULATOR=${CLI_TEST_EMULATOR_LIST}"
      "-DARGS=test;--config;${PROJECT_SOURCE_DIR}/examples/site.conf;${PROJECT_SOURCE_DIR}/examples/site.policy"
      -DEXPECT_EXIT=0
      "-DEXPECT_REGEX=ok +[^ ]*site.policy:8 +permit +alice: show ip bgp summary\n;policy: [1-9][0-9]* passed, 0 failed\n$"
      "-DREJECT_REGEX=FAIL"
      -P ${run_expect})
  add_test(NAME tool_wrong_expectation_fails
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:cli-policy> "-DEMULATOR=${CLI_TEST_EMULATOR_LIST}"
      "-DARGS=test;--config;${PROJECT_SOURCE_DIR}/examples/site.conf;${CMAKE_CURRENT_SOURCE_DIR}/tool_data/wrong.policy"
      -DEXPECT_EXIT=1
      "-DEXPECT_REGEX=FAIL +[^ ]*wrong.policy:[0-9]+ +deny +carol: show running-config -- Permission denied for the role \\(expected permit\\)\n;policy: 2 passed, 1 failed\n$"
      -P ${run_expect})
  set_tests_properties(tool_example_site_policy tool_wrong_expectation_fails PROPERTIES TIMEOUT 120)
endif()
