#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 20) on its corpus.
# Prints executions and findings per target; exits 1 when any target found something.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DVELMARIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 2; }
cmake --build "$build" -j2 > "$build.build.log" 2>&1 || { tail -50 "$build.build.log"; exit 2; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_lang_file fuzz_settings fuzz_pargen_image fuzz_image_inspect fuzz_parse_int
             fuzz_valid_ip fuzz_version)
fi

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
found=0
printf '%-22s %12s %9s\n' target executions findings
for t in "${targets[@]}"; do
    corpus="$build/corpus/$t"      # grows as the fuzzer learns; the committed seeds stay as they are
    findings="$build/findings/$t"
    mkdir -p "$corpus" "$findings"
    log="$build/$t.log"
    max_len=4096
    [ "$t" = fuzz_lang_file ] && max_len=65536
    set +e
    "$build/fuzz/$t" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$t" > "$log" 2>&1
    set -e
    execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log" | tail -1)
    count=$(find "$findings" -type f | wc -l)
    printf '%-22s %12s %9s\n' "$t" "${execs:-?}" "$count"
    if [ "$count" -ne 0 ] || [ -z "$execs" ]; then
        found=1
        tail -40 "$log"
    fi
done
exit "$found"
