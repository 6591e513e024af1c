#!/usr/bin/env bash
# Runs one cross-built Qt Test suite under Wine, as run-qt-test.sh runs a native one.
#   run-windows-suite.sh WINDOWS_BUILD PREFIX_DIR SUITE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$1" "$2"
suite="$windows_build/tests/$3.exe"
[ -f "$suite" ] || { echo "FAIL: $suite was not built"; exit 1; }
# Scratch files of the suite go where the native suites put theirs.
export WINEQT_QPA_PLATFORM=offscreen
exec "$here/../support/run-qt-test.sh" timeout 300 "$wine" "$suite"
