#!/usr/bin/env bash
# velmarix-cli.exe's plant commands under Wine against a simulated plant (the Linux simulator's
# --fleet), beside the Linux velmarix-cli against the same plant made afresh: scan, audit,
# rollout, the audit after it and the rollout's undo say the same, and the converters end
# holding the same images; then set, batch --gsd-dir and gsd are recorded alike, and history,
# history --verify and report --offline --html read the Windows journal, which names Wine's user.
#   plant-commands.sh LINUX_BIN WINDOWS_BUILD PREFIX_DIR
# Loopback only: the plant is 127.0.71.1-127.0.71.5 (.5 keeps no image), scanned to .6.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux_bin=$1
. "$here/wine-env.sh" "$2" "$3"
work=$(mktemp -d)
sim_pid=
stop_plant() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    sim_pid=
}
trap 'stop_plant; rm -rf "$work"' EXIT
failed=0
cli=("$linux_bin/velmarix-cli")

# The plant as commissioned: four converters holding their configurations' images.
mkdir -p "$work/seed" "$work/plant/127.0.71.5"
cat >"$work/plant.csv" <<'CSV'
name,ip,mask,gateway,station_name,id,bytes_in,bytes_out
Pump1,127.0.71.1,255.255.255.0,,pump-1,11,10,10
Pump2,127.0.71.2,255.255.255.0,,pump-2,12,20,20
Mixer,127.0.71.3,255.255.255.0,127.0.71.254,mixer,13,30,30
Valve,127.0.71.4,255.255.255.0,,valve,14,40,40
CSV
"${cli[@]}" --root "$work/seed" batch "$work/plant.csv" >/dev/null || { echo "FAIL: no plant"; exit 1; }
for row in Pump1:1 Pump2:2 Mixer:3 Valve:4; do
    mkdir -p "$work/plant/127.0.71.${row#*:}"
    cp "$work/seed/PROJECTS/${row%:*}/bin/bank.bin" "$work/plant/127.0.71.${row#*:}/"
done
# Since then two configurations changed on the workstation.
"${cli[@]}" --root "$work/seed" set Pump2 --id 9 >/dev/null
"${cli[@]}" --root "$work/seed" set Mixer --station-name "mixer-b" >/dev/null
printf 'name\nPump1\nPump2\nMixer\nValve\n' >"$work/rollout.csv"

run_side() {
    local side=$1
    shift
    local -a run=("$@")
    local root="$work/root-$side" device="$work/device-$side"
    cp -r "$work/seed" "$root"
    cp -r "$work/plant" "$device"
    "$linux_bin/kt40853-sim" --fleet 127.0.71.1-127.0.71.5 --dir "$device" \
        >"$work/sim-$side.log" 2>&1 &
    sim_pid=$!
    sleep 0.3
    local r d plan
    r=$(path_for "$side" "$root")
    plan=$(path_for "$side" "$work/rollout.csv")
    {
        echo "# scan"
        "${run[@]}" --root "$r" scan 127.0.71.1-127.0.71.6 --json
        echo "exit $?"
        # The batch file a scan writes, redirected as a script does: compared byte for byte.
        "${run[@]}" --root "$r" scan 127.0.71.1-127.0.71.5 --csv >"$work/$side.csv"
        echo "exit $?"
        echo "# audit"
        "${run[@]}" --root "$r" audit --json
        echo "exit $?"
        echo "# rollout"
        "${run[@]}" --root "$r" rollout "$plan" --changed --no-firmware --no-read-firmware --json
        echo "exit $?"
        echo "# audit after"
        "${run[@]}" --root "$r" audit --json
        echo "exit $?"
        # The seed's batch of four and two sets, then the rollout's two changes, two entries
        # each, chained (the last one's hash differs: it holds the time).
        echo "# history"
        "${run[@]}" --root "$r" history --verify | cut -d';' -f1
        echo "exit ${PIPESTATUS[0]}"
        # The rollout undone: the two converters it changed put back as they were, in parallel.
        echo "# undo"
        local run_id
        # (awk reads all: a pipe closed early would fail the writer).
        # The first entry of a rollout's (the configurations' writes come before).
        run_id=$("${run[@]}" --root "$r" history --json | awk '/"rollout":"/ && !n++' |
            sed 's/.*"rollout":"\([^"]*\)".*/\1/' | tr -d '\r')
        # The run ids and entry numbers (the order converters ended in) differ from side to side.
        "${run[@]}" --root "$r" rollout --undo "$run_id" --json |
            sed 's/"restores":[0-9]*,//; s/"rollout":"[^"]*",//; s/,"undoes":"[^"]*"//'
        echo "exit ${PIPESTATUS[0]}"
    } 2>"$work/$side.err" >"$work/$side.out"
    stop_plant
}
path_for() {
    if [ "$1" = windows ]; then winpath "$2"; else printf '%s' "$2"; fi
}

