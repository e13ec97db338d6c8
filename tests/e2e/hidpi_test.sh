#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the built program in a real X window (Xvfb), once as it is and once at
# 200 % (QT_SCALE_FACTOR=2), saves a screenshot of every page of each
# (e2e-100-<sheet>.png and e2e-200-<sheet>.png in the output folder), and checks
# that the window scales as a whole and that every picture is drawn at the
# screen's resolution rather than enlarged from a smaller drawing (hidpi_check.py
# says how that is measured). Then, at both scales, every page at the inputs
# that give its longest texts (e2e-long-<sheet>.png and e2e-long-200-<sheet>.png).
# usage: hidpi_test.sh <pendrel executable> <picture_areas executable> <output folder> <long_texts executable>
set -euo pipefail
app=$(realpath "$1")
areas=$(realpath "$2")
out=$(realpath "$3")
long=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/session.sh"

# Room for the window at twice its size, where it stands.
start_display 2400x1600x24

start_sound
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

# Where the pictures stand, in the window's own pixels.
(cd "$(dirname "$app")" && QT_QPA_PLATFORM=offscreen "$areas") >"$work/areas.txt" 2>"$work/areas.log" ||
    fail "no picture areas: $(cat "$work/areas.log")"

title="Pendrel for Windows v${PENDREL_VERSION:?the version, set by CMake}"

# Every page at one scale, chosen from the Page menu by keyboard.
shoot() {
    local scale=$1
    (cd "$(dirname "$app")" && QT_SCALE_FACTOR=$scale exec "$app") 2>"$work/app-$scale.log" &
    local pid=$!
    pids+=($pid)
    local window
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n1) ||
        fail "no window at scale $scale: $(cat "$work/app-$scale.log")"
    sleep 0.5
    xdotool windowfocus --sync "$window"
    for i in "${!sheets[@]}"; do
        show_page "$window" "$i"
        local shot="$out/e2e-$((scale * 100))-${sheets[$i]}.png"
        import -window "$window" "$shot" || fail "screenshot of ${sheets[$i]} at scale $scale failed"
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
shoot 1
shoot 2

python3 "$here/hidpi_check.py" "$work/areas.txt" "$out" "${sheets[@]}" || fail "pictures are not sharp at 200 %"

# The longest texts, at both scales.
for scale in 1 2; do
    prefix=e2e-long-
    [ "$scale" = 1 ] || prefix=e2e-long-$((scale * 100))-
    (cd "$(dirname "$app")" && QT_SCALE_FACTOR=$scale LONG_TEXTS_OUT="$out/$prefix" "$long") >"$work/long-$scale.log" 2>&1 ||
        fail "longest texts at scale $scale: $(cat "$work/long-$scale.log")"
    for sheet in "${sheets[@]}" CMTime-time CMTime-measure TransMtrx-last; do
        [ -s "$out/$prefix$sheet.png" ] || fail "no screenshot $prefix$sheet.png"
    done
done
echo "HiDPI test passed: screenshots $out/e2e-200-*.png"
