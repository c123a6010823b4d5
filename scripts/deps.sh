#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Quotelark needs, when any is missing, by purpose:
#   scripts/deps.sh run        to build the program and run it (scripts/run.sh)
#   scripts/deps.sh test       to build and run the tests, beside run and desktops (scripts/test.sh)
#   scripts/deps.sh desktops   the Wayland desktop the tests run the program on (sway, waybar)
#   scripts/deps.sh format     the format check (scripts/check-format.sh)
#   scripts/deps.sh fuzz       the fuzz targets (scripts/fuzz.sh)
#   scripts/deps.sh package    the Debian package and its checks (scripts/package.sh)
#   scripts/deps.sh pictures   the README's pictures of the program (docs/pictures/make-pictures.sh)
#   scripts/deps.sh            every set (CI, and the scripts that need a bit of each)
# Several sets may be named at once. A new set is one entry in the table and one in the order.
set -euo pipefail

declare -A sets=(
    [run]="cmake g++ make pkg-config ccache
           qt6-base-dev qt6-svg-dev qt6-qpa-plugins libqt6svg6 qt6-wayland fonts-dejavu-core fonts-dejavu-extra
           libmicrohttpd-dev libcpp-httplib-dev libgif-dev libjpeg-dev libcurl4-openssl-dev nlohmann-json3-dev"
    [test]="libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev libssl-dev
            xvfb xauth dbus xdotool x11-utils trayer fonts-dejavu-core chromium
            desktop-file-utils appstream"
    [desktops]="sway waybar grim wtype xwayland libwayland-dev wayland-protocols"
    [format]="clang-format"
    [fuzz]="clang libclang-rt-14-dev"
    [package]="desktop-file-utils appstream lintian dpkg-dev file fakeroot"
    [pictures]="xvfb trayer xdotool x11-utils x11-xserver-utils imagemagick"
)
# What each set is for, in the line that names what is installed.
declare -A purposes=(
    [run]="to build and run the program"
    [test]="for the tests"
    [desktops]="for the test desktops"
    [format]="for the format check"
    [fuzz]="for fuzzing"
    [package]="for the Debian package"
    [pictures]="for the README's pictures"
)
order=(run test desktops format fuzz package pictures)

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${order[@]}")
packages=()
purpose=()
for set in "${wanted[@]}"; do
    if [ -z "${sets[$set]+x}" ]; then
        echo "Usage: scripts/deps.sh [SET...], SET one of: ${order[*]} (none: every set)" >&2
        exit 2
    fi
    # shellcheck disable=SC2206  # the table's words are package names
    packages+=(${sets[$set]})
    purpose+=("${purposes[$set]}")
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    # One line; apt-get says nothing unless it fails.
    if [ $# -gt 0 ]; then
        why=$(printf '%s, ' "${purpose[@]}")
        why=" (${why%, })"
    else
        why=""
    fi
    echo "Installing Debian packages$why: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    log=$(mktemp)
    if ! { $sudo apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
            "${missing[@]}"; } >"$log" 2>&1; then
        tail -n 20 "$log" >&2
        rm -f "$log"
        echo "Installing the packages failed." >&2
        exit 1
    fi
    rm -f "$log"
fi
