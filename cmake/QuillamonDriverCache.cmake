# The software driver's shader code for this machine, made by running the built game headless
# (cmake/DriverCacheRun.cmake) and read by the program in this build folder
# (engine/desktop/DriverCache.h). It depends on the driver build and the CPU, so it lives in the
# build folder only: not among the generated assets, not installed.
option(QUILLAMON_DRIVER_CACHE "Make the driver's shader cache for headless runs at build time" ON)
if(NOT QUILLAMON_DRIVER_CACHE OR NOT TARGET quillamon OR EMSCRIPTEN OR QUILLAMON_SANITIZE)
  return()
endif()
set(driver_cache_stamp "${CMAKE_BINARY_DIR}/driver-cache.stamp")
set(driver_cache_depends quillamon "${CMAKE_SOURCE_DIR}/cmake/DriverCacheRun.cmake")
if(QUILLAMON_GENERATE_ASSETS)
  list(APPEND driver_cache_depends "${CMAKE_BINARY_DIR}/assets-generated.stamp")
endif()
add_custom_command(OUTPUT "${driver_cache_stamp}"
  COMMAND "${CMAKE_COMMAND}" -DPROGRAM=$<TARGET_FILE:quillamon> -DASSETS=${QUILLAMON_ASSET_DIR}
          -DOUT=${CMAKE_BINARY_DIR}/driver-cache -DWORK=${CMAKE_BINARY_DIR}/driver-cache-work
          -P "${CMAKE_SOURCE_DIR}/cmake/DriverCacheRun.cmake"
  COMMAND "${CMAKE_COMMAND}" -E touch "${driver_cache_stamp}"
  DEPENDS ${driver_cache_depends}
  COMMENT "Compiling the driver's shaders for headless runs"
  VERBATIM)
add_custom_target(driver_cache ALL DEPENDS "${driver_cache_stamp}")
