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
