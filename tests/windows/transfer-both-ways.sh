#!/usr/bin/env bash
# Our TFTP between the two systems: TCP_40853_Update.exe under Wine updates the Linux simulator,
# and the Linux updater updates kt40853-sim.exe under Wine; each sends an image and 1 MiB of
# firmware, reads both back and compares, and the converter's folder holds them exact.
#   transfer-both-ways.sh LINUX_BIN WINDOWS_BUILD PREFIX_DIR
# Loopback only: the Linux simulator at 127.0.0.121:2007; the Windows one, which Wine binds to
# every address, on 127.0.0.1 at a port of this test's own.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux_bin=$1
. "$here/wine-env.sh" "$2" "$3"
work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failed=0

mkdir -p "$work/root" "$work/linux-device" "$work/windows-device"
"$linux_bin/velmarix-cli" --root "$work/root" new Pump1 >/dev/null
"$linux_bin/velmarix-cli" --root "$work/root" set Pump1 --ip 127.0.0.121 --station-name pump >/dev/null
image="$work/root/PROJECTS/Pump1/bin/bank.bin"
"$linux_bin/velmarix-cli" --root "$work/root" image Pump1 >/dev/null
firmware="$work/sim40853.sim"
head -c 1048576 /dev/urandom >"$firmware"
[ -f "$image" ] || { echo "FAIL: no image to send"; exit 1; }

check_device() {
    local what=$1 folder=$2
    if cmp -s "$image" "$folder/bank.bin" && cmp -s "$firmware" "$folder/sim40853.sim"; then
        echo "PASS: $what: image and firmware arrived exact"
    else
        echo "FAIL: $what: the converter's folder does not hold what was sent"
        failed=1
    fi
}

# 1. Windows updater, Linux converter.
"$linux_bin/kt40853-sim" --listen 127.0.0.121:2007 --dir "$work/linux-device" >"$work/linux-sim.log" 2>&1 &
sim_pid=$!
sleep 0.3
if win "$winbin/TCP_40853_Update.exe" --headless 127.0.0.121 2007 FW FR PW PR \
    "$(winpath "$firmware")" "$(winpath "$image")" >"$work/windows-updater.log" 2>&1; then
    check_device "TCP_40853_Update.exe -> Linux kt40853-sim" "$work/linux-device"
else
    echo "FAIL: TCP_40853_Update.exe did not update the Linux simulator:"
    cat "$work/windows-updater.log" "$work/linux-sim.log"
    failed=1
fi
kill "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null
sim_pid=

# 2. Linux updater, Windows converter.
port=36917
# Started here, not through `win`, so that the signals below reach it: Wine turns SIGINT into the
# console's Ctrl-C.
timeout 120 "$wine" "$winbin/kt40853-sim.exe" --listen "127.0.0.1:$port" \
    --dir "$(winpath "$work/windows-device")" >"$work/windows-sim.log" 2>&1 &
sim_pid=$!
# Wine takes a moment to start the simulator: it is ready once it answers.
for _ in $(seq 50); do
    grep -q . "$work/windows-sim.log" 2>/dev/null && break
    sleep 0.2
done
if "$linux_bin/TCP_40853_Update" --headless 127.0.0.1 "$port" FW FR PW PR "$firmware" "$image" \
    >"$work/linux-updater.log" 2>&1; then
    check_device "Linux TCP_40853_Update -> kt40853-sim.exe" "$work/windows-device"
else
    echo "FAIL: the Linux updater did not update kt40853-sim.exe:"
    cat "$work/linux-updater.log" "$work/windows-sim.log"
    failed=1
fi

# Ctrl-C ends the Windows simulator, through its console handler.
kill -INT "$sim_pid"
for _ in $(seq 50); do
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$sim_pid" 2>/dev/null; then
    echo "FAIL: kt40853-sim.exe did not end after Ctrl-C"
    failed=1
else
    # Ended by its own handler, not by Windows' default action: it said so and exited 0.
    wait "$sim_pid"
    code=$?
    sim_pid=
    if [ "$code" -eq 0 ] && tr -d '\r' <"$work/windows-sim.log" | grep -qx 'kt40853-sim stopped'; then
        echo "PASS: kt40853-sim.exe stopped on Ctrl-C"
    else
        echo "FAIL: kt40853-sim.exe ended with $code without stopping itself:"
        cat "$work/windows-sim.log"
        failed=1
    fi
fi
exit "$failed"
