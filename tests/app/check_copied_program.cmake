# The program copied alone into an empty folder has no assets near it and is not in its build
# folder, so it must not fall back on the build's assets: it exits 1 and names every place it
# looked. Copied next to a link to the assets, it starts.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/games")
file(COPY "${PROGRAM}" DESTINATION "${WORK}/games")
get_filename_component(name "${PROGRAM}" NAME)
set(copy "${WORK}/games/${name}")
execute_process(COMMAND "${copy}" --headless --mute --quit-after 1 --data "${WORK}/data"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 1)
  message(FATAL_ERROR "exit code ${code}, not 1\n${out}\n${err}")
endif()
foreach(place "${WORK}/share/games/quillamon" "${WORK}/games/assets")
  string(FIND "${err}" "  ${place}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the message does not name ${place}:\n${err}")
  endif()
endforeach()
string(FIND "${err}" "${ASSETS}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a copied program looked in the build's assets:\n${err}")
endif()

file(MAKE_DIRECTORY "${WORK}/share/games")
file(CREATE_LINK "${ASSETS}" "${WORK}/share/games/quillamon" SYMBOLIC)
execute_process(COMMAND "${copy}" --headless --fast --mute --quit-after 2 --data "${WORK}/data"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "with share/games/quillamon beside it: exit code ${code}\n${out}\n${err}")
endif()
