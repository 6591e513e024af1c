#!/usr/bin/env bash
# Builds the configurator and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVELMARIX_BUILD_TESTS=OFF -DVELMARIX_BUILD_BENCHMARKS=OFF
cmake --build build-release -j2 --target velmarix
exec build-release/bin/velmarix
