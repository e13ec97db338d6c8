# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the end-to-end scripts: a scratch folder, a display of their own
# (Xvfb) and a private sound server, all taken down when the script ends.
#   start_display [WxHxD]   starts Xvfb and exports DISPLAY
#   start_sound             starts a private PulseAudio and exports its address
#   start_pipewire          the same with a private PipeWire, wireplumber and pipewire-pulse (its null
#                           sink never suspended)
#   fail MESSAGE            ends the test with a failure
#   run_bounded SECONDS CMD...  runs CMD; one that is still running after SECONDS has every
#                           thread's stack printed, is ended and fails the test
#   show_page WINDOW INDEX  shows a page through the Page menu
#   exit_by_menu WINDOW PID closes through File > Exit and checks the exit code
# Processes the script starts itself go into `pids` to be ended with it.
work=$(mktemp -d)
# A runtime folder of their own: libdbus finds the desktop's session bus in $XDG_RUNTIME_DIR/bus even with
# DBUS_SESSION_BUS_ADDRESS unset, and a Pendrel started on it would raise the desktop's Pendrel and end.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
pids=()
sound_dir=
pipewire_dir=
cleanup() {
    [ -z "$sound_dir" ] || "$(dirname "${BASH_SOURCE[0]}")/../../scripts/private-pulse.sh" stop "$sound_dir"
    [ -z "$pipewire_dir" ] || "$(dirname "${BASH_SOURCE[0]}")/../../scripts/private-pipewire.sh" stop "$pipewire_dir"
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

run_bounded() {
    local seconds=$1 pid status
    shift
    "$@" &
    pid=$!
    for _ in $(seq $((seconds * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "still running after $seconds s: $*; where each thread waits:" >&2
        gdb -p "$pid" -batch -ex "thread apply all bt" >&2 2>&1 || true
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        fail "$1 did not end within $seconds s"
    fi
    set +e
    wait "$pid"
    status=$?
    set -e
    return "$status"
}

# The pages in tab order, by sheet name.
sheets=(TabAbout TabDelay TabDelay2 TabPitch TabPan TabOffset1 TabOffset2 TabMetro CMTime P48AdvOut Memory
    Samples TransMtrx NotePan PTempo)

start_display() {
    # Xvfb writes the number of the display it took.
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
}

start_sound() {
    local pulse
    pulse=$(dirname "${BASH_SOURCE[0]}")/../../scripts/private-pulse.sh
    "$pulse" start "$work/pulse" || fail "no sound server"
    sound_dir=$work/pulse
    set -a
    eval "$("$pulse" env "$work/pulse")"
    set +a
}

start_pipewire() {
    local pipewire
    pipewire=$(dirname "${BASH_SOURCE[0]}")/../../scripts/private-pipewire.sh
    pipewire_dir=$work/pipewire
    "$pipewire" start "$pipewire_dir" 44100 0 || fail "no PipeWire"
    set -a
    eval "$("$pipewire" env "$pipewire_dir")"
    set +a
}

# Shows page `index` of `window`, chosen from the Page menu by keyboard; the
# menu opens on its first item.
show_page() {
    local window=$1 index=$2
    xdotool key --window "$window" alt+p
    sleep 0.2
    for _ in $(seq "$index"); do xdotool key Down; done
    xdotool key Return
    sleep 0.3
}

# File > Exit from the keyboard, as a user would; the program must end with exit code 0.
exit_by_menu() {
    local window=$1 pid=$2 status
    xdotool windowfocus --sync "$window"
    xdotool key --window "$window" alt+f
    sleep 0.3
    xdotool key e
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end after File > Exit"
    set +e
    wait "$pid"
    status=$?
    set -e
    [ "$status" -eq 0 ] || fail "exit code $status: $(cat "$work/app.log")"
}
