#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# pendrel-calc tap in a pipe: tap times in, one tempo line per tap from the second on.
#
#   run-tap.sh PENDREL_CALC
set -uo pipefail

bin=$1
failed=0

# expect NAME INPUT EXPECTED_STDOUT
expect() {
    local got
    got=$(printf '%b' "$2" | "$bin" tap 2>&1)
    if [ "$got" != "$(printf '%b' "$3")" ]; then
        printf 'FAIL %s\n--- expected\n%b\n--- got\n%s\n' "$1" "$3" "$got"
        failed=1
    fi
}

expect "taps at 100 bpm" '10.0\n10.6\n11.2\n11.8\n' \
    'Tapped: 100.00 bpm from 2 taps\nTapped: 100.00 bpm from 3 taps\nTapped: 100.00 bpm from 4 taps'
expect "a pause starts a new series" '0\n0.5\n1\n4\n4.25\n' \
    'Tapped: 120.00 bpm from 2 taps\nTapped: 120.00 bpm from 3 taps\nTapped: 240.00 bpm from 2 taps'
expect "a tap going back or repeated is ignored" '1\n1\n0.5\n1.5\n  \n2\n' \
    'Tapped: 120.00 bpm from 2 taps\nTapped: 120.00 bpm from 3 taps'
expect "a single tap prints nothing" '3.25\n' ''

# A line that is no time: one line on stderr, status 2.
err=$(printf '1\nsoon\n' | "$bin" tap 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 2 ] || [ "$(printf '%s\n' "$err" | wc -l)" -ne 1 ] || [[ "$err" != *"line 2"* ]]; then
    printf 'FAIL bad line: status %s, stderr:\n%s\n' "$status" "$err"
    failed=1
fi

exit $failed
