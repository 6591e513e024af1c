#!/usr/bin/env bash
# Time from process start to the main window's first paint, against an empty Qt Widgets window
# of the same size, run side by side (alternating). Prints both medians and the ratio.
# Usage: bench/startup_ratio.sh [build-dir] [runs]   (starts Xvfb itself when there is no display)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-40}
if [ -z "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The configurator keeps its folders beside itself: run a copy in a scratch folder.
cp "$build/bench/first_paint_velmarix" "$build/bench/first_paint_minimal" "$work/"
cp -r "$build/bin/LANGUAGE" "$work/" # start as shipped, with English.lng

# Each program prints the microseconds from its launch to its first paint.
elapsed_us() { VELMARIX_LAUNCH_NS=$(date +%s%N) "$1" 2>/dev/null | head -1; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

"$work/first_paint_velmarix"; "$work/first_paint_minimal" # warm the caches
: >"$work/v"; : >"$work/m"
for _ in $(seq "$runs"); do
    elapsed_us "$work/first_paint_velmarix" >>"$work/v"
    elapsed_us "$work/first_paint_minimal" >>"$work/m"
done
v=$(median <"$work/v"); m=$(median <"$work/m")
echo "configurator to first paint: $((v / 1000)).$(( (v % 1000) / 100 )) ms (median of $runs)"
echo "empty window to first paint: $((m / 1000)).$(( (m % 1000) / 100 )) ms (median of $runs)"
awk -v v="$v" -v m="$m" 'BEGIN {printf "ratio: %.2f\n", v / m}'
