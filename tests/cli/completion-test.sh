#!/usr/bin/env bash
# Drives the bash completion of velmarix-cli as bash-completion would: for each typed line the
# completion function runs and its answers are compared with the expected ones.
# Usage: completion-test.sh VELMARIX_CLI COMPLETION_SCRIPT   (exit 77: no bash-completion)
set -uo pipefail
cli=$(realpath "$1")
script=$(realpath "$2")
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
    echo "SKIPPED: bash-completion is not installed ($framework)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$script"

mkdir -p "$work/root" "$work/cwd/gsd"
"$cli" --root "$work/root" new "Line 4" >/dev/null
"$cli" --root "$work/root" new Boiler >/dev/null
"$cli" --root "$work/root" new "Boiler, north" >/dev/null
touch "$work/cwd/plant.csv" "$work/cwd/notes.txt"
cd "$work/cwd" || exit 1

failed=0
# The words of a line as bash hands them to completion: split at blanks outside quotes and
# escapes, each kept as typed (quotes and backslashes included), the last one the word under
# the cursor (empty after a blank).
split_words() {
    local line=$1 word= quote= c i
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -n $quote ]]; then
            word+=$c
            [[ $c == "$quote" ]] && quote=
        elif [[ $c == '\' ]]; then
            word+=$c${line:i+1:1}
            ((i++))
        elif [[ $c == "'" || $c == '"' ]]; then
            word+=$c
            quote=$c
        elif [[ $c == ' ' ]]; then
            [[ -n $word ]] && COMP_WORDS+=("$word")
            word=
        else
            word+=$c
        fi
    done
    COMP_WORDS+=("$word")
}

# complete LINE: the answers for the line typed so far (the cursor at its end), sorted, one a
# line. The tool is this build's, against the scratch folder.
complete_line() {
    local line="$cli --root $work/root $1"
    COMP_LINE=$line
    COMP_POINT=${#line}
    split_words "$line"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _velmarix_cli velmarix-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect LINE WORD...: the answers are exactly these words.
expect() {
    local line=$1
    shift
    local got want
    got=$(complete_line "$line")
    want=$(printf '%s\n' "$@" | sort)
    if [ "$got" = "$want" ]; then
        echo "ok   '$line'"
    else
        echo "FAIL '$line'"
        echo "     expected: $(tr '\n' ' ' <<<"$want")"
        echo "     got:      $(tr '\n' ' ' <<<"$got")"
        failed=1
    fi
}

# includes LINE WORD...: the answers hold at least these words.
includes() {
    local line=$1 word got
    shift
    got=$(complete_line "$line")
    for word in "$@"; do
        if ! grep -qxF -- "$word" <<<"$got"; then
            echo "FAIL '$line': no '$word' among: $(tr '\n' ' ' <<<"$got")"
            failed=1
            return
        fi
    done
    echo "ok   '$line'"
}

# Every command the tool lists is offered, whatever its name.
mapfile -t firsts < <("$cli" --commands | cut -f1 | cut -d' ' -f1 | sort -u)
[ "${#firsts[@]}" -gt 5 ] || { echo "FAIL: the tool lists no commands"; failed=1; }
expect "" "${firsts[@]}"
expect "la" lang
expect "lang " table export check
expect "--" --root --help --version
expect "--root " gsd
includes "set Boiler --" --ip --mask --gateway --no-gateway --station-name --id --bytes-in \
    --bytes-out --force --help
expect "set Boiler --no" --no-gateway
expect "image " 'Line\ 4' Boiler 'Boiler\,\ north'
expect "image B" Boiler 'Boiler\,\ north'
# Names with a blank or a comma, typed with a backslash or in quotes as the shell takes them.
expect 'image Line\ ' 'Line\ 4'
expect 'image Boiler,' 'Boiler\,\ north'
expect 'image Boiler,\ n' 'Boiler\,\ north'
expect 'image "Boiler, n' 'Boiler, north'
expect "image 'Line " 'Line 4'
# A typed word is read, never run: its quotes and backslashes come off, nothing else happens.
# shellcheck disable=SC2016
if [ "$(_velmarix_cli_dequote '"$(touch pwned)"\ x')" = '$(touch pwned) x' ] && [ ! -e pwned ]; then
    echo "ok   a typed word is never run"
else
    echo "FAIL: a typed word was not read as it stands"
    failed=1
fi
# new and pull want a new name: none of those there is offered.
expect "new " 
expect "pull 127.0.0.1 " 
expect "update Boiler " # an address: nothing to offer
expect "gsd Boiler -o " gsd notes.txt plant.csv
expect "batch " gsd plant.csv
expect "batch plant.csv --gsd-dir " gsd
expect "batch plant.csv --gsd-dir gsd --" --gsd-dir --dry-run --json --allow-same-names --gsd-changed --help
expect "lang check " gsd notes.txt plant.csv
expect "inspect --json " gsd notes.txt plant.csv
expect "list " # takes nothing
[ "$failed" -eq 0 ] && echo "every completion as expected"
exit "$failed"