run_side linux "${cli[@]}"
run_side windows win "$winbin/velmarix-cli.exe"
# After the rollout, configuration and GSD writes on each side's workstation: each recorded
# before it is written, in the same journal as the rollout's changes; then the history, its
# check and the offline report from that journal.
record_side() {
    local side=$1
    shift
    local -a run=("$@")
    local root="$work/root-$side" r
    r=$(path_for "$side" "$root")
    printf 'name,station_name,bytes_in\nValve,valve,44\nGate,gate,12\n' >"$work/more.csv"
    {
        "${run[@]}" --root "$r" set Pump1 --bytes-out 16
        "${run[@]}" --root "$r" batch "$(path_for "$side" "$work/more.csv")" \
            --gsd-dir "$(path_for "$side" "$root/gsd")"
        "${run[@]}" --root "$r" gsd Pump1 -o "$(path_for "$side" "$root/pump1.gsd")"
        "${run[@]}" --root "$r" history
        echo "exit $?"
        "${run[@]}" --root "$r" history --verify
        echo "exit $?"
        "${run[@]}" --root "$r" report --offline --html "$(path_for "$side" "$work/$side.html")"
        echo "exit $?"
    } >"$work/$side.record" 2>&1
}
record_side linux "${cli[@]}"
# Under a login of its own, so that the name recorded is the Windows user's as Wine gives it
# (Wine takes it from USER), not the Linux side's.
windows_login=kt-wine-user
(
    export USER=$windows_login LOGNAME=$windows_login
    record_side windows win "$winbin/velmarix-cli.exe"
)
# The entries the two wrote after the rollout, without what depends on the system: the time,
# the chain, who and where, and the paths (Z:\... under Wine).
written_after_rollout() {
    grep -E '"kind":"(configuration_written|gsd_written)"' "$1/HISTORY/journal.jsonl" |
        tail -n 6 |
        sed -E 's/"(time|previous|user|host|path)":"[^"]*",?//g; s/"id":[0-9]+,?//g'
}
if ! diff -u <(written_after_rollout "$work/root-linux") <(written_after_rollout "$work/root-windows"); then
    echo "FAIL: velmarix-cli.exe recorded other configuration and GSD entries"
    failed=1
fi
grep -q '^exit 0' "$work/windows.record" && ! grep -q '^exit [1-9]' "$work/windows.record" ||
    { echo "FAIL: history, --verify or report failed on Windows"; cat "$work/windows.record"; failed=1; }
# Those 10, the undo's 4 (two converters put back), then 1 set, the batch's 2 configurations
# and 2 GSD files, and 1 gsd: 20.
grep -q '^20 entries hold' "$work/windows.record" ||
    { echo "FAIL: the Windows journal does not hold its 20 entries"; cat "$work/windows.record"; failed=1; }
grep -q 'GSD .*pump1.gsd written' "$work/windows.record" ||
    { echo "FAIL: history does not show the GSD file written on Windows"; failed=1; }
last=$(sed -n 's/.*the last one.s SHA-256 is \([0-9a-f]*\).*/\1/p' "$work/windows.record")
if [ -z "$last" ] || ! grep -q "$last" "$work/windows.html"; then
    echo "FAIL: the Windows report does not hold the journal's last entry ($last)"
    failed=1
