#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# pendrel's command line: --help and --version answer, and a wrong argument is refused, without a
# window. Each line runs with the X11 platform and no display, so a program that went on to make its
# application object would end on "could not connect to display" instead; and each must end within a
# second, where a window once held the shell for good.
# usage: command_line_test.sh <pendrel executable>
set -uo pipefail
app=$1
version=${PENDREL_VERSION:?the version, set by CMake}
ulimit -c 0
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failed=0

# ARGS | exit status | text on stdout | text on stderr (an empty text: nothing at all there)
cases=(
    "--help | 0 | Usage: pendrel [--new-window] [Qt options] |"
    "-h | 0 | --new-window  open a window of its own |"
    "--version | 0 | pendrel $version |"
    "--new-window --version | 0 | pendrel $version |"
    "-platform offscreen -style=Fusion --reverse --help | 0 | Usage: pendrel |"
    "--frobnicate | 2 | | pendrel: unknown option '--frobnicate' (see pendrel --help)"
    "frobnicate | 2 | | pendrel: takes no arguments, only options: 'frobnicate'"
    "--new-window --frobnicate | 2 | | pendrel: unknown option '--frobnicate'"
    "-platform | 2 | | pendrel: -platform needs a value"
    "--platform=offscreen | 2 | | pendrel: write --platform and its value as two arguments"
)
for case in "${cases[@]}"; do
    IFS='|' read -r args status want_out want_err <<<"$case"
    read -ra words <<<"$args"
    status=${status// /}
    want_out=$(echo "$want_out" | sed 's/^ *//; s/ *$//')
    want_err=$(echo "$want_err" | sed 's/^ *//; s/ *$//')
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 1 "$app" "${words[@]}" >"$out" 2>"$err"
    got=$?
    problems=()
    [ "$got" -eq "$status" ] || problems+=("exit status $got, expected $status")
    if [ -n "$want_out" ]; then
        grep -qF -- "$want_out" "$out" || problems+=("stdout lacks '$want_out'")
    else
        [ ! -s "$out" ] || problems+=("printed on stdout")
    fi
    if [ -n "$want_err" ]; then
        [ "$(wc -l <"$err")" -eq 1 ] || problems+=("not one line on stderr")
        grep -qF -- "$want_err" "$err" || problems+=("stderr lacks '$want_err'")
    else
        [ ! -s "$err" ] || problems+=("wrote on stderr")
    fi
    if [ ${#problems[@]} -gt 0 ]; then
        failed=$((failed + 1))
        echo "FAIL: pendrel $args"
        printf '  %s\n' "${problems[@]}"
        sed 's/^/  stdout: /' "$out"
        sed 's/^/  stderr: /' "$err"
    fi
done

# Qt's own options reach Qt: a platform that does not exist is Qt's to refuse, not the command line's.
# (Qt then aborts; the shell's note of it is left out.)
(env -u DISPLAY -u WAYLAND_DISPLAY timeout 5 "$app" -platform nonexistent >"$out" 2>"$err") 2>/dev/null
got=$?
if [ "$got" -eq 2 ] || ! grep -qF 'platform plugin "nonexistent"' "$err"; then
    failed=$((failed + 1))
    echo "FAIL: pendrel -platform nonexistent did not reach Qt (exit status $got): $(cat "$err")"
fi

echo "$((${#cases[@]} + 1 - failed)) of $((${#cases[@]} + 1)) command lines answered as they should"
[ "$failed" -eq 0 ]
