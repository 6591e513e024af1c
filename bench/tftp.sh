#!/usr/bin/env bash
# The transfer engine's figures against their yardsticks, on loopback: a scan of a /24 against
# the floor its own pace sets, and the simulator under a flood of read requests that never
# acknowledge (the slow link is window.sh's). Needs root (echo requests). Prints table rows for
# run-all.sh.
# Usage: bench/tftp.sh [build-dir]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cli="$build/bin/velmarix-cli"
sim="$build/bin/kt40853-sim"
updater="$build/bin/TCP_40853_Update"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

# shellcheck source=table.sh
source "$here/table.sh"

# A /24 whose every address answers an echo request (loopback), 50 of them converters; the
# others have no TFTP server and say so with "port unreachable". The floor: 256 probes started
# 5 ms apart.
mkdir -p "$work/site" "$work/ws"
"$sim" --fleet 127.0.48.1-127.0.48.50 --dir "$work/site" >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
"$cli" --root "$work/ws" new Seed >/dev/null
"$cli" --root "$work/ws" set Seed --id 1 >/dev/null # image builds only from a ParGen.xml
for i in $(seq 50); do
    "$cli" --root "$work/ws" image Seed -o "$work/site/127.0.48.$i/bank.bin" --force >/dev/null
done
start=$(now_us)
"$cli" scan 127.0.48.0/24 >"$work/scan.txt"
scan_us=$(($(now_us) - start))
floor_us=$((256 * 5000))
found=$(tail -1 "$work/scan.txt")

mkdir -p "$work/prog/MASTER"

# 10 000 read requests that never acknowledge, from 500 ports, at 199 converters of a plant of
# 200; meanwhile an update of the last one. Peak memory, descriptors and threads of the
# simulator against its documented bounds: 128 transfers at once (a thread, a socket and a file
# each), two descriptors a converter, 64 of its own.
mkdir -p "$work/flood"
"$sim" --fleet 127.0.49.1-127.0.49.200 --dir "$work/flood" >/dev/null 2>&1 &
flood_sim=$!
pids+=($flood_sim)
sleep 0.5
"$cli" --root "$work/ws" image Seed -o "$work/seed.bin" --force >/dev/null
for i in $(seq 199); do cp "$work/seed.bin" "$work/flood/127.0.49.$i/bank.bin"; done
"$cli" --root "$work/ws" image Seed -o "$work/prog/bank.bin" --force >/dev/null
head -c 1M /dev/urandom >"$work/prog/MASTER/small.sim"
targets=()
for i in $(seq 199); do targets+=("127.0.49.$i"); done
peak_fds=0
peak_threads=0
watch() {
    while kill -0 "$flood_sim" 2>/dev/null; do
        fds=$(ls "/proc/$flood_sim/fd" 2>/dev/null | wc -l)
        threads=$(awk '/^Threads/ {print $2}' "/proc/$flood_sim/status" 2>/dev/null || echo 0)
        echo "$fds $threads"
        sleep 0.05
    done
}
watch >"$work/watch.txt" &
watcher=$!
python3 "$here/tftp/rrq-flood.py" 10000 500 4 "${targets[@]}" &
flooder=$!
sleep 0.2
if "$updater" --headless 127.0.49.200 2007 FW FR PW PR "$work/prog/MASTER/small.sim" \
    "$work/prog/bank.bin" >"$work/during.txt"; then
    during="updated and read back"
else
    during="FAILED: $(tail -1 "$work/during.txt")"
fi
targeted=$(python3 - <<'PY'
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(2)
s.sendto(b"\0\1bank.bin\0octet\0", ("127.0.49.1", 2007))
try:
    answer = s.recvfrom(600)[0]
    if answer[:2] == b"\0\5":
        print("error %d: %s" % (answer[3], answer[4:-1].decode(errors="replace")))
    else:
        print("DATA")
except OSError:
    print("silence")
PY
)
wait "$flooder"
rss_kb=$(awk '/^VmHWM/ {print $2}' "/proc/$flood_sim/status")
kill "$watcher" 2>/dev/null || true
read -r peak_fds peak_threads < <(awk 'BEGIN {f = 0; t = 0} {if ($1 > f) f = $1; if ($2 > t) t = $2} END {print f, t}' "$work/watch.txt")

row "scan of a /24, 50 converters, 204 no TFTP" "$(ms "$scan_us")" "256 starts 5 ms apart: $(ms "$floor_us")" "$(ratio "$scan_us" "$floor_us")" "<= 2.5 s"
row "  (what it found)" "" "$found" "" ""
row "flood of 10 000 RRQs: simulator peak memory" "$((rss_kb / 1024)) MiB" "" "" "bounded"
row "  peak descriptors / threads" "$peak_fds / $peak_threads" "bound: 2x200 + 2x2x128 + 64 / 2x128 + 3" "" "within"
row "  an update of an untargeted converter" "$during" "" "" "succeeds"
row "  a targeted converter, during the flood" "$targeted" "" "" "-"
