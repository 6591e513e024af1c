#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root (dpkg -x, nothing is installed on
# the machine) and runs the unpacked velmarix-cli: its help, its string table, and a
# configuration made in the user's data folder, not beside the installed programs. Then lintian
# (no errors, no warnings) and appstreamcli on the package's metainfo.
# Usage: package-test.sh BUILD_DIR      (exit 77: no dpkg here, or no lintian or appstreamcli)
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
            usr/share/applications/velmarix-plant.desktop \
            usr/share/icons/hicolor/scalable/apps/velmarix.svg \
            usr/share/icons/hicolor/48x48/apps/velmarix.png \
            usr/share/man/man1/velmarix.1.gz usr/share/man/man1/velmarix-cli.1.gz \
            usr/share/man/man1/TCP_40853_Update.1.gz usr/share/man/man1/kt40853-sim.1.gz \
            usr/share/doc/velmarix/copyright usr/share/doc/velmarix/changelog.gz \
            usr/share/bash-completion/completions/velmarix-cli \
            usr/share/metainfo/example.ovrelta.velmarix.metainfo.xml; do
    [ -e "$root/$file" ] || { echo "missing in the package: $file"; exit 1; }
done
# Each icon is as large as its folder says.
for icon in "$root"/usr/share/icons/hicolor/*x*/apps/velmarix.png; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
        awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
    [ "${width}x${height}" = "$size" ] || { echo "$icon is ${width}x${height}"; exit 1; }
done
# Every manual page names in SEE ALSO only pages the package holds.
for page in "$root"/usr/share/man/man1/*.1.gz; do
    for seen in $(zcat "$page" | sed -n '/^\.SH SEE ALSO/,/^\.SH/p' |
                      sed -n 's/^\.BR \([^ ]*\) (1).*/\1/p' | sed 's/\\-/-/g'); do
        [ -e "$root/usr/share/man/man1/$seen.1.gz" ] || { echo "$page: no page $seen(1)"; exit 1; }
    done
done
# The post-install script grants the pinging programs their capability when setcap exists.
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst >"$work/postinst"
grep -q 'setcap cap_net_raw+p "/usr/lib/velmarix/$program"' "$work/postinst" ||
    { echo "the post-install script grants no capability"; exit 1; }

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
"$cli" --version | grep -qx "velmarix-cli 1.000"
# The configurator answers without a window, and without a display.
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/velmarix" --version | grep -qx "velmarix 1.000"

if ! command -v lintian >/dev/null || ! command -v appstreamcli >/dev/null; then
    echo "SKIPPED: no lintian or no appstreamcli here (packages lintian, appstream)"
    exit 77
fi
appstreamcli validate --no-net "$root"/usr/share/metainfo/example.ovrelta.velmarix.metainfo.xml
# lintian refuses to run as root without this; it reads the package, nothing more.
lintian --no-tag-display-limit --allow-root "$deb" | tee "$work/lintian"
if grep -qE '^[EW]: ' "$work/lintian"; then
    echo "lintian reports errors or warnings"
    exit 1
fi
echo "package test passed: $(basename "$deb")"
