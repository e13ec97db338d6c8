#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every command line of a cases file and compares what it prints with the
# lines written under it.
#
#   run-cases.sh PENDREL_CALC CASES_FILE VERSION
#
# Cases file: "#" starts a comment line. A case is a line "$ pendrel-calc ARGS",
# optionally with VAR=value settings before "pendrel-calc", then the expected
# standard output, one line each, up to a blank line. An expected line
# "stderr: TEXT" is a line on standard error instead, and "exit: N" the exit
# status (0 and an empty standard error otherwise). A case whose lines are
# "contains: TEXT" only needs each TEXT somewhere in its standard output (for
# the help texts, whose layout is the parser's). Each case runs in an empty
# environment, so in the C locale unless it sets one, and with LOCPATH on an
# empty folder, so the C library finds no locale but C and POSIX, as on a fresh
# system: the comma cases show that the separators need no installed locale.
# "@PROJECT_VERSION@" in an expected line stands for VERSION, project()'s in
# CMakeLists.txt.
set -uo pipefail

bin=$1
cases=$2
version=${3:?the version, set by CMake}

# The sanitizers' settings, under `make sanitize`, pass into the empty environment.
sanitizers=()
for var in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -z "${!var:-}" ] || sanitizers+=("$var=${!var}")
done

errfile=$(mktemp)
locales=$(mktemp -d)
trap 'rm -f "$errfile"; rmdir "$locales"' EXIT

count=0
failed=0
command=""
expected_out=()
expected_err=()
expected_contains=()
expected_status=0

run_case() {
    [ -n "$command" ] || return 0
    count=$((count + 1))
    local words envs=()
    read -ra words <<<"$command"
    while [ ${#words[@]} -gt 0 ] && [[ ${words[0]} == *=* ]]; do
        envs+=("${words[0]}")
        words=("${words[@]:1}")
    done
    if [ ${#words[@]} -eq 0 ] || [ "${words[0]}" != pendrel-calc ]; then
        echo "bad case line: \$ $command"
        failed=$((failed + 1))
        return 0
    fi

    local out status err want_out want_err
    out=$(env -i "${sanitizers[@]}" LOCPATH="$locales" "${envs[@]}" "$bin" "${words[@]:1}" 2>"$errfile")
    status=$?
    err=$(<"$errfile")
    want_out=$(printf '%s\n' "${expected_out[@]}")
    want_err=$(printf '%s\n' "${expected_err[@]}")
    [ ${#expected_out[@]} -gt 0 ] || want_out=""
    [ ${#expected_err[@]} -gt 0 ] || want_err=""

    local missing=()
    if [ ${#expected_contains[@]} -gt 0 ]; then
        for text in "${expected_contains[@]}"; do
            [[ $out == *"$text"* ]] || missing+=("$text")
        done
        want_out=$out
    fi

    if [ "$out" != "$want_out" ] || [ "$err" != "$want_err" ] || [ "$status" -ne "$expected_status" ] ||
        [ ${#missing[@]} -gt 0 ]; then
        failed=$((failed + 1))
        echo "FAIL: \$ $command"
        [ "$status" -eq "$expected_status" ] || echo "  exit status $status, expected $expected_status"
        [ "$out" = "$want_out" ] || diff <(echo "$want_out") <(echo "$out") | sed 's/^/  /'
        [ "$err" = "$want_err" ] || echo "  stderr: '$err', expected '$want_err'"
        [ ${#missing[@]} -eq 0 ] || printf "  output lacks '%s'\n" "${missing[@]}"
    fi
}

while IFS= read -r line || [ -n "$line" ]; do
    line=${line//@PROJECT_VERSION@/$version}
    if [[ $line == '#'* ]]; then
        continue
    elif [[ $line == '$ '* ]]; then
        run_case
        command=${line#\$ }
        expected_out=()
        expected_err=()
        expected_contains=()
        expected_status=0
    elif [ -z "$line" ]; then
        run_case
        command=""
    elif [[ $line == 'stderr: '* ]]; then
        expected_err+=("${line#stderr: }")
    elif [[ $line == 'contains: '* ]]; then
        expected_contains+=("${line#contains: }")
    elif [[ $line == 'exit: '* ]]; then
        expected_status=${line#exit: }
    else
        expected_out+=("$line")
    fi
done <"$cases"
run_case

echo "$((count - failed)) of $count command lines gave the expected output"
[ "$count" -gt 0 ] && [ "$failed" -eq 0 ]
