# Takes the metainfo's screenshots: one seeded, headless autoplay of level one saves its frames
# into WORK, and the frames SHOTS names ("frame|name|caption") are copied to OUT/name.png.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${PROGRAM}" --headless --fast --mute --seed 1 --autoplay 1
                        --data "${WORK}/data" --assets "${ASSETS}" --frames "${WORK}/frames"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the autoplay exited with ${code}\n${out}\n${err}")
endif()
file(MAKE_DIRECTORY "${OUT}")
foreach(shot ${SHOTS})
  string(REPLACE "|" ";" parts "${shot}")
  list(GET parts 0 frame)
  list(GET parts 1 name)
  if(NOT EXISTS "${WORK}/frames/${frame}.png")
    message(FATAL_ERROR "the autoplay saved no frame ${frame}.png (the scene order changed?)")
  endif()
  file(COPY_FILE "${WORK}/frames/${frame}.png" "${OUT}/${name}.png")
endforeach()
message(STATUS "screenshots in ${OUT}: upload them to the metainfo's screenshot address")
