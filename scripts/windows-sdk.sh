#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows SDK that Quotelark's Windows build links against, with Debian's mingw-w64
# (posix threads), from Debian's own source packages (apt-get source; nothing prebuilt is
# downloaded):
#   qtbase 6.4.2   Core, Gui, Widgets, Network (Schannel), Test; the windows platform plugin,
#                  the ico, gif and jpeg image plugins, the Windows styles
#   curl 7.88      with Schannel
#   libmicrohttpd 0.9.75 (with gateway/server/windows/libmicrohttpd-0.9.75-*.patch, where there
#                  are such fixes), giflib 5.2.1, GoogleTest and GoogleMock
#   cpp-httplib 0.11.4 (its single header; Debian's own package splits it into a library)
#   nlohmann-json, header-only, copied from the build machine's package
# The host's Qt 6.4.2 tools (moc, rcc, uic in /usr/lib/qt6/libexec) serve the cross build.
#
# The SDK lands in a cache folder outside the clone, named by a hash of this recipe (this
# script, the toolchain file, the compiler's and the header packages' versions):
#   ${QUOTELARK_SDK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quotelark}/windows-sdk-<hash>
# It is built again only when the recipe changes. Each build happens in a temporary folder
# beside it and is moved into place whole, so a build that was cut off is never taken for one.
# A packed SDK of the same recipe in ../shared/windows-sdk/ (beside the clone; or in
# $QUOTELARK_SDK_SHARED) is unpacked instead of building.
#
#   scripts/windows-sdk.sh                 build (or unpack) unless already there; print the prefix
#   scripts/windows-sdk.sh --print-prefix  print the prefix this recipe gives, change nothing
#   scripts/windows-sdk.sh --pack [DIR]    build if needed, then pack it into DIR
#                                          (default ../shared/windows-sdk)
# QUOTELARK_SDK_JOBS sets the build's parallelism (default: nproc).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
self="$here/$(basename "$0")"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
triple=x86_64-w64-mingw32

qt_version=6.4.2
curl_version=7.88.1
mhd_version=0.9.75
gif_version=5.2.1
httplib_version=0.11.4

# Fixes the project needs in a library's Windows build, applied to its source (patch -p1).
shopt -s nullglob
mhd_patches=("$root"/gateway/server/windows/libmicrohttpd-"$mhd_version"-*.patch)
shopt -u nullglob

cache="${QUOTELARK_SDK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quotelark}"
shared_dir="${QUOTELARK_SDK_SHARED:-$root/../shared/windows-sdk}"
jobs="${QUOTELARK_SDK_JOBS:-$(nproc)}"

