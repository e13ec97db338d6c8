#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# pendrel-calc tempo on rendered files: the golden lines, the JSON, and the refused inputs with their
# exit statuses.
#
#   run-tempo.sh PENDREL_CALC RENDER_GROOVE
set -uo pipefail

bin=$1
render=$2
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

"$render" song.wav 97.31 20 && "$render" noise.wav noise 12 || exit 1
printf 'These are words, no sound.\n' >notes.wav
: >empty.aiff

# expect NAME STATUS EXPECTED_STDOUT EXPECTED_STDERR ARGS...
expect() {
    local name=$1 status=$2 want_out=$3 want_err=$4
    shift 4
    local out err got
    out=$(env -i "$bin" "$@" 2>"$work/err")
    got=$?
    err=$(<"$work/err")
    if [ "$got" -ne "$status" ] || [ "$out" != "$(printf '%b' "$want_out")" ] ||
        [ "$err" != "$(printf '%b' "$want_err")" ]; then
        printf 'FAIL %s: status %s (want %s)\n--- stdout\n%s\n--- want\n%b\n--- stderr\n%s\n--- want\n%b\n' \
            "$name" "$got" "$status" "$out" "$want_out" "$err" "$want_err"
        failed=1
    fi
}

expect "a song" 0 'song.wav: 97.31 bpm (97)' '' tempo song.wav
expect "noise has no steady beat" 3 'song.wav: 97.31 bpm (97)\nnoise.wav: no steady beat' '' \
    tempo song.wav noise.wav
expect "a missing file, the others still heard" 2 'song.wav: 97.31 bpm (97)\nnoise.wav: no steady beat' \
    'pendrel-calc: missing.wav: no such file' tempo missing.wav song.wav noise.wav
expect "no sound file" 2 '' 'pendrel-calc: notes.wav: not a sound file' tempo notes.wav
expect "an empty file" 2 '' 'pendrel-calc: empty.aiff: not a sound file' tempo empty.aiff
expect "JSON, one object a line" 2 \
    '{"file": "song.wav", "bpm": 97.31, "rounded": 97, "confidence": 1.00, "steady": true, "seconds": 20.00}\n{"file": "noise.wav", "bpm": null, "rounded": null, "confidence": 0.00, "steady": false, "seconds": 12.00}\n{"file": "missing.wav", "error": "no such file"}' \
    'pendrel-calc: missing.wav: no such file' tempo --json song.wav noise.wav missing.wav
expect "JSON before the subcommand" 0 \
    '{"file": "song.wav", "bpm": 97.31, "rounded": 97, "confidence": 1.00, "steady": true, "seconds": 20.00}' '' \
    --json tempo song.wav

# No file named: one line on stderr, status 2.
err=$(env -i "$bin" tempo 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 2 ] || [ "$(printf '%s\n' "$err" | wc -l)" -ne 1 ] || [[ "$err" != *FILE* ]]; then
    printf 'FAIL no file: status %s, stderr:\n%s\n' "$status" "$err"
    failed=1
fi
# The help: the subcommand's own, and the program's list of subcommands.
if ! env -i "$bin" tempo --help | grep -q "no steady beat" || ! env -i "$bin" --help | grep -q "^  tempo"; then
    echo "FAIL help"
    failed=1
fi

exit $failed
