#!/usr/bin/env bash
# Letters outside ASCII reach a Windows console whole, and a pipe or a file as UTF-8 with LF:
# velmarix-cli.exe lists "Kessel Süd" and names a folder under "Jörg Müller" on standard error;
# TCP_40853_Update.exe --headless names an image there, kt40853-sim.exe logs that folder, and
# velmarix.exe --version keeps LF. Wine gives a program started on a pseudo-terminal a console
# whose text reaches the terminal as UTF-8, so `script` runs each on one and the letters are read
# back from it.
#   console-letters.sh LINUX_BIN WINDOWS_BUILD PREFIX_DIR
# Loopback only: the simulator is asked nothing, Wine binds it to a port of this test's own; the
# updater stops at its missing image before it sends anything.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$2" "$3"
for tool in script perl; do
    command -v "$tool" >/dev/null ||
        { echo "SKIPPED: no $tool (Debian's bsdutils and perl-base)"; exit 77; }
done
# Wine reads arguments, file names and the terminal in the Unix locale's encoding.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
sim_pid=
script_pid=
cleanup() {
    for pid in $sim_pid $script_pid; do kill -KILL "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# The commands script's shell runs read these.
export WINE_PROGRAM=$wine CLI="$winbin/velmarix-cli.exe" SIM="$winbin/kt40853-sim.exe"
export UPDATER="$winbin/TCP_40853_Update.exe" IMAGE
export ROOT MISSING OUT ERR
mkdir -p "$work/Jörg Müller"
ROOT=$(winpath "$work/Jörg Müller")
MISSING="$ROOT\\nothing"
win "$CLI" --root "$ROOT" new "Kessel Süd" >/dev/null 2>&1 || fail "new \"Kessel Süd\" failed"

# What a terminal shows of what ran on it. Wine's console draws with escape sequences (a blank
# may come as "one column right"); here the text without them, and lines without their CR.
# The terminal is wide enough that the console breaks no line of the test's.
screen_text() {
    perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\e\][^\a]*\a//g; s/\r//g'
}
on_terminal() {
    timeout 60 script -qec "stty cols 300; $1" /dev/null </dev/null | screen_text
}
expect_text() { # WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}
expect_bytes() { # WHAT EXPECTED_PRINTF_FORMAT FILE
    printf "$2" >"$work/expected"
    cmp -s "$work/expected" "$3" ||
        fail "$1: expected $(od -An -c "$work/expected" | tr -s ' \n' ' '), got $(od -An -c "$3" | tr -s ' \n' ' ')"
}

# (a) To a file and to a pipe: the UTF-8 bytes, LF line ends.
win "$CLI" --root "$ROOT" list >"$work/list.file" 2>/dev/null
expect_bytes "list to a file" 'Kessel S\303\274d\n' "$work/list.file"
win "$CLI" --root "$ROOT" list 2>/dev/null | cat >"$work/list.pipe"
expect_bytes "list to a pipe" 'Kessel S\303\274d\n' "$work/list.pipe"
win "$CLI" --root "$MISSING" list >/dev/null 2>"$work/missing.file"
expect_bytes "a message naming the folder, to a file" \
    "velmarix-cli: --root: ${MISSING//\\/\\\\} does not exist\nTry 'velmarix-cli --help'.\n" \
    "$work/missing.file"

# (b) To a console: the letters, whatever its code page.
ERR="$work/list.err"
expect_text "list on a console" "Kessel Süd" \
    "$(on_terminal '"$WINE_PROGRAM" "$CLI" --root "$ROOT" list 2>"$ERR"')"
OUT="$work/missing.out"
expect_text "a message naming the folder, on a console" \
    "velmarix-cli: --root: $MISSING does not exist
Try 'velmarix-cli --help'." \
    "$(on_terminal '"$WINE_PROGRAM" "$CLI" --root "$MISSING" list >"$OUT"')"

# The updater's report: nothing is sent, its image is missing (nothing listens at that port).
IMAGE="$ROOT\\bank.bin"
updater_said="Checking the configuration image $IMAGE
Cannot read \"$IMAGE\": it is not a regular file
Update failed."
win "$UPDATER" --headless 127.0.0.1 36972 NO NO PW NO fw.sim "$IMAGE" >"$work/updater.file" 2>&1
printf '%s\n' "$updater_said" >"$work/updater.expected"
cmp -s "$work/updater.expected" "$work/updater.file" ||
    fail "the updater's report to a file: $(od -An -c "$work/updater.file" | tr -s ' \n' ' ')"
expect_text "the updater's report on a console" "$updater_said" \
    "$(on_terminal '"$WINE_PROGRAM" "$UPDATER" --headless 127.0.0.1 36972 NO NO PW NO fw.sim "$IMAGE"')"
# The configurator's --version, ASCII, keeps its LF too.
win "$winbin/velmarix.exe" --version >"$work/version.file" 2>/dev/null
grep -qx 'velmarix [0-9.]*' "$work/version.file" && ! grep -q $'\r' "$work/version.file" ||
    fail "velmarix.exe --version to a file: $(od -An -c "$work/version.file" | tr -s ' \n' ' ')"

# The simulator's log on a console, ended by Ctrl-C (Wine turns SIGINT into it).
port=36971
export LISTEN="127.0.0.1:$port"
# script's shell becomes the simulator, so the signal goes to it by the id the shell wrote.
export PID_FILE="$work/sim.pid"
script -qfec 'stty cols 300; echo $$ >"$PID_FILE"; exec "$WINE_PROGRAM" "$SIM" --listen "$LISTEN" --dir "$ROOT" 2>/dev/null' \
    /dev/null </dev/null >"$work/sim.tty" &
script_pid=$!
for _ in $(seq 150); do
    sim_pid=$(cat "$PID_FILE" 2>/dev/null)
    [ -n "$sim_pid" ] && grep -q "files in" "$work/sim.tty" 2>/dev/null && break
    sleep 0.1
done
[ -n "$sim_pid" ] && kill -INT "$sim_pid" 2>/dev/null
for _ in $(seq 50); do
    kill -0 "$script_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$script_pid" 2>/dev/null && fail "kt40853-sim.exe did not end on Ctrl-C within 5 s"
for pid in $sim_pid $script_pid; do kill -KILL "$pid" 2>/dev/null; done
wait "$script_pid" 2>/dev/null
sim_pid=
script_pid=
sim_said=$(screen_text <"$work/sim.tty")
expect_text "the simulator's log on a console" \
    "kt40853-sim listening on $LISTEN, files in $ROOT
kt40853-sim stopped" "$sim_said"

# ... and to a file, where its lines end with LF. Started here, not through `win`, so that the
# signal reaches it.
"$wine" "$SIM" --listen "$LISTEN" --dir "$ROOT" >"$work/sim.file" 2>/dev/null &
sim_pid=$!
for _ in $(seq 150); do
    grep -q "files in" "$work/sim.file" 2>/dev/null && break
    sleep 0.1
done
kill -INT "$sim_pid" 2>/dev/null
for _ in $(seq 50); do
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
done
kill -KILL "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null
sim_pid=
printf '%s\n' "kt40853-sim listening on $LISTEN, files in $ROOT" "kt40853-sim stopped" \
    >"$work/sim.expected"
cmp -s "$work/sim.expected" "$work/sim.file" ||
    fail "the simulator's log to a file: $(od -An -c "$work/sim.file" | tr -s ' \n' ' ')"

[ "$failed" -eq 0 ] && echo "PASS: every letter on the console, UTF-8 with LF in files and pipes"
exit "$failed"
