#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark program in the build folder and prints the medians.
set -euo pipefail
build=${1:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export LC_ALL=C
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

# The window and the click player open a sound device: give them a private server.
pulse_dir=$build/bench-pulse
"$here/private-pulse.sh" start "$pulse_dir"
trap '"$here/private-pulse.sh" stop "$pulse_dir"' EXIT
set -a
eval "$("$here/private-pulse.sh" env "$pulse_dir")"
set +a
# The click benchmark also reports the server's own CPU share.
PENDREL_BENCH_SERVER_PID=$(cat "$pulse_dir/pid")
export PENDREL_BENCH_SERVER_PID
cd "$build" # where click.wav lies
status=0
for b in bench/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_filter="${BENCH_FILTER:-.}" | grep -E 'Benchmark|---|_median' || status=1
done
echo "== start-up"
"$here/startup-bench.sh" "$build" || status=1
# The tempo estimate against aubio's and essentia.js's on the rendered set (rendered once, into the
# build folder, and reused while its sources are unchanged).
if echo tempo | grep -qE "${BENCH_FILTER:-.}"; then
    echo "== tempo"
    python3 "$here/../bench/tempo/run.py" --pendrel "$build/src/cli/pendrel-calc" --set "$build/evalset" || status=1
    # Pendrel's weights were fitted on the composed songs: songs written by others, from the MIDI music of
    # Debian packages (fetched, not installed), are the set it has never seen.
    echo "== tempo, songs written by others"
    python3 "$here/../bench/tempo/run.py" --pendrel "$build/src/cli/pendrel-calc" --outside \
        --set "$build/evalset-outside" || status=1
    # Listening: each song played into the live listener from 30 s in, for 20 s.
    for set in evalset evalset-outside; do
        echo "== listening, $set"
        "$build/bench/hear_listen_eval" "$build/$set" 30 20 || status=1
    done
fi
exit $status
