# Three rounds of every level in one process: what is resident after the last round is not more
# than a small margin above what it was after the first (memory that grows from round to round,
# such as a scene's pictures kept after it left, would be over it).
file(REMOVE_RECURSE "${DATA}")
execute_process(COMMAND "${PROGRAM}" --headless --fast --mute --autoplay all --rounds 3 --seed 1
                        --data "${DATA}" --assets "${ASSETS}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "exit code ${code}\n${out}\n${err}")
endif()
foreach(round 1 2 3)
  if(NOT out MATCHES "\nround ${round} rss_kb=([0-9]+) peak_kb=([0-9]+)\n")
    message(FATAL_ERROR "no line for round ${round}:\n${out}")
  endif()
  set(rss${round} ${CMAKE_MATCH_1})
endforeach()
math(EXPR limit "${rss1} + ${MARGIN_KB}")
message(STATUS "resident after each round: ${rss1} ${rss2} ${rss3} kB (limit ${limit})")
if(rss3 GREATER limit)
  message(FATAL_ERROR "resident memory grew from ${rss1} kB after round 1 to ${rss3} kB after round 3")
endif()
