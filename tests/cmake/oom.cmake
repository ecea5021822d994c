# The soak run of the memory checks: a plain program, not a test. It runs a million rounds
# of permission checks, help filterings and message round trips and fails when resident
# memory grows from the 10^4th round to the last (see the README, "Memory checks").
add_executable(cli_soak ${PROJECT_SOURCE_DIR}/bench/soak.cpp)
target_link_libraries(cli_soak PRIVATE cli_system cli_platform)
target_compile_options(cli_soak PRIVATE -O2)
