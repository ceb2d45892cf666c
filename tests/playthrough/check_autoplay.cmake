# Runs the autoplay of one level headless and fast; it must print its done line and exit 0.
file(REMOVE_RECURSE "${DATA}")
execute_process(COMMAND "${PROGRAM}" --headless --fast --mute --autoplay ${LEVEL} --seed ${SEED}
                        --data "${DATA}" --assets "${ASSETS}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "autoplay exited with ${code}\n${err}")
endif()
set(last_level ${LEVEL})
if(LEVEL STREQUAL "all")
  set(last_level 4)
endif()
if(NOT out MATCHES "autoplay: done ${last_level} scenes=")
  message(FATAL_ERROR "autoplay did not finish level ${LEVEL}\n${err}")
endif()
