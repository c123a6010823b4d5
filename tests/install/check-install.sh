#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a build into a temporary prefix (cmake --install) and checks the layout, the links,
# the paths written into the desktop entry and the user unit, the icon sizes, and validates the
# desktop entry and the AppStream metadata.
# Usage: check-install.sh <build folder> <desktop id>
set -euo pipefail
build=$1
id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
cd "$prefix"

failed=0
fail() { echo "FAILED: $*"; failed=1; }

for f in lib/quotelark/quotelark lib/quotelark/quotelark-splash lib/quotelark/quotelark-quoteserver; do
    [ -x "$f" ] && [ ! -L "$f" ] || fail "no program $f"
done
for icon in mipac error arw05up arw05dn key06 buy sell quotelark; do
    [ -f "lib/quotelark/$icon.ico" ] || fail "no lib/quotelark/$icon.ico"
done
[ -f lib/quotelark/splash.jpg ] || fail "no lib/quotelark/splash.jpg"
for program in quotelark quotelark-quoteserver; do
    [ "$(readlink "bin/$program")" = "../lib/quotelark/$program" ] || fail "bin/$program is no link"
    [ -x "bin/$program" ] || fail "bin/$program leads nowhere"
done

desktop=share/applications/$id.desktop
metainfo=share/metainfo/$id.metainfo.xml
unit=lib/systemd/user/quotelark-quoteserver.service
for f in "$desktop" "$metainfo" "$unit" share/icons/hicolor/scalable/apps/$id.svg \
         share/man/man1/quotelark.1.gz share/man/man1/quotelark-quoteserver.1.gz \
         share/doc/quotelark/copyright share/doc/quotelark/changelog.gz; do
    [ -f "$f" ] || fail "no $f"
done
grep -qx "Exec=$prefix/bin/quotelark" "$desktop" || fail "the desktop entry names another program"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry names another icon"
grep -qx "Categories=Office;Finance;" "$desktop" || fail "the desktop entry has other categories"
grep -qx "ExecStart=$prefix/bin/quotelark-quoteserver --live" "$unit" || fail "the unit runs another program"
grep -q "^Description=.*live share prices" "$unit" || fail "the unit does not say it serves live prices"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" || fail "the metadata names no licence"
grep -q "^License: GPL-3+" share/doc/quotelark/copyright || fail "the copyright file names no licence"
for size in 16 22 24 32 48 64 128 256; do
    png=share/icons/hicolor/${size}x${size}/apps/$id.png
    file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
        fail "$png is no $size px picture with transparency"
done

desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
[ "$failed" -eq 0 ] && echo "the installed tree is complete and valid"
exit "$failed"
