# cmake -DNPM=npm -DDIR=folder -P npm_install.cmake
# Installs the exact packages of DIR/package-lock.json into DIR/node_modules, once per lock file:
# a stamp holding the lock's hash skips the install when nothing changed.
file(SHA256 "${DIR}/package-lock.json" lock)
set(stamp "${DIR}/node_modules/.quillamon-lock")
if(EXISTS "${stamp}")
  file(READ "${stamp}" installed)
  if(installed STREQUAL lock)
    message(STATUS "npm packages up to date")
    return()
  endif()
endif()
# puppeteer-core fetches no browser; the variable keeps any package from trying.
set(ENV{PUPPETEER_SKIP_DOWNLOAD} 1)
execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY "${DIR}" RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "npm ci failed (${code}) in ${DIR}")
endif()
file(WRITE "${stamp}" "${lock}")
