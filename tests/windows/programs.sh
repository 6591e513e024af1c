#!/usr/bin/env bash
# What Windows reads from each program before it runs it: the two window programs are GUI
# programs (no console opens beside them), the CLI and the simulator console programs; each
# carries its manifest (the user's own rights, per-monitor DPI awareness, the version 6 common
# controls, the Windows versions it was made for). And the window programs' --version still
# reaches whoever started them.
#   programs.sh WINDOWS_BUILD PREFIX_DIR PROGRAM_CHECK_EXE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$1" "$2"
check=$3
[ -f "$check" ] || { echo "SKIPPED: program_check.exe was not built (no x86_64-w64-mingw32-g++)"; exit 77; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }
look() { win "$check" "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }

for entry in velmarix:gui TCP_40853_Update:gui velmarix-cli:console kt40853-sim:console; do
    program=${entry%%:*}
    kind=$(look subsystem "$(winpath "$winbin/$program.exe")")
    echo "$program.exe: $kind"
    [ "$kind" = "${entry#*:}" ] || fail "$program.exe is a $kind program, not ${entry#*:}"
    manifest=$(look manifest "$(winpath "$winbin/$program.exe")") || { fail "$program.exe has no manifest"; continue; }
    for want in 'requestedExecutionLevel level="asInvoker"' '<dpiAwareness[^>]*>PerMonitorV2<' \
        '<dpiAware[^>]*>true/pm<' 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
        'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
        'supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"'; do
        grep -q -- "$want" <<<"$manifest" || fail "$program.exe's manifest lacks $want"
    done
done

# Started from a console or a script, a window program's text answers still arrive.
for program in velmarix TCP_40853_Update; do
    answer=$(win "$winbin/$program.exe" --version 2>&1 | tr -d '\r')
    echo "$program.exe --version: $answer"
    grep -q "^$program " <<<"$answer" || fail "$program.exe --version said: $answer"
done
win "$winbin/TCP_40853_Update.exe" --help 2>&1 | grep -q '^Usage: TCP_40853_Update' ||
    fail "TCP_40853_Update.exe --help said nothing"

[ "$failed" -eq 0 ] && echo "PASS: subsystems and manifests as Windows reads them"
exit "$failed"
