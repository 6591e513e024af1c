#!/usr/bin/env bash
# A rollout of 200 simulated converters of which two restart as it starts (silent for their
# first S seconds), against the same rollout to a plant where none does; each run on a plant
# started afresh, the runs alternating, the median of each: the image alone, and the image with
# a firmware of MIB MiB (the rollout as it runs by default, both sent and read back). Loopback
# only (needs root or ping rights for the echo requests). Prints table rows for run-all.sh.
# Usage: bench/retries.sh [build-dir] [runs] [MiB of the firmware, default 4]
set -euo pipefail
# shellcheck source=table.sh
source "$(dirname "$0")/table.sh"
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
mib=${3:-4}
cli="$build/bin/velmarix-cli"
sim="$build/bin/kt40853-sim"
work=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
net=187
count=200
restarting="127.0.$net.1,127.0.$net.2" # the plan's first rows: in the first converters started

file="$work/rows.csv"
echo "name,ip,station_name" >"$file" # each its own station name, as the plan checks want
for i in $(seq "$count"); do echo "A$i,127.0.$net.$i,a$i"; done >>"$file"
mkdir -p "$work/ws" "$work/wsf/MASTER"
"$cli" --root "$work/ws" batch "$file" >/dev/null
"$cli" --root "$work/wsf" batch "$file" >/dev/null
head -c "${mib}M" /dev/urandom >"$work/wsf/MASTER/sim40853.sim"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# One rollout, image only ("image") or with the firmware ("firmware"), timed from a plant just
# started (with the simulator's further options after the first), to its end; every converter
# must be updated. Prints the microseconds, and the summary to $work/s.
rollout_us() {
    local what=$1
    shift
    rm -rf "$work/site"
    mkdir -p "$work/site"
    "$sim" --fleet "127.0.$net.1-127.0.$net.$count" --dir "$work/site" "$@" >"$work/log" 2>&1 &
    pid=$!
    until grep -q "listening" "$work/log"; do sleep 0.01; done
    local start end
    start=$(now_us)
    if [ "$what" = image ]; then
        "$cli" --root "$work/ws" rollout "$file" --no-firmware --no-read-firmware >"$work/out"
    else
        "$cli" --root "$work/wsf" rollout "$file" >"$work/out"
    fi
    end=$(now_us)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    tail -1 "$work/out" >"$work/s"
    grep -q "^$count updated, 0 in step, 0 failed" "$work/s" || {
        echo "not every converter updated: $(cat "$work/s")" >&2
        exit 1
    }
    echo $((end - start))
}

: >"$work/none"; : >"$work/three"; : >"$work/eight"; : >"$work/fnone"; : >"$work/fthree"
for _ in $(seq "$runs"); do
    rollout_us image >>"$work/none"
    rollout_us image --restarting "$restarting" --restart-seconds 3 >>"$work/three"
    cp "$work/s" "$work/s3"
    rollout_us image --restarting "$restarting" --restart-seconds 8 >>"$work/eight"
    cp "$work/s" "$work/s8"
    rollout_us firmware >>"$work/fnone"
    rollout_us firmware --restarting "$restarting" --restart-seconds 3 >>"$work/fthree"
done
none=$(median <"$work/none")
three=$(median <"$work/three")
eight=$(median <"$work/eight")
fnone=$(median <"$work/fnone")
fthree=$(median <"$work/fthree")
echo "3 s: $(cat "$work/s3")" >&2
echo "8 s: $(cat "$work/s8")" >&2
row "rollout of 200, 2 restarting for 3 s" "$(ms "$three")" "none restarting: $(ms "$none")" "$(ratio "$three" "$none")" "<= 1.3 (x)"
row "rollout of 200, 2 restarting for 8 s" "$(ms "$eight")" "none restarting: $(ms "$none")" "$(ratio "$eight" "$none")" "-"
row "rollout of 200, $mib MiB firmware, 2 restarting 3 s" "$(ms "$fthree")" "none restarting: $(ms "$fnone")" "$(ratio "$fthree" "$fnone")" "<= 1.3"
