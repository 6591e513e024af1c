#!/usr/bin/env bash
# Screenshots of the updater's window during and after a transfer to the simulator, and after a
# failure. Run under Xvfb: xvfb-run -a -s "-screen 0 800x600x24" tools/screenshots/updater-shots.sh BIN OUT
# (BIN: the folder with the built programs; needs imagemagick's import). Loopback only.
set -euo pipefail
bin=$1
out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'kill $sim 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work/device" "$work/root/MASTER"
"$bin/velmarix-cli" --root "$work/root" new Line4 >/dev/null
"$bin/velmarix-cli" --root "$work/root" image Line4 >/dev/null
head -c 16000000 /dev/urandom >"$work/root/MASTER/sim40853.sim"
"$bin/kt40853-sim" --listen 127.0.0.2:2007 --dir "$work/device" >"$work/sim.log" &
sim=$!
sleep 0.3

args=(2007 FW FR PW PR "$work/root/MASTER/sim40853.sim" "$work/root/PROJECTS/Line4/bin/bank.bin")
"$bin/TCP_40853_Update" 127.0.0.2 "${args[@]}" &
updater=$!
sleep 0.6
import -window root -crop 540x300+0+0 "$out/updater_during.png"
while [ ! -s "$work/device/sim40853.sim" ] || ! grep -q "get sim40853.sim" "$work/sim.log"; do
    sleep 0.2
done
sleep 0.5
import -window root -crop 540x300+0+0 "$out/updater_done.png"
wait $updater && echo "updater exit 0"

"$bin/TCP_40853_Update" 127.0.0.9 "${args[@]}" &
failed=$!
sleep 7
import -window root -crop 540x300+0+0 "$out/updater_failed.png"
kill $failed
echo "$out/updater_during.png $out/updater_done.png $out/updater_failed.png"
