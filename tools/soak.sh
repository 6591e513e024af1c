#!/usr/bin/env bash
# Kills writing processes at random moments and checks every file is the old or the new one.
# Usage: tools/soak.sh [TRIALS] (default 1000 for each of Velmarix.xml, ParGen.xml, bank.bin, GSD)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j2 --target crash_soak > /dev/null
build/tests/crash_soak "${1:-1000}"
