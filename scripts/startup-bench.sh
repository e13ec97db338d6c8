#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up of Pendrel against a bare Qt window (menu bar and fifteen empty tabs) built in the same tree:
# both are started alternately, each under an Xvfb of its own, with a private sound server present,
# once without a session bus and once on a private one (where Pendrel asks for its name on the bus).
# Prints the medians of fork-to-mapped-window time and of resident memory, and Pendrel's ratios.
# With OTHER, another pendrel (one built before a change, say) is started in turn with them, and
# compared side by side: on a busy machine only runs that alternate can be compared.
#   startup-bench.sh [build folder] [runs] [OTHER]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-10}
other=${3:+$(realpath "$3")}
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

# A private session bus, given only to the runs that are to have one.
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
xpids+=($!)
for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
[ -s "$work/bus" ] || { echo "no session bus: $(cat "$work/bus.log")" >&2; exit 1; }
bus=$(head -n1 "$work/bus")

measure() { # display program [bus]
    (cd "$build" && env DISPLAY="$1" ${3:+"DBUS_SESSION_BUS_ADDRESS=$3"} "$probe" 1000 "$2")
}

# The runs, each "name display program [bus]", started in turn.
kinds=("bare $bare_display $bare" "app $app_display $app" "bare-bus $bare_display $bare $bus"
    "app-bus $app_display $app $bus")
[ -z "$other" ] || kinds+=("other $app_display $other" "other-bus $app_display $other $bus")

# One run of each first, so that all start from a warm page cache.
for kind in "${kinds[@]}"; do
    read -r name display program address <<<"$kind"
    measure "$display" "$program" "$address" >/dev/null
    : >"$work/$name.txt"
done
for i in $(seq "$runs"); do
    order=("${kinds[@]}")
    # A Pendrel started right after another starts faster than one after the bare window (about 15 ms
    # here: the libraries only it uses are warm), so OTHER and Pendrel swap places every second run.
    if [ -n "$other" ] && [ $((i % 2)) -eq 0 ]; then
        order=("${kinds[0]}" "${kinds[4]}" "${kinds[2]}" "${kinds[5]}" "${kinds[1]}" "${kinds[3]}")
    fi
    for kind in "${order[@]}"; do
        read -r name display program address <<<"$kind"
        measure "$display" "$program" "$address" >>"$work/$name.txt"
    done
done

python3 - "$work" "$other" <<'PY'
import os, re, statistics, sys
def load(name):
    rows = [dict((k, float(v)) for k, v in re.findall(r"(\w+)=([\d.]+)", line))
            for line in open(f"{sys.argv[1]}/{name}.txt")]
    return [r["map_ms"] for r in rows], [r["rss_kb"] / 1024 for r in rows]
names = {"bare": "bare Qt window", "app": "Pendrel",
         "bare-bus": "bare Qt window, session bus", "app-bus": "Pendrel, session bus",
         "other": f"other: {sys.argv[2]}", "other-bus": "other, session bus"}
runs = {name: load(name) for name in names if os.path.exists(f"{sys.argv[1]}/{name}.txt")}
print(f"start-up over {len(runs['app'][0])} interleaved runs, each program under its own Xvfb, sound server present")
print(f"{'program':<34}{'fork to mapped (median)':>26}{'min':>9}{'max':>9}{'RSS (median)':>15}")
for name, (ms, mb) in runs.items():
    print(f"{names[name]:<34}{statistics.median(ms):>23.1f} ms{min(ms):>9.1f}{max(ms):>9.1f}"
          f"{statistics.median(mb):>12.1f} MB")
def ratio(a, b):
    return (f"start-up {statistics.median(runs[a][0]) / statistics.median(runs[b][0]):.2f}, "
            f"RSS {statistics.median(runs[a][1]) / statistics.median(runs[b][1]):.2f}")
for suffix, label in (("", "no session bus"), ("-bus", "session bus")):
    print(f"ratio Pendrel / bare, {label}: {ratio('app' + suffix, 'bare' + suffix)}")
    if "other" + suffix in runs:
        print(f"ratio Pendrel / other, {label}: {ratio('app' + suffix, 'other' + suffix)}")
PY
