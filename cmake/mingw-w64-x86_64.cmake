# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix-threads flavour, which
# gives std::thread and std::mutex). Used for the Windows SDK (scripts/windows-sdk.sh) and for
# Quotelark's own Windows build (scripts/windows.sh).
#
# QUOTELARK_WINDOWS_SDK: the SDK's prefix (Qt, curl, libmicrohttpd, giflib, GoogleTest built for
# Windows); libraries, headers and CMake packages are looked up there and in mingw-w64's own
# root only, programs (moc, rcc, the compilers) on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUOTELARK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUOTELARK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUOTELARK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUOTELARK_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QUOTELARK_MINGW_TRIPLE}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${QUOTELARK_MINGW_TRIPLE}-ranlib CACHE FILEPATH "Ranlib")

# Try-compiles see the same SDK.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUOTELARK_WINDOWS_SDK)
if(NOT QUOTELARK_WINDOWS_SDK AND DEFINED ENV{QUOTELARK_WINDOWS_SDK})
    set(QUOTELARK_WINDOWS_SDK $ENV{QUOTELARK_WINDOWS_SDK})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${QUOTELARK_MINGW_TRIPLE})
if(QUOTELARK_WINDOWS_SDK)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${QUOTELARK_WINDOWS_SDK})
    list(PREPEND CMAKE_PREFIX_PATH ${QUOTELARK_WINDOWS_SDK})
    # pkg-config reads the SDK's .pc files only, never the build machine's.
    set(ENV{PKG_CONFIG_LIBDIR} ${QUOTELARK_WINDOWS_SDK}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
