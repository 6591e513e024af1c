# The benchmark scripts' shared helpers: times, ratios and the rows of the one table.
# shellcheck shell=bash
now_us() { echo $(($(date +%s%N) / 1000)); }
ms() { awk -v us="$1" 'BEGIN {printf "%.1f ms", us / 1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
row() { printf '| %-44s | %12s | %-34s | %6s | %-10s |\n' "$@"; }
# Peak resident memory (KiB) of a command.
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
