# Installing the game, and the Debian package built from the same rules with CPack.
#
# Installed tree under the prefix P (cmake --install build --prefix P), in the layout of Floodspire.cmake:
#   P/games/floodspire                        the launcher: changes into the data folder, starts the program
#   P/lib/games/floodspire/floodspire         the program
#   P/share/games/floodspire/Resources/       the resource folder the program reads
#   P/share/applications/floodspire.desktop, P/share/metainfo/floodspire.metainfo.xml,
#   P/share/icons/hicolor/SIZExSIZE/apps/floodspire.png, P/share/man/man6/floodspire.6.gz,
#   P/share/doc/floodspire/                   README.md and its screenshots, the copyright and changelog
# The launcher finds the other folders relative to itself, so the tree can be moved or unpacked anywhere.

set(FS_PROJECT_URL "https://floodspire.example.org" CACHE STRING
    "The game's web site: the homepage of the AppStream metadata, which also serves screenshots/*.png")
set(FS_APPSTREAM_ID "org.example.floodspire" CACHE STRING
    "AppStream component ID: the web site's domain reversed, then the game's name")
set(FS_MAINTAINER "Floodspire Classic developers <developers@floodspire.example.org>" CACHE STRING
    "Maintainer of the Debian package and signer of its changelog: a name and an e-mail address, \"Name <address>\"")

set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)

configure_file(${packaging}/floodspire.in ${generated}/floodspire @ONLY)
configure_file(${packaging}/floodspire.metainfo.xml.in ${generated}/floodspire.metainfo.xml @ONLY)
configure_file(${packaging}/floodspire.6.in ${generated}/floodspire.6 @ONLY)

# The machine-readable copyright file takes the holder and the licence text from LICENSE, their one home:
# its first paragraph is the copyright line, the rest the licence, indented with " ." for blank lines.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "\n\n" split)
string(SUBSTRING "${license}" 0 ${split} FS_COPYRIGHT)
string(REGEX REPLACE "^Copyright " "" FS_COPYRIGHT "${FS_COPYRIGHT}")
math(EXPR split "${split} + 2")
string(SUBSTRING "${license}" ${split} -1 license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " FS_LICENSE_TEXT " ${license}")
configure_file(${packaging}/copyright.in ${generated}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)

# Debian wants manual pages and changelogs compressed, without a time stamp so that rebuilds give the same
# bytes. The changelog of a package without a Debian revision is its changelog.gz.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${generated}/floodspire.6.gz
    COMMAND ${GZIP_PROGRAM} -9nf -k ${generated}/floodspire.6
    DEPENDS ${generated}/floodspire.6
    COMMENT "Compressing the manual page"
    VERBATIM)
add_custom_command(OUTPUT ${generated}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9n -c ${packaging}/changelog > ${generated}/changelog.gz
    DEPENDS ${packaging}/changelog
    COMMENT "Compressing the changelog")
add_custom_target(floodspire_manpage ALL DEPENDS ${generated}/floodspire.6.gz ${generated}/changelog.gz)

install(TARGETS floodspire RUNTIME DESTINATION ${FS_INSTALL_PROGRAMDIR})
install(PROGRAMS ${generated}/floodspire DESTINATION ${FS_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/Resources DESTINATION ${FS_INSTALL_DATADIR})
install(FILES ${packaging}/floodspire.desktop DESTINATION share/applications)
install(FILES ${generated}/floodspire.metainfo.xml DESTINATION share/metainfo)
install(FILES ${generated}/floodspire.6.gz DESTINATION share/man/man6)
foreach(size ${FS_ICON_SIZES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/floodspire-${size}.png
        DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME floodspire.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${FS_INSTALL_DOCDIR})
install(FILES ${generated}/copyright ${generated}/changelog.gz DESTINATION ${FS_INSTALL_DOCDIR})
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/screenshots)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/screenshots DESTINATION ${FS_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.png")
endif()

# The Debian package: cpack -G DEB in the build folder, after the build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME floodspire)
set(CPACK_PACKAGE_VERSION ${FS_VERSION})
set(CPACK_PACKAGE_VENDOR "Floodspire Classic")
set(CPACK_PACKAGE_CONTACT ${FS_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puzzle platformer: climb a tower before the water rises")
# Control file lines stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Floodspire Classic is a single-player 2D puzzle platformer. In each level
you climb a tower of blocks while water rises from below. Twenty kinds of
block each have their own rules: sponges, crumbling floors, switch gates,
moving and floating blocks, teleports, trampolines, ice, sand and fire.
Four level sets are built in, and a level editor makes your own.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${FS_PROJECT_URL})
# The libraries the program links give the dependencies; the GL driver is loaded at run time, unseen.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
# No maintainer scripts: the package holds no shared library (no ldconfig), and the icon cache, the
# desktop database and the manual page index are refreshed by the file triggers of
# gtk-update-icon-cache, desktop-file-utils and man-db. So CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA stays unset.
include(CPack)
