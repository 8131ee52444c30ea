# Installing the game as a Linux game: `cmake --install build --prefix P` puts the binary in
# P/bin, its content in P/share/brushclash/content, the desktop entry, the icons, the man page
# and the licences in their usual places; `cpack -G DEB` in the build folder packs the same tree
# into a Debian package.
include(GNUInstallDirs)

set(BRUSHCLASH_CONTENT_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/brushclash/content")
set(BRUSHCLASH_ICON_SIZES 16 32 48 64 128 256 512)

# The binary finds its content from its own path, so the prefix can change at install time.
file(RELATIVE_PATH BRUSHCLASH_CONTENT_FROM_BIN
  "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}"
  "${CMAKE_INSTALL_PREFIX}/${BRUSHCLASH_CONTENT_INSTALL_DIR}")
target_compile_definitions(brushclash PRIVATE
  BRUSHCLASH_INSTALLED_CONTENT="${BRUSHCLASH_CONTENT_FROM_BIN}"
  BRUSHCLASH_BUILD_DIR="$<TARGET_FILE_DIR:brushclash>")

# A cross build (the browser's) runs nowhere here: no man page from its binary, no Linux install.
if(CMAKE_CROSSCOMPILING)
  return()
endif()

# The man page is the --help text of the binary just built, so the two never disagree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(BRUSHCLASH_MAN_PAGE "${CMAKE_CURRENT_BINARY_DIR}/brushclash.6.gz")
add_custom_command(OUTPUT "${BRUSHCLASH_MAN_PAGE}"
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/packaging/man_page.py"
    --binary "$<TARGET_FILE:brushclash>" --version "${PROJECT_VERSION}"
    --bindir "${CMAKE_INSTALL_BINDIR}" --contentdir "${BRUSHCLASH_CONTENT_INSTALL_DIR}" --output "${BRUSHCLASH_MAN_PAGE}"
  DEPENDS brushclash "${CMAKE_CURRENT_SOURCE_DIR}/packaging/man_page.py"
  COMMENT "Writing the man page from brushclash --help"
  VERBATIM)
add_custom_target(brushclash_man_page ALL DEPENDS "${BRUSHCLASH_MAN_PAGE}")

install(TARGETS brushclash RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY content/ DESTINATION "${BRUSHCLASH_CONTENT_INSTALL_DIR}")
install(FILES packaging/brushclash.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size ${BRUSHCLASH_ICON_SIZES})
  install(FILES "assets/icons/brushclash-${size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME brushclash.png)
endforeach()
install(FILES "${BRUSHCLASH_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
# Our licence and those of the libraries built in from their headers (glm, nlohmann-json).
install(FILES packaging/copyright DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# The texts are drawn with DejaVu Sans Bold from the system's fonts (fonts-dejavu-core), so no
# font is installed with the game.

# The Debian package. Library dependencies come from the binary itself (dpkg-shlibdeps); the
# rest are what the binary opens at run time: SDL opens the GL driver through libGL (X11) or
# libEGL (Wayland, offscreen), and the texts need the font.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brushclash)
set(CPACK_PACKAGE_VENDOR "Brush Clash developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: paint the arena floor in your colour")
# The summary is the Description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Drag one finger or the mouse to steer a painter whose brush paints the arena
floor. Rival painters roam the floor, paint their own colours and hunt you:
knock them out with your front, dive into your own paint to hide. After 45
seconds the biggest share of the floor wins and the next level opens.")
set(CPACK_PACKAGE_CONTACT "Brush Clash developers" CACHE STRING "The package's Maintainer field")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, fonts-dejavu-core")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
