# --version prints "quillamon X.Y.Z" (the project's version) and exits 0, even with more after it.
foreach(args "--version" "--version;--bogus")
  execute_process(COMMAND "${PROGRAM}" ${args} RESULT_VARIABLE code OUTPUT_VARIABLE out)
  if(NOT code EQUAL 0 OR NOT out STREQUAL "quillamon ${VERSION}\n")
    message(FATAL_ERROR "${args}: exit ${code}, printed '${out}', expected 'quillamon ${VERSION}'")
  endif()
endforeach()
