# --stats prints one line of figures for each scene as it ends: the loading screen (which
# covers the screen at least once) and the main menu, cut short at the end of the run.
execute_process(COMMAND "${PROGRAM}" --headless --fast --mute --quit-after 9 --stats --data "${DATA}"
                        --assets "${ASSETS}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "exit code ${code}\n${out}\n${err}")
endif()
set(number "[0-9]+\\.[0-9][0-9]")
foreach(scene LoadingScreen HelloWorld)
  if(NOT out MATCHES "stats ${scene} frames=([0-9]+) draw_calls_max=([0-9]+) fill_max=(${number}) fill_fade_max=(${number})\n")
    message(FATAL_ERROR "no stats line for ${scene}:\n${out}")
  endif()
  if(CMAKE_MATCH_1 LESS 1 OR CMAKE_MATCH_2 LESS 1)
    message(FATAL_ERROR "${scene} drew nothing:\n${out}")
  endif()
  if(scene STREQUAL "LoadingScreen" AND CMAKE_MATCH_3 LESS 1.0)
    message(FATAL_ERROR "the loading screen covers less than one screen:\n${out}")
  endif()
endforeach()
