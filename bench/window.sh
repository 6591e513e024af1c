#!/usr/bin/env bash
# Windowed transfers over a slow link (a relay adding 5 ms each way, bench/tftp/delay-relay.py):
# 16 MiB out and back, ours against curl + tftpd-hpa through the same kind of relay and against
# the floor the window and the round trip set; then a rollout of 50 converters with a 4 MiB
# firmware, --parallel 8, windowed against lock-step (the simulator's --no-options), in the same
# run. Needs root (tftpd-hpa, echo requests). Prints table rows for run-all.sh.
# Usage: bench/window.sh [build-dir] [MiB out and back, default 16] [converters, default 50]
#        [MiB of the rollout's firmware, default 4]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
mib=${2:-16}
converters=${3:-50}
rollout_mib=${4:-4}
here=$(cd "$(dirname "$0")" && pwd)
cli="$build/bin/velmarix-cli"
sim="$build/bin/kt40853-sim"
updater="$build/bin/TCP_40853_Update"
relay="$here/tftp/delay-relay.py"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

# shellcheck source=table.sh
source "$here/table.sh"

# What our client asks and the simulator grants (TftpClient.h, TftpServer.h).
block=1428
window=16

# 16 MiB out and back: our updater and simulator, then curl's client and tftpd-hpa in the same
# block size, each through a relay of its own.
mkdir -p "$work/prog/MASTER" "$work/dev" "$work/hpa" "$work/ws"
chmod 777 "$work/hpa"
fw="$work/prog/MASTER/sim40853.sim"
head -c "${mib}M" /dev/urandom >"$fw"
"$cli" --root "$work/ws" new Seed >/dev/null
"$cli" --root "$work/ws" set Seed --id 1 >/dev/null # image builds only from a ParGen.xml
"$cli" --root "$work/ws" image Seed -o "$work/prog/bank.bin" --force >/dev/null
"$sim" --listen 127.0.0.67:2007 --dir "$work/dev" >/dev/null 2>&1 &
pids+=($!)
/usr/sbin/in.tftpd --foreground --address 127.0.0.69:2007 --create --user root --secure \
    "$work/hpa" >/dev/null 2>&1 &
pids+=($!)
python3 "$relay" 127.0.0.66 127.0.0.67 5 &
pids+=($!)
python3 "$relay" 127.0.0.68 127.0.0.69 5 &
pids+=($!)
sleep 0.5
start=$(now_us)
"$updater" --headless 127.0.0.66 2007 FW FR NO NO "$fw" "$work/prog/bank.bin" >"$work/ours.txt"
ours_us=$(($(now_us) - start))
cmp -s "$fw" "$work/dev/sim40853.sim" || echo "the simulator's firmware differs" >&2
start=$(now_us)
curl -sS --tftp-blksize "$block" -T "$fw" tftp://127.0.0.68:2007/sim40853.sim
curl -sS --tftp-blksize "$block" -o "$work/back" tftp://127.0.0.68:2007/sim40853.sim
curl_us=$(($(now_us) - start))
cmp -s "$fw" "$work/back" || echo "curl's read-back differs" >&2
# The floor: each window waits one round trip of 10 ms, both ways.
blocks=$((mib * 1048576 / block + 1))
floor_us=$((2 * ((blocks + window - 1) / window) * 10000))

# The relay's own limit: as many datagrams as it can carry with no delay, one way.
relay_rate=$(python3 - "$relay" <<'PY'
import socket, subprocess, sys, time
relay = subprocess.Popen([sys.executable, sys.argv[1], "127.0.0.70", "127.0.0.71", "0"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    time.sleep(0.5)
    sink = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sink.bind(("127.0.0.71", 2007))
    sink.settimeout(0.2)
    source = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    payload = bytes(1432)
    got = 0
    start = time.monotonic()
    for _ in range(2500):  # bursts of 16, as a window goes
        for _ in range(16):
            source.sendto(payload, ("127.0.0.70", 2007))
        try:
            for _ in range(16):
                sink.recv(2000)
                got += 1
        except TimeoutError:
            pass
    print(int(got / (time.monotonic() - start)))
finally:
    relay.terminate()
    relay.wait()
PY
)

# A rollout of the converters with a 4 MiB firmware, 8 at a time: a plant that speaks windowsize
# and one that speaks only RFC 1350, each behind a relay of 5 ms each way for every converter.
# Sets rollout_us (not a command substitution: the plant and its relay run on after it).
rollout() { # NET_OF_PLANT NET_OF_RELAY EXTRA-SIM-OPTIONS...
    local net=$1 relayed=$2 file="$work/rows$1.csv" listen="" serve=""
    shift 2
    mkdir -p "$work/site$net" "$work/ws$net/MASTER"
    "$sim" --fleet "127.0.$net.1-127.0.$net.$converters" --dir "$work/site$net" "$@" \
        >/dev/null 2>&1 &
    pids+=($!)
    for i in $(seq "$converters"); do
        listen+="${listen:+,}127.0.$relayed.$i"
        serve+="${serve:+,}127.0.$net.$i"
    done
    python3 "$relay" "$listen" "$serve" 5 >/dev/null 2>&1 &
    pids+=($!)
    head -c "${rollout_mib}M" /dev/urandom >"$work/ws$net/MASTER/sim40853.sim"
    echo "name,ip,address,station_name" >"$file" # each its own station name
    for i in $(seq "$converters"); do echo "R$net-$i,127.0.$net.$i,127.0.$relayed.$i,r$net-$i"; done >>"$file"
    "$cli" --root "$work/ws$net" batch "$file" >/dev/null
    sleep 0.5
    local start
    start=$(now_us)
    "$cli" --root "$work/ws$net" rollout "$file" --parallel 8 >"$work/rollout$net.txt" ||
        echo "rollout of plant $net: $(tail -1 "$work/rollout$net.txt")" >&2
    rollout_us=$(($(now_us) - start))
}
rollout 56 57
windowed_us=$rollout_us
rollout 58 59 --no-options
lockstep_us=$rollout_us

row "${mib} MiB out and back, 5 ms each way (ours)" "$(ms "$ours_us")" "curl + tftpd-hpa, ${block} B: $(ms "$curl_us")" "$(ratio "$curl_us" "$ours_us")" ">= 10 (x)"
row "  (the same)" "$(ms "$ours_us")" "floor, $blocks blocks / $window x 10 ms: $(ms "$floor_us")" "$(ratio "$ours_us" "$floor_us")" "<= 2"
row "  (the relay's own limit, no delay)" "$relay_rate datagrams/s" "" "" "-"
row "rollout of $converters, ${rollout_mib} MiB firmware, 5 ms link" "$(ms "$windowed_us")" "lock-step (--no-options): $(ms "$lockstep_us")" "$(ratio "$lockstep_us" "$windowed_us")" "-"
