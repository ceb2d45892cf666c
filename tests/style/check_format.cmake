# Fails listing every C++ file under the source folders that clang-format would change.
set(files)
foreach(dir engine platform app toolkit menus steps tests bench)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${dir}/*.cpp" "${SOURCE_DIR}/${dir}/*.h")
  list(APPEND files ${found})
endforeach()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
                RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error:" lines "${err}")
  list(REMOVE_DUPLICATES lines)
  message(FATAL_ERROR "not in clang-format style (run clang-format -i):\n${lines}")
endif()
