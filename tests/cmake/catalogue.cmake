# The tev feature plug-in of the catalogue tests, built as libcli_role_struct.so twice, each
# in a directory of its own: the complete plug-in, and one without its entry point. Only a
# process that has such a directory on LD_LIBRARY_PATH finds it.
foreach(variant IN ITEMS full noentry)
  set(plugin cli_test_tev_plugin_${variant})
  add_library(${plugin} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/plugin/tev_plugin.cpp)
  target_link_libraries(${plugin} PRIVATE cli_system)
  set_target_properties(${plugin} PROPERTIES
    OUTPUT_NAME cli_role_struct PREFIX lib SUFFIX .so
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/plugin/${variant})
endforeach()
target_compile_definitions(cli_test_tev_plugin_noentry PRIVATE TEV_PLUGIN_WITHOUT_ENTRY=1)

# catalogue_tev_test runs each case in a child process of its own (the family loads once
# per process), started with the plug-in directory the case asks for on LD_LIBRARY_PATH.
if(TARGET catalogue_tev_test)
  add_dependencies(catalogue_tev_test cli_test_tev_plugin_full cli_test_tev_plugin_noentry)
  target_compile_definitions(catalogue_tev_test PRIVATE
    CLI_TEST_TEV_PLUGIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/plugin/full"
    CLI_TEST_TEV_PLUGIN_NOENTRY_DIR="${CMAKE_CURRENT_BINARY_DIR}/plugin/noentry")
endif()

# The catalogue tests read and write the library's exported tables. Compiled as position-
# independent code they reach them through the GOT, so the tables stay the library's own
# objects (no copy relocation into the test program), with the sanitizer's guards around them.
foreach(test IN ITEMS catalogue_tables_test catalogue_lookup_test catalogue_tev_test)
  if(TARGET ${test})
    target_compile_options(${test} PRIVATE -fPIC)
  endif()
endforeach()
