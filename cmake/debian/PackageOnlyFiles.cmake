# Run by CPack after it has installed the files into its staging folder:
# adds the changelog of a native package, whose one entry carries the
# package's version and maintainer, and lintian's overrides.

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/rootline")
file(MAKE_DIRECTORY "${doc}")

# The changelog's own date form; SOURCE_DATE_EPOCH, when set, fixes it.
string(TIMESTAMP ROOTLINE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ROOTLINE_VERSION "${CPACK_PACKAGE_VERSION}")
set(ROOTLINE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Each file gets its mode here: configure_file would keep the source's, which
# a checkout may make group-writable.
set(mode FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
configure_file("${CPACK_ROOTLINE_DEBIAN_DIR}/changelog.in" "${doc}/changelog" @ONLY ${mode})
# Debian wants it compressed at the highest level and without a time stamp.
execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)

file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
configure_file("${CPACK_ROOTLINE_DEBIAN_DIR}/lintian-overrides"
    "${root}/share/lintian/overrides/rootline" COPYONLY ${mode})