fi
# The user recorded is the one Wine gives Windows programs, whatever the Linux login is.
# whoami asks Windows (DOMAIN\user); %USERNAME% would only echo an inherited variable.
wine_user=$(export USER=$windows_login LOGNAME=$windows_login
    win whoami 2>/dev/null | tr -d '\r' | sed 's/.*\\//')
if [ -z "$wine_user" ] ||
    grep '"program":"velmarix-cli"' "$work/root-windows/HISTORY/journal.jsonl" | tail -n 6 |
        grep -v -q "\"user\":\"$wine_user\""; then
    echo "FAIL: the Windows entries do not name Wine's user ($wine_user)"
    tail -n 6 "$work/root-windows/HISTORY/journal.jsonl"
    failed=1
fi
if tail -n 6 "$work/root-linux/HISTORY/journal.jsonl" | grep -q "\"user\":\"$windows_login\""; then
    echo "FAIL: the Linux entries name the Windows login"
    failed=1
fi

# Rows come as converters finish (and audit takes the configurations in the file system's
# order): each section is compared as a set. Wine cannot show a datagram refused by a closed
# port (it times out instead), so that one reason is the silent-port one on both sides.
normalized() {
    sed "s/no TFTP server answers at the device's address/no answer from the device/" "$1" |
        awk '/^# /{n++} {printf "%03d %s\n", n, $0}' | sort | cut -c5-
}
if ! diff -u <(normalized "$work/linux.out") <(normalized "$work/windows.out"); then
    echo "FAIL: velmarix-cli.exe and velmarix-cli said different things of the same plant"
    failed=1
fi
if ! diff -u "$work/linux.err" "$work/windows.err"; then
    echo "FAIL: their complaints differ"
    failed=1
fi
if ! cmp "$work/linux.csv" "$work/windows.csv"; then
    echo "FAIL: scan --csv wrote another file on Windows"
    diff -u <(od -c "$work/linux.csv") <(od -c "$work/windows.csv") | head -20
    failed=1
fi
grep -q '^name,ip' "$work/windows.csv" || { echo "FAIL: scan --csv wrote no batch file"; failed=1; }
for n in 1 2 3 4; do
    if ! cmp -s "$work/device-linux/127.0.71.$n/bank.bin" "$work/device-windows/127.0.71.$n/bank.bin"; then
        echo "FAIL: converter 127.0.71.$n holds another image after the Windows rollout"
        failed=1
    fi
    # The undo put back what the plant held, byte for byte.
    if ! cmp -s "$work/plant/127.0.71.$n/bank.bin" "$work/device-windows/127.0.71.$n/bank.bin"; then
        echo "FAIL: converter 127.0.71.$n was not put back by the Windows undo"
        failed=1
    fi
done
# What the run must have shown, so that two equally broken runs do not pass.
grep -q '"ended":"complete","summary":{"busy":0,"converter":4' "$work/windows.out" ||
    { echo "FAIL: the scan did not find the four converters"; failed=1; }
grep -q '^10 entries hold' "$work/windows.out" || { echo "FAIL: the Windows rollout was not recorded"; failed=1; }
grep -q '"differs":2' "$work/windows.out" || { echo "FAIL: the audit did not find two drifted"; failed=1; }
grep -q '"updated":2' "$work/windows.out" || { echo "FAIL: the rollout did not update two"; failed=1; }
grep -q '"ended":"complete","summary":{"failed":0,"not_started":0,"refused":0,"updated":2' "$work/windows.out" ||
    { echo "FAIL: the undo did not put back two"; failed=1; }
if [ "$failed" -eq 0 ]; then
    echo "PASS: scan, audit, rollout and audit said the same on both systems, and the journal,"
    echo "history and report of configuration and GSD writes too (Wine's user: $wine_user):"
    grep -E '^#|"summary"' "$work/windows.out"
else
    cat "$work/windows.out" "$work/windows.err"
fi
exit "$failed"
