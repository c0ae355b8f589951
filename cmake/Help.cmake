# The help pages are laid out in ${PROJECT_BINARY_DIR}/help, beside the
# program in the build tree, exactly as they are installed: the pages and
# their style sheet copied, the program's pictures that they show written as
# PNG at their own size and at twice that size (for scaled screens).

add_executable(xpm2png ${CMAKE_CURRENT_LIST_DIR}/xpm2png.cpp)
target_link_libraries(xpm2png PRIVATE Qt6::Gui)

set(ROOTLINE_HELP_DIR ${PROJECT_BINARY_DIR}/help)

file(GLOB help_pages CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/help/*.html
    ${PROJECT_SOURCE_DIR}/resources/help/*.css)
set(help_outputs)
foreach(page IN LISTS help_pages)
    get_filename_component(name ${page} NAME)
    add_custom_command(OUTPUT ${ROOTLINE_HELP_DIR}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${page} ${ROOTLINE_HELP_DIR}/${name}
        DEPENDS ${page}
        VERBATIM)
    list(APPEND help_outputs ${ROOTLINE_HELP_DIR}/${name})
endforeach()

set(help_pictures
    RootlineLeaf RootlinePlus RootlineMinus
    FixedDriveButton FloppyDriveButton NetworkDriveButton
    ColorBtnGlyph ToggleShowSizeGlyph ExitButtonGlyph)
foreach(picture IN LISTS help_pictures)
    foreach(suffix "" "@2x")
        set(source ${PROJECT_SOURCE_DIR}/resources/${picture}${suffix}.xpm)
        set(target ${ROOTLINE_HELP_DIR}/${picture}${suffix}.png)
        add_custom_command(OUTPUT ${target}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${ROOTLINE_HELP_DIR}
            COMMAND xpm2png ${source} ${target}
            DEPENDS xpm2png ${source}
            VERBATIM)
        list(APPEND help_outputs ${target})
    endforeach()
endforeach()

add_custom_target(rootline_help ALL DEPENDS ${help_outputs})
add_dependencies(rootline rootline_help)
