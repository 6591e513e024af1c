#!/usr/bin/env bash
# Compares `velmarix-cli image` with `velmarix-cli --help` (process start alone): medians over
# many runs and their ratio. Usage: bench/cli_image_cost.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-50}
cli="$build/bin/velmarix-cli"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
"$cli" --root "$root" new Bench >/dev/null
"$cli" --root "$root" set Bench --bytes-in 100 --bytes-out 20 >/dev/null

median_ms() {
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]/1000}'
}

start_only=$(median_ms "$cli" --root "$root" --help)
image=$(median_ms "$cli" --root "$root" image Bench)
echo "process start (--help): ${start_only} ms"
echo "image:                  ${image} ms"
awk -v a="$image" -v b="$start_only" 'BEGIN {printf "ratio image/start: %.2f\n", a/b}'
