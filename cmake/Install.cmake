# Where `cmake --install` puts the program, and the Debian package made from
# the same rules (cpack -G DEB in the build folder):
#   bin/rootline, bin/rootline-scan
#   share/rootline/help/            the help pages (found from bin/ as ../share/rootline/help)
#   share/applications/rootline.desktop
#   share/icons/hicolor/NxN/apps/rootline.png, share/icons/hicolor/scalable/apps/rootline.svg
#   share/man/man1/rootline.1.gz, share/man/man1/rootline-scan.1.gz
#   share/doc/rootline/copyright
# and only in the package:
#   share/doc/rootline/changelog.gz, share/lintian/overrides/rootline

include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/ManualPages.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/DebianDocuments.cmake)

install(TARGETS rootline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET rootline-scan)
    install(TARGETS rootline-scan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# A stripped install (the package's) also drops the compilers' names, which
# only take room.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program rootline rootline-scan)
            set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
            if(EXISTS \"\${file}\")
                execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment \"\${file}\"
                    COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endforeach()
    endif()
")

# The program finds its help as ../share/rootline/help from its own folder, so
# the data folder must stand beside the binary folder.
install(DIRECTORY ${ROOTLINE_HELP_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/rootline/help)

# The menu entry starts the program by its full path, so that it works also
# where the binary folder is not on the PATH (~/.local/bin). The path is known
# only when installing, so the entry is written then, straight into place.
install(CODE "
    set(bindir \"${CMAKE_INSTALL_BINDIR}\")
    if(NOT IS_ABSOLUTE \"\${bindir}\")
        set(bindir \"\${CMAKE_INSTALL_PREFIX}/\${bindir}\")
    endif()
    set(ROOTLINE_EXEC \"\${bindir}/rootline\")
    set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/rootline.desktop\")
    message(STATUS \"Installing: \${entry}\")
    # configure_file would keep the source's mode, which a checkout may make
    # group-writable.
    configure_file(\"${PROJECT_SOURCE_DIR}/resources/rootline.desktop.in\" \"\${entry}\" @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
")

# The program's icon at the sizes desktops ask for, from its own pictures:
# 16, 22, 24, 32 and 64 drawn at their size, the others each pixel doubled
# (or, for 256, made four pixels wide), and the scalable one made from the 64
# by scripts/icon-svg.py.
set(icon_dir ${PROJECT_BINARY_DIR}/icons)
set(icon_outputs)
foreach(entry "16:RootlineIcon16:1" "22:RootlineIcon22:1" "24:RootlineIcon24:1"
        "32:RootlineIcon32:1" "48:RootlineIcon24@2x:1" "64:RootlineIcon64:1"
        "128:RootlineIcon64@2x:1" "256:RootlineIcon64@2x:2")
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 size)
    list(GET entry 1 picture)
    list(GET entry 2 scale)
    set(source ${PROJECT_SOURCE_DIR}/resources/${picture}.xpm)
    set(target ${icon_dir}/${size}x${size}/rootline.png)
    add_custom_command(OUTPUT ${target}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}/${size}x${size}
        COMMAND xpm2png ${source} ${target} ${scale}
        DEPENDS xpm2png ${source}
        VERBATIM)
    list(APPEND icon_outputs ${target})
    install(FILES ${target} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(rootline_icons ALL DEPENDS ${icon_outputs})
install(FILES ${PROJECT_SOURCE_DIR}/resources/rootline.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rootline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "See where the space on a drive goes")
# Lines of at most 80 columns, as Debian shows them.
set(CPACK_PACKAGE_DESCRIPTION [[
Rootline reads a drive's whole directory tree and shows it as an outline of
directories, each with its size and a bar as long as that size, in file size
or in allocated size. A right click zooms into a directory.
.
rootline-scan writes the same tree as text, one line per directory, for
scripts and for reading a server's disk.]])
set(CPACK_PACKAGE_CONTACT "${ROOTLINE_MAINTAINER}")
# The package gets stripped copies; the build tree keeps its symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_ROOTLINE_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/PackageOnlyFiles.cmake)
# Installed as into /usr under a staging DESTDIR, so that paths written while
# installing (the menu entry's) name /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without the platform plugins no window opens; the fonts are the ones the
# program names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
include(CPack)
