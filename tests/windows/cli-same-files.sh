#!/usr/bin/env bash
# velmarix-cli.exe under Wine writes the same files as the Linux velmarix-cli for the same
# inputs: ParGen.xml, bank.bin and the GSD files of new, set, gsd, image and batch, byte for
# byte, and says the same on stdout, LF line ends included; its machine output (JSON, a language
# file) redirected to a file is the same file byte for byte; the history records the same
# entries (but for times, logins, paths and their chain).
#   cli-same-files.sh LINUX_BIN WINDOWS_BUILD PREFIX_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux_bin=$1
. "$here/wine-env.sh" "$2" "$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

cat >"$work/plant.csv" <<'CSV'
name,ip,mask,gateway,station_name,id,bytes_in,bytes_out
Boiler 2,10.1.2.20,255.255.255.0,10.1.2.1,boiler-2,12,244,0
Crème,10.1.2.21,255.255.0.0,,crème brûlée,125,0,244
"Line 4, left",192.168.7.4,255.255.255.128,192.168.7.1,,3,17,9
CSV

# The same commands on each side, each in a root of its own; stdout kept as it came.
run_side() {
    local side=$1 root="$work/$1"
    shift
    mkdir -p "$root/out/gsd"
    local -a cli=("$@")
    {
        "${cli[@]}" --root "$(path_for "$side" "$root")" new Pump1 || echo "failed with $?"
        "${cli[@]}" --root "$(path_for "$side" "$root")" set Pump1 --ip 192.168.0.10 \
            --mask 255.255.255.0 --gateway 192.168.0.1 --station-name "Pump One" --id 7 \
            --bytes-in 100 --bytes-out 20 || echo "failed with $?"
        "${cli[@]}" --root "$(path_for "$side" "$root")" gsd Pump1 -o "$(path_for "$side" "$root/out/pump1.gsd")" || echo "failed with $?"
        "${cli[@]}" --root "$(path_for "$side" "$root")" image Pump1 -o "$(path_for "$side" "$root/out/pump1.bin")" || echo "failed with $?"
        "${cli[@]}" --root "$(path_for "$side" "$root")" batch "$(path_for "$side" "$work/plant.csv")" \
            --gsd-dir "$(path_for "$side" "$root/out/gsd")" --json || echo "failed with $?"
        echo "exit $?"
        # The listing comes in the file system's order, which differs between the two.
        "${cli[@]}" --root "$(path_for "$side" "$root")" list | sort
        # Machine output as a script redirects it; the files are compared below.
        "${cli[@]}" --root "$(path_for "$side" "$root")" batch "$(path_for "$side" "$work/plant.csv")" \
            --dry-run --json >"$root/out/dry-run.json" || echo "failed with $?"
        "${cli[@]}" --root "$(path_for "$side" "$root")" inspect --json \
            "$(path_for "$side" "$root/out/pump1.bin")" >"$root/out/pump1.json" || echo "failed with $?"
        "${cli[@]}" --root "$(path_for "$side" "$root")" lang table >"$root/out/table.json" ||
            echo "failed with $?"
        "${cli[@]}" --root "$(path_for "$side" "$root")" lang export >"$root/out/export.lng" ||
            echo "failed with $?"
    } 2>"$work/$side.err" >"$work/$side.out"
}
path_for() {
    if [ "$1" = windows ]; then winpath "$2"; else printf '%s' "$2"; fi
}

run_side linux "$linux_bin/velmarix-cli"
# Wine itself must be able to start the program before what it says is compared.
win "$winbin/velmarix-cli.exe" --version >/dev/null ||
    { echo "FAIL: Wine cannot start velmarix-cli.exe ($?)"; exit 1; }
run_side windows win "$winbin/velmarix-cli.exe"

# Paths differ by side (and Windows writes them with backslashes, doubled in JSON); everything
# else must not.
sed -e 's|\\\\|/|g' -e 's|\\|/|g' -e "s|Z:$work/windows|ROOT|g" "$work/windows.out" \
    >"$work/windows.said"
sed -e "s|$work/linux|ROOT|g" "$work/linux.out" >"$work/linux.said"
if ! diff -u "$work/linux.said" "$work/windows.said"; then
    echo "FAIL: the two programs said different things"
    failed=1
fi
if [ -s "$work/windows.err" ]; then
    echo "FAIL: velmarix-cli.exe complained:"
    cat "$work/windows.err"
    failed=1
fi

count=0
while IFS= read -r -d '' file; do
    relative=${file#"$work/linux/"}
    # The history holds times, logins, paths and a chain of their hashes: compared below.
    case "$relative" in Velmarix.xml | LANGUAGE/* | MASTER/* | HISTORY/*) continue ;; esac
    count=$((count + 1))
    if ! cmp -s "$file" "$work/windows/$relative"; then
        echo "FAIL: $relative differs (or is missing on Windows)"
        failed=1
    fi
done < <(find "$work/linux" -type f -print0)
# ... and Windows wrote nothing Linux did not.
while IFS= read -r -d '' file; do
    relative=${file#"$work/windows/"}
    [ -e "$work/linux/$relative" ] || { echo "FAIL: only Windows wrote $relative"; failed=1; }
done < <(find "$work/windows" -type f -print0)
# The journal: the same entries, in the same order, but for what belongs to the system (new,
# set, gsd, and the batch's three configurations and three GSD files: 9).
journal_said() {
    sed -E 's/"(time|previous|user|host|path)":"[^"]*",?//g' "$1/HISTORY/journal.jsonl"
}
if ! diff -u <(journal_said "$work/linux") <(journal_said "$work/windows") ||
    [ "$(grep -c . "$work/windows/HISTORY/journal.jsonl")" -ne 9 ]; then
    echo "FAIL: velmarix-cli.exe recorded other entries in the history"
    failed=1
fi
[ "$count" -ge 12 ] || { echo "FAIL: only $count files were compared"; failed=1; }
[ "$failed" -eq 0 ] && echo "PASS: $count files byte-identical; the same words on stdout"
exit "$failed"
