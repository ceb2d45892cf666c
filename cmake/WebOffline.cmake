# The installable, offline part of the browser page (included by the emscripten branch once the
# `quillamon` page target exists): the app icons, drawn from one of the game's own pictures, and
# offline-files.js, the list of every served file with a version made from their contents, which
# the service worker (web/sw.js) caches.
find_program(QUILLAMON_CONVERT convert)
if(NOT QUILLAMON_CONVERT)
  message(FATAL_ERROR "ImageMagick's convert is missing (scripts/setup installs imagemagick)")
endif()

set(QUILLAMON_ICON_PICTURE "V2_Candy_3.png" CACHE STRING "Asset picture the app icons are made of")
set(icon_source "${QUILLAMON_ASSET_DIR}/${QUILLAMON_ICON_PICTURE}")
set(icon_background "#ffe7c9")
# No time stamps in the files: the same picture gives the same bytes, and so the same version.
set(png_plain -strip -define png:exclude-chunks=date,time)
set(icon_outputs
  "${QUILLAMON_WEB_OUT}/icon-512.png" "${QUILLAMON_WEB_OUT}/icon-192.png"
  "${QUILLAMON_WEB_OUT}/icon-maskable-512.png")
if(QUILLAMON_GENERATE_ASSETS)
  # The pictures come from the asset step, which names only its stamp as its output.
  set(icon_depends "${CMAKE_BINARY_DIR}/assets-generated.stamp" assets)
else()
  set(icon_depends "${icon_source}")
endif()
add_custom_command(OUTPUT ${icon_outputs}
  COMMAND "${QUILLAMON_CONVERT}" -size 512x512 xc:none -fill "${icon_background}"
          -draw "roundrectangle 8,8 503,503 100,100" "(" "${icon_source}" -resize x430 ")"
          -gravity center -composite ${png_plain} "${QUILLAMON_WEB_OUT}/icon-512.png"
  COMMAND "${QUILLAMON_CONVERT}" "${QUILLAMON_WEB_OUT}/icon-512.png" -resize 192x192 ${png_plain}
          "${QUILLAMON_WEB_OUT}/icon-192.png"
  # A maskable icon is cut to any shape: keep the candy inside the middle 80 %.
  COMMAND "${QUILLAMON_CONVERT}" -size 512x512 "xc:${icon_background}"
          "(" "${icon_source}" -resize x330 ")" -gravity center -composite ${png_plain}
          "${QUILLAMON_WEB_OUT}/icon-maskable-512.png"
  DEPENDS ${icon_depends}
  COMMENT "Drawing the web app icons from ${QUILLAMON_ICON_PICTURE}"
  VERBATIM)
add_custom_target(web_icons ALL DEPENDS ${icon_outputs})

# Written after everything else the page serves; always run, it only rewrites on a change.
add_custom_target(web_offline ALL
  COMMAND "${CMAKE_COMMAND}" "-DDIR=${QUILLAMON_WEB_OUT}" -P "${CMAKE_CURRENT_LIST_DIR}/WebOfflineList.cmake"
  BYPRODUCTS "${QUILLAMON_WEB_OUT}/offline-files.js"
  COMMENT "Listing the page's files for the offline cache"
  VERBATIM)
add_dependencies(web_offline quillamon web_icons)
if(TARGET web_page)
  add_dependencies(web_offline web_page)
endif()
