# Runs PROGRAM with ARGS and checks its exit code is EXPECT and that it printed why.
execute_process(COMMAND "${PROGRAM}" ${ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL ${EXPECT})
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT}\nstdout: ${out}\nstderr: ${err}")
endif()
if("${err}" STREQUAL "")
  message(FATAL_ERROR "nothing on stderr says what went wrong")
endif()
# SAYS (optional): a regular expression stderr must match.
if(DEFINED SAYS AND NOT "${err}" MATCHES "${SAYS}")
  message(FATAL_ERROR "stderr does not say '${SAYS}'\nstderr: ${err}")
endif()
