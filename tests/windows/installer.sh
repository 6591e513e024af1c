#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine and Xvfb: CPack makes
# Velmarix-<version>-win64.exe and the portable .zip from the Windows build. The interactive
# install goes through every page (screenshots kept) and its finish page's "Run" opens the
# configurator; every Start-menu and desktop shortcut starts its program, whose window shows
# with no console; the uninstall entry is complete; installer and uninstaller refuse while a
# program of the copy runs; an upgrade replaces the installed copy in its own folder; the
# uninstaller leaves nothing but the user's data folder; a per-user install needs no
# administrator; the portable copy keeps its files beside it.
#   installer.sh WINDOWS_BUILD PREFIX_DIR SHOTS_DIR PROGRAM_CHECK_EXE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${VELMARIX_INSTALLER_DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "SKIPPED: no xvfb-run (package xvfb)"; exit 77; }
    VELMARIX_INSTALLER_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
shots=$3
. "$here/wine-env.sh" "$1" "$2"
command -v makensis >/dev/null || { echo "SKIPPED: no makensis (package nsis)"; exit 77; }
check=$4
[ -f "$check" ] || { echo "SKIPPED: program_check.exe was not built (no x86_64-w64-mingw32-g++)"; exit 77; }
work=$(mktemp -d)
sim_pid=
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$shots"
rm -f "$shots"/*.png
failed=0
fail() { echo "FAIL: $*"; failed=1; }
shot() { import -window root "$shots/$1.png" 2>/dev/null || fail "no screenshot $1"; }
# The Windows programs' check, as `program_check WHAT ARG...`.
look() { win "$check" "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
export WINEQT_QPA_PLATFORM=windows:fontengine=freetype

# The installed copy must not find the build's DLLs instead of its own.
unset WINEPATH
(cd "$windows_build" && cpack -G "NSIS;ZIP" -B "$work/packages" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; echo "FAIL: CPack made no packages"; exit 1; }
installer=$(ls "$work"/packages/Velmarix-*-win64.exe 2>/dev/null | head -1)
zip=$(ls "$work"/packages/Velmarix-*-win64.zip 2>/dev/null | head -1)
[ -n "$installer" ] && [ -n "$zip" ] || { ls -l "$work/packages"; echo "FAIL: no installer or zip"; exit 1; }
echo "installer: $(basename "$installer"), $(du -k "$installer" | cut -f1) KiB; zip: $(du -k "$zip" | cut -f1) KiB"
installer_version=$(look version "$installer")
echo "installer's version resource: $installer_version"
grep -Eq '^[0-9]+\.[0-9]+\.[0-9]+' <<<"$installer_version" || fail "the installer has no version resource"

data="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Velmarix"
menu_dir() { find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Velmarix' -type d 2>/dev/null; }
shortcuts() { find "$WINEPREFIX/drive_c" \( -path '*Start Menu/Programs/Velmarix/*.lnk' -o \
    -path '*Desktop/Velmarix.lnk' \) 2>/dev/null; }
reg_value() { # KEY NAME: the value as `reg query` shows it, or nothing
    win reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
uninst_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmarix'
# A run that stopped half-way may have left an installed copy in the prefix.
shortcuts | while IFS= read -r old; do rm -f "$old"; done
rm -rf "$WINEPREFIX/drive_c/Program Files/Velmarix" \
    "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Velmarix"
win reg delete "$uninst_key" /f >/dev/null 2>&1
win reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmarix' /f >/dev/null 2>&1

# NSIS takes /D= only unquoted, and Wine quotes an argument with blanks: a folder without.
target="$work/Velmarix"
# 1. The interactive install, page by page; the finish page's "Run" starts the configurator.
echo "+ $(basename "$installer") /D=$(winpath "$target") (interactive)"
win "$installer" "/D=$(winpath "$target")" &
installer_pid=$!
page=0
seen=
while [ "$page" -lt 10 ]; do
    state=$(look page) || { shot "installer-stuck"; fail "the installer shows no page after page $page"; break; }
    [ "$state" = "$seen" ] && { sleep 0.3; continue; }
    seen=$state
    page=$((page + 1))
    button=${state%%$'\t'*}
    echo "installer page $page: \"$button\""
    sleep 0.5
    shot "installer-$page"
    look press "$button" >"$work/press.txt" || { cat "$work/press.txt"; fail "page $page: no \"$button\""; break; }
    [ "$button" = "&Finish" ] && break
done
[ "$button" = "&Finish" ] || fail "the interactive install never reached its finish page"
wait "$installer_pid" || fail "the interactive install ended with $?"
# "Run Velmarix" is ticked on the finish page: the configurator opens from the installed copy.
for _ in $(seq 60); do [ -d "$data/PROJECTS" ] && break; sleep 0.5; done
sleep 3
shot "finish-run-velmarix"
# Ended, and gone before anything goes on (the installer would rightly refuse while it runs).
for _ in $(seq 20); do win taskkill /F /IM velmarix.exe >/dev/null 2>&1 || break; sleep 0.5; done
[ -d "$data/PROJECTS" ] || fail "the finish page's Run started no configurator"
[ -f "$target/velmarix.exe" ] || fail "the interactive install put nothing in $(winpath "$target")"

# 2. The same copy again, silently, with the desktop shortcut: an upgrade in place.
echo "+ $(basename "$installer") /S /DesktopShortcut (no /D=: the installed copy's folder)"
win "$installer" /S /DesktopShortcut || fail "the silent install ended with $?"
[ -d "$WINEPREFIX/drive_c/Program Files/Velmarix" ] &&
    fail "the upgrade went to the default folder, not the installed copy's"
echo "installed: $(du -sk "$target" | cut -f1) KiB in $(find "$target" -type f | wc -l) files"
for file in velmarix.exe velmarix-cli.exe TCP_40853_Update.exe kt40853-sim.exe Qt6Core.dll \
    Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    LANGUAGE/English.lng LANGUAGE/Deutsch.lng translations/qtbase_de.qm velmarix-system-install \
    Uninstall.exe; do
    [ -f "$target/$file" ] || fail "the installer left out $file"
done
[ -e "$target/bin" ] && fail "the installer made a bin folder"
for dll in "$target"/*.dll "$target"/platforms/*.dll "$target"/styles/*.dll; do
    x86_64-w64-mingw32-objdump -h "$dll" | grep -q '\.debug_' && fail "$(basename "$dll") keeps its debug information"
done

# The uninstall entry, complete.
for name in DisplayName DisplayVersion Publisher DisplayIcon InstallLocation UninstallString \
    QuietUninstallString URLInfoAbout EstimatedSize; do
    value=$(reg_value "$uninst_key" "$name")
    echo "uninstall entry: $name = $value"
    [ -n "$value" ] || fail "the uninstall entry has no $name"
done
[ "$(reg_value "$uninst_key" InstallLocation)" = "$(winpath "$target")" ] ||
    fail "InstallLocation is not the installed folder"

# 3. Every shortcut starts its program: its window shows, with no console beside it.
found=0
while IFS= read -r link; do
    name=$(basename "$link" .lnk)
    echo "+ shortcut $name"
    # The uninstaller's shortcut is not followed here (that would take the copy away).
    [ "$name" = "Uninstall Velmarix" ] && continue
    found=$((found + 1))
    VELMARIX_CHECK_HOLD_MS=4000 win "$check" window "$(winpath "$link")" >"$work/window.txt" 2>&1 &
    window_pid=$!
    for _ in $(seq 120); do grep -q '^window: ' "$work/window.txt" && break; sleep 0.25; done
    where=start-menu
    [[ "$link" == *Desktop* ]] && where=desktop
    shot "$where-${name// /-}"
    wait "$window_pid" || fail "the shortcut $name: $(tr '\n' ' ' <"$work/window.txt")"
    tr -d "\r" <"$work/window.txt"
done < <(shortcuts | sort)
[ "$found" -eq 3 ] || fail "$found shortcuts to programs, not 3 (Velmarix, Velmarix Plant, the desktop's)"

cli="$target/velmarix-cli.exe"
echo "+ velmarix-cli.exe --version"
win "$cli" --version | tr -d '\r' | tee "$work/version"
grep -q '^velmarix-cli ' "$work/version" || fail "--version said nothing"
rm -rf "$data/PROJECTS/Installer test"
win "$cli" new "Installer test" >/dev/null || fail "new ended with $?"
[ -d "$data/PROJECTS/Installer test/bin" ] || fail "the configuration is not in $data"
[ -e "$target/PROJECTS" ] && fail "the installed copy wrote beside its programs"

# 4. A program of the copy runs: the uninstaller and the installer refuse and change nothing.
mkdir -p "$work/device"
"$wine" "$target/kt40853-sim.exe" --listen 127.0.0.1:36931 --dir "$(winpath "$work/device")" \
    >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 40); do grep -q . "$work/sim.log" && break; sleep 0.25; done
before=$(find "$target" -type f | sort | md5sum)
echo "+ Uninstall.exe /S, kt40853-sim.exe running"
win "$target/Uninstall.exe" /S "_?=$(winpath "$target")"
code=$?
[ "$code" -ne 0 ] || fail "the uninstaller said it succeeded with kt40853-sim.exe running"
echo "+ $(basename "$installer") /S, kt40853-sim.exe running"
win "$installer" /S "/D=$(winpath "$target")"
[ $? -ne 0 ] || fail "the installer said it succeeded with kt40853-sim.exe running"
[ "$(find "$target" -type f | sort | md5sum)" = "$before" ] ||
    fail "a refused uninstall or install changed the installed copy"
kill "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null
sim_pid=

# 5. An upgrade into another folder takes the old copy away whole.
moved="$work/Velmarix2"
echo "+ $(basename "$installer") /S /D=$(winpath "$moved")"
win "$installer" /S "/D=$(winpath "$moved")" || fail "the install into another folder ended with $?"
[ -e "$target" ] && fail "the upgrade left the old folder: $(find "$target" | head -5 | tr '\n' ' ')"
[ -f "$moved/velmarix.exe" ] || fail "the upgrade put nothing in the new folder"

# 6. The uninstaller as Windows runs it (it copies itself away first): nothing stays but the
# user's data folder.
echo "+ Uninstall.exe /S"
win "$moved/Uninstall.exe" /S || fail "the uninstaller ended with $?"
for _ in $(seq 60); do [ -e "$moved" ] || break; sleep 0.5; done
[ -e "$moved" ] && fail "the uninstaller left: $(find "$moved" | tr '\n' ' ')"
[ -n "$(shortcuts)" ] && fail "shortcuts left: $(shortcuts | tr '\n' ' ')"
[ -n "$(menu_dir)" ] && fail "the Start-menu folder is left"
win reg query 'HKLM\Software\Velmarix' >/dev/null 2>&1 && fail "HKLM\\Software\\Velmarix is left"
win reg query "$uninst_key" >/dev/null 2>&1 && fail "the uninstall entry is left"
[ -d "$data/PROJECTS/Installer test" ] || fail "the uninstaller took the user's configuration"

# 7. Just for this user: under %LOCALAPPDATA%\Programs, its entry in HKCU.
echo "+ $(basename "$installer") /S /CurrentUser"
win "$installer" /S /CurrentUser || fail "the per-user install ended with $?"
mine="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Velmarix"
[ -f "$mine/velmarix.exe" ] || fail "the per-user install is not in %LOCALAPPDATA%\\Programs\\Velmarix"
user_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmarix'
[ -n "$(reg_value "$user_key" InstallLocation)" ] || fail "the per-user install has no entry in HKCU"
win "$mine/Uninstall.exe" /S || fail "the per-user uninstall ended with $?"
for _ in $(seq 60); do [ -e "$mine" ] || break; sleep 0.5; done
[ -e "$mine" ] && fail "the per-user uninstall left $mine"
win reg query "$user_key" >/dev/null 2>&1 && fail "the per-user uninstall entry is left"

# 8. The portable copy keeps its files beside its programs.
mkdir -p "$work/portable"
(cd "$work/portable" && unzip -q "$zip") || fail "the zip does not unpack"
portable=$(dirname "$(find "$work/portable" -name velmarix-cli.exe | head -1)")
[ -f "$portable/velmarix-system-install" ] && fail "the portable copy carries the installed marker"
win "$portable/velmarix-cli.exe" new Portable >/dev/null || fail "the portable copy's new failed"
[ -d "$portable/PROJECTS/Portable" ] || fail "the portable copy did not keep its configuration beside it"

[ "$failed" -eq 0 ] && echo "PASS: installed, used, upgraded, uninstalled; the user's configurations kept. Screenshots: $shots"
exit "$failed"
