# Installing the game: the binary in bin/ (games/ in the Debian package, which debian/rules
# asks for), the game's data in share/treadstorm, a desktop entry, the icon (SVG, and PNGs
# drawn from it), AppStream metadata with the release of debian/changelog, a man page made
# from the game's own --help, and the copyright and changelog (which the Debian package's
# tools install themselves: TS_INSTALL_DOCS off). Also the `assets` link beside a build-tree
# binary, which is how that binary finds the source tree's data without any path compiled
# into it. The Debian package itself is debian/ (scripts/package builds and checks it).
include(GNUInstallDirs)
option(TS_INSTALL_DOCS "Install the copyright and changelog into the documentation folder" ON)

set(TS_APP_ID com.treadstorm.game)
set(TS_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)

if(NOT CMAKE_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/assets ${CMAKE_BINARY_DIR}/assets SYMBOLIC)
endif()

find_program(TS_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(TS_HELP2MAN help2man REQUIRED)
find_program(TS_GZIP gzip REQUIRED)

# The icon's PNGs, one per size the desktop's icon theme looks for.
set(TS_ICON_SIZES 16 24 32 48 64 128 256 512)
set(icon_svg ${TS_PACKAGING}/${TS_APP_ID}.svg)
set(generated "")
foreach(size ${TS_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${TS_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${TS_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${icon_svg}
    DEPENDS ${icon_svg} VERBATIM)
  list(APPEND generated ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT data)
endforeach()

# The window's own icon: the 64 x 64 PNG, compiled into the window module.
if(TS_WINDOW)
  set(window_icon ${CMAKE_BINARY_DIR}/generated/WindowIconPng.cpp)
  add_custom_command(OUTPUT ${window_icon}
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_BINARY_DIR}/icons/64x64/${TS_APP_ID}.png -DOUT=${window_icon}
            -DNAME=kWindowIconPng -P ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
    DEPENDS ${CMAKE_BINARY_DIR}/icons/64x64/${TS_APP_ID}.png ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake VERBATIM)
  target_sources(ts_window PRIVATE ${window_icon})
endif()

# The man page, from what `treadstorm --help` and `--version` print, so it never drifts from
# the command line; section 6, games. The environment and files sections come from the include.
set(man ${CMAKE_BINARY_DIR}/man/treadstorm.6)
set(man_include ${TS_PACKAGING}/treadstorm.h2m)
add_custom_command(OUTPUT ${man}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${TS_HELP2MAN} --no-info --section=6 "--name=drive, aim and fire against the swarm"
          --include=${man_include} --output=${man} $<TARGET_FILE:treadstorm>
  COMMAND ${TS_GZIP} -9nf ${man}
  DEPENDS treadstorm ${man_include} VERBATIM)
list(APPEND generated ${man}.gz)

set(changelog ${CMAKE_BINARY_DIR}/doc/changelog)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/debian/changelog ${changelog}
  COMMAND ${TS_GZIP} -9nf ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog VERBATIM)
list(APPEND generated ${changelog}.gz)
add_custom_target(ts_install_files ALL DEPENDS ${generated})

# The AppStream metadata's release is the changelog's newest.
set(metainfo ${CMAKE_BINARY_DIR}/${TS_APP_ID}.metainfo.xml)
configure_file(${TS_PACKAGING}/${TS_APP_ID}.metainfo.xml.in ${metainfo} @ONLY)

# Debian's usual hardening of the installed program: read-only relocations, bound at start.
target_link_options(treadstorm PRIVATE -Wl,-z,relro -Wl,-z,now)

# The binary goes to bin/ (games/ in the Debian package, where Debian keeps games' programs);
# the data is found the same way from either (../share/treadstorm).
install(TARGETS treadstorm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/treadstorm COMPONENT data)
install(FILES ${TS_PACKAGING}/${TS_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT data)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT data)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT data)
install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT data)
if(TS_INSTALL_DOCS)
  install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT data)
endif()

# `cmake --install` into a temporary root, checked as a new user meets it (the package itself
# is checked by scripts/package). The sanitizer build's binary is not one to install.
if(TS_TESTS AND NOT TS_SANITIZE)
  add_test(NAME install.layout
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check_install.sh install ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
endif()
