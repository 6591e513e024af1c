#!/usr/bin/env bash
# kt40853-sim.exe under Wine with a standard output nobody reads (a pipe, full before it writes):
# it still serves, and Ctrl-C still ends it within a few seconds, exit code 0. A write into the
# full pipe is one nothing can cancel under Wine; the log costs lines, never the ending.
#   sim-unread-log.sh LINUX_BIN WINDOWS_BUILD PREFIX_DIR
# Loopback only: Wine binds the simulator to every address; it is asked on 127.0.0.1 at a port
# of this test's own.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$2" "$3"
work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill -KILL "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    exec 3<&- 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
port=36953

# Held open here for reading and writing, so it has a reader, and filled (64 KiB, a pipe's
# room) before the simulator writes its first line.
mkfifo "$work/log"
exec 3<>"$work/log"
head -c 65536 /dev/zero >&3

mkdir -p "$work/device"
# Started here, not through `win`, so that the signal below reaches it (Wine turns SIGINT into
# the console's Ctrl-C) and one that never ends is killed by its own id when the test ends.
"$wine" "$winbin/kt40853-sim.exe" --listen "127.0.0.1:$port" \
    --dir "$(winpath "$work/device")" >&3 2>/dev/null &
sim_pid=$!
# Serving once a read of a missing file is answered "file not found" (curl's 68).
up=0
for _ in $(seq 100); do
    curl -s --max-time 1 "tftp://127.0.0.1:$port/bank.bin" -o /dev/null
    [ $? -eq 68 ] && { up=1; break; }
    sleep 0.2
done
if [ "$up" -ne 1 ]; then
    echo "FAIL: kt40853-sim.exe did not answer with its output full"
    exit 1
fi

kill -INT "$sim_pid"
for _ in $(seq 25); do
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$sim_pid" 2>/dev/null; then
    echo "FAIL: kt40853-sim.exe did not end within 5 s of Ctrl-C: its log nobody reads held it"
    exit 1
fi
wait "$sim_pid"
code=$?
sim_pid=
if [ "$code" -ne 0 ]; then
    echo "FAIL: kt40853-sim.exe ended with $code"
    exit 1
fi
echo "PASS: kt40853-sim.exe ended on Ctrl-C with a log nobody reads"
