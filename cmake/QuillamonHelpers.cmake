# quillamon_library(NAME DIR <dir> [DEPS ...])
# A static library of every .cpp under <dir> (not recursing into tests).
# Public headers are included as "engine/core/Node.h" etc. from the source root.
function(quillamon_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# quillamon_gtest(NAME PREFIX <ctest prefix> SOURCES ... LIBS ...)
# One GoogleTest binary; every case becomes a ctest named "<prefix>.<Suite>.<Case>".
function(quillamon_gtest)
  cmake_parse_arguments(ARG "" "NAME;PREFIX" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT ARG_NAME)
    list(POP_FRONT ARG_UNPARSED_ARGUMENTS ARG_NAME)
  endif()
  set(name "${ARG_NAME}")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} engine_testing GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  # Where the built assets and the sources are, for tests that read them.
  target_compile_definitions(${name} PRIVATE
    QUILLAMON_TEST_ASSET_DIR="${QUILLAMON_ASSET_DIR}" QUILLAMON_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name}
    TEST_PREFIX "${ARG_PREFIX}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" ${ARG_PROPERTIES})
endfunction()

# quillamon_fuzzer(NAME SOURCES ... LIBS ...): a libFuzzer target, built only with QUILLAMON_FUZZ.
function(quillamon_fuzzer)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_NAME)
    list(POP_FRONT ARG_UNPARSED_ARGUMENTS ARG_NAME)
  endif()
  set(name "${ARG_NAME}")
  if(NOT QUILLAMON_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
endfunction()
