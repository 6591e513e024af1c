#!/usr/bin/env bash
# Runs every velmarix-cli example of the README and of the manual page as printed, each
# document in a scratch copy of the programs (so the default folder is the scratch one), with
# loopback addresses in place of the network ones: 10.0.0.N becomes 127.0.0.10N and the
# network 10.0.0.0/24 the range 127.0.0.100-127.0.0.119, where a simulated plant answers. Its
# converters at 127.0.0.107 and .108 hold the configurations of the CSV example's rows, as a
# plant's converters would.
# Usage: examples-test.sh BIN_DIR README MANUAL_PAGE...   (exit 77: no ICMP echo here, so the
# examples that ping were passed over)
set -uo pipefail
bin=$1
shift
work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
skipped=0
# Ping, update and the plant commands ping first; where this machine lets the tool send no ICMP
# echo they are passed over (and the run counts as skipped), the others still run.
echo_allowed=1
"$bin/velmarix-cli" ping 127.0.0.1 >/dev/null 2>&1 || echo_allowed=0
pings=' (update|ping|scan|audit|rollout) '
# ... and those that need the simulated plant (pull reads a converter without pinging it).
plant_commands=' (update|ping|scan|pull|audit|rollout) '

# The examples of one document, one per line: code lines (indented by four) and inline `...`
# spans that start with velmarix-cli, continuation lines joined. Synopses (words such as NAME
# or FILE) are no examples.
examples_of() {
    case "$1" in
    *.md)
        sed -e ':a' -e '/\\$/N; s/\\\n *//; ta' "$1" |
            { grep -E '^    velmarix-cli ' | sed 's/^ *//'
              grep -oE '`velmarix-cli [^`]+`' "$1" | tr -d '`' | grep -E ' .* |--'; } ;;
    *)
        sed -n '/^\.SH EXAMPLES/,/^\.SH/p' "$1" | sed -n '/^\.nf/,/^\.fi/p' |
            grep -E '^velmarix-cli ' | sed 's/\\-/-/g' ;;
    esac | grep -vE '\b[A-Z]{3,}\b' | sed -E -e 's|\b10\.0\.0\.0/24\b|127.0.0.100-127.0.0.119|g' \
        -e 's/\b10\.0\.0\.([0-9])\b/127.0.0.10\1/g'
}

# The CSV block of a document (its lines from "name," to the next blank line or the end of
# the block), as plant.csv.
csv_of() {
    sed -n -E '/^(    )?name,/,/^(\.fi)?$/p' "$1" | sed -E -e 's/^    //' -e '/^(\.fi)?$/d' -e 's/\\-/-/g' \
        -e 's/\b10\.0\.0\.([0-9])\b/127.0.0.10\1/g'
}

for doc in "$@"; do
    copy="$work/$(basename "$doc")"
    mkdir -p "$copy/bin" "$copy/cwd" "$copy/device"
    cp "$bin/velmarix-cli" "$bin/TCP_40853_Update" "$copy/bin/"
    cp -r "$bin/LANGUAGE" "$copy/bin/"
    csv_of "$doc" >"$copy/cwd/plant.csv"
    examples=$(examples_of "$doc")
    [ -n "$examples" ] || { echo "FAIL: no examples found in $doc"; failed=1; continue; }
    if grep -qE "$plant_commands" <<<"$examples"; then
        # The converters of the CSV example hold their rows' configurations.
        seed="$work/seed-$(basename "$doc")"
        mkdir -p "$seed"
        "$bin/velmarix-cli" --root "$seed" batch "$copy/cwd/plant.csv" >/dev/null ||
            { echo "FAIL: the CSV example of $doc makes no configurations"; failed=1; }
        while IFS= read -r name; do
            image="$seed/PROJECTS/$name/bin/bank.bin"
            ip=$("$bin/velmarix-cli" inspect --json "$image" | sed -n 's/.*"ip_address": *"\([^"]*\)".*/\1/p')
            mkdir -p "$copy/device/$ip"
            cp "$image" "$copy/device/$ip/bank.bin"
        done < <("$bin/velmarix-cli" --root "$seed" list)
        "$bin/kt40853-sim" --fleet 127.0.0.100-127.0.0.119 --dir "$copy/device" \
            >"$copy/sim.log" 2>&1 &
        sim_pid=$!
        sleep 0.3
    fi
    while IFS= read -r example; do
        if [ "$echo_allowed" -eq 0 ] && grep -qE "$pings" <<<" $example "; then
            echo "skip $(basename "$doc"): $example"
            skipped=1
            continue
        fi
        # Run exactly as printed, by the shell, the scratch copy first on the PATH.
        if (cd "$copy/cwd" && PATH="$copy/bin:$PATH" HOME="$copy/home" \
                timeout 60 bash -c "$example") >"$copy/out" 2>&1; then
            echo "ok   $(basename "$doc"): $example"
        else
            echo "FAIL $(basename "$doc"): $example"
            sed 's/^/     /' "$copy/out"
            failed=1
        fi
    done <<<"$examples"
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid"; wait "$sim_pid" 2>/dev/null; sim_pid=
        # The update reached the simulator, not only the ping.
        if [ "$echo_allowed" -eq 1 ] && grep -qE ' update ' <<<"$examples" &&
            [ ! -s "$copy/device/127.0.0.107/bank.bin" ]; then
            echo "FAIL $(basename "$doc"): the simulator received no bank.bin"
            failed=1
        fi
    fi
done
[ "$failed" -eq 0 ] || exit 1
if [ "$skipped" -eq 1 ]; then
    echo "SKIPPED: ICMP echo is not allowed here, so ping, update and the plant commands could not be shown to work"
    exit 77
fi
echo "every example ran"
