#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up of Pendrel against a bare Qt window (menu bar and fifteen empty tabs) built in the same tree:
# both are started alternately, each under an Xvfb of its own, with a private sound server present.
# Prints the medians of fork-to-mapped-window time and of resident memory, and Pendrel's ratios.
#   startup-bench.sh [build folder] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
probe=$build/bench/startup_probe
bare=$build/bench/bench_bare_window
app=$build/pendrel
for f in "$probe" "$bare" "$app"; do
    [ -x "$f" ] || { echo "missing $f: build the benchmarks target first" >&2; exit 1; }
done

work=$(mktemp -d)
xpids=()
cleanup() {
    for pid in "${xpids[@]}"; do kill "$pid" 2>/dev/null || true; done
    "$here/private-pulse.sh" stop "$work/pulse" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_display() { # name: starts an Xvfb and sets $display
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/$1.display" >/dev/null 2>"$work/$1.log" &
    xpids+=($!)
    for _ in $(seq 100); do [ -s "$work/$1.display" ] && break; sleep 0.1; done
    [ -s "$work/$1.display" ] || { echo "Xvfb did not start: $(cat "$work/$1.log")" >&2; exit 1; }
    display=":$(head -n1 "$work/$1.display")"
}
start_display bare
bare_display=$display
start_display app
app_display=$display

"$here/private-pulse.sh" start "$work/pulse"
set -a
eval "$("$here/private-pulse.sh" env "$work/pulse")"
set +a
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY SESSION_MANAGER
export QT_QPA_PLATFORM=xcb LC_ALL=C XDG_RUNTIME_DIR=$work/xdg
mkdir -m 0700 "$work/xdg"

measure() { # display program
    (cd "$build" && DISPLAY=$1 "$probe" 1000 "$2")
}

# One run of each first, so that both start from a warm page cache.
measure "$bare_display" "$bare" >/dev/null
measure "$app_display" "$app" >/dev/null
: >"$work/bare.txt"
: >"$work/app.txt"
for i in $(seq "$runs"); do
    measure "$bare_display" "$bare" >>"$work/bare.txt"
    measure "$app_display" "$app" >>"$work/app.txt"
done

python3 - "$work/bare.txt" "$work/app.txt" <<'PY'
import re, statistics, sys
def load(path):
    rows = [dict((k, float(v)) for k, v in re.findall(r"(\w+)=([\d.]+)", line)) for line in open(path)]
    return [r["map_ms"] for r in rows], [r["rss_kb"] / 1024 for r in rows]
bare_ms, bare_mb = load(sys.argv[1])
app_ms, app_mb = load(sys.argv[2])
print(f"start-up over {len(app_ms)} interleaved runs, each program under its own Xvfb, sound server present")
print(f"{'program':<28}{'fork to mapped (median)':>26}{'min':>9}{'max':>9}{'RSS (median)':>15}")
for name, ms, mb in (("bare Qt window", bare_ms, bare_mb), ("Pendrel", app_ms, app_mb)):
    print(f"{name:<28}{statistics.median(ms):>23.1f} ms{min(ms):>9.1f}{max(ms):>9.1f}{statistics.median(mb):>12.1f} MB")
print(f"ratio Pendrel / bare: start-up {statistics.median(app_ms) / statistics.median(bare_ms):.2f}, "
      f"RSS {statistics.median(app_mb) / statistics.median(bare_mb):.2f}")
PY
