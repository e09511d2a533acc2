# Installing the game and its Debian package: the binary in bin/, the game's data in
# share/treadstorm, a desktop entry, the icon (SVG, and PNGs drawn from it), AppStream
# metadata, a man page made from the game's own --help, and the package's copyright and
# changelog. Also the `assets` link beside a build-tree binary, which is how that binary finds
# the source tree's data without any path compiled into it.
include(GNUInstallDirs)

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
  COMMAND ${CMAKE_COMMAND} -E copy ${TS_PACKAGING}/changelog ${changelog}
  COMMAND ${TS_GZIP} -9nf ${changelog}
  DEPENDS ${TS_PACKAGING}/changelog VERBATIM)
list(APPEND generated ${changelog}.gz)
add_custom_target(ts_install_files ALL DEPENDS ${generated})

# Debian's usual hardening of the installed program: read-only relocations, bound at start.
target_link_options(treadstorm PRIVATE -Wl,-z,relro -Wl,-z,now)

# The binary goes to bin/; in the Debian package to games/, where Debian keeps games' programs.
# The data is found the same way from either (../share/treadstorm).
install(TARGETS treadstorm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(TARGETS treadstorm RUNTIME DESTINATION games COMPONENT debian-program EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/treadstorm COMPONENT data)
install(FILES ${TS_PACKAGING}/${TS_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT data)
install(FILES ${TS_PACKAGING}/${TS_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT data)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT data)
install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT data)
install(FILES ${TS_PACKAGING}/copyright ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT data)

# The Debian package (`cpack -G DEB` in the build folder, or scripts/package). Library
# dependencies come from dpkg-shlibdeps; what the game opens at run time rather than links
# (OpenGL through libepoxy, the DejaVu font, the browser opener) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL data debian-program)
set(CPACK_PACKAGE_NAME treadstorm)
set(CPACK_PACKAGE_VENDOR "The Treadstorm team")
set(CPACK_PACKAGE_CONTACT "The Treadstorm team <team@treadstorm.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D vehicle shooter against a chasing swarm")
set(CPACK_PACKAGE_DESCRIPTION "Treadstorm is a single-player 3D vehicle shooter. Buy and pick a
vehicle in the shop, choose a mode and hold out on the battlefield while
enemies chase you across it and bite. Normal mode asks for a number of kills,
time mode the same before a countdown ends, free mode has no goal. Kills pay
coins, won battles raise the level, and progress is kept between runs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xdg-utils")
include(CPack)

# `cmake --install` into a temporary root, checked as a new user meets it (the package itself
# is checked by scripts/package). The sanitizer build's binary is not one to install.
if(NOT TS_SANITIZE)
  add_test(NAME install.layout
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check_install.sh install ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
endif()
