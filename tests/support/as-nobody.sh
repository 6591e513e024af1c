#!/usr/bin/env bash
# Runs a test as an unprivileged user, for checks that root would pass by its privileges alone
# (a read-only file). Exit 77 (CTest's skip) when that is not possible here.
set -uo pipefail
if [ "$(id -u)" -ne 0 ]; then
    exec "$@"
fi
if ! command -v runuser >/dev/null 2>&1 || ! id nobody >/dev/null 2>&1; then
    echo "SKIPPED: no runuser or no user nobody to drop root's privileges"
    exit 77
fi
if ! runuser -u nobody -- test -x "$1"; then
    echo "SKIPPED: the user nobody cannot reach $1"
    exit 77
fi
exec runuser -u nobody -- "$@"
