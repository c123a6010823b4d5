# SPDX-License-Identifier: GPL-3.0-or-later
# What the Windows build adds: where its programs find their DLLs, and how its tests run when
# the build is a cross build (under wine, through scripts/wine-run.sh).
#
# QUOTELARK_TEST_LAUNCHER is the command the tests run through (tests/CMakeLists.txt); it takes
# VAR=value words before the program, as env(1) does.

# The folders of the DLLs the programs load: the SDK's (Qt, curl, libmicrohttpd) and the
# compiler's runtime (libstdc++, libgcc, winpthread).
set(QUOTELARK_WINDOWS_DLL_DIRS)
if(QUOTELARK_WINDOWS_SDK)
    list(APPEND QUOTELARK_WINDOWS_DLL_DIRS ${QUOTELARK_WINDOWS_SDK}/bin)
endif()
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
        get_filename_component(dir ${path} DIRECTORY)
        list(APPEND QUOTELARK_WINDOWS_DLL_DIRS ${dir})
    endif()
endforeach()
if(CMAKE_CROSSCOMPILING)
    # Debian keeps winpthread's DLL beside the import libraries.
    foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
        if(EXISTS ${root}/lib/libwinpthread-1.dll)
            list(APPEND QUOTELARK_WINDOWS_DLL_DIRS ${root}/lib)
        endif()
    endforeach()
endif()
list(REMOVE_DUPLICATES QUOTELARK_WINDOWS_DLL_DIRS)

if(CMAKE_CROSSCOMPILING)
    # Each build its own wine prefix, made and checked by the launcher on first use.
    set(QUOTELARK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "The wine prefix the tests run in")
    set(QUOTELARK_TEST_LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh
        --prefix ${QUOTELARK_WINE_PREFIX} --again-if-lost)
    foreach(dir IN LISTS QUOTELARK_WINDOWS_DLL_DIRS)
        list(APPEND QUOTELARK_TEST_LAUNCHER --dll-path ${dir})
    endforeach()
    # The program folder holds the windows platform plugin only; the tests' offscreen one, and
    # the programs they start (the splash helper), find theirs in the SDK.
    if(QUOTELARK_WINDOWS_SDK)
        list(APPEND QUOTELARK_TEST_LAUNCHER QT_PLUGIN_PATH=${QUOTELARK_WINDOWS_SDK}/plugins)
    endif()
    # The offscreen platform reads its fonts from a folder: wine's own (Tahoma, MS Sans Serif,
    # Courier: what the windows are drawn for on Windows; Debian's fonts-wine).
    find_path(QUOTELARK_WINE_FONTS tahoma.ttf PATHS /usr/share/wine/fonts
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(QUOTELARK_WINE_FONTS)
        list(APPEND QUOTELARK_TEST_LAUNCHER QT_QPA_FONTDIR=${QUOTELARK_WINE_FONTS})
    else()
        message(WARNING "No wine fonts (fonts-wine): the windows' tests have no fonts to draw with")
    endif()
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${QUOTELARK_TEST_LAUNCHER})
    endif()
else()
    set(QUOTELARK_TEST_LAUNCHER ${CMAKE_COMMAND} -E env)
endif()
