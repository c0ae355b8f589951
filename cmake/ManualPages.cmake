# The manual pages rootline(1) and rootline-scan(1), written from their
# sources beside the programs (window/, scan/) with the project's version
# and the day of the build, and installed compressed as Debian wants them. The uncompressed pages stay in
# ${ROOTLINE_MANUAL_DIR} for the tests.

set(ROOTLINE_MANUAL_DIR ${PROJECT_BINARY_DIR}/man)
# SOURCE_DATE_EPOCH, when set, fixes the date for a reproducible build.
string(TIMESTAMP ROOTLINE_MANUAL_DATE "%Y-%m-%d" UTC)

set(manual_outputs)
foreach(source window/rootline scan/rootline-scan)
    get_filename_component(page ${source} NAME)
    set(page_file ${ROOTLINE_MANUAL_DIR}/${page}.1)
    configure_file(${PROJECT_SOURCE_DIR}/${source}.1.in ${page_file} @ONLY)
    add_custom_command(OUTPUT ${page_file}.gz
        COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${page_file} ${page_file}.gz
        DEPENDS ${page_file}
        VERBATIM)
    list(APPEND manual_outputs ${page_file}.gz)
    install(FILES ${page_file}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(rootline_manual_pages ALL DEPENDS ${manual_outputs})