say() { echo "windows-sdk: $*" >&2; }
die() {
    say "$*"
    exit 1
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# ---- the packages the build needs
install_packages() {
    local packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
        dpkg-dev patch cmake ninja-build make pkg-config xz-utils
        nlohmann-json3-dev googletest)
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        say "installing: ${missing[*]}"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# ---- the recipe's hash: what decides the SDK's content (this script and the toolchain file
# without their comment lines, so that a comment changed builds nothing again)
package_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }
recipe() {
    grep -hv '^[[:space:]]*#' "$self" "$toolchain"
    [ ${#mhd_patches[@]} -eq 0 ] || cat "${mhd_patches[@]}"
    echo "compiler: $("$triple-g++-posix" --version 2>/dev/null | head -n1 || echo none)"
    local p
    for p in mingw-w64-x86-64-dev gcc-mingw-w64-x86-64-posix nlohmann-json3-dev googletest; do
        echo "$p: $(package_version "$p")"
    done
}
recipe_hash() { recipe | sha256sum | cut -c1-16; }

# ---- source packages: a deb-src entry for this Debian release, added only when missing
ensure_sources() {
    if ! apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -qx Sources; then
        if ! grep -Eqs '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
            /etc/apt/sources.list.d/*.sources; then
            local codename
            codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
            say "adding a deb-src entry for $codename"
            $sudo tee /etc/apt/sources.list.d/quotelark-deb-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
        fi
        $sudo apt-get update -qq
    fi
}

# fetch <source package> <upstream version>: unpacks it in the current folder, prints its folder
fetch() {
    local package=$1 version=$2 dir
    apt-get source -qq "$package" >/dev/null 2>&1 || apt-get source "$package" >&2 ||
        die "apt-get source $package failed"
    dir="$(find . -maxdepth 1 -type d -name "$package-$version*" | head -n1)"
    [ -n "$dir" ] || die "apt-get source $package did not give version $version (found: $(ls))"
    echo "$(pwd)/${dir#./}"
}

# ---- the build proper: everything installs into "$stage$prefix"
#
# qtbase for Windows, with the host's Qt tools. Left out: the tablet support (Debian's source
# drops the wintab header it needs), the network list manager (its configure test fails against
# mingw-w64 10's headers), and the modules Quotelark does not use. Direct2D stays: the
# DirectWrite font database of the windows plugin is built with it.
build_qt() {
    local src
    src="$(fetch qt6-base "$qt_version")"
    mkdir -p qt-build
    (
        cd qt-build
        local launcher=()
        command -v ccache >/dev/null && launcher=(-ccache)
        "$src/configure" -prefix "$prefix" -release -shared -opensource -confirm-license \
            -nomake examples -nomake tests -nomake benchmarks -nomake manual-tests -nomake minimal-static-tests \
            "${launcher[@]}" \
            -schannel -no-openssl -no-dbus -no-icu -no-opengl -no-pch \
            -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype \
            -no-feature-tabletevent -no-feature-networklistmanager \
            -no-feature-sql -no-feature-xml -no-feature-printsupport -no-feature-concurrent \
            -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF >configure.log 2>&1 ||
            {
                tail -n 60 configure.log >&2
                die "qtbase: configure failed (log: $(pwd)/configure.log)"
            }
        cmake --build . --parallel "$jobs" >build.log 2>&1 || {
            grep -m 20 -B2 -A8 'error' build.log >&2 || tail -n 60 build.log >&2
            die "qtbase: build failed (log: $(pwd)/build.log)"
        }
        DESTDIR="$stage" cmake --install . >install.log 2>&1 || die "qtbase: install failed"
    )
    say "qtbase $qt_version built"
}

# autotools <folder> <configure options...>: a cross build with mingw-w64 into the stage
autotools() {
    local src=$1
    shift
    (
        cd "$src"
        ./configure --host=$triple --prefix="$prefix" CC=$triple-gcc-posix CXX=$triple-g++-posix \
            "$@" >configure.log 2>&1 || {
            tail -n 40 configure.log >&2
            die "$src: configure failed"
        }
        make -j"$jobs" >build.log 2>&1 || {
            tail -n 40 build.log >&2
            die "$src: build failed"
        }
        make install DESTDIR="$stage" >install.log 2>&1 || die "$src: install failed"
    )
}

build_curl() {
    local src
    src="$(fetch curl "$curl_version")"
    autotools "$src" --with-schannel --without-zlib --without-brotli --without-zstd \
        --without-libpsl --without-libidn2 --without-nghttp2 --without-libssh2 --without-librtmp \
        --disable-ldap --disable-ldaps --disable-rtsp --disable-dict --disable-telnet --disable-tftp \
        --disable-pop3 --disable-imap --disable-smtp --disable-gopher --disable-mqtt --disable-manual \
        --enable-shared --disable-static
    say "curl $curl_version built"
}

build_microhttpd() {
    local src
    src="$(fetch libmicrohttpd "$mhd_version")"
    local fix
    for fix in "${mhd_patches[@]}"; do
        patch -p1 -d "$src" <"$fix" >/dev/null || die "libmicrohttpd: $fix does not apply"
        say "libmicrohttpd: applied $(basename "$fix")"
    done
    autotools "$src" --disable-https --disable-doc --disable-examples --disable-curl \
        --enable-shared --disable-static
    say "libmicrohttpd $mhd_version built"
}

# giflib ships a plain Makefile for Unix: its seven C files make a static library here.
build_giflib() {
    local src
    src="$(fetch giflib "$gif_version")"
    (
        cd "$src"
        local f
        for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray; do
            $triple-gcc-posix -O2 -Wall -c "$f.c" -o "$f.o" || die "giflib: $f.c failed"
        done
        $triple-ar rcs libgif.a ./*.o
        install -D -m644 libgif.a "$stage$prefix/lib/libgif.a"
        install -D -m644 gif_lib.h "$stage$prefix/include/gif_lib.h"
    )
    say "giflib $gif_version built"
}

build_googletest() {
    mkdir -p gtest-build
    (
        cd gtest-build
        cmake -S /usr/src/googletest -B . -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON \
            -Dgtest_disable_pthreads=OFF >configure.log 2>&1 || {
            tail -n 40 configure.log >&2
            die "googletest: configure failed"
        }
        cmake --build . --parallel "$jobs" >build.log 2>&1 || {
            tail -n 40 build.log >&2
            die "googletest: build failed"
        }
        DESTDIR="$stage" cmake --install . >install.log 2>&1 || die "googletest: install failed"
    )
    say "googletest $(package_version googletest) built"
}

# The header-only libraries, with the CMake package and pkg-config file the project looks for.
copy_header_libraries() {
    local inc="$stage$prefix/include" httplib
    mkdir -p "$inc" "$stage$prefix/share/cmake" "$stage$prefix/lib/pkgconfig"
    cp -r /usr/include/nlohmann "$inc/"
    cp -r /usr/share/cmake/nlohmann_json "$stage$prefix/share/cmake/"
    # Its CMake files name /usr/include: point them at the SDK's copy, relative to themselves.
    sed -i 's|"/usr/include"|"${CMAKE_CURRENT_LIST_DIR}/../../../include"|g; s|/usr/include|${CMAKE_CURRENT_LIST_DIR}/../../../include|g' \
        "$stage$prefix"/share/cmake/nlohmann_json/*.cmake
    httplib="$(cd "$work" && fetch cpp-httplib "$httplib_version")"
    cp "$httplib/httplib.h" "$inc/"
    cat >"$stage$prefix/lib/pkgconfig/cpp-httplib.pc" <<EOF
prefix=\${pcfiledir}/../..
includedir=\${prefix}/include

Name: cpp-httplib
Description: A C++ HTTP/HTTPS server and client library (header only)
Version: $(package_version libcpp-httplib-dev | sed 's/[-+].*//')
Cflags: -I\${includedir}
Libs: -lws2_32 -lcrypt32
EOF
}

# pkg-config files and libtool archives name the prefix they were built for: make the SDK
# movable (a pack unpacked elsewhere) by naming it relative to each file.
make_relocatable() {
    local pc
    for pc in "$stage$prefix"/lib/pkgconfig/*.pc; do
        grep -q "^prefix=" "$pc" || sed -i "1i prefix=$prefix" "$pc"
        sed -i "s|^prefix=$prefix\$|prefix=\${pcfiledir}/../..|" "$pc"
        sed -i "s|$prefix|\${prefix}|g; s|^prefix=\${prefix}|prefix=\${pcfiledir}/../..|" "$pc"
    done
    find "$stage$prefix" -name '*.la' -delete
}

# Work folders of builds that were cut off (their process is gone) are removed.
remove_stale_work() {
    local dir pid
    for dir in "$cache"/.windows-sdk-*.build.* "$cache"/.windows-sdk-*.unpack.*; do
        [ -d "$dir" ] || continue
        pid="$(cat "$dir/pid" 2>/dev/null || true)"
        [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && continue
        rm -rf "$dir"
    done
}

build_sdk() {
    mkdir -p "$cache"
    remove_stale_work
    work="$(mktemp -d "$cache/.windows-sdk-$hash.build.XXXXXX")"
    echo $$ >"$work/pid"
    stage="$work/stage"
    say "building $prefix (in $work, $jobs jobs)"
    local started=$SECONDS
    (
        cd "$work"
        export CCACHE_BASEDIR="$work"
        build_giflib
        build_curl
        build_microhttpd
        build_googletest
        build_qt
    )
    copy_header_libraries
    make_relocatable
    cp "$toolchain" "$stage$prefix/mingw-w64-x86_64.cmake"
    recipe >"$stage$prefix/recipe.txt"
    # The Debian source packages it was built from, with their revisions.
    (cd "$work" && ls -- *.dsc) >"$stage$prefix/sources.txt"
    echo "$hash" >"$stage$prefix/recipe-hash"
    finish "$stage$prefix" "$work"
    say "built in $((SECONDS - started)) s"
}

# finish <complete folder> <work folder>: moves it into place in one rename
finish() {
    if [ -e "$prefix" ]; then
        say "$prefix appeared meanwhile; keeping it"
    else
        mv -T "$1" "$prefix"
    fi
    rm -rf "$2"
}

pack_name() { echo "windows-sdk-$hash.tar.xz"; }

unpack_shared() {
    local pack work
    pack="$shared_dir/$(pack_name)"
    [ -f "$pack" ] || return 1
    mkdir -p "$cache"
    work="$(mktemp -d "$cache/.windows-sdk-$hash.unpack.XXXXXX")"
    echo $$ >"$work/pid"
    say "unpacking $pack"
    if ! tar -xJf "$pack" -C "$work" || [ "$(cat "$work/windows-sdk-$hash/recipe-hash" 2>/dev/null)" != "$hash" ]; then
        rm -rf "$work"
        say "$pack is not whole or not of this recipe; building instead"
        return 1
    fi
    finish "$work/windows-sdk-$hash" "$work"
}

pack() {
    local dir=$1 tmp
    mkdir -p "$dir"
    tmp="$dir/.$(pack_name).$$"
    tar -C "$cache" -cf - "windows-sdk-$hash" | xz -T"$jobs" -6 >"$tmp"
    mv -f "$tmp" "$dir/$(pack_name)"
    say "packed into $dir/$(pack_name) ($(du -h "$dir/$(pack_name)" | cut -f1))"
}

mode=build
pack_dir="$shared_dir"
case "${1:-}" in
--print-prefix) mode=print ;;
--pack)
    mode=pack
    [ -z "${2:-}" ] || pack_dir=$2
    ;;
"") ;;
*) die "unknown option $1 (see the head of $self)" ;;
esac

if [ "$mode" = print ]; then
    hash="$(recipe_hash)"
    echo "$cache/windows-sdk-$hash"
    exit 0
fi

install_packages
hash="$(recipe_hash)"
prefix="$cache/windows-sdk-$hash"
if [ ! -f "$prefix/recipe-hash" ]; then
    unpack_shared || {
        ensure_sources
        build_sdk
    }
fi
[ "$mode" != pack ] || pack "$pack_dir"
echo "$prefix"
