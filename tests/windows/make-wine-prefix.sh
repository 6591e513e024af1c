#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests share (several seconds, once per build folder), so the
# tests that run at the same time do not race to make it.
#   make-wine-prefix.sh WINDOWS_BUILD PREFIX_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$1" "$2"
mkdir -p "$WINEPREFIX"
if ! win "$winbin/velmarix-cli.exe" --version; then
    echo "FAIL: Wine cannot start velmarix-cli.exe here"
    exit 1
fi
# A new prefix goes on setting itself up after the first program (wineboot, its services): the
# tests start once all of that has ended and the prefix is quiet.
timeout 120 wineserver -w || { echo "FAIL: the new Wine prefix did not settle"; exit 1; }
