#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root (dpkg -x, nothing is installed on
# the machine) and runs the unpacked velmarix-cli: its help, its string table, and a
# configuration made in the user's data folder, not beside the installed programs.
# Usage: package-test.sh BUILD_DIR      (exit 77: no dpkg here)
set -euo pipefail
build=$1
command -v dpkg-deb >/dev/null && command -v cpack >/dev/null || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/velmarix_*.deb)
dpkg-deb --field "$deb" Depends | tee "$work/depends"
for needed in libqt6core6 libqt6widgets6 libpugixml1v5 libcurl4; do
    grep -q "$needed" "$work/depends" || { echo "Depends lacks $needed"; exit 1; }
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/velmarix usr/bin/velmarix-cli usr/lib/velmarix/TCP_40853_Update \
            usr/lib/velmarix/kt40853-sim usr/lib/velmarix/LANGUAGE/Deutsch.lng \
            usr/lib/velmarix/LANGUAGE/Deutsch.bmp usr/share/applications/velmarix.desktop \
            usr/share/icons/hicolor/scalable/apps/velmarix.svg \
            usr/share/icons/hicolor/48x48/apps/velmarix.png usr/share/man/man1/velmarix-cli.1; do
    [ -e "$root/$file" ] || { echo "missing in the package: $file"; exit 1; }
done

cli="$root/usr/bin/velmarix-cli"
export HOME="$work/home"
unset XDG_DATA_HOME
"$cli" --help | grep -q "Usage: velmarix-cli"
"$cli" lang table | grep -q '"Begin"'
"$cli" lang check "$root/usr/lib/velmarix/LANGUAGE/Deutsch.lng" | grep -q "nothing to report"
"$cli" new "Line 4" >/dev/null
data="$HOME/.local/share/Velmarix"
[ -d "$data/PROJECTS/Line 4/bin" ] || { echo "no configuration in $data"; exit 1; }
[ ! -e "$root/usr/lib/velmarix/PROJECTS" ] || { echo "wrote beside the installed programs"; exit 1; }
"$cli" list | grep -qx "Line 4"
echo "package test passed: $(basename "$deb")"
