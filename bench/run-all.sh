#!/usr/bin/env bash
# Every speed and memory figure of the configurator in one table, each against its yardstick
# measured in the same run. Usage: bench/run-all.sh [build-dir] [runs]
# (starts Xvfb itself when there is no display; loopback only)
set -euo pipefail
# shellcheck source=table.sh
source "$(dirname "$0")/table.sh"
build=$(cd "${1:-build}" && pwd)
runs=${2:-30}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# Microseconds one run of the command takes.
elapsed_us() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
# Median microseconds of `runs` runs, alternating is left to the caller.
median_us() {
    local n=$1
    shift
    for _ in $(seq "$n"); do elapsed_us "$@"; done | median
}

# Start-up: the configurator keeps its folders beside itself, so copies run in a scratch folder.
mkdir "$work/app"
cp "$build"/bench/first_paint_{velmarix,velmarix_lazy,minimal,label} "$work/app/"
cp -r "$build/bin/LANGUAGE" "$work/app/"
# Each program prints the microseconds from its launch to its first paint.
first_paint_us() { VELMARIX_LAUNCH_NS=$(date +%s%N) "$1" 2>/dev/null | head -1; }
for p in velmarix velmarix_lazy minimal label; do "$work/app/first_paint_$p"; done >/dev/null 2>&1 # warm up
: >"$work/v"; : >"$work/n"; : >"$work/m"; : >"$work/l"
for _ in $(seq "$runs"); do
    first_paint_us "$work/app/first_paint_velmarix" >>"$work/v"
    first_paint_us "$work/app/first_paint_velmarix_lazy" >>"$work/n"
    first_paint_us "$work/app/first_paint_minimal" >>"$work/m"
    first_paint_us "$work/app/first_paint_label" >>"$work/l"
done
v=$(median <"$work/v"); n=$(median <"$work/n"); m=$(median <"$work/m"); l=$(median <"$work/l")

# Peak memory once the start-up is over (the dialogs are made after the first paint).
mem_v=$(peak_kb "$work/app/first_paint_velmarix" 1000)
mem_m=$(peak_kb "$work/app/first_paint_minimal" 1000)

# The command-line tool against a QCoreApplication that does nothing.
cli="$build/bin/velmarix-cli"
"$cli" --root "$work/cli" new Bench >/dev/null 2>&1 || { mkdir -p "$work/cli"; "$cli" --root "$work/cli" new Bench >/dev/null; }
"$cli" --root "$work/cli" set Bench --bytes-in 100 --bytes-out 20 >/dev/null
img=$(median_us "$runs" "$cli" --root "$work/cli" image Bench)
core=$(median_us "$runs" "$build/bench/trivial_core")

# Batches of 1 000 and 10 000 rows into fresh folders, GSD files included.
make_rows() {
    awk -v n="$1" 'BEGIN {
        print "name,ip,mask,gateway,station_name,id,bytes_in,bytes_out"
        for (i = 0; i < n; i++)
            printf "Conv%05d,10.%d.%d.%d,255.255.0.0,10.0.0.1,kt-%d,%d,%d,%d\n",
                i, int(i / 65536), int(i / 256) % 256, i % 256, i, 1 + i % 125, i % 245, (i * 7) % 245
    }' >"$work/rows$1.csv"
}
batch_us() {
    rm -rf "$work/b$1"; mkdir -p "$work/b$1/gsd"
    elapsed_us "$cli" --root "$work/b$1" batch "$work/rows$1.csv" --gsd-dir "$work/b$1/gsd"
}
make_rows 1000; make_rows 10000
b1=$(for _ in 1 2 3; do batch_us 1000; done | median)
b10=$(for _ in 1 2 3; do batch_us 10000; done | median)

# 16 MiB of firmware out and back on loopback, no delay: our updater against the simulator (1428-
# byte blocks, windows of 16), beside curl's TFTP client in the same block size against tftpd-hpa
# (which needs root), turn about.
mkdir -p "$work/tftp/prog/MASTER" "$work/tftp/sim" "$work/tftp/hpa"
chmod 777 "$work/tftp/hpa"
head -c 16M /dev/urandom >"$work/tftp/prog/MASTER/sim40853.sim"
"$build/bin/kt40853-sim" --listen 127.0.0.60:2007 --dir "$work/tftp/sim" >/dev/null 2>&1 &
sim_pid=$!
/usr/sbin/in.tftpd --foreground --address 127.0.0.61:2007 --create --user root --secure \
    "$work/tftp/hpa" >/dev/null 2>&1 &
