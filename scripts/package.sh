#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quotelark in build/ (an existing build is reused, so nothing is built twice) and writes
# the Debian package build/quotelark_<version>_<arch>.deb with CPack; its dependencies come from
# dpkg-shlibdeps. lintian then checks it and fails on any error.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
(cd build && cpack -G DEB >/dev/null)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/CPackConfig.cmake)
deb=build/quotelark_${version}_$(dpkg --print-architecture).deb
test -f "$deb"
echo "== lintian $deb"
lintian --fail-on error --info "$deb"
echo "== wrote $deb"
