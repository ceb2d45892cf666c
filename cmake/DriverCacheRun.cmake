# Runs the game headless once per way the driver compiles its shaders and keeps the databases
# Mesa wrote, one pair of files per driver id, in OUT:
#   cmake -DPROGRAM=... -DASSETS=... -DOUT=... -DWORK=... -P DriverCacheRun.cmake
# Fast runs that draw nothing but their render targets compile without optimisation (a driver id
# of its own): every level's fast autoplay covers them. Runs that draw (in real time, --frames,
# --fade-frames) compile optimised code: every level's fast autoplay as the cache-filling run
# (QUILLAMON_CACHE_FILL=1, engine/desktop/CacheFillRun.h) draws each way of drawing its frames
# show, the first time a frame shows it, and readies the coming scenes as those runs do. A failed
# run only leaves its part out: the program then compiles as it would without.
foreach(var PROGRAM ASSETS OUT WORK)
  if(NOT ${var})
    message(FATAL_ERROR "DriverCacheRun.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# Only Mesa's single-file cache in WORK: whatever cache settings the builder's shell has are not
# the run's.
set(env "${CMAKE_COMMAND}" -E env --unset=MESA_SHADER_CACHE_DISABLE --unset=MESA_GLSL_CACHE_DISABLE
        --unset=MESA_GLSL_CACHE_DIR --unset=MESA_DISK_CACHE_MULTI_FILE
        --unset=MESA_DISK_CACHE_DATABASE --unset=MESA_DISK_CACHE_READ_ONLY_FOZ_DBS
        --unset=GALLIVM_PERF --unset=QUILLAMON_DRIVER_CACHE --unset=QUILLAMON_CACHE_FILL
        SDL_AUDIODRIVER=dummy
        "MESA_SHADER_CACHE_DIR=${WORK}/mesa" MESA_DISK_CACHE_SINGLE_FILE=1)
set(common --headless --fast --mute --seed 1 --assets "${ASSETS}")

# cache_run(WHAT ARGUMENTS... [ENVIRONMENT NAME=VALUE...])
function(cache_run what)
  cmake_parse_arguments(PARSE_ARGV 1 run "" "" "ENVIRONMENT")
  execute_process(COMMAND ${env} ${run_ENVIRONMENT} "${PROGRAM}" ${common} ${run_UNPARSED_ARGUMENTS}
                  RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 300)
  if(NOT code EQUAL 0)
    string(LENGTH "${err}" length)
    if(length GREATER 2000)
      math(EXPR from "${length} - 2000")
      string(SUBSTRING "${err}" ${from} -1 err)
    endif()
    message(WARNING "driver cache: the ${what} run failed (${code}); its shaders compile at run time\n${err}")
  endif()
endfunction()

cache_run("fast" --autoplay all --data "${WORK}/data-fast")
cache_run("drawing" --autoplay all --data "${WORK}/data-drawing" ENVIRONMENT QUILLAMON_CACHE_FILL=1)

# Mesa keeps one database per driver id in mesa_shader_cache_sf/<id>/<driver>/foz_cache*.foz.
set(next "${OUT}.new")
file(REMOVE_RECURSE "${next}")
file(MAKE_DIRECTORY "${next}")
file(GLOB_RECURSE indexes "${WORK}/mesa/*/foz_cache_idx.foz")
set(kept 0)
foreach(index ${indexes})
  get_filename_component(folder "${index}" DIRECTORY)
  get_filename_component(driver "${folder}" NAME)
  get_filename_component(id_folder "${folder}" DIRECTORY)
  get_filename_component(id "${id_folder}" NAME)
  if(EXISTS "${folder}/foz_cache.foz")
    file(COPY_FILE "${folder}/foz_cache.foz" "${next}/${driver}-${id}.foz")
    file(COPY_FILE "${index}" "${next}/${driver}-${id}_idx.foz")
    math(EXPR kept "${kept} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE "${OUT}")
file(RENAME "${next}" "${OUT}")
file(REMOVE_RECURSE "${WORK}")
message(STATUS "driver cache: ${kept} database(s) in ${OUT}")
