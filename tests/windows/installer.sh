#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine: CPack makes Velmarix-<version>-win64.exe
# and the portable .zip from the Windows build; the installer runs silently into a folder, the
# installed velmarix-cli.exe answers --version and makes a configuration in the user's data
# folder (%LOCALAPPDATA%\Velmarix), the Start menu has the configurator, and the uninstaller
# takes the programs away and leaves the user's configurations.
#   installer.sh WINDOWS_BUILD PREFIX_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$1" "$2"
command -v makensis >/dev/null || { echo "SKIPPED: no makensis (package nsis)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The installed copy must not find the build's DLLs instead of its own.
unset WINEPATH
(cd "$windows_build" && cpack -G "NSIS;ZIP" -B "$work/packages" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; echo "FAIL: CPack made no packages"; exit 1; }
installer=$(ls "$work"/packages/Velmarix-*-win64.exe 2>/dev/null | head -1)
zip=$(ls "$work"/packages/Velmarix-*-win64.zip 2>/dev/null | head -1)
[ -n "$installer" ] && [ -n "$zip" ] || { ls -l "$work/packages"; echo "FAIL: no installer or zip"; exit 1; }
echo "installer: $(basename "$installer"), $(du -k "$installer" | cut -f1) KiB; zip: $(du -k "$zip" | cut -f1) KiB"

# NSIS takes /D= only unquoted, and Wine quotes an argument with blanks: a folder without.
target="$work/Velmarix"
# A run that stopped before its uninstall may have left its shortcut in the shared prefix.
shortcuts() { find "$WINEPREFIX/drive_c" -path '*Start Menu*' -iname 'Velmarix*.lnk'; }
shortcuts | while IFS= read -r old; do rm -f "$old"; done
echo "+ $(basename "$installer") /S /D=$(winpath "$target")"
win "$installer" /S "/D=$(winpath "$target")" || fail "the installer ended with $?"
echo "installed: $(du -sk "$target" | cut -f1) KiB in $(find "$target" -type f | wc -l) files"
for file in velmarix.exe velmarix-cli.exe TCP_40853_Update.exe kt40853-sim.exe Qt6Core.dll \
    Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    LANGUAGE/English.lng LANGUAGE/Deutsch.lng translations/qtbase_de.qm velmarix-system-install \
    Uninstall.exe; do
    [ -f "$target/$file" ] || fail "the installer left out $file"
done

cli="$target/velmarix-cli.exe"
echo "+ velmarix-cli.exe --version"
win "$cli" --version | tr -d '\r' | tee "$work/version"
grep -q '^velmarix-cli ' "$work/version" || fail "--version said nothing"
data="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Velmarix"
rm -rf "$data/PROJECTS/Installer test"
echo "+ velmarix-cli.exe new \"Installer test\""
win "$cli" new "Installer test" | tr -d '\r' || fail "new ended with $?"
[ -d "$data/PROJECTS/Installer test/bin" ] || fail "the configuration is not in $data"
[ -e "$target/PROJECTS" ] && fail "the installed copy wrote beside its programs"
menu=$(shortcuts | grep -v 'Plant' | head -1)
[ -n "$menu" ] || fail "no Start menu entry for the configurator"
echo "Start menu: ${menu#"$WINEPREFIX/"}"
plant=$(shortcuts | grep 'Velmarix Plant.lnk' | head -1)
[ -n "$plant" ] || fail "no Start menu entry for the Plant window"
echo "Start menu: ${plant#"$WINEPREFIX/"}"

# _?= runs the uninstaller in place, so it ends before this goes on.
echo "+ Uninstall.exe /S"
win "$target/Uninstall.exe" /S "_?=$(winpath "$target")" || fail "the uninstaller ended with $?"
left=$(find "$target" -type f ! -name Uninstall.exe 2>/dev/null)
[ -z "$left" ] || fail "the uninstaller left: $left"
[ -d "$data/PROJECTS/Installer test" ] || fail "the uninstaller took the user's configuration"
[ -z "$(shortcuts)" ] ||
    fail "the Start menu entry is still there"

# The portable copy keeps its files beside its programs.
mkdir -p "$work/portable"
(cd "$work/portable" && unzip -q "$zip") || fail "the zip does not unpack"
portable=$(dirname "$(find "$work/portable" -name velmarix-cli.exe | head -1)")
[ -f "$portable/velmarix-system-install" ] && fail "the portable copy carries the installed marker"
win "$portable/velmarix-cli.exe" new Portable >/dev/null || fail "the portable copy's new failed"
[ -d "$portable/PROJECTS/Portable" ] || fail "the portable copy did not keep its configuration beside it"

[ "$failed" -eq 0 ] && echo "PASS: installed, used, uninstalled; the user's configurations kept"
exit "$failed"
