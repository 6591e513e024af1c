#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 20) on its corpus, JOBS
# at a time (default 1). Prints executions and findings per target; exits 1 when any target
# found something.
# Usage: [JOBS=2] fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
jobs="${JOBS:-1}"
build=build-fuzz
mkdir -p "$build"

CC=clang CXX=clang++ cmake -S . -B "$build" -DVELMARIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 2; }
cmake --build "$build" -j2 > "$build/build.log" 2>&1 || { tail -50 "$build/build.log"; exit 2; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets < "$build/fuzz/targets.txt" # written by fuzz/CMakeLists.txt
fi

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

run_target() {
    local t="$1"
    local corpus="$build/corpus/$t" # grows as the fuzzer learns; the committed seeds stay as they are
    local findings="$build/findings/$t" # this run's findings only
    rm -rf "$findings"
    mkdir -p "$corpus" "$findings"
    local max_len=4096
    [ "$t" = fuzz_lang_file ] && max_len=65536
    "$build/fuzz/$t" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "fuzz/corpus/$t" > "$build/$t.log" 2>&1 || true
}

running=0
for t in "${targets[@]}"; do
    run_target "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

found=0
printf '%-22s %12s %9s\n' target executions findings
for t in "${targets[@]}"; do
    execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$build/$t.log" | tail -1)
    count=$(find "$build/findings/$t" -type f | wc -l)
    printf '%-22s %12s %9s\n' "$t" "${execs:-?}" "$count"
    if [ "$count" -ne 0 ] || [ -z "$execs" ]; then
        found=1
        tail -40 "$build/$t.log"
    fi
done
exit "$found"
