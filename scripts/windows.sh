#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quotelark for 64-bit Windows on Debian (mingw-w64, cross) into build-windows/ and runs
# its tests under wine:
#
#   build-windows/bin       the program folder as Windows users get it: quotelark.exe,
#                           quotelark-quoteserver.exe, quotelark-splash.exe, the DLLs they load,
#                           Qt's plugins (platforms/, imageformats/, styles/, tls/), the pictures
#   build-windows/native    the build machine's own icon builder, which draws the pictures
#
#   scripts/windows.sh [--no-tests] [--jobs N]
#
# The SDK (Qt and the libraries, for Windows) comes from scripts/windows-sdk.sh, built once per
# recipe into a cache outside the clone. The installer is made by packaging/windows/make-installer.sh
# when it is there. QUOTELARK_JOBS sets the parallelism of this build and its tests (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$root/build-windows"
jobs="${QUOTELARK_JOBS:-4}"
run_tests=1
while [ $# -gt 0 ]; do
    case "$1" in
    --no-tests) run_tests=0 ;;
    --jobs)
        jobs=$2
        shift
        ;;
    *)
        echo "windows.sh: unknown option $1" >&2
        exit 2
        ;;
    esac
    shift
done
say() { echo "windows.sh: $*"; }
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"

# ---- the packages: the cross compiler, wine for the tests, NSIS for the installer, apt-get
# source's tools for the SDK, and the build machine's Qt for the icon builder and Qt's tools
packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    wine wine64 fonts-wine nsis dpkg-dev
    cmake ninja-build make pkg-config ccache xz-utils
    g++ qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libjpeg-dev
    nlohmann-json3-dev libcpp-httplib-dev googletest
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    say "installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# ---- the SDK
step=$SECONDS
sdk="$(scripts/windows-sdk.sh | tail -n1)"
[ -f "$sdk/recipe-hash" ] || {
    say "no SDK in $sdk"
    exit 1
}
say "SDK: $sdk ($((SECONDS - step)) s)"

# ---- the native icon builder
step=$SECONDS
cmake -S tools/iconbuilder -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/native" --parallel "$jobs" --target quotelark-iconbuilder >/dev/null
iconbuilder="$build/native/tools/quotelark-iconbuilder"
say "native icon builder: $iconbuilder ($((SECONDS - step)) s)"

# ---- the cross build
step=$SECONDS
mkdir -p "$build"
# Another SDK (its recipe changed): configured afresh, as the found packages are cached.
fresh=()
[ "$(cat "$build/sdk-prefix" 2>/dev/null)" = "$sdk" ] || fresh=(--fresh)
cmake "${fresh[@]}" -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DQUOTELARK_WINDOWS_SDK="$sdk" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQUOTELARK_ICONBUILDER="$iconbuilder" \
    -DQUOTELARK_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >"$build/configure.log" 2>&1 || {
    tail -n 40 "$build/configure.log"
    say "configure failed (log: $build/configure.log)"
    exit 1
}
echo "$sdk" >"$build/sdk-prefix"
cmake --build "$build" --parallel "$jobs"
say "built ($((SECONDS - step)) s)"

# ---- the program folder: the DLLs the programs load and Qt's plugins beside them
# (found by their imports, from the SDK's and the compiler's folders; Windows' own are not there).
deploy() {
    local bin=$1 cxx=x86_64-w64-mingw32-g++-posix
    local dirs=("$sdk/bin") dll dir
    for dll in libstdc++-6.dll libwinpthread-1.dll; do
        dirs+=("$(dirname "$("$cxx" -print-file-name="$dll")")")
    done
    local plugins=(platforms/qwindows.dll imageformats/qico.dll imageformats/qgif.dll
        imageformats/qjpeg.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll
        tls/qcertonlybackend.dll)
    local queue=("$bin"/*.exe) plugin
    # Laid anew each time: nothing of an older SDK stays.
    rm -rf "$bin"/*.dll "$bin"/platforms "$bin"/imageformats "$bin"/styles "$bin"/tls
    for plugin in "${plugins[@]}"; do
        mkdir -p "$bin/$(dirname "$plugin")"
        cp "$sdk/plugins/$plugin" "$bin/$plugin"
        queue+=("$bin/$plugin")
    done
    local i=0 file found
    while [ $i -lt ${#queue[@]} ]; do
        file=${queue[$i]}
        i=$((i + 1))
        for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
            [ -z "$(find "$bin" -maxdepth 1 -iname "$dll" | head -n1)" ] || continue
            found=""
            for dir in "${dirs[@]}"; do
                found="$(find "$dir" -maxdepth 1 -iname "$dll" | head -n1)"
                [ -z "$found" ] || break
            done
            [ -n "$found" ] || continue # one of Windows' own
            cp "$found" "$bin/"
            # Debian's runtime DLLs carry their debugging information: not for users.
            x86_64-w64-mingw32-strip --strip-unneeded "$bin/$(basename "$found")"
            queue+=("$bin/$(basename "$found")")
        done
    done
}
deploy "$build/bin"
say "program folder: $build/bin ($(find "$build/bin" -iname '*.dll' | wc -l) DLLs)"

# ---- the installer
if [ -x packaging/windows/make-installer.sh ]; then
    packaging/windows/make-installer.sh "$build"
fi

# ---- the tests, under wine
if [ "$run_tests" = 1 ]; then
    step=$SECONDS
    status=0
    (cd "$build" && ctest -j"$jobs" --output-on-failure) || status=$?
    # The launcher runs a test program once more when wine lost it as it started: how often.
    lost=$(grep -c 'wine lost it as it started' "$build/Testing/Temporary/LastTest.log" 2>/dev/null || true)
    [ "${lost:-0}" -eq 0 ] || say "wine lost $lost test program(s) as they started; each ran once more"
    if [ "$status" -ne 0 ]; then
        say "what the failed tests printed:"
        scripts/failed-output.sh "$build"
    fi
    # The tests' wine server and its programs are not left running.
    WINEPREFIX="$build/wine" wineserver -k 2>/dev/null || true
    say "tests ran ($((SECONDS - step)) s)"
    exit $status
fi
