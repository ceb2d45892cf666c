# A headless run of 30 s of game time starts, shows the loading screen and the main menu (their
# frames are saved) and exits 0.
file(REMOVE_RECURSE "${FRAMES}")
execute_process(COMMAND "${PROGRAM}" --headless --fast --mute --quit-after 30 --data "${DATA}"
                        --assets "${ASSETS}" --frames "${FRAMES}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "exit code ${code}\n${out}\n${err}")
endif()
foreach(scene LoadingScreen HelloWorld)
  file(GLOB shots "${FRAMES}/*-${scene}-start.png")
  if(NOT shots)
    message(FATAL_ERROR "no frame of ${scene} was saved in ${FRAMES}\n${err}")
  endif()
endforeach()
