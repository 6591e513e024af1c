#!/usr/bin/env bash
# The plant commands' speed and memory against their yardsticks, on simulated plants on loopback
# (needs root or ping rights for the echo requests). Prints table rows for run-all.sh.
# Usage: bench/plant.sh [build-dir]
set -euo pipefail
# shellcheck source=table.sh
source "$(dirname "$0")/table.sh"
build=$(cd "${1:-build}" && pwd)
cli="$build/bin/velmarix-cli"
sim="$build/bin/kt40853-sim"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

# A plant of converters on 127.0.$1.1 to .$2, each holding an image.
plant() {
    local net=$1 count=$2 dir="$work/site$1"
    mkdir -p "$dir"
    "$sim" --fleet "127.0.$net.1-127.0.$net.$count" --dir "$dir" >/dev/null 2>&1 &
    pids+=($!)
    sleep 0.5
}

# Scan: a /24 holding 50 converters, against 256 single-address scans one after another.
plant 41 50
mkdir -p "$work/ws" "$work/ws42" "$work/ws43" "$work/ws44"
"$cli" --root "$work/ws" new Seed >/dev/null
"$cli" --root "$work/ws" set Seed --id 1 >/dev/null # image builds only from a ParGen.xml
for i in $(seq 50); do
    "$cli" --root "$work/ws" image Seed -o "$work/site41/127.0.41.$i/bank.bin" --force >/dev/null
done
start=$(now_us)
"$cli" scan 127.0.41.0/24 >/dev/null
scan_all=$(($(now_us) - start))
start=$(now_us)
for i in $(seq 0 255); do "$cli" scan "127.0.41.$i/32" >/dev/null 2>&1 || true; done
scan_one=$(($(now_us) - start))

# Rollout: 200 converters, 16 at a time against one at a time; the memory of 1 000 rows
# against 10.
rollout_plant() {
    local net=$1 count=$2 file="$work/rows$1.csv"
    plant "$net" "$count"
    echo "name,ip,station_name" >"$file" # each its own station name, as the plan checks want
    for i in $(seq "$count"); do echo "R$net-$i,127.0.$((net + (i - 1) / 250)).$(((i - 1) % 250 + 1)),r$net-$i"; done >>"$file"
    "$cli" --root "$work/ws$net" batch "$file" >/dev/null
}
rollout_plant 42 200
rollout_us() {
    local start
    start=$(now_us)
    "$cli" --root "$work/ws42" rollout "$work/rows42.csv" --parallel "$1" --no-firmware \
        --no-read-firmware >/dev/null
    echo $(($(now_us) - start))
}
roll16=$(rollout_us 16)
roll1=$(rollout_us 1)

rollout_plant 43 10
mem10=$(peak_kb "$cli" --root "$work/ws43" rollout "$work/rows43.csv" --parallel 16 --no-firmware --no-read-firmware)
# 1 000 converters on 127.0.44.1-250 … 127.0.47.250, in one simulator each 250.
file="$work/rows44.csv"
echo "name,ip,station_name" >"$file"
for net in 44 45 46 47; do
    mkdir -p "$work/site$net"
    "$sim" --fleet "127.0.$net.1-127.0.$net.250" --dir "$work/site$net" >/dev/null 2>&1 &
    pids+=($!)
    for i in $(seq 250); do echo "M$net-$i,127.0.$net.$i,m$net-$i"; done >>"$file"
done
sleep 0.5
"$cli" --root "$work/ws44" batch "$file" >/dev/null
mem1000=$(peak_kb "$cli" --root "$work/ws44" rollout "$file" --parallel 16 --no-firmware --no-read-firmware)

row "scan of a /24 holding 50 converters" "$(ms "$scan_all")" "256 one-address scans: $(ms "$scan_one")" "$(ratio "$scan_one" "$scan_all")" ">= 20 (x)"
row "rollout of 200, --parallel 16" "$(ms "$roll16")" "--parallel 1: $(ms "$roll1")" "$(ratio "$roll1" "$roll16")" ">= 6 (x)"
row "peak memory, rollout of 1 000 rows" "$((mem1000 / 1024)) MiB" "rollout of 10: $((mem10 / 1024)) MiB" "$(ratio "$mem1000" "$mem10")" "<= 2"
