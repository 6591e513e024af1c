#!/usr/bin/env bash
# Builds the configurator and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVELMARIX_BUILD_TESTS=OFF -DVELMARIX_BUILD_BENCHMARKS=OFF
# The updater and the simulator too: Update Device starts the one beside the configurator.
cmake --build build-release -j2 --target velmarix TCP_40853_Update velmarix-cli kt40853-sim
exec build-release/bin/velmarix
