#!/usr/bin/env bash
# Runs the Windows check under Wine. Exit 77 (CTest's skip) with a clear line when the cross
# compiler or Wine is missing, or Wine cannot start on this machine.
set -uo pipefail
dir="$1"
if [ ! -f "$dir/windows_check.exe" ]; then
    echo "SKIPPED: the Windows check was not built (no x86_64-w64-mingw32-g++)"
    exit 77
fi
wine=""
for candidate in wine64 /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64 wine; do
    if command -v "$candidate" >/dev/null 2>&1; then wine=$(command -v "$candidate"); break; fi
done
if [ -z "$wine" ]; then
    echo "SKIPPED: Wine is not installed (Debian's wine64)"
    exit 77
fi
# One prefix per build folder: made on the first run (several seconds), reused after.
export WINEPREFIX="$dir/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
cd "$dir"
if ! VELMARIX_CHILD_SLEEP_MS=0 timeout 180 "$wine" print_args.exe >/dev/null 2>&1; then
    echo "SKIPPED: Wine cannot start programs on this machine"
    exit 77
fi
timeout 180 "$wine" windows_check.exe print_args.exe 2>/dev/null
