#!/usr/bin/env bash
# The history's speed against its goals: history and history --verify over a journal of 100 000
# entries (< 1 s, < 2 s), and what the journal adds to a rollout of 200 converters, 16 at a time
# (<= 1.1x), both rollouts in the same run on simulated converters on loopback (needs root or
# ping rights), and those reads before a change alone. Prints table rows for run-all.sh.
# Usage: bench/history.sh [build-dir]
set -euo pipefail
# shellcheck source=table.sh
source "$(dirname "$0")/table.sh"
build=$(cd "${1:-build}" && pwd)
cli="$build/bin/velmarix-cli"
sim="$build/bin/kt40853-sim"
bench="$build/bench/bench_history"
work=$(mktemp -d -p "${TMPDIR:-/var/tmp}")
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

# 100 000 entries, written on tmpfs when there is one (each append waits for the disk), then
# read where the workstation's files are.
fill_dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d -p "$work")
"$bench" fill "$fill_dir/HISTORY" 100000
mkdir -p "$work/ws"
cp -r "$fill_dir/HISTORY" "$work/ws/HISTORY"
rm -rf "$fill_dir"
start=$(now_us)
"$cli" --root "$work/ws" history >/dev/null
history_us=$(($(now_us) - start))
start=$(now_us)
"$cli" --root "$work/ws" history --verify >/dev/null
verify_us=$(($(now_us) - start))
one=$(($(wc -c <"$work/ws/HISTORY/journal.jsonl") / 100000))

mkdir -p "$work/site60"
"$sim" --fleet "127.0.60.1-127.0.60.200" --dir "$work/site60" >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
read -r with without < <(cd "$work" && "$bench" rollout 60 200 3)
# The converters hold the rollout's images now: each read as a change's read before does.
read -r _ reads < <("$bench" read x)

row "history over 100 000 entries" "$(ms "$history_us")" "goal: 1 000 ms" "$(ratio "$history_us" 1000000)" "< 1"
row "history --verify over 100 000 entries" "$(ms "$verify_us")" "goal: 2 000 ms ($one bytes an entry)" "$(ratio "$verify_us" 2000000)" "< 1"
row "rollout of 200, --parallel 16, journaled" "$(ms "$with")" "without the journal: $(ms "$without")" "$(ratio "$with" "$without")" "<= 1.1 (x)"
row "  200 image reads, 16 at a time" "$(ms "$reads")" "" "" "-"
