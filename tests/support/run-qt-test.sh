#!/usr/bin/env bash
# Runs a Qt Test program for CTest. Qt Test counts a skipped check as passed; here a run whose
# only outcomes are passes and skips ends with 77, which CTest shows as "Skipped", the reasons
# in its output. With VELMARIX_NO_SKIPS=1 (CI, where every check can run) a skip is a failure.
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" 2>&1 | tee "$out"
code=${PIPESTATUS[0]}
if [ "$code" -ne 0 ]; then
    exit "$code"
fi
if grep -q '^SKIP   :' "$out"; then
    if [ "${VELMARIX_NO_SKIPS:-}" = 1 ]; then
        echo "Skipped checks count as failures here (VELMARIX_NO_SKIPS=1)."
        exit 1
    fi
    exit 77
fi
exit 0
