# Tests of the role daemon: each daemon_*_test program starts its own cli-roled on a socket
# in a scratch directory, serving a store written by the store writer. They link the
# daemon's parts (the request reader, the store it serves) and see the protocol header; the
# end-to-end test also runs sessions the way cli-policy does.
file(GLOB CLI_DAEMON_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../daemon_*_test.cpp)
foreach(src IN LISTS CLI_DAEMON_TESTS)
  get_filename_component(test ${src} NAME_WE)
  target_link_libraries(${test} PRIVATE cli_roled_core cli_store_files)
  add_dependencies(${test} cli-roled)
  target_compile_definitions(${test} PRIVATE CLI_ROLED_BIN="$<TARGET_FILE:cli-roled>"
    CLI_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
  if(TARGET cli_policy_core AND TARGET cli-policy)
    target_link_libraries(${test} PRIVATE cli_policy_core)
    add_dependencies(${test} cli-policy)
    target_compile_definitions(${test} PRIVATE CLI_POLICY_BIN="$<TARGET_FILE:cli-policy>")
  endif()
endforeach()
