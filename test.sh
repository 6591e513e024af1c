#!/usr/bin/env bash
# Builds everything and runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARIX_WINDOWS_BUILD="$PWD/build/windows"
tools/fetch-atftpd.sh build
cmake --build build -j2
# The same tree for Windows, whose programs and suites CTest runs under Wine.
tools/windows-build.sh build build/windows
cd build
ctest --output-on-failure -j2 | tee ctest.log
# CI sets VELMARIX_NO_SKIPS=1: everything can run there, so a skipped test is a failure.
if [ "${VELMARIX_NO_SKIPS:-}" = 1 ] && grep -q 'Skipped' ctest.log; then
    echo "Tests were skipped; on this machine every test must run." >&2
    exit 1
fi
