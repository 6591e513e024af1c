#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMARIX_SANITIZE=ON \
    -DVELMARIX_BUILD_BENCHMARKS=OFF > /dev/null
tools/fetch-atftpd.sh build-asan
cmake --build build-asan -j2
cd build-asan
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --output-on-failure -j2 -E '^windows_' # the Windows programs: nothing to sanitize here
