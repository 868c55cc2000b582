# The tool's icon: drawn once (packaging/qxtxt.svg) and rendered by the
# build. PNG files in every size the hicolor theme and the Qt window use and,
# in builds for Windows, an .ico file (BMP entries up to 48 pixels, which
# every Windows reads, and a PNG entry at 256) with a resource script that
# makes it a program's icon.
#
# Defines the target `icon` and, for the targets that use its files:
#   QXTXT_ICON_SVG     the drawing
#   QXTXT_ICON_SIZES   the sizes rendered, in pixels
#   QXTXT_ICON_DIR     where the renderings are: qxtxt-<size>.png, qxtxt.ico
#   QXTXT_ICON_PNGS    the PNG files
#   QXTXT_ICON_ICO     the .ico file (Windows builds only)
#   QXTXT_ICON_RC      its resource script (Windows builds only)
# and qxtxt_add_resources(TARGET SCRIPT), which compiles a resource script
# that includes QXTXT_ICON_RC into TARGET.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)  # Debian: librsvg2-bin

set(QXTXT_ICON_SVG ${CMAKE_CURRENT_LIST_DIR}/qxtxt.svg)
set(QXTXT_ICON_DIR ${PROJECT_BINARY_DIR}/icon)
# Multiples of the drawing's 16-unit grid, where every edge is sharp.
set(QXTXT_ICON_SIZES 16 32 48 64 128 256)

block(SCOPE_FOR VARIABLES PROPAGATE QXTXT_ICON_PNGS QXTXT_ICON_ICO QXTXT_ICON_RC)
  set(QXTXT_ICON_PNGS)
  foreach(size IN LISTS QXTXT_ICON_SIZES)
    set(png ${QXTXT_ICON_DIR}/qxtxt-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QXTXT_ICON_DIR}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${QXTXT_ICON_SVG}
      DEPENDS ${QXTXT_ICON_SVG} VERBATIM)
    list(APPEND QXTXT_ICON_PNGS ${png})
  endforeach()
  set(files ${QXTXT_ICON_PNGS})

  if(WIN32)
    find_program(ICOTOOL icotool REQUIRED)  # Debian: icoutils
    set(QXTXT_ICON_ICO ${QXTXT_ICON_DIR}/qxtxt.ico)
    set(dir ${QXTXT_ICON_DIR})
    add_custom_command(OUTPUT ${QXTXT_ICON_ICO}
      COMMAND ${ICOTOOL} --create --output=${QXTXT_ICON_ICO}
              ${dir}/qxtxt-16.png ${dir}/qxtxt-32.png ${dir}/qxtxt-48.png --raw=${dir}/qxtxt-256.png
      DEPENDS ${QXTXT_ICON_PNGS} VERBATIM)
    set(QXTXT_ICON_RC ${QXTXT_ICON_DIR}/icon.rc)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/icon.rc.in ${QXTXT_ICON_RC} @ONLY)
    list(APPEND files ${QXTXT_ICON_ICO})
  endif()
  add_custom_target(icon DEPENDS ${files})
endblock()

function(qxtxt_add_resources target script)
  target_sources(${target} PRIVATE ${script})
  # The build does not see that a script includes the icon.
  set_source_files_properties(${script} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${QXTXT_ICON_ICO})
  add_dependencies(${target} icon)
endfunction()
