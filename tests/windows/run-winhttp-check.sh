#!/usr/bin/env bash
# Runs tst_winhttp_version_check (a native suite) with velmarix-cli.exe under Wine as the client.
#   run-winhttp-check.sh SUITE WINDOWS_BUILD PREFIX_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
suite=$1
. "$here/wine-env.sh" "$2" "$3"
export VELMARIX_WINE=$wine VELMARIX_WINDOWS_CLI="$winbin/velmarix-cli.exe"
exec "$here/../support/run-qt-test.sh" "$suite"
