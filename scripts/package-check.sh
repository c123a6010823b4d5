#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package as it would be installed: builds it (scripts/package.sh), unpacks it
# with dpkg-deb -x into a temporary root, validates the desktop entry and the AppStream metadata
# there, and runs one end-to-end case from the unpacked tree: the program folder cannot be
# written, so the data lies in the user's data folder, and the icons show the right tips.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/package.sh
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/CPackConfig.cmake)
deb=build/quotelark_${version}_$(dpkg --print-architecture).deb
id=org.quotelark.Quotelark

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
dpkg-deb -x "$deb" "$work/root"
echo "== unpacked $deb"
(cd "$work/root" && find . ! -type d | sort)

desktop-file-validate "$work/root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml"

# The installed tree is read-only for its user, as under /usr; as root, the test runs as the
# unprivileged user nobody, as a desktop user would run it.
chmod -R a-w "$work/root"
cp build/tests/e2e_installed_test "$work/"
mkdir -m 777 "$work/home" "$work/tmp"
run=()
[ "$(id -u)" -ne 0 ] || run=(runuser -u nobody --)
echo "== the installed program end to end"
"${run[@]}" env HOME="$work/home" TMPDIR="$work/tmp" QUOTELARK_INSTALLED_ROOT="$work/root" \
    "$work/e2e_installed_test"
