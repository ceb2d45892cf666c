# Plays level one with --fade-frames and checks every saved fade frame (fade_frames_check).
# RUN holds the options that choose headless or window (and may end the run early with
# --quit-after); MIN_FADES is how many fades must have been recorded, REQUIRE the fades that
# must be among them. A run that is not cut short must finish the level.
file(REMOVE_RECURSE "${FRAMES}" "${DATA}")
execute_process(COMMAND ${LAUNCH} "${PROGRAM}" ${RUN} --mute --autoplay 1 --seed 1 --data "${DATA}"
                        --assets "${ASSETS}" --fade-frames "${FRAMES}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the autoplay exited with ${code}\n${out}\n${err}")
endif()
if(NOT RUN MATCHES "quit-after" AND NOT out MATCHES "autoplay: done 1")
  message(FATAL_ERROR "the autoplay did not finish level one\n${out}\n${err}")
endif()
foreach(fade ${REQUIRE})
  file(GLOB found "${FRAMES}/*-${fade}")
  if(NOT found)
    message(FATAL_ERROR "no fade ${fade} was recorded in ${FRAMES}")
  endif()
endforeach()
execute_process(COMMAND "${CHECK}" "${FRAMES}" ${MIN_FADES} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "some fade frames are not a dimmed scene (pictures in ${FRAMES})")
endif()
