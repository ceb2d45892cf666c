# Plays level one with --fade-frames and checks every saved fade frame (fade_frames_check).
# RUN holds the options that choose headless or window; the level has 11 fades.
file(REMOVE_RECURSE "${FRAMES}" "${DATA}")
execute_process(COMMAND "${PROGRAM}" ${RUN} --mute --autoplay 1 --seed 1 --data "${DATA}"
                        --assets "${ASSETS}" --fade-frames "${FRAMES}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT out MATCHES "autoplay: done 1")
  message(FATAL_ERROR "the autoplay exited with ${code}\n${out}\n${err}")
endif()
foreach(fade LoadingScreen-HelloWorld LoadingScreen-DecorationView)
  file(GLOB found "${FRAMES}/*-${fade}")
  if(NOT found)
    message(FATAL_ERROR "no fade ${fade} was recorded in ${FRAMES}")
  endif()
endforeach()
execute_process(COMMAND "${CHECK}" "${FRAMES}" 11 RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "some fade frames are not a dimmed scene (pictures in ${FRAMES})")
endif()
