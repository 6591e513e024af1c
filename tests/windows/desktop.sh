#!/usr/bin/env bash
# velmarix.exe's window under Wine and Xvfb: the main window paints, and Update Device starts
# TCP_40853_Update.exe beside it, which updates the Linux simulator at 127.0.0.123:2007; the
# Plant window finds that converter; velmarix.exe itself starts from a portable copy and paints.
# The screenshots are kept in SHOTS_DIR, to be looked at.
# Both window programs, started as Explorer starts them, show their window with no console.
#   desktop.sh LINUX_BIN WINDOWS_BUILD PREFIX_DIR SHOTS_DIR PROGRAM_CHECK_EXE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux_bin=$1
shots=$4
check=$5
. "$here/wine-env.sh" "$2" "$3"
command -v xvfb-run >/dev/null || { echo "SKIPPED: no xvfb-run (package xvfb)"; exit 77; }
work=$(mktemp -d)
sim_pid=
# A test stopped by its time limit may leave the updater it started: this prefix's Wine ends.
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$shots" "$work/device"
rm -f "$shots"/*.png

"$linux_bin/kt40853-sim" --listen 127.0.0.123:2007 --dir "$work/device" >"$work/sim.log" 2>&1 &
sim_pid=$!
sleep 0.3

export VELMARIX_WINDOWS_BIN VELMARIX_DEVICE_ADDRESS=127.0.0.123 VELMARIX_DEVICE_FOLDER VELMARIX_SHOTS
VELMARIX_WINDOWS_BIN=$(winpath "$winbin")
VELMARIX_DEVICE_FOLDER=$(winpath "$work/device")
VELMARIX_SHOTS=$(winpath "$shots")
# Wine's DirectWrite draws no text in line edits; FreeType draws what Windows shows.
export WINEQT_QPA_PLATFORM=windows:fontengine=freetype
# The suite lives in tests/, its platform plugin beside the programs.
WINEQT_PLUGIN_PATH=$(winpath "$winbin")
export WINEQT_PLUGIN_PATH
xvfb-run -a -s "-screen 0 1024x768x24" \
    "$here/../support/run-qt-test.sh" timeout 120 "$wine" "$windows_build/tests/tst_windows_desktop.exe"
code=$?
[ "$code" -eq 77 ] && exit 77

# velmarix.exe itself, from a portable copy of its own: its start-up makes its folders beside
# it, and its window paints (the screen is no longer one colour).
portable="$work/portable"
cp -r "$winbin" "$portable"
rm -rf "$portable/PROJECTS" "$portable/MASTER" "$portable/Velmarix.xml"
portable_velmarix="$(winpath "$portable/velmarix.exe")"
portable_updater="$(winpath "$portable/TCP_40853_Update.exe")"
cat >"$work/start-velmarix.sh" <<SCRIPT
#!/usr/bin/env bash
"$wine" "$portable/velmarix.exe" &
for _ in \$(seq 60); do [ -d "$portable/PROJECTS" ] && break; sleep 0.5; done
sleep 3
import -window root "$shots/velmarix-exe.png"
"$wine" "$portable/velmarix.exe" --version >"$work/version.txt" 2>&1
wineserver -k
# As from Explorer or the Start menu: a window, and no console beside it.
"$wine" "$check" window '$portable_velmarix' >"$work/console.txt" 2>&1 ||
    echo "NOT-A-WINDOW velmarix.exe" >>"$work/console.txt"
"$wine" "$check" window '$portable_updater' 127.0.0.123 2007 NO NO NO NO none none \
    >>"$work/console.txt" 2>&1 || echo "NOT-A-WINDOW TCP_40853_Update.exe" >>"$work/console.txt"
wineserver -k
SCRIPT
chmod +x "$work/start-velmarix.sh"
WINEPATH="Z:${portable//\//\\}" timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" \
    "$work/start-velmarix.sh"
[ -d "$portable/PROJECTS" ] && [ -d "$portable/MASTER" ] ||
    { echo "FAIL: velmarix.exe made no folders beside it"; code=1; }
spread=$(identify -colorspace Gray -format '%[fx:standard_deviation]' "$shots/velmarix-exe.png" \
    2>/dev/null || echo 0)
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' ||
    { echo "FAIL: velmarix.exe painted nothing (spread $spread)"; code=1; }
tr -d '\r' <"$work/console.txt"
grep -q "NOT-A-WINDOW" "$work/console.txt" &&
    { echo "FAIL: a window program was not a window without a console"; code=1; }
grep -q '^velmarix ' "$work/version.txt" ||
    { echo "FAIL: velmarix.exe --version said: $(cat "$work/version.txt")"; code=1; }

echo "--- the simulator said:"
cat "$work/sim.log"
for shot in main-window desktop-main-window update-device updater plant-window velmarix-exe; do
    [ -s "$shots/$shot.png" ] || { echo "FAIL: no screenshot $shot.png"; code=1; }
done
[ "$code" -eq 0 ] && echo "Screenshots: $shots"
exit "$code"
