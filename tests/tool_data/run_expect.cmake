# Runs TOOL (through the list EMULATOR, when given) with the list ARGS and checks its exit status (EXPECT_EXIT) and its standard
# output: every regular expression of the list EXPECT_REGEX must match, REJECT_REGEX must not.
execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGS}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(err)
  message("stderr:\n${err}")
endif()
if(NOT "${status}" STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_EXIT}")
endif()
foreach(re IN LISTS EXPECT_REGEX)
  if(NOT out MATCHES "${re}")
    message(FATAL_ERROR "output does not match: ${re}")
  endif()
endforeach()
if(DEFINED REJECT_REGEX AND out MATCHES "${REJECT_REGEX}")
  message(FATAL_ERROR "output matches what it must not: ${REJECT_REGEX}")
endif()
