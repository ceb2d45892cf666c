# The game: app/, toolkit/, menus/, steps/ over the engine and the host bridge.
file(GLOB game_srcs CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/app/*.cpp" "${CMAKE_SOURCE_DIR}/toolkit/*.cpp"
  "${CMAKE_SOURCE_DIR}/menus/*.cpp" "${CMAKE_SOURCE_DIR}/steps/*.cpp")
list(FILTER game_srcs EXCLUDE REGEX "/app/main\\.cpp$")
if(game_srcs)
  add_library(game STATIC ${game_srcs})
  target_include_directories(game PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(game PUBLIC engine platform)
  target_compile_definitions(game PUBLIC QUILLAMON_DEFAULT_ASSETS="${QUILLAMON_ASSET_DIR}")
endif()
if(EXISTS "${CMAKE_SOURCE_DIR}/app/main.cpp")
  add_executable(quillamon "${CMAKE_SOURCE_DIR}/app/main.cpp")
  target_link_libraries(quillamon PRIVATE game)
  set_target_properties(quillamon PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
  add_dependencies(quillamon assets)
endif()

if(EMSCRIPTEN AND TARGET quillamon)
  # The browser build: index.html (from web/shell.html), index.js, index.wasm and index.data (the
  # asset folder, mounted at /assets) in QUILLAMON_WEB_OUT, with every other file under web/
  # (the page's scripts, manifest, icons) copied beside them.
  set_target_properties(quillamon PROPERTIES
    OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${QUILLAMON_WEB_OUT}")
  set(web_src "${CMAKE_SOURCE_DIR}/web")
  target_link_options(quillamon PRIVATE
    "--shell-file=${web_src}/shell.html"
    "--preload-file=${QUILLAMON_ASSET_DIR}@/assets"
    -sMINIFY_HTML=0
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=FS
    -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sHTML5_SUPPORT_DEFERRING_USER_SENSITIVE_REQUESTS=0)
  set_property(TARGET quillamon APPEND PROPERTY LINK_DEPENDS "${web_src}/shell.html")
  file(GLOB_RECURSE web_page_files CONFIGURE_DEPENDS "${web_src}/*")
  list(FILTER web_page_files EXCLUDE REGEX "/shell\\.html$")
  set(web_copies)
  foreach(f ${web_page_files})
    file(RELATIVE_PATH rel "${web_src}" "${f}")
    add_custom_command(OUTPUT "${QUILLAMON_WEB_OUT}/${rel}"
      COMMAND "${CMAKE_COMMAND}" -E copy "${f}" "${QUILLAMON_WEB_OUT}/${rel}"
      DEPENDS "${f}" VERBATIM)
    list(APPEND web_copies "${QUILLAMON_WEB_OUT}/${rel}")
  endforeach()
  add_custom_target(web_page ALL DEPENDS ${web_copies})
  add_dependencies(quillamon web_page)
  # Icons and the service worker's list of files (the browser tests' side of the page).
  include(WebOffline OPTIONAL)
endif()
if(EMSCRIPTEN AND TARGET quillamon AND QUILLAMON_GENERATE_ASSETS)
  # The asset package is made at link time: link again when the assets change.
  set_property(TARGET quillamon APPEND PROPERTY LINK_DEPENDS "${CMAKE_BINARY_DIR}/assets-generated.stamp")
endif()
