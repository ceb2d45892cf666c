# Installing the game the way Linux games are laid out (the program in games/, its data in
# share/games/quillamon), the desktop's files (menu entry, icons, AppStream metainfo, manual
# page), and the Debian package `cpack -G DEB` makes from the same rules.
if(NOT TARGET quillamon)
  return()
endif()
include(GNUInstallDirs)

set(QUILLAMON_INSTALL_GAMESDIR "games" CACHE STRING
    "Where the program is installed, under the prefix (Debian's games layout)")
set(QUILLAMON_INSTALL_ASSETDIR "${CMAKE_INSTALL_DATADIR}/games/quillamon" CACHE STRING
    "Where the assets are installed, under the prefix")
set(QUILLAMON_LICENSE "MIT" CACHE STRING "SPDX name of the project's licence (see dist/copyright)")
set(QUILLAMON_MAINTAINER "Quillamon developers <quillamon@example.org>" CACHE STRING
    "Maintainer of the Debian package")
set(QUILLAMON_SCREENSHOT_URL "https://quillamon.example.org/screenshots" CACHE STRING
    "Where the screenshots of the metainfo are published (the 'screenshots' target makes them)")
set(QUILLAMON_APP_ID "org.quillamon.Quillamon")

# The program finds an installed tree's assets relative to itself, so the tree can move.
if(IS_ABSOLUTE "${QUILLAMON_INSTALL_ASSETDIR}")
  set(_quillamon_assets_from_program "${QUILLAMON_INSTALL_ASSETDIR}")
elseif(IS_ABSOLUTE "${QUILLAMON_INSTALL_GAMESDIR}")
  set(_quillamon_assets_from_program "${CMAKE_INSTALL_PREFIX}/${QUILLAMON_INSTALL_ASSETDIR}")
else()
  file(RELATIVE_PATH _quillamon_assets_from_program "/prefix/${QUILLAMON_INSTALL_GAMESDIR}"
       "/prefix/${QUILLAMON_INSTALL_ASSETDIR}")
endif()
target_compile_definitions(quillamon PRIVATE
  QUILLAMON_VERSION="${PROJECT_VERSION}"
  QUILLAMON_ASSETS_FROM_PROGRAM="${_quillamon_assets_from_program}"
  QUILLAMON_BUILD_DIR="$<TARGET_FILE_DIR:quillamon>")

# Bind every symbol at start, so the relocation table can be read-only (Debian's hardening).
target_link_options(quillamon PRIVATE "LINKER:-z,relro" "LINKER:-z,now")

# --- files made for the desktop, in the build folder
set(QUILLAMON_DIST_DIR "${CMAKE_BINARY_DIR}/dist")
set(_dist_src "${CMAKE_SOURCE_DIR}/dist")
file(MAKE_DIRECTORY "${QUILLAMON_DIST_DIR}")

# Screenshots: the frames of a seeded autoplay of level one (file of --frames, name, caption).
set(QUILLAMON_SCREENSHOTS
  "002-HelloWorld-start|menu|The main menu"
  "005-MakingView1-start|carrots|Cutting carrots for the first recipe"
  "008-ChocolateView-end|chocolate|Dipping the frozen candy in chocolate"
  "010-DecorationView-end|decoration|Decorating the candy")
set(QUILLAMON_METAINFO_SCREENSHOTS "")
set(_first TRUE)
foreach(shot ${QUILLAMON_SCREENSHOTS})
  string(REPLACE "|" ";" parts "${shot}")
  list(GET parts 1 name)
  list(GET parts 2 caption)
  if(_first)
    set(type " type=\"default\"")
    set(_first FALSE)
  else()
    set(type "")
  endif()
  string(APPEND QUILLAMON_METAINFO_SCREENSHOTS
    "    <screenshot${type}>\n"
    "      <caption>${caption}</caption>\n"
    "      <image type=\"source\" width=\"768\" height=\"1024\">${QUILLAMON_SCREENSHOT_URL}/${name}.png</image>\n"
    "    </screenshot>\n")
endforeach()
configure_file("${_dist_src}/${QUILLAMON_APP_ID}.metainfo.xml.in"
               "${QUILLAMON_DIST_DIR}/${QUILLAMON_APP_ID}.metainfo.xml" @ONLY)
configure_file("${_dist_src}/quillamon.6.in" "${QUILLAMON_DIST_DIR}/quillamon.6" @ONLY)

