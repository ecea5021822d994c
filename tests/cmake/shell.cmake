# Tests of the login shell ush, run as deployed: logins over SSH to a lab sshd on the loopback
# (test users created and removed by the test; skipped where sshd cannot run, e.g. without
# root, or in a cross build, where sshd cannot start a login shell of another machine), and
# hostile and random lines fed to the shell through a pipe (through the emulator in a cross
# build).
# The role daemon is used when its target exists: sessions then get their roles from
# cli-roled on a lab socket instead of reading the store themselves.
if(TARGET ush AND TARGET cli-policy)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    set(shell_tests ${CMAKE_CURRENT_SOURCE_DIR}/shell)
    add_test(NAME shell_ssh_login
      COMMAND ${Python3_EXECUTABLE} ${shell_tests}/ssh_login_test.py
        --ush $<TARGET_FILE:ush> --cli-policy $<TARGET_FILE:cli-policy>
        "$<$<TARGET_EXISTS:cli-roled>:--roled=$<TARGET_FILE:cli-roled>>" "--emulator=${CLI_TEST_EMULATOR}")
    set_tests_properties(shell_ssh_login PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)
    # The README's session transcript, replayed in the lab and compared line by line. The
    # lab's sshd cannot start a login shell built for another machine, so a cross build
    # leaves it out, as the SSH logins skip there.
    if(NOT CMAKE_CROSSCOMPILING)
      add_test(NAME shell_readme_transcript
        COMMAND ${Python3_EXECUTABLE} ${shell_tests}/demo.py
          --ush $<TARGET_FILE:ush> --cli-policy $<TARGET_FILE:cli-policy>
          "$<$<TARGET_EXISTS:cli-roled>:--roled=$<TARGET_FILE:cli-roled>>" --check ${PROJECT_SOURCE_DIR}/README.md)
      set_tests_properties(shell_readme_transcript PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 RUN_SERIAL TRUE)
    endif()
    add_test(NAME shell_hostile_input
      COMMAND ${Python3_EXECUTABLE} ${shell_tests}/hostile_input_test.py
        --ush $<TARGET_FILE:ush> --cli-policy $<TARGET_FILE:cli-policy> "--emulator=${CLI_TEST_EMULATOR}")
    set_tests_properties(shell_hostile_input PROPERTIES TIMEOUT 300)
  endif()
endif()

# The interpreter's unit test links the shell's core; without it (tools not built) it
# compiles the core and the command model itself.
if(TARGET shell_interpreter_test)
  if(TARGET ush_core)
    target_link_libraries(shell_interpreter_test PRIVATE ush_core)
  else()
    target_sources(shell_interpreter_test PRIVATE
      ${PROJECT_SOURCE_DIR}/shell/access.cpp ${PROJECT_SOURCE_DIR}/shell/interpreter.cpp
      ${PROJECT_SOURCE_DIR}/shell/modes.cpp ${PROJECT_SOURCE_DIR}/shell/switch_state.cpp
      ${PROJECT_SOURCE_DIR}/tools/command_model.cpp ${PROJECT_SOURCE_DIR}/tools/interface_names.cpp
      ${PROJECT_SOURCE_DIR}/tools/library_request.cpp
      ${PROJECT_SOURCE_DIR}/tools/scope_table.cpp ${PROJECT_SOURCE_DIR}/tools/text.cpp)
    target_include_directories(shell_interpreter_test PRIVATE ${PROJECT_SOURCE_DIR}/shell ${PROJECT_SOURCE_DIR}/tools)
  endif()
endif()
