# Tests of the cli-policy tool: its parts linked into the tool_*_test programs, and
# end-to-end runs of the tool on the examples.
set(CLI_TOOL_TESTS tool_config_parser_test tool_store_test tool_store_atomic_test tool_store_safety_test
  tool_command_model_test tool_explain_test tool_cli_test tool_session_test tool_lint_test tool_diff_test
  tool_coverage_test)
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

if(TARGET tool_store_safety_test AND TARGET cli-policy)
  add_dependencies(tool_store_safety_test cli-policy)
  target_compile_definitions(tool_store_safety_test PRIVATE CLI_POLICY_BIN="$<TARGET_FILE:cli-policy>")
endif()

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

# lint, diff and test --coverage on the example site: findings, changed decisions, coverage
# lines, and the exit status each gives a CI pipeline.
if(TARGET cli-policy)
  set(site ${PROJECT_SOURCE_DIR}/examples/site.conf)
  set(data ${CMAKE_CURRENT_SOURCE_DIR}/tool_data)
  add_test(NAME tool_lint_example_site COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:cli-policy> "-DEMULATOR=${CLI_TEST_EMULATOR_LIST}" -DEXPECT_EXIT=1 "-DARGS=lint;${site}"
    "-DEXPECT_REGEX=site.conf:29:3: warning: rule 60 of role 'netops' cannot deny for user 'frank': role 'edge'[^\n]*\\[deny-overridden\\]\n[^\n]*site.conf:47:3: note: rule 20 of role 'edge' permits them;lint: 1 warning\n$"
    -P ${run_expect})
  add_test(NAME tool_lint_json COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:cli-policy> "-DEMULATOR=${CLI_TEST_EMULATOR_LIST}" -DEXPECT_EXIT=1 "-DARGS=lint;--json;${site}"
    "-DEXPECT_REGEX=\"errors\":\\[\\],\"findings\":\\[{\"kind\":\"deny-overridden\",\"line\":29,\"column\":3,\"message\":\"rule 60 of role 'netops' cannot deny for user 'frank'[^\n]*\"notes\":\\[{\"line\":47,\"column\":3,[^\n]*\\],\"warnings\":1}\n$"
    -P ${run_expect})
  add_test(NAME tool_lint_clean COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:cli-policy> "-DEMULATOR=${CLI_TEST_EMULATOR_LIST}" -DEXPECT_EXIT=0 "-DARGS=lint;${data}/lint_clean.conf" "-DEXPECT_REGEX=^lint: no findings\n$"
    -P ${run_expect})
  add_test(NAME tool_lint_configuration_error COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:cli-policy> "-DEMULATOR=${CLI_TEST_EMULATOR_LIST}" -DEXPECT_EXIT=2 "-DARGS=lint;--json;${data}/lint_undefined_role.conf"
    "-DEXPECT_REGEX=\"errors\":\\[{\"line\":4,\"column\":19,\"message\":\"unknown role 'opps' for user 'bob'"
    -P ${run_expect})
  add_test(NAME tool_diff_same COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:cli-policy> "-DEMULATOR=${CLI_TEST_EMULATOR_LIST}" -DEXPECT_EXIT=0 "-DARGS=diff;${site};${site}"
    "-DEXPECT_REGEX=^diff: no decision differs for 11 users over [0-9]+ commands\n$"
    -P ${run_expect})
  add_test(NAME tool_diff_changed COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:cli-policy> "-DEMULATOR=${CLI_TEST_EMULATOR_LIST}" -DEXPECT_EXIT=1 "-DARGS=diff;--commands;${PROJECT_SOURCE_DIR}/examples/site.policy;${site};${data}/site_changed.conf"
    "-DEXPECT_REGEX=^alice:\n  vlan -> permit  \\[config t ; interface ethernet1/1\\] switchport access vlan 300\n  vlan -> permit  \\[config t\\] vlan 300\ncarol:\n  deny -> permit  show running-config\n"
    "-DREJECT_REGEX=^(bob|dave|erin):"
    -P ${run_expect})
  add_test(NAME tool_diff_json COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:cli-policy> "-DEMULATOR=${CLI_TEST_EMULATOR_LIST}" -DEXPECT_EXIT=1 "-DARGS=diff;--json;--no-builtin;--commands;${PROJECT_SOURCE_DIR}/examples/site.policy;${site};${data}/site_changed.conf"
    "-DEXPECT_REGEX={\"user\":\"carol\",\"mode\":\"\",\"command\":\"show running-config\",\"old\":\"deny\",\"new\":\"permit\",\"old_reason\":\"Permission denied for the role\",\"new_reason\":\"\"}"
    -P ${run_expect})
  add_test(NAME tool_test_coverage COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:cli-policy> "-DEMULATOR=${CLI_TEST_EMULATOR_LIST}" -DEXPECT_EXIT=0 "-DARGS=test;--coverage;--config;${site};${PROJECT_SOURCE_DIR}/examples/site.policy"
    "-DEXPECT_REGEX=policy: [0-9]+ passed, 0 failed\ncoverage of role server-admin;\n  never       rule 10 permit read oid 1.3.6.1.2.1.\\*\n;\ncoverage: [0-9]+ of [0-9]+ rules decided a case\n$"
    -P ${run_expect})
  set_tests_properties(tool_lint_example_site tool_lint_json tool_lint_clean tool_lint_configuration_error tool_diff_same tool_diff_changed tool_diff_json tool_test_coverage PROPERTIES TIMEOUT 120)
endif()
