# bench/scenes --quick exits 0 (every scene measured, the naive picture the same as ours) and
# its last line is the summary in the agreed form.
execute_process(COMMAND "${PROGRAM}" --quick --benchmark_color=false
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "exit ${code}\n${out}\n${err}")
endif()
string(STRIP "${out}" trimmed)
string(REGEX REPLACE "^.*\n" "" last "${trimmed}")
set(name "[^ ;]+")
set(summary "^scenes: worst ours/naive [0-9]+\\.[0-9][0-9] in ${name}; worst frame [0-9]+\\.[0-9] x one opaque screen in ${name}; worst fill [0-9]+\\.[0-9][0-9] in ${name}$")
if(NOT last MATCHES "${summary}")
  message(FATAL_ERROR "the last line is not the summary: '${last}'\n${out}")
endif()
# One row per scene of level one, each with its figures.
string(REGEX MATCHALL "\n  L1/[A-Za-z0-9_]+ +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9]+ +[0-9]+ +[0-9.]+%" rows "${out}")
list(LENGTH rows count)
if(count LESS 9)
  message(FATAL_ERROR "${count} scene rows, expected the nine scenes of level one\n${out}")
endif()
message(STATUS "${last}")
