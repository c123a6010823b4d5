#!/usr/bin/env bash
# Installs the Debian packages Quotelark needs to build, run and test, when any is missing.
set -euo pipefail
packages=(
    cmake g++ make pkg-config ccache
    qt6-base-dev qt6-svg-dev qt6-qpa-plugins libqt6svg6 libxcb1-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libmicrohttpd-dev libcpp-httplib-dev libgif-dev libjpeg-dev libcurl4-openssl-dev nlohmann-json3-dev
    clang libclang-rt-14-dev clang-format
    desktop-file-utils appstream lintian dpkg-dev file fakeroot
    xvfb xauth dbus xdotool x11-utils trayer fonts-dejavu-core fonts-dejavu-extra
    chromium
    sway waybar grim wtype xwayland libwayland-dev wayland-protocols qt6-wayland
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
