# SPDX-License-Identifier: GPL-3.0-or-later
# The rule by which each folder of src/ declares its library: its sources, its public headers and
# the libraries it links. The headers are laid out as "<folder>/<header>" in a folder of the
# library's own in the build tree, and only that folder goes on the include path of its users:
# a header of a library that is not linked is not found.
#
# When QUOTELARK_CORE_ONLY is set (the fuzz build), libraries marked QT are not made.
#
# quotelark_library(<name> [QT] [INTERFACE] FOLDER <folder> HEADERS ... [SOURCES ...] [LINKS ...])
function(quotelark_library name)
    cmake_parse_arguments(L "QT;INTERFACE" "FOLDER" "HEADERS;SOURCES;LINKS" ${ARGN})
    if(L_QT AND QUOTELARK_CORE_ONLY)
        return()
    endif()
    set(root ${CMAKE_BINARY_DIR}/include/${name})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${L_FOLDER})
    foreach(header IN LISTS L_HEADERS)
        # A header in a subfolder (freedesktop/, windows/) needs its folder first, or the link
        # fails and a copy stands in for it, which later edits of the header never reach.
        get_filename_component(header_folder ${root}/${L_FOLDER}/${header} DIRECTORY)
        file(MAKE_DIRECTORY ${header_folder})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${L_FOLDER}/${header}
             SYMBOLIC COPY_ON_ERROR)
    endforeach()
    if(L_INTERFACE)
        add_library(${name} INTERFACE ${L_HEADERS})
        target_include_directories(${name} INTERFACE ${root})
        target_link_libraries(${name} INTERFACE ${L_LINKS})
    else()
        add_library(${name} STATIC ${L_SOURCES} ${L_HEADERS})
        target_include_directories(${name} PUBLIC ${root})
        target_link_libraries(${name} PUBLIC ${L_LINKS})
    endif()
    if(NOT L_QT AND NOT L_INTERFACE)
        set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    endif()
endfunction()

