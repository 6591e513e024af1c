#!/usr/bin/env bash
# Runs one cross-built Qt Test suite under Wine on a console: Wine gives a program started on a
# pseudo-terminal one (`script` makes it), where screen buffers can be made and read back. The
# suite's report goes to a file, as the terminal shows it drawn with escape sequences.
#   run-console-suite.sh WINDOWS_BUILD PREFIX_DIR SUITE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$1" "$2"
command -v script >/dev/null || { echo "SKIPPED: no script (Debian's bsdutils)"; exit 77; }
export SUITE="$windows_build/tests/$3.exe" WINE_PROGRAM=$wine REPORT
[ -f "$SUITE" ] || { echo "FAIL: $SUITE was not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEQT_QPA_PLATFORM=offscreen
REPORT=$(winpath "$work/report.txt")
# shellcheck disable=SC2016 # script's shell expands them
exec "$here/../support/run-qt-test.sh" bash -c '
    timeout 300 script -qec "\"\$WINE_PROGRAM\" \"\$SUITE\" -o \"\$REPORT,txt\"" /dev/null \
        </dev/null >/dev/null
    code=$?
    cat "'"$work"'/report.txt" 2>/dev/null || echo "FAIL: the suite wrote no report"
    exit "$code"'
