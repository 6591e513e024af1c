#!/usr/bin/env bash
# Builds the suites that run threads (the transfer engine, the simulator, the plant's work and
# its window, the stop signals, the journal and the retries) and the programs they start with
# ThreadSanitizer, and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
suites=(tst_tftp_client tst_tftp_server tst_simulator_protocol tst_lossy_transfer tst_fleet
        tst_busy_retry tst_windowed_transfer tst_plant tst_plant_window tst_stop_signals
        tst_journal tst_history tst_converter_away)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARIX_SANITIZE_THREAD=ON \
    -DVELMARIX_BUILD_BENCHMARKS=OFF -DVELMARIX_BUILD_TOOLS=OFF > /dev/null
tools/fetch-atftpd.sh build-tsan
cmake --build build-tsan -j"${JOBS:-2}" --target "${suites[@]}" velmarix-cli kt40853-sim \
    TCP_40853_Update
cd build-tsan
# A race ends the program that saw it with an error, whatever the suite thought of its checks.
# The suites fork children that start threads; those children exec or exit at once.
here=$(pwd)/..
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:die_after_fork=0:ignore_noninstrumented_modules=1:suppressions=$here/tools/tsan-suppressions.txt"
pattern="^($(IFS='|'; echo "${suites[*]}"))\$"
ctest --output-on-failure -j"${JOBS:-2}" -R "$pattern" -E '^tst_stop_signals$'
# ThreadSanitizer holds a signal back until a point of its choosing, so a third Ctrl-C that
# puts back the default action and raises it again does not end the process under it: that
# case runs in the other builds only.
stopSignals=bin/tst_stop_signals
[ -x "$stopSignals" ] || stopSignals=tests/tst_stop_signals
mapfile -t cases < <("$stopSignals" -functions | sed 's/()$//' | grep -vx 'aThirdCtrlCEndsTheProcess')
QT_QPA_PLATFORM=offscreen "$stopSignals" "${cases[@]}"
