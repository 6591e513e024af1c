#!/usr/bin/env bash
# Builds everything and runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
tools/fetch-atftpd.sh build
cmake --build build -j2
cd build
ctest --output-on-failure -j2
