# /usr/share/doc/rootline/copyright, the copyright in Debian's machine-readable
# form, made from LICENSE and installed everywhere. The files only the Debian
# package holds, its changelog and lintian's overrides, are added to it by
# debian/PackageOnlyFiles.cmake when the package is made.

set(ROOTLINE_MAINTAINER "Placeholder Maintainer <maintainer@example.org>" CACHE STRING
    "Name and mail address of whoever publishes the Debian package")

# LICENSE: a title, the copyright line, then the terms.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR "LICENSE has no copyright line followed by the terms")
endif()
set(ROOTLINE_COPYRIGHT_HOLDER ${CMAKE_MATCH_1})
# In the copyright file the terms are a field's continuation lines: each
# begins with a space, and an empty one is a lone dot.
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REGEX REPLACE "\n" "\n " terms "${terms}")
set(ROOTLINE_LICENSE_TERMS " ${terms}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${PROJECT_BINARY_DIR}/doc/copyright
    @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rootline)