hpa_pid=$!
sleep 0.5
fw="$work/tftp/prog/MASTER/sim40853.sim"
curl_both() {
    curl -sS --tftp-blksize 1428 -T "$fw" tftp://127.0.0.61:2007/sim40853.sim &&
        curl -sS --tftp-blksize 1428 -o "$work/tftp/back" tftp://127.0.0.61:2007/sim40853.sim
}
: >"$work/ours"; : >"$work/curl"
for _ in $(seq 5); do
    elapsed_us "$build/bin/TCP_40853_Update" --headless 127.0.0.60 2007 FW FR NO NO "$fw" \
        "$work/tftp/prog/bank.bin" >>"$work/ours"
    elapsed_us curl_both >>"$work/curl"
done
kill "$sim_pid" "$hpa_pid" 2>/dev/null || true
tftp_ours=$(median <"$work/ours"); tftp_curl=$(median <"$work/curl")

# The windows' thread while waiting.
mapfile -t stalls < <("$build/bench/ui_stalls" 2>/dev/null | awk -F': ' '{print $2}' | awk '{print $1}')
# The Plant window's thread while it scans a /24 and updates 50 simulated converters.
mapfile -t plant_stalls < <("$build/bench/plant_window_stalls" 2>/dev/null |
    awk -F': ' '/^Plant window/ {print $2}' | awk '{print $1}')

# The commissioning report of 1 000 converters from the history's last known state, as PDF.
report_us=$("$build/bench/bench_report" --benchmark_filter='BM_ReportOfflinePdf1000' 2>/dev/null |
    awk '/^BM_ReportOfflinePdf1000/ {print $2 * 1000}')

echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores; medians of $runs runs (batches: of 3)."
echo
row "measure" "value" "yardstick" "ratio" "goal"
row "--------------------------------------------" "------------" "----------------------------------" "------" "----------"
row "start-up to first paint of the main window" "$(ms "$v")" "empty window: $(ms "$m")" "$(ratio "$v" "$m")" "<= 1.05"
row "  (the same)" "$(ms "$v")" "empty window + one label: $(ms "$l")" "$(ratio "$v" "$l")" "-"
row "  (the same, bound at load: -z now)" "$(ms "$v")" "bound lazily: $(ms "$n")" "$(ratio "$v" "$n")" "<= 1.02"
row "velmarix-cli image" "$(ms "$img")" "empty QCoreApplication: $(ms "$core")" "$(ratio "$img" "$core")" "<= 1.1"
row "batch of 1 000 rows (with GSD files)" "$(ms "$b1")" "1 s" "$(ratio "$b1" 1000000)" "< 1"
row "batch of 10 000 rows" "$(ms "$b10")" "batch of 1 000: $(ms "$b1")" "$(ratio "$b10" "$b1")" "~10"
row "longest stall: ping, scripted silent device" "${stalls[0]} ms" "one frame: 16 ms" "$(ratio "${stalls[0]}" 16)" "<= 1"
row "longest stall: version check, no answer" "${stalls[1]} ms" "one frame: 16 ms" "$(ratio "${stalls[1]}" 16)" "<= 1"
row "longest stall: waiting for the updater" "${stalls[2]} ms" "one frame: 16 ms" "$(ratio "${stalls[2]}" 16)" "<= 1"
row "longest stall: Plant window, scan of a /24" "${plant_stalls[0]} ms" "one frame: 16 ms" "$(ratio "${plant_stalls[0]}" 16)" "<= 1"
row "longest stall: Plant window, 50 updates" "${plant_stalls[1]} ms" "one frame: 16 ms" "$(ratio "${plant_stalls[1]}" 16)" "<= 1"
row "16 MiB firmware out and back (updater, sim)" "$(ms "$tftp_ours")" "curl + tftpd-hpa: $(ms "$tftp_curl")" "$(ratio "$tftp_ours" "$tftp_curl")" "<= 1.0"
row "report --offline --pdf of 1 000 converters" "$(ms "$report_us")" "5 s" "$(ratio "$report_us" 5000000)" "< 1"
row "peak memory after start-up" "$((mem_v / 1024)) MiB" "empty window: $((mem_m / 1024)) MiB" "$(ratio "$mem_v" "$mem_m")" "-"
# The plant commands, on simulated plants (minutes: the one-address scans wait for each silent
# TFTP port in turn).
"$(dirname "$0")/plant.sh" "$build"
# The history: reading and verifying 100 000 entries, the journal's cost on a rollout of 200.
"$(dirname "$0")/history.sh" "$build"
# A rollout of 200 with two converters restarting as it starts, against none restarting.
"$(dirname "$0")/retries.sh" "$build"
# Windowed transfers over a slow link (5 ms each way): 16 MiB against curl and tftpd-hpa and
# against the window's floor, a rollout of 50 windowed against lock-step (about half an hour).
"$(dirname "$0")/window.sh" "$build"
# The transfer engine: a scan against its own pace, the simulator under a flood.
"$(dirname "$0")/tftp.sh" "$build"
