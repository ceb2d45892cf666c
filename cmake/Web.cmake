# The outside libraries of the browser build (emscripten), found without pkg-config: it would
# find the host's .pc files. Emscripten itself brings libc, libc++, WebGL (as GLES2), html5.h and
# IDBFS; the header-only libraries come from the host's Debian packages, each through a folder
# that holds only that library, so no host system header can be picked up by mistake.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "cmake/Web.cmake is for the emscripten build (emcmake cmake ...)")
endif()

set(QUILLAMON_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${QUILLAMON_WEB_INCLUDE}")
foreach(lib nlohmann)
  if(NOT EXISTS "/usr/include/${lib}")
    message(FATAL_ERROR "/usr/include/${lib} is missing (scripts/setup installs it)")
  endif()
  if(NOT EXISTS "${QUILLAMON_WEB_INCLUDE}/${lib}")
    file(CREATE_LINK "/usr/include/${lib}" "${QUILLAMON_WEB_INCLUDE}/${lib}" SYMBOLIC)
  endif()
endforeach()
if(NOT EXISTS "/usr/include/stb/stb_image.h")
  message(FATAL_ERROR "/usr/include/stb is missing (install libstb-dev)")
endif()

add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE "${QUILLAMON_WEB_INCLUDE}")
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# stb's own folder: its headers are included by bare name ("stb_image.h").
add_library(quillamon_stb INTERFACE)
target_include_directories(quillamon_stb SYSTEM INTERFACE /usr/include/stb)

# Tests, benchmarks and the JNI host are desktop things.
set(QUILLAMON_TESTS OFF CACHE BOOL "" FORCE)
set(QUILLAMON_BENCH OFF CACHE BOOL "" FORCE)
set(QUILLAMON_JNI OFF CACHE BOOL "" FORCE)
set(QUILLAMON_FUZZ OFF CACHE BOOL "" FORCE)
set(QUILLAMON_SANITIZE OFF CACHE BOOL "" FORCE)

# Where the page, its script, the wasm and the asset package are written.
set(QUILLAMON_WEB_OUT "${CMAKE_BINARY_DIR}/web" CACHE PATH "Folder the served web page is built into")