add_custom_target(screenshots
  COMMAND "${CMAKE_COMMAND}" -DPROGRAM=$<TARGET_FILE:quillamon> -DASSETS=${QUILLAMON_ASSET_DIR}
          -DWORK=${CMAKE_BINARY_DIR}/screenshots-work -DOUT=${CMAKE_BINARY_DIR}/screenshots
          "-DSHOTS=${QUILLAMON_SCREENSHOTS}" -P "${_dist_src}/make_screenshots.cmake"
  DEPENDS quillamon assets
  COMMENT "Taking the metainfo's screenshots from an autoplay of level one"
  VERBATIM)

# Icons at the hicolor theme's usual sizes, drawn by the art pipeline.
set(QUILLAMON_ICON_SIZES 16 24 32 48 64 128 256 512)
set(_icon_outputs "")
foreach(size ${QUILLAMON_ICON_SIZES})
  list(APPEND _icon_outputs "${QUILLAMON_DIST_DIR}/icons/hicolor/${size}x${size}/apps/quillamon.png")
endforeach()
add_custom_command(
  OUTPUT ${_icon_outputs}
  COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/tools/art/icon.py"
          --out "${QUILLAMON_DIST_DIR}/icons" --sizes ${QUILLAMON_ICON_SIZES}
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/art/icon.py" "${CMAKE_SOURCE_DIR}/tools/art/draw.py"
          "${CMAKE_SOURCE_DIR}/tools/art/palette.py"
  COMMENT "Drawing the program's icons"
  VERBATIM)

# Debian wants the manual page and the changelog compressed, with no time stamp inside.
add_custom_command(
  OUTPUT "${QUILLAMON_DIST_DIR}/quillamon.6.gz" "${QUILLAMON_DIST_DIR}/changelog.gz"
  COMMAND "${CMAKE_COMMAND}" -E copy "${_dist_src}/changelog" "${QUILLAMON_DIST_DIR}/changelog"
  COMMAND gzip -9nf "${QUILLAMON_DIST_DIR}/changelog"
  COMMAND "${CMAKE_COMMAND}" -E copy "${QUILLAMON_DIST_DIR}/quillamon.6"
          "${QUILLAMON_DIST_DIR}/quillamon.6.tmp"
  COMMAND gzip -9nf "${QUILLAMON_DIST_DIR}/quillamon.6.tmp"
  COMMAND "${CMAKE_COMMAND}" -E rename "${QUILLAMON_DIST_DIR}/quillamon.6.tmp.gz"
          "${QUILLAMON_DIST_DIR}/quillamon.6.gz"
  DEPENDS "${_dist_src}/changelog" "${QUILLAMON_DIST_DIR}/quillamon.6"
  VERBATIM)
add_custom_target(dist_files ALL DEPENDS ${_icon_outputs}
  "${QUILLAMON_DIST_DIR}/quillamon.6.gz" "${QUILLAMON_DIST_DIR}/changelog.gz")

# --- install rules
install(TARGETS quillamon RUNTIME DESTINATION "${QUILLAMON_INSTALL_GAMESDIR}")
# The generated asset folder, without the pipeline's own contact sheet.
install(DIRECTORY "${QUILLAMON_ASSET_DIR}/" DESTINATION "${QUILLAMON_INSTALL_ASSETDIR}"
  PATTERN "contact-sheet.png" EXCLUDE
  PATTERN "*.part" EXCLUDE)
install(FILES "${_dist_src}/${QUILLAMON_APP_ID}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${QUILLAMON_DIST_DIR}/${QUILLAMON_APP_ID}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(DIRECTORY "${QUILLAMON_DIST_DIR}/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
install(FILES "${QUILLAMON_DIST_DIR}/quillamon.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${_dist_src}/copyright" "${QUILLAMON_DIST_DIR}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# --- the Debian package
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quillamon")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGE_CONTACT "${QUILLAMON_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "children's cooking game: make, decorate and eat ice candies")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillamon is a cooking game for children. The player picks one of four recipes\n"
  "and makes an ice candy with drag-and-drop tools: cutting fruit and carrots,\n"
  "peeling an apple, boiling water, pouring milk, cream and juice, blending,\n"
  "filling a mould and freezing it, then dips it in chocolate, decorates it and\n"
  "eats it bite by bite. A hand shows what to do next, so no reading is needed.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLAMON_MAINTAINER}")
# The libraries the program links come from dpkg-shlibdeps; the EGL vendor and the DRI
# drivers are loaded at run time (libglvnd picks them), so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri")
# Sharing a photo asks xdg-user-dir for the pictures folder and opens it with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-user-dirs, xdg-utils")
include(CPack)
